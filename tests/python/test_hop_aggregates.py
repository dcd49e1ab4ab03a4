"""Aggregates over the matches of one hop, streamed from the matcher: relationship and far-node
properties as grouping keys and aggregate operands, several aggregates of one property,
DISTINCT nodes and relationships, a WHERE comparing both ends. Columns, rows in their order
and errors agree with the clause-by-clause run, in every surface form (brackets, a parameter
for a literal, a WITH passing the variables on)."""
import pytest

import tarn
from query_helpers import switched_answer


def hop_graph():
    """Relationship properties missing, null, Integer and Float (2001 and 2001.0 apart), a
    self-loop, parallel relationships, a relationship of another type, an unlabelled node, ages
    missing and of mixed kinds, and a node deleted before a later one took its slot."""
    g = tarn.Graph()
    g.execute("CREATE (:P {id: 9, age: 50})")
    g.execute("UNWIND range(0, 11) AS i CREATE (:P {id: i, age: 20 + i % 4})")
    g.execute("CREATE (:P {id: 12, age: 21.5}), (:P {id: 13}), ({id: 14, age: 30})")
    g.execute("MATCH (x:P {id: 9}), (a:P {id: 0}) CREATE (x)-[:K {since: 1999}]->(a)")
    g.execute("MATCH (x:P {id: 9}) DETACH DELETE x")
    g.execute("MATCH (a), (b) WHERE b.id = (a.id * 5 + 2) % 15 "
              "CREATE (a)-[:K {since: 2000 + a.id % 3}]->(b)")
    g.execute("MATCH (a), (b) WHERE b.id = (a.id * 7 + 1) % 15 CREATE (a)-[:K]->(b)")
    g.execute("MATCH (a {id: 3}), (b {id: 4}) CREATE (a)-[:K {since: 2001.0}]->(b), "
              "(a)-[:K {since: 2001}]->(b), (a)-[:K {since: null}]->(a), (a)-[:L {since: 1}]->(b)")
    g.execute("CREATE (:P {id: 15, age: 40})")
    return g


def text_graph():
    """hop_graph with one relationship whose since is a text (sum and avg fail on it) and a
    person whose age is a text, next to a Float age and a missing one."""
    g = hop_graph()
    g.execute("MATCH (a {id: 5}), (b {id: 6}) CREATE (a)-[:K {since: 'long ago'}]->(b)")
    g.execute("MATCH (a {id: 3}), (f {id: 12}), (m {id: 13}) CREATE (t:P {id: 20, age: 'old'}) "
              "CREATE (t)-[:K]->(a), (a)-[:K]->(t), (t)-[:K]->(f), (f)-[:K]->(t), (m)-[:K]->(f)")
    return g


