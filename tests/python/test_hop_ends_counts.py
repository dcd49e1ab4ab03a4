"""Counts of a one-hop MATCH whose WHERE reads the stored properties of the relationship and of
both its ends, decided on the entries by slot, and counts by start node tallied over the
relationships in slot order: rows, their order and errors agree with the interpreter alone, over
Integers beside Floats, texts and missing keys, unlabelled ends, self-loops, parallel
relationships, ties in the counts and slots freed by deletions and taken again."""
import pytest

from query_helpers import graph_of, switched_answer

# Ages of every kind a comparison meets; one P lacks it, q is no P; a and c have self-loops,
# a -> b twice; since is an Integer, a Float or missing.
GRAPH = [
    "CREATE (a:P {id: 1, age: 30}), (b:P {id: 2, age: 40}), (c:P {id: 3, age: 30.5}), "
    "(d:P {id: 4, age: 'x'}), (e:P {id: 5}), (f:P {id: 6, age: 40}), (q:Q {id: 7, age: 50}) "
    "CREATE (a)-[:R {since: 2010}]->(b), (a)-[:R {since: 2020}]->(b), (a)-[:R {since: 2015}]->(a), "
    "(b)-[:R {since: 2012.5}]->(c), (c)-[:R]->(a), (c)-[:R {since: 2030}]->(c), "
    "(d)-[:R {since: 2000}]->(a), (e)-[:R {since: 2021}]->(f), (f)-[:R {since: 2022}]->(b), "
    "(b)-[:R {since: 2023}]->(q), (q)-[:R {since: 2024}]->(f), (a)-[:T {since: 2025}]->(f), "
    "(f)-[:R {since: 2026}]->(a), (b)-[:R {since: 2011}]->(a)",
]
# The same with slots freed: a node and its relationships, and relationships alone, deleted;
# then some taken again by new ones.
WITH_HOLES = GRAPH + [
    "MATCH (x:P {id: 4}) DETACH DELETE x",
    "MATCH (:P {id: 2})-[r:R]->(:P {id: 3}) DELETE r",
    "MATCH (:P {id: 1})-[r:R {since: 2010}]->() DELETE r",
]
REFILLED = WITH_HOLES + [
    "MATCH (x:P {id: 6}), (y:P {id: 3}) CREATE (x)-[:R {since: 2040}]->(y), (y)-[:R]->(x)",
    "CREATE (:P {id: 8, age: 35})-[:R {since: 2041}]->(:P {id: 9, age: 20})",
]

