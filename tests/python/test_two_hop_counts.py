"""Counts of a chain of two directed hops (or of one step of exactly two), taken without the
matcher: the counts agree with the interpreter alone over self-loops (a match may pass one
twice only by two relationships), parallel relationships, a chain closing on its start, two
types, unlabelled and labelled middle and far nodes, WHERE conjuncts over one or two of the
nodes with Integers beside Floats, texts and missing keys, and slots freed by deletions and
taken again."""

import pytest

from query_helpers import graph_of, switched_answer, random_hop_graph

# a, c and e have self-loops (c two); a -> b twice, b -> a back; q is no P; T beside R.
GRAPH = [
    "CREATE (a:P {id: 1, age: 30}), (b:P {id: 2, age: 40}), (c:P {id: 3, age: 30.5}), "
    "(d:P {id: 4, age: 'x'}), (e:P {id: 5}), (f:P {id: 6, age: 40}), (q:Q {id: 7, age: 30}) "
    "CREATE (a)-[:R]->(b), (a)-[:R]->(b), (a)-[:R]->(a), (b)-[:R]->(c), (c)-[:R]->(a), "
    "(c)-[:R]->(c), (c)-[:T]->(c), (d)-[:R]->(a), (e)-[:R]->(f), (f)-[:R]->(b), (b)-[:R]->(q), "
    "(q)-[:R]->(f), (a)-[:T]->(f), (f)-[:R]->(a), (b)-[:R]->(a), (e)-[:T]->(e), (q)-[:T]->(b)",
]
WITH_HOLES = GRAPH + [
    "MATCH (x:P {id: 4}) DETACH DELETE x",
    "MATCH (:P {id: 2})-[r:R]->(:P {id: 3}) DELETE r",
    "MATCH (:P {id: 6})-[r:R]->(:P {id: 1}) DELETE r",
]
REFILLED = WITH_HOLES + [
    "MATCH (x:P {id: 6}), (y:P {id: 3}) CREATE (x)-[:R]->(y), (y)-[:R]->(x), (y)-[:R]->(x)",
    "CREATE (:P {id: 8, age: 35})-[:R]->(:P {id: 9, age: 30})",
]


def random_graph(seed):
    """Twelve nodes of two labels and three relationships each on average, loops and parallel
    relationships among them, some deleted."""
    return random_hop_graph(seed, 12, 36)


COUNTS = [
    # Open chains in every pair of directions, with types and labels.
    "MATCH (a:P)-[:R]->(b:P)-[:R]->(c:P) RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)<-[:R]-(c) RETURN count(*) AS n",
    "MATCH (a)<-[:R]-(b)-[:R|T]->(c:Q) RETURN count(*) AS n",
    "MATCH (a:P)<-[]-(b:P)<-[:T]-(c) RETURN count(*) AS n",
    "MATCH ()-[r1]->()-[r2]->() RETURN count(*) AS n, count(r2) AS m",
    "MATCH (a:P)-[:R]->(b:Q)-[:R]->(c) RETURN count(*) AS n",
    "MATCH (a:P)-[:Missing]->(b)-[:R]->(c) RETURN count(*) AS n",
    "MATCH (a:Missing)-[:R]->(b)-[:R]->(c) RETURN count(*) AS n",
    # WHERE over the ends, the middle, and pairs of them.
    "MATCH (a:P)-[:R]->(b:P)-[:R]->(c:P) WHERE a.age = 30 AND c.age = 30 RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c) WHERE a.age >= 30 AND b.id <> 2 AND c.age IS NOT NULL "
    "RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)-[:R]->(c) WHERE a.age < b.age AND b.age > c.age RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c:P) WHERE a.age = c.age OR c.age STARTS WITH 'x' "
    "RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)<-[:R]-(c) WHERE a.id < c.id AND true RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)-[:R]->(c) WHERE b.age IN [40, 30.5] RETURN count(*) AS n",
    # Starts the index finds: a Float, a text, a null that equals nothing.
    "MATCH (a:P)-[:R]->(b)-[:R]->(c) WHERE a.age = 30.5 AND c.id > 0 RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)<-[:R]-(c) WHERE 'x' = a.age RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(a) WHERE a.age = null RETURN count(*) AS n",
    # Middle and far nodes the index finds: an Integer equal to a Float, a text, a null.
    "MATCH (a)-[:R]->(b:P)-[:R]->(c:P) WHERE c.age = 30.0 AND b.age = 40 RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)<-[:R]-(c:P) WHERE c.age = 'x' AND a.id > 0 RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b:P)-[:R]->(c) WHERE b.age = null RETURN count(*) AS n",
    # Chains closing on their start.
    "MATCH (a:P)-[:R]->(b:P)-[:R]->(a) WHERE a.id < b.id RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)-[:R]->(a) RETURN count(*) AS n",
    "MATCH (a)-[]->(b)<-[]-(a) RETURN count(*) AS n",
    "MATCH (a)<-[:R|T]-(b)-[:T]->(a:P) WHERE b.age > 20 RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(a:Q) RETURN count(*) AS n",
    # One step of exactly two relationships.
    "MATCH (a:P)-[:R*2]->(c:P) WHERE a.age = 30 AND c.age = 30 RETURN count(*) AS n",
    "MATCH (a)<-[rs:R|T*2..2]-(c) RETURN count(*) AS n, count(rs) AS m",
    "MATCH (a)-[*2]->(a) RETURN count(*) AS n",
    "MATCH (a:P)-[:R*2]->(c) WHERE a.age < c.age RETURN count(*) AS n",
]
# Shapes the count leaves to the matcher: a WHERE that can fail or reads all three nodes, an
# undirected hop, a relationship read.
LEFT_TO_THE_MATCHER = [
    "MATCH (a:P)-[:R]->(b)-[:R]->(c) WHERE a.age - 1 < c.age RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)-[:R]->(c) WHERE a.age + b.age = c.age RETURN count(*) AS n",
    "MATCH (a)-[:R]-(b)-[:R]->(c) RETURN count(*) AS n",
    "MATCH (a)-[r:R]->(b)-[:R]->(c) WHERE type(r) = 'R' RETURN count(*) AS n",
    "MATCH (a)-[:R*2]-(c) RETURN count(*) AS n",
]