QUERIES = [
    # A relationship's property, several aggregates of it, in each surface form.
    "MATCH (:P)-[r:K]->(:P) RETURN min(r.since) AS lo, max(r.since) AS hi, avg(r.since) AS mean",
    "MATCH (:P)-[r:K]->(:P) RETURN min((r.since)) AS lo, max(r.since) AS hi, "
    "avg((r).since) AS mean, sum(r.since) AS total, count(r.since) AS n",
    "MATCH (a:P)-[r:K]->(b:P) WITH a, r, b RETURN min(r.since) AS lo, max(r.since) AS hi, "
    "avg(r.since) AS mean",
    "MATCH (a)-[r]-(b) RETURN a.id AS id, min(r.since) AS lo, max(r.since) AS hi, "
    "sum(r.since) AS total ORDER BY id",
    "MATCH (a)<-[r:K]-(b) RETURN collect(r.since) AS all, max(r.since) AS hi, min(r.since) AS lo",
    # Grouped by a relationship's property.
    "MATCH (:P)-[r:K]->() RETURN r.since AS year, count(*) AS n ORDER BY year",
    "MATCH (:P)-[r:K]->() RETURN (r.since) AS year, count(*) AS n ORDER BY (year) DESC",
    "MATCH (a:P)-[r:K]->(b) WITH a, r, b RETURN r.since AS year, count(*) AS n ORDER BY year",
    "MATCH (a)-[r:K|L]-(b) RETURN r.since AS year, count(r) AS n",
    # Grouped by the start's property, aggregating the far node's.
    "MATCH (a:P)-[:K]->(b:P) RETURN a.age AS age, sum(b.age) AS total ORDER BY age",
    "MATCH (a:P)-[:K]->(b:P) RETURN a.age AS age, sum(b.age) AS total, max(b.age) AS most, "
    "avg(b.age) AS mean ORDER BY age",
    "MATCH (a:P)-[k:K]->(b:P) WITH a, k, b RETURN (a.age) AS age, sum((b.age)) AS total "
    "ORDER BY age",
    "MATCH (a)<-[:K]-(b) RETURN a.age AS age, sum(b.age) AS total, min(b.age) AS least",
    # DISTINCT far nodes and relationships, by themselves and beside other kinds.
    "MATCH (a:P)-[:K]->(f) RETURN count(DISTINCT f) AS n",
    "MATCH (a:P)-[:K]-(f) RETURN count(DISTINCT f) AS n, count(DISTINCT a) AS m, count(*) AS rows",
    "MATCH (a:P)-[r]->(f) RETURN a.age AS age, count(DISTINCT r) AS rels, "
    "count(DISTINCT f) AS far ORDER BY age",
    "MATCH (a:P)-[:K]->(f) WITH a, f RETURN count(DISTINCT (f)) AS n",
    "MATCH (a:P)-[:K]->(f) RETURN count(DISTINCT f) AS n, collect(DISTINCT f.id) AS ids",
    "MATCH (a:P)-[:K]->(f) RETURN count(DISTINCT CASE WHEN f.id % 2 = 0 THEN f ELSE a END) AS n",
    # An optional match: the starts without a match come as rows, beside the matched ones.
    "MATCH (a:P) OPTIONAL MATCH (a)-[:L]->(f) RETURN count(DISTINCT a) AS starts, "
    "count(DISTINCT f) AS far",
    "MATCH (a:P) OPTIONAL MATCH (a)-[r:K]->(f) RETURN count(DISTINCT a) AS starts, "
    "count(DISTINCT r) AS rels, min(r.since) AS lo, max(r.since) AS hi",
    # A WHERE comparing the two ends.
    "MATCH (a:P)-[:K]->(b:P) WHERE a.age < b.age RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(b:P) WHERE (a.age) < (b.age) RETURN count(*) AS n",
    "MATCH (a:P)-[r:K]->(b:P) WITH a, r, b WHERE a.age < b.age RETURN count(*) AS n",
    "MATCH (a)-[:K]-(b) WHERE a.age >= b.age RETURN a.id AS id, count(*) AS n ORDER BY id",
    # Grouped by a record in a WITH whose later clauses never read it (held by id, unmade),
    # and one that does read it.
    "MATCH (a:P)-[r:K]->() WITH a, max(r.since) AS s RETURN count(*) AS g, collect(s) AS all",
    "MATCH (a:P)<-[r:K]-(b) WITH a, r, min(b.age) AS m RETURN count(*) AS g, sum(m) AS t",
    "MATCH (a:P)-[r:K]->() WITH a, sum(r.since) AS s RETURN a.id AS id, s ORDER BY s DESC, id",
    # Incoming, filtered on the relationship, top ten by count.
    "MATCH (a:P)<-[r:K]-() WHERE r.since > 2000 RETURN a.id AS id, count(*) AS c "
    "ORDER BY c DESC, id LIMIT 10",
    "MATCH (a:P)<-[r:K]-(b) WITH a, r, b WHERE (r.since > 2000) RETURN a.id AS id, "
    "count(*) AS c ORDER BY c DESC, id LIMIT 3",
]