COUNTS = [
    "MATCH (a:P)-[:R]->(b:P) WHERE a.age < b.age RETURN count(*) AS n",
    "MATCH (a:P)<-[:R]-(b:P) WHERE a.age < b.age RETURN count(*) AS n",
    "MATCH (a:P)-[:R]-(b:P) WHERE a.age <= b.age RETURN count(*) AS n",
    "MATCH (a)-[r]->(b) WHERE a.age <> b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b) WHERE r.since > b.id * 0 + 2015 RETURN count(*) AS n",
    "MATCH (a:P)-[r:R|T]->(b:P) WHERE r.since > 2015 OR a.age = b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE NOT (a.age >= 35 AND r.since < 2022) RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age > 30 XOR b.age IS NULL RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.id < b.id AND r.since >= a.age RETURN count(r) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.name = b.name RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age IN [30, 40] AND b.age STARTS WITH 'x' "
    "RETURN count(*) AS n",
    # AND after a False and OR after a True pass over a right operand only the general
    # comparison decides (a Float, a text); nested, under NOT and XOR.
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age > 35 AND a.age < b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE b.age >= 40 OR a.age < b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]-(b:P) WHERE (a.age < 35 OR r.since > 2020) "
    "AND NOT (b.age < a.age XOR r.since IS NULL) RETURN count(*) AS n",
    # One comparison of two entries, decided on each match as the slot-order walk meets it:
    # the relationship's against either end's, the two ends', the relationship's two; a Float,
    # a text or a missing entry on either side left to the general comparison.
    "MATCH (a:P)-[r:R]->(b) WHERE r.since > b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R|T]-(b:P) WHERE a.age * 0 + 2012 <= r.since RETURN count(*) AS n",
    "MATCH (a:P)-[r:R|T]-(b:P) WHERE r.since <> a.age RETURN count(*) AS n",
    "MATCH (a:P)<-[r:R]-(b:P) WHERE b.age = a.age RETURN count(*) AS n",
    "MATCH (a)-[r]->(b) WHERE r.since = r.since RETURN count(*) AS n",
    "MATCH (a:P)<-[r:R]-(b) WHERE r.since >= b.id RETURN a.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a:Q)-[r]-(b) WHERE a.age > b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:Missing]->(b:P) WHERE a.age < b.age RETURN count(*) AS n",
]
GROUPED = [
    # By the start node, its properties, or the node itself; ties in the counts keep the
    # order of first matches under the sort.
    "MATCH (a:P)<-[r:R]-() WHERE r.since > 2011 RETURN a.id AS id, count(*) AS c "
    "ORDER BY c DESC LIMIT 3",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age < b.age OR r.since > 2021 "
    "RETURN a.id AS id, count(*) AS c ORDER BY c DESC LIMIT 2",
    "MATCH (a:P)-[r:R]-(b) WHERE a.age <> b.age RETURN a, count(*) AS c",
    "MATCH (a:P)-[r:R]->(b) WHERE r.since < 2030 RETURN a.age AS age, count(*) AS c",
    "MATCH (a)<-[r]-(b:P) WHERE b.age >= a.age RETURN a.id AS id, count(*) AS c ORDER BY id",
    # By the far node: in match order, a list with every entry a match handed over whole
    # only where nothing is tested.
    "MATCH (a)-[r]->(b) WHERE a.age < b.age RETURN b.id AS id, count(*) AS c",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age < b.age AND b.age > 20 "
    "RETURN b.id AS id, count(*) AS c ORDER BY c DESC LIMIT 2",
    "MATCH (a:P)-[r:R]-(b) WHERE r.since > a.age RETURN b.id AS id, count(*) AS c",
]
# A WHERE that can fail is the matcher's, with the interpreter's first error.
FAILING = [
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age - 1 < b.age RETURN count(*) AS n",
    "MATCH (a:P)<-[r:R]-(b:P) WHERE a.age < b.age + 1 RETURN a.id AS id, count(*) AS c",
]


@pytest.mark.parametrize("setup", [GRAPH, WITH_HOLES, REFILLED], ids=["whole", "holes", "refilled"])
@pytest.mark.parametrize("query", COUNTS + GROUPED + FAILING)
def test_counts_over_the_hop_ends_agree_with_the_reference(setup, query):
    fast = switched_answer(lambda: graph_of(setup), query)
    assert fast == switched_answer(lambda: graph_of(setup), query, reference=True)


def test_failing_where_gives_the_first_error():
    got = switched_answer(lambda: graph_of(GRAPH), FAILING[0])
    assert got[0] == "error" and "subtract" in got[1]


# Texts compared across the hop, by their bytes: equal and unequal texts, case, non-ASCII
# (byte order is code point order), the empty text, a long text, an Integer, a missing key;
# ends of one label (one property column, its texts ranked once) and of two; a code freed by a
# deletion and given to a new text.
TEXTS = [
    "CREATE (a:P {name: 'Ada'}), (b:P {name: 'ada'}), (c:P {name: 'Åsa'}), (d:P {name: 'Zoe'}), "
    "(e:P {name: ''}), (f:P {name: 'Ada'}), (g:P {name: 7}), (h:P), (i:P {name: 'z' + "
    "reduce(s = '', x IN range(1, 300) | s + 'y')}), (q:Q {name: 'Ada'}), (u:Q {name: 'Bo'}), "
    "(x:P {name: 'Gone'}) "
    "CREATE (a)-[:R {name: 'Ada'}]->(b), (a)-[:R]->(f), (b)-[:R]->(c), (c)-[:R]->(d), "
    "(d)-[:R]->(e), (e)-[:R]->(a), (f)-[:R]->(a), (g)-[:R]->(a), (h)-[:R]->(a), (i)-[:R]->(d), "
    "(d)-[:R]->(i), (a)-[:R]->(q), (u)-[:R]->(d), (c)-[:R]->(c), (x)-[:R]->(a)",
    "MATCH (x:P {name: 'Gone'}) DETACH DELETE x",
    "MATCH (a:P {name: 'Zoe'}) CREATE (a)-[:R]->(:P {name: 'Bo'})",
]
TEXT_COUNTS = [
    "MATCH (a:P)-[:R]->(b:P) WHERE a.name %s b.name RETURN count(*) AS n" % op
    for op in ("=", "<>", "<", "<=", ">", ">=")
] + [
    "MATCH (a:P)-[:R]-(b:P) WHERE a.name < b.name RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b:Q) WHERE a.name = b.name RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b) WHERE a.name >= b.name RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE r.name = a.name RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b:P) WHERE a.name > b.name RETURN b.name AS name, count(*) AS c "
    "ORDER BY name",
]