@pytest.mark.parametrize(
    "setup", [GRAPH, WITH_HOLES, REFILLED, random_graph(1), random_graph(2)],
    ids=["whole", "holes", "refilled", "random1", "random2"])
@pytest.mark.parametrize("query", COUNTS + LEFT_TO_THE_MATCHER)
def test_two_hop_counts_agree_with_the_reference(setup, query):
    fast = switched_answer(lambda: graph_of(setup), query)
    assert fast == switched_answer(lambda: graph_of(setup), query, reference=True)


def test_failing_where_gives_the_first_error():
    got = switched_answer(lambda: graph_of(GRAPH), LEFT_TO_THE_MATCHER[0])
    assert got[0] == "error" and "subtract" in got[1]


# One count in several surface forms: brackets, a parameter for the literal, a pass-through
# WITH, the chain written the other way round, a `*2` step.
SURFACE_FORMS = [
    "MATCH (a:P)-[:R]->(b)-[:R]->(c:P) WHERE a.age = 30 AND c.age = 30 RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c:P) WHERE ((a.age = $age) AND (c.age = $age)) "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c:P) WITH a, b, c WHERE a.age = $age AND c.age = $age "
    "RETURN count(*) AS n",
    "MATCH (c:P)<-[:R]-(b)<-[:R]-(a:P) WHERE $age = c.age AND a.age = 30 RETURN count(*) AS n",
    "MATCH (a:P)-[:R*2]->(c:P) WHERE a.age = $age AND c.age = $age RETURN count(*) AS n",
]


@pytest.mark.parametrize("setup", [GRAPH, REFILLED], ids=["whole", "refilled"])
def test_surface_forms_give_one_count(setup):
    answers = [switched_answer(lambda: graph_of(setup), query, {"age": 30})
               for query in SURFACE_FORMS]
    reference = switched_answer(lambda: graph_of(setup), SURFACE_FORMS[0], reference=True)
    assert answers == [reference] * len(SURFACE_FORMS)


# Two hundred nodes, a few starts the index finds: the middle and far node are tested as they
# are met, not over their labels; some are Q, one age is a text.
FEW_STARTS = [
    "UNWIND range(0, 199) AS i CREATE (:P {id: i, age: i % 50})",
    "MATCH (n:P) WHERE n.id % 3 = 0 SET n:Q",
    "MATCH (n:P {id: 11}) SET n.age = 'eleven'",
    "MATCH (a:P), (b:P) WHERE (a.id * 7 + b.id) % 23 = 0 CREATE (a)-[:R]->(b)",
    "MATCH (a:P) WHERE a.id % 5 = 0 CREATE (a)-[:R]->(a), (a)-[:T]->(a)",
    "MATCH (a:P {id: 7}), (b:P {id: 9}) CREATE (a)-[:R]->(b), (a)-[:R]->(b), (b)-[:R]->(a)",
]
FEW_STARTS_COUNTS = [
    "MATCH (a:P)-[:R]->(b:Q)-[:R]->(c:P) WHERE a.id = $id AND c.age > 10 RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)<-[:R|T]-(c:Q) WHERE a.id = $id AND b.age < 40 AND c.age <> 3 "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b:P)-[:R]->(a) WHERE a.id = $id AND b.age >= 0 RETURN count(*) AS n",
    "MATCH (a:P)-[:R*2]->(c:Q) WHERE a.age = $id AND c.age < 30 RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c:P) WHERE a.id = $id AND c.age = 20 RETURN count(*) AS n",
]


@pytest.mark.parametrize("query", FEW_STARTS_COUNTS)
@pytest.mark.parametrize("start", [7, 9, 15, 11])
def test_counts_from_few_starts_agree_with_the_reference(query, start):
    fast = switched_answer(lambda: graph_of(FEW_STARTS), query, {"id": start})
    assert fast == switched_answer(lambda: graph_of(FEW_STARTS), query, {"id": start},
                                   reference=True)