PARAMETER_QUERIES = [
    ("MATCH (a:P)<-[r:K]-() WHERE r.since > $year RETURN a.id AS id, count(*) AS c "
     "ORDER BY c DESC, id LIMIT 10", {"year": 2000}),
    ("MATCH (a:P)-[r:K]->(b) WHERE r.since >= $year RETURN min(r.since) AS lo, "
     "max(r.since) AS hi, avg(r.since) AS mean", {"year": 2001}),
    ("MATCH (a:P)-[:K]->(b:P) WHERE a.age < b.age + $gap RETURN count(*) AS n", {"gap": 1}),
]

# Where an aggregate fails (a text summed), the first failure in group and item order wins,
# the aggregates that read the same property before it not hiding it.
FAILING_QUERIES = [
    "MATCH (:P)-[r:K]->(:P) RETURN min(r.since) AS lo, max(r.since) AS hi, avg(r.since) AS mean",
    "MATCH (:P)-[r:K]->(:P) RETURN max(r.since) AS hi, sum(r.since) AS total, min(r.since) AS lo",
    "MATCH (a:P)-[r:K]->() RETURN a.id AS id, sum(r.since) AS total, avg(r.since) AS mean "
    "ORDER BY id",
]


# Both ends' properties compared where they lie: Integers, a Float, a text and a missing one
# (the comparison then null), each operator, either operand first.
COMPARED_ENDS_QUERIES = [
    "MATCH (a:P)-[:K]-(b:P) WHERE a.age %s b.age RETURN a.id AS a, b.id AS b ORDER BY a, b" % op
    for op in ["<", "<=", "=", "<>", ">", ">="]
] + [
    "MATCH (a:P)-[:K]->(b) RETURN a.id AS a, b.id AS b, a.age < b.age AS lower, "
    "b.age = a.age AS same ORDER BY a, b",
    "MATCH (a:P)-[:K]->(b) WHERE NOT (a.age > b.age) OR a.id = b.id RETURN count(*) AS n",
]


@pytest.mark.parametrize("query", COMPARED_ENDS_QUERIES)
def test_compared_ends_give_the_interpreters_answer(query):
    fast = switched_answer(text_graph, query)
    assert fast == switched_answer(text_graph, query, reference=True)


@pytest.mark.parametrize("query", QUERIES)
def test_hop_aggregates_give_the_interpreters_answer(query):
    fast = switched_answer(hop_graph, query)
    assert fast[0] != "error", fast
    assert fast == switched_answer(hop_graph, query, reference=True)


@pytest.mark.parametrize("query, params", PARAMETER_QUERIES)
def test_hop_aggregates_with_parameters_give_the_interpreters_answer(query, params):
    fast = switched_answer(hop_graph, query, params)
    assert fast == switched_answer(hop_graph, query, params, reference=True)


@pytest.mark.parametrize("query", FAILING_QUERIES)
def test_hop_aggregate_failures_are_the_interpreters(query):
    fast = switched_answer(text_graph, query)
    assert fast == switched_answer(text_graph, query, reference=True)


def test_distinct_far_nodes_count_each_node_once():
    # Parallel relationships and a self-loop meet the same far node more than once.
    g = tarn.Graph()
    g.execute("CREATE (a:P {id: 1}), (b:P {id: 2}), (c {id: 3}) "
              "CREATE (a)-[:K]->(b), (a)-[:K]->(b), (a)-[:K]->(a), (b)-[:K]->(c), (c)-[:K]->(b)")
    rows = g.execute("MATCH (a:P)-[:K]->(f) RETURN count(DISTINCT f) AS n, count(*) AS m").to_list()
    assert rows == [{"n": 3, "m": 4}]