@pytest.mark.parametrize("query", TEXT_COUNTS)
def test_texts_compared_across_the_hop_agree_with_the_reference(query):
    fast = switched_answer(lambda: graph_of(TEXTS), query)
    assert fast == switched_answer(lambda: graph_of(TEXTS), query, reference=True)


# One count in several surface forms: brackets, a parameter for the literal, a pass-through
# WITH, the hop written the other way round.
SURFACE_FORMS = [
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age < b.age AND r.since > 2011 RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE ((a.age < b.age) AND (r.since > $since)) RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WITH a, r, b WHERE a.age < b.age AND r.since > $since "
    "RETURN count(*) AS n",
    "MATCH (b:P)<-[r:R]-(a:P) WHERE b.age > a.age AND 2011 < r.since RETURN count(*) AS n",
]


@pytest.mark.parametrize("setup", [GRAPH, REFILLED], ids=["whole", "refilled"])
def test_surface_forms_give_one_count(setup):
    answers = [switched_answer(lambda: graph_of(setup), query, {"since": 2011})
               for query in SURFACE_FORMS]
    reference = switched_answer(lambda: graph_of(setup), SURFACE_FORMS[0], reference=True)
    assert answers == [reference] * len(SURFACE_FORMS)


def test_grouped_counts_with_a_pass_through_with_keep_their_order():
    query = ("MATCH (a:P)<-[r:R]-(b) WITH a, r, b WHERE r.since > $since "
             "WITH a.id AS id, count(*) AS c RETURN id, c ORDER BY c DESC LIMIT 4")
    fast = switched_answer(lambda: graph_of(REFILLED), query, {"since": 2011})
    assert fast == switched_answer(lambda: graph_of(REFILLED), query, {"since": 2011},
                                   reference=True)


# Hundreds of matches, so the WHERE is decided over several full runs of matches and a last
# short one: ages and years of every kind (Integers, Floats, texts, missing), self-loops, and
# conjuncts that read the start alone, the far node alone, nothing, or across the hop.
MANY = [
    "UNWIND range(0, 59) AS i CREATE (:P {id: i, age: CASE i % 7 WHEN 0 THEN null "
    "WHEN 1 THEN toFloat(i) WHEN 2 THEN 'x' ELSE i % 50 END})",
    "MATCH (a:P), (b:P) WHERE (a.id * 7 + b.id * 13) % 5 = 0 "
    "CREATE (a)-[:R {since: CASE (a.id + b.id) % 6 WHEN 0 THEN null WHEN 1 THEN 2000.5 "
    "ELSE 2000 + (a.id * b.id) % 40 END}]->(b)",
    "MATCH (a:P {id: 3}), (b:P {id: 4}) CREATE (a)-[:T {since: 2001}]->(b)",
]
MANY_HOLES = MANY + [
    "MATCH (x:P {id: 12}) DETACH DELETE x",
    "MATCH (:P {id: 5})-[r:R]->() DELETE r",
    "MATCH (a:P {id: 20}), (b:P) WHERE b.id < 30 CREATE (a)-[:R {since: 2017}]->(b)",
]
MANY_QUERIES = [
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age < 30 AND b.age > 20 AND r.since > $year "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE r.since > b.id + 1990 RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE r.since > b.id AND b.id > 3 RETURN count(*) AS n",
    "MATCH (a:P)<-[r:R]-(b:P) WHERE $age > 10 AND a.age < b.age AND a.age IN [3, 5, 8, 13, 40] "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[r:R|T]-(b:P) WHERE a.age > 10 AND r.since < 2030 AND b.age <> a.age "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE NOT a.age > 20 AND b.age IS NOT NULL AND r.since IS NULL "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b:P) WHERE ((a.age > $age) OR (b.age < a.age)) "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age >= 5 AND (b.age < a.age XOR r.since > 2020) "
    "RETURN a.id AS id, count(*) AS c",
    "MATCH (a:P)-[:R]->(b:P) WHERE a.age < b.age AND b.age > $age "
    "RETURN b.id AS id, count(*) AS c ORDER BY c DESC, id LIMIT 5",
    "MATCH (a:P)-[r:R]->(b) WHERE a.age < 45 AND b.age < 40 AND b.id <> a.id "
    "RETURN b.id AS id, count(*) AS c",
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age < 0 AND r.since > b.id RETURN count(*) AS n",
    "MATCH (a:P)-[r:R|T]-(b:P) WHERE b.age + 2000 < r.since RETURN count(*) AS n",
    "MATCH (a:P)-[r:R|T]-(b:P) WHERE b.id < r.since - 2000 RETURN count(*) AS n",
    "MATCH (a)-[r:R]->(b) WHERE a.age > b.age RETURN a.id AS id, count(*) AS c",
    # Ties (every node has a self-loop) tell each operator from its neighbours.
    "MATCH (a:P)-[r:R]->(b:P) WHERE a.age > b.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(b:P) WHERE b.age <= a.age RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]-(b:P) WHERE a.age <> b.age RETURN count(*) AS n",
]