def integer_graph():
    """Integers (and nulls, missing keys) alone, so the matches may be taken in the
    relationships' slot order: relationships deleted and their slots taken again by later
    ones out of creation order, self-loops, parallel relationships, a second type, an
    unlabelled far node."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 11) AS i CREATE (:P {id: i, age: 20 + i % 4})")
    g.execute("CREATE (:P {id: 12}), ({id: 13, age: 7})")
    g.execute("MATCH (a), (b) WHERE b.id = (a.id * 5 + 2) % 14 "
              "CREATE (a)-[:K {since: 2000 + a.id % 3, w: a.id}]->(b)")
    g.execute("MATCH (a)-[r:K]->() WHERE a.id % 4 = 1 DELETE r")
    g.execute("MATCH (a), (b) WHERE b.id = (a.id * 3 + 1) % 14 AND a.id > 5 "
              "CREATE (b)-[:K {since: 1990 + a.id}]->(a)")
    g.execute("MATCH (a {id: 3}), (b {id: 4}) CREATE (a)-[:K {since: 2001}]->(b), "
              "(a)-[:K {since: 2001}]->(b), (a)-[:K {since: null}]->(a), (a)-[:L {since: 1}]->(b), "
              "(b)-[:K]->(b)")
    g.execute("MATCH (a {id: 13}), (b {id: 2}) CREATE (a)-[:K {since: 1980}]->(b), "
              "(b)-[:K {since: 9223372036854775807}]->(a)")
    return g


def overflow_graph():
    """Two groups whose sums pass 64 bits, and one that does not."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 5) AS i CREATE (:P {id: i, g: i % 3})")
    g.execute("MATCH (a:P), (b:P) WHERE a.id < b.id "
              "CREATE (a)-[:K {big: 9223372036854775000 - a.g * (1 - a.g)}]->(b)")
    return g


def long_graph():
    """Over a thousand matches, so the aggregates are fed several runs of them: Integers mostly,
    a Float now and then (a sum that holds one adds later Integers in match order), nulls,
    self-loops, ages of several kinds."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 29) AS i CREATE (:P {id: i, age: CASE i WHEN 7 THEN 21.5 "
              "WHEN 8 THEN null ELSE 20 + i % 5 END})")
    g.execute("MATCH (a:P), (b:P) WHERE (a.id * 7 + b.id * 3) % 4 <> 0 "
              "CREATE (a)-[:K {since: CASE WHEN (a.id * b.id) % 97 = 5 THEN 2000.5 "
              "WHEN (a.id + b.id) % 11 = 0 THEN null ELSE 1990 + (a.id + b.id) % 7 END, "
              "w: a.id}]->(b)")
    return g


def reordered_graph():
    """integer_graph with its label's walk out of slot order: a node whose label was taken off
    and put back (it comes last in the walk) and a later node in a freed slot, with
    relationships created out of their starts' order."""
    g = integer_graph()
    g.execute("MATCH (n:P {id: 2}) REMOVE n:P SET n:P")
    g.execute("MATCH (n {id: 5}) DETACH DELETE n")
    g.execute("CREATE (:P {id: 30, age: 21})")
    g.execute("MATCH (a {id: 30}), (b:P) WHERE b.id < 4 CREATE (b)-[:K {since: 2000, w: 1}]->(a), "
              "(a)-[:K {since: 1990 + b.id, w: b.id}]->(b)")
    return g


# Aggregates taken a run of matches at a time (hop-aggregate), first in the relationships' slot
# order where the answer cannot show it (hop-slot-order): over each graph, each surface form.
RUN_QUERIES = [
    "MATCH (:P)-[r:K]->(:P) RETURN min(r.since) AS lo, max(r.since) AS hi, avg(r.since) AS mean",
    "MATCH (a:P)-[r:K]->(b:P) WITH a, r, b RETURN min((r.since)) AS lo, max(r.since) AS hi, "
    "avg(r.since) AS mean, sum(r.since) AS total, count(r.since) AS n, count(*) AS rows",
    "MATCH (:P)-[r:K]->() RETURN r.since AS year, count(*) AS n ORDER BY year",
    "MATCH (:P)-[r:K]->() RETURN r.since AS year, count(*) AS n ORDER BY year DESC SKIP 1 LIMIT $n",
    "MATCH (:P)-[r:K]->() RETURN r.since AS year, count(*) AS n",
    "MATCH (:P)-[r:K]->() RETURN r.since AS year, count(*) AS n ORDER BY n DESC",
    "MATCH (a:P)-[:K]->(b:P) RETURN a.age AS age, sum(b.age) AS total ORDER BY age",
    "MATCH (a:P)-[:K]->(b) RETURN b.age AS age, sum(a.age) AS total, max(a.id) AS top, "
    "min(b.id) AS low ORDER BY age",
    "MATCH (a:P)-[:K]->(b) RETURN b.age AS age, a.age AS from, count(*) AS n ORDER BY from, age",
    "MATCH (a:P)-[:K]->(b) RETURN b.age AS age, a.age AS from, count(*) AS n ORDER BY from",
    "MATCH (a)-[r]-(b) RETURN a.age AS age, avg(r.since) AS mean, count(DISTINCT b) AS far "
    "ORDER BY age",
    "MATCH (a)<-[r:K|L]-(b:P) RETURN sum(r.w) AS w, count(DISTINCT r.since) AS years, "
    "count(DISTINCT a) AS ends, count(r) AS rels",
    "MATCH (a:P)-[:K]->(f) RETURN count(DISTINCT f) AS n",
    "MATCH ()-[r:K]->(f) RETURN f AS f, sum(r.since) AS total, count(*) AS n",
    "MATCH (a:P)-[r:K]-() RETURN r AS r, count(*) AS n",
    "MATCH (a:P)-[r:K]->(b) RETURN DISTINCT a.age % 2 AS odd, count(*) AS n",
    "MATCH (a:P)-[r:K]->(b) RETURN DISTINCT a.age AS age, count(*) AS n ORDER BY age",
    "MATCH (a:P)-[r:K]->(b) RETURN sum(DISTINCT r.since) AS total, min(DISTINCT r.since) AS lo, "
    "avg(DISTINCT b.age) AS mean",
    "MATCH (a:P)-[r:X]->(b) RETURN min(r.since) AS lo, count(*) AS n",
    "MATCH (a:Q)-[r:K]->(b) RETURN a.age AS age, count(*) AS n ORDER BY age",
    "MATCH (a:P)-[r:K]->(b) RETURN a.nothing AS k, max(r.nothing) AS m, count(*) AS n ORDER BY k",
    "MATCH (a:P)-[r:K]-(b:P) RETURN count(*) AS n, sum(r.since) AS total, avg(r.since) AS mean, "
    "count(DISTINCT a) AS people",
    "MATCH (a:P)-[r:K]->(b) RETURN a.age AS age, sum(r.since) AS total, min(r.since) AS lo, "
    "max(r.since) AS hi, count(r.since) AS n, count(r) AS rels, count(DISTINCT b) AS far "
    "ORDER BY age",
    # An unaliased key that the ORDER BY repeats, grouped by either end or the relationship.
    "MATCH (a:P)-[:K]->(b) RETURN a.age, count(*) ORDER BY a.age",
    "MATCH (a:P)-[:K]->(b) RETURN b.age, count(*) ORDER BY b.age DESC",
    "MATCH (a:P)-[r:K]->(b) RETURN r.since, count(*), sum(a.age) ORDER BY r.since",
    "MATCH (a:P)-[r:K]->(b) RETURN (r.since), count(*) ORDER BY r.since",
    # A WHERE on the relationship, on an end, on both, decided on each candidate match.
    "MATCH (a:P)-[r:K]->(b) WHERE r.since > 2000 RETURN b.age AS age, count(*) AS n ORDER BY age",
    "MATCH (a:P)-[r:K]->(b) WHERE r.since > $n RETURN r.since AS year, count(*) AS n "
    "ORDER BY year",
    "MATCH (a:P)-[r:K]->(b) WHERE a.age > 21 RETURN r.since AS year, count(*) AS n, "
    "sum(b.age) AS total ORDER BY year",
    "MATCH (a:P)-[r:K]->(b) WHERE b.age <> 22 AND r.since IS NOT NULL RETURN a.age AS age, "
    "min(r.since) AS lo, max(r.since) AS hi, avg(r.since) AS mean ORDER BY age",
    "MATCH (a:P)-[r:K]-(b:P) WHERE a.age < b.age OR r.since = 2001 RETURN count(*) AS n, "
    "sum(r.since) AS total, count(DISTINCT a) AS people",
    "MATCH (a:P)-[r:K]->(b) WHERE NOT (r.w > a.age) RETURN r.since AS year, count(*) AS n",
    "MATCH (a:P)<-[r:K]-(b) WHERE b.age >= a.age RETURN sum(r.since) AS total, "
    "collect(b.id) AS ids",
    # Slot order decides the WHERE over runs of candidate matches: conjuncts of the start, the
    # far node and the relationship together; an entry of each end against the relationship's
    # (a Float, text or null one left to the evaluator); IN and null tests joined by OR.
    "MATCH (a:P)-[r:K]->(b:P) WHERE a.age < 23 AND b.age > 20 AND r.since > $n "
    "RETURN count(*) AS n, min(r.since) AS lo, max(r.since) AS hi",
    "MATCH (a:P)-[r:K]-(b) WHERE r.w > b.id AND a.age <= r.w RETURN count(*) AS n, "
    "sum(r.since) AS total, avg(r.since) AS mean",
    "MATCH (:P)-[r:K]->(b) WHERE r.since IN [1991, 1993, 2001] OR b.age IS NULL "
    "RETURN sum(r.since) AS total, count(*) AS n, max(b.id) AS top",
    "MATCH (a)-[r:K]->(b) WHERE r.w >= a.age XOR b.age < 22 RETURN count(*) AS n, "
    "min(r.since) AS lo",
    # One test of the relationship's key, decided on the entry the walk read: null for every
    # Integer, a Float constant equal to an Integer, beside aggregates of that key and another.
    "MATCH (:P)-[r:K]->(b) WHERE r.since > null RETURN count(*) AS n, max(r.since) AS hi",
    "MATCH (:P)-[r:K]-(b) WHERE (r.since = 2001.0) RETURN count(*) AS n, sum(r.since) AS total, "
    "sum(r.w) AS w",
    "MATCH (:P)-[r:K]->(:P) WHERE r.since <= $n + 1995 RETURN min(r.since) AS lo, "
    "avg(r.since) AS mean, count(DISTINCT r) AS rels",
    # Grouped by the start itself (beside its own properties): the groups come in the order
    # of their starts, however the relationships lie.
    "MATCH (a:P)-[r:K]->() WITH a, sum(r.since) AS s RETURN a.id AS id, s",
    "MATCH (a:P)-[r:K]->() RETURN a AS a, count(*) AS n",
    "MATCH (a:P)-[r:K]->() WITH a, sum(r.w) AS s RETURN a.id AS id, s",
    "MATCH (a:P)-[r:K]->() WITH a, sum(r.w) AS s RETURN a.id AS id, s ORDER BY s DESC LIMIT 3",
    "MATCH (a:P)-[r:K]-(b) RETURN a.id AS id, a AS a, count(*) AS n, min(r.w) AS lo",
    "MATCH (a)<-[r:K]-(b:P) RETURN a AS a, max(r.since) AS hi",
    "MATCH (a:P)-[r:K]->(b) WHERE r.since > 1995 WITH a, count(*) AS n RETURN a.id AS id, n",
    "MATCH (a:P)-[r:K]->() WITH a, sum(r.since) AS s RETURN max(s) AS m, count(*) AS groups",
    "MATCH (a:P)-[r:K]->(b) RETURN a AS a, b.age AS age, count(*) AS n ORDER BY age",
    # Under a LIMIT, a record no sort key reads is made for the rows kept alone.
    "MATCH (a:P)-[r:K]->() RETURN a AS a, sum(r.w) AS s ORDER BY s DESC LIMIT 3",
    "MATCH (a:P)-[r:K]->() RETURN a AS a, count(*) AS n LIMIT 2",
    "MATCH (a:P)-[r:K]-(b) RETURN r AS r, a.id AS id, count(*) AS n ORDER BY id SKIP 1 LIMIT 4",
    "MATCH (a:P)-[r:K]->(b) RETURN a AS a, b AS b, count(*) AS n ORDER BY n DESC, a.id LIMIT 4",
    "MATCH (a:P)-[r:K]->(b) RETURN b AS far, count(*) AS n ORDER BY far.id DESC LIMIT 3",
    "MATCH (a:P)-[r:K]->() WITH a, count(*) AS n ORDER BY n, a.id LIMIT 3 RETURN a AS a, n",
]