@pytest.mark.parametrize("setup", [MANY, MANY_HOLES], ids=["many", "many-holes"])
@pytest.mark.parametrize("query", MANY_QUERIES)
def test_runs_of_many_matches_agree_with_the_reference(setup, query):
    parameters = {"year": 2015, "age": 20}
    fast = switched_answer(lambda: graph_of(setup), query, parameters)
    assert fast == switched_answer(lambda: graph_of(setup), query, parameters, reference=True)


# Relationship cells holding since alone, after another key, or set later beside it; as an
# Integer equal to, above or below the far node's id, a Float, a text, null or missing: the
# walk that compares two entries where they lie reads since from any of these cells, and each
# operator, either way round, tells the ties.
SEVERAL_KEYS = [
    "UNWIND range(0, 5) AS i CREATE (:P {id: 2000 + i})",
    "MATCH (a:P), (b:P) WHERE (a.id + b.id) % 3 = 0 CREATE (a)-[:R {w: a.id}]->(b)",
    "MATCH (a:P), (b:P) WHERE (a.id + b.id) % 3 = 1 "
    "CREATE (a)-[:R {since: 2000 + (a.id * b.id) % 7}]->(b)",
    "MATCH (a:P), (b:P) WHERE (a.id + b.id) % 3 = 2 "
    "CREATE (a)-[:R {w: 1, since: 2000 + (a.id * 3 + b.id) % 7}]->(b)",
    "MATCH (a:P)-[r:R]->(b:P) WHERE r.since IS NULL AND (a.id + b.id) % 2 = 0 "
    "SET r.since = CASE a.id % 4 WHEN 0 THEN toFloat(b.id) WHEN 1 THEN 'x' "
    "ELSE 2000 + (a.id + 2 * b.id) % 7 END",
]
SEVERAL_KEYS_QUERIES = [
    query
    for comparison in ["=", "<>", "<", "<=", ">", ">="]
    for query in [
        f"MATCH (a:P)-[r:R]->(b:P) WHERE r.since {comparison} b.id RETURN count(*) AS n",
        f"MATCH (a:P)<-[r:R]-(b:P) WHERE a.id {comparison} r.since RETURN count(*) AS n",
        f"MATCH (a:P)-[r:R]-(b) WHERE r.w {comparison} r.since RETURN count(*) AS n",
    ]
]


@pytest.mark.parametrize("query", SEVERAL_KEYS_QUERIES)
def test_compared_entries_of_cells_with_several_keys_agree_with_the_reference(query):
    fast = switched_answer(lambda: graph_of(SEVERAL_KEYS), query)
    assert fast == switched_answer(lambda: graph_of(SEVERAL_KEYS), query, reference=True)