@pytest.mark.parametrize("make_graph",
                         [integer_graph, hop_graph, text_graph, long_graph, reordered_graph],
                         ids=["integers", "mixed", "texts", "long", "reordered"])
@pytest.mark.parametrize("query", RUN_QUERIES)
def test_hop_runs_give_the_interpreters_answer(query, make_graph):
    fast = switched_answer(make_graph, query, {"n": 3})
    assert fast == switched_answer(make_graph, query, {"n": 3}, reference=True)


@pytest.mark.parametrize("query", [
    "MATCH (a:P)-[r:K]->(b) RETURN a.g AS g, sum(r.big) AS total ORDER BY g",
    "MATCH (a:P)-[r:K]->(b) RETURN a.g AS g, avg(r.big) AS mean, sum(r.big) AS total ORDER BY g",
    "MATCH (a:P)-[r:K]-(b) RETURN sum(r.big) AS total",
])
def test_hop_run_sum_overflows_are_the_interpreters(query):
    fast = switched_answer(overflow_graph, query)
    assert fast[0] == "error"
    assert fast == switched_answer(overflow_graph, query, reference=True)


def test_hop_runs_follow_match_order_where_it_shows():
    # The group of 2001.0 comes before the group of 2001 in match order; a Float sums in
    # match order too.
    g = tarn.Graph()
    g.execute("CREATE (a:P {id: 1}), (b:P {id: 2}) "
              "CREATE (a)-[:K {since: 2001}]->(b), (a)-[:K {since: 0.1}]->(b), "
              "(b)-[:K {since: 2001.0}]->(a), (b)-[:K {since: 0.2}]->(a), (b)-[:K {since: 0.3}]->(a)")
    rows = g.execute("MATCH (s:P)-[r:K]->() RETURN r.since AS year, count(*) AS n").to_list()
    assert [row["year"] for row in rows] == [0.1, 2001, 0.3, 0.2, 2001.0]
    total = g.execute("MATCH (s:P)-[r:K]->() RETURN sum(r.since) AS t").to_list()[0]["t"]
    assert total == ((((0.1 + 2001) + 0.3) + 0.2) + 2001.0)


def computed_key_graph():
    """Relationship and end values for a computed key: negative Integers (whose / and % round
    toward zero), values near the 64-bit bounds (where * and + wrap), nulls and missing keys,
    and, on a few relationships only, a Float, a text and a list."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 19) AS i CREATE (:P {id: i, age: i * 7 - 60})")
    g.execute("MATCH (a:P), (b:P) WHERE b.id = (a.id * 3 + 1) % 20 "
              "CREATE (a)-[:K {since: 1970 + a.id * 3, v: a.age * 13 - 7}]->(b)")
    g.execute("MATCH (a:P {id: 2}), (b:P {id: 3}) CREATE (a)-[:K {since: null, v: -1}]->(b), "
              "(a)-[:K]->(b), (b)-[:K {since: 9223372036854775807, "
              "v: -9223372036854775808}]->(a)")
    return g


def computed_key_mixed_graph(value):
    """computed_key_graph with one relationship whose since is `value` (a Float, a text...)."""
    def make():
        g = computed_key_graph()
        g.execute("MATCH (a:P {id: 5}), (b:P {id: 9}) CREATE (a)-[:K {since: $v, v: $v}]->(b)",
                  {"v": value})
        return g
    return make


# Grouped by Integer arithmetic over one stored property and Integer constants: the key's
# answer where the property is an Integer, null where it is null or the divisor zero, and the
# general evaluation's answer for a Float, a text or a list (a type error for the text).
COMPUTED_KEY_QUERIES = [
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.since / 10 * 10 AS decade, count(*) AS n ORDER BY decade",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.since / 10 * 10 AS decade, count(*) AS n",
    "MATCH (p:P)-[r:K]->(f:P) RETURN ((r.since) / $ten) * 10 AS decade, count(*) AS n "
    "ORDER BY decade DESC",
    "MATCH (p:P)-[r:K]->(f:P) WITH p, r, f RETURN r.since / 10 * 10 AS decade, count(*) AS n "
    "ORDER BY decade",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.v / 4 AS q, r.v % 4 AS m, count(*) AS n ORDER BY q, m",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.v % -3 AS m, r.v / -3 AS q, sum(f.age) AS s",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.v / 0 AS z, count(*) AS n ORDER BY z",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.v % 0 AS z, count(*) AS n",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.v % $zero AS z, count(*) AS n ORDER BY z",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.since * 4611686018427387904 AS w, count(*) AS n "
    "ORDER BY w",
    "MATCH (p:P)-[r:K]->(f:P) RETURN r.v + 9223372036854775807 - r.v AS w, count(*) AS n",
    "MATCH (p:P)-[r:K]-(f) RETURN p.age % 7 AS k, f.age / 5 AS j, count(DISTINCT r) AS n, "
    "min(r.since) AS lo ORDER BY k, j",
    "MATCH (p:P)<-[r:K]-(f) RETURN f.age - 1 AS k, max(r.v) AS hi ORDER BY k",
    "MATCH (p:P)-[r:K]->(f) WHERE r.since > 1980 RETURN r.since % 7 AS k, count(*) AS n "
    "ORDER BY k",
    "MATCH (p:P)-[r:K]->(f) RETURN r.missing / 2 AS k, count(*) AS n",
    "MATCH (p:P)-[r:K]->(f) RETURN DISTINCT r.since / 100 AS c, count(*) AS n ORDER BY c",
    "MATCH (p:P)-[r:K]->(f) RETURN r.since / 10 AS d, count(*) AS n ORDER BY n DESC, d LIMIT 3",
]


@pytest.mark.parametrize("make_graph", [
    computed_key_graph, computed_key_mixed_graph(1995.5), computed_key_mixed_graph("1995"),
    computed_key_mixed_graph([1995]), computed_key_mixed_graph(-0.0),
    computed_key_mixed_graph(float("nan")), long_graph, text_graph],
    ids=["integers", "float", "text", "list", "negative-zero", "nan", "long", "texts"])
@pytest.mark.parametrize("query", COMPUTED_KEY_QUERIES)
def test_computed_hop_keys_give_the_interpreters_answer(query, make_graph):
    params = {"ten": 10, "zero": 0}
    fast = switched_answer(make_graph, query, params)
    assert fast == switched_answer(make_graph, query, params, reference=True)


def test_computed_hop_keys_round_toward_zero_and_give_null_for_zero_divisors():
    # Hand-computed: -7 / 2 is -3 and -7 % 2 is -1; / 0 and % 0 are null, as a null entry.
    g = tarn.Graph()
    g.execute("CREATE (a:P)-[:K {v: -7}]->(b:P), (a)-[:K {v: 7}]->(b), (b)-[:K]->(a), "
              "(b)-[:K {v: -8}]->(a)")
    rows = g.execute("MATCH (a:P)-[r:K]->(b) RETURN r.v / 2 AS q, r.v % 2 AS m, r.v / 0 AS z, "
                     "count(*) AS n ORDER BY q").to_list()
    assert rows == [{"q": -4, "m": 0, "z": None, "n": 1}, {"q": -3, "m": -1, "z": None, "n": 1},
                    {"q": 3, "m": 1, "z": None, "n": 1}, {"q": None, "m": None, "z": None, "n": 1}]
