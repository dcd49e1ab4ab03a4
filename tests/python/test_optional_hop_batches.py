"""An OPTIONAL MATCH of one hop from every node of a first MATCH, its candidates found for many
start nodes at once, against the clause-by-clause interpreter alone.

The graph has more start nodes and relationships than one batch holds, and starts whose
lists alone overflow a batch, their candidates shown over several batches. Each query runs both ways on the same graph; the columns, the
rows in their order and the error text must be the same.
"""
import pytest

import tarn
from query_helpers import switched_answer

# Ages missing, a float and a text among integers; far nodes without the start's label; starts
# without relationships; parallel relationships, self-loops, a second type; a hub of 1,240
# outgoing relationships and one of 2,480 incoming, each more than a window holds.
GRAPH = [
    "UNWIND range(0, 599) AS i CREATE (:P:N {id: i, age: CASE i % 11 WHEN 0 THEN null "
    "WHEN 1 THEN 'old' WHEN 2 THEN 30.5 ELSE 20 + i % 13 END})",
    "UNWIND range(600, 609) AS i CREATE (:Q:N {id: i, age: 40})",
    "UNWIND range(610, 619) AS i CREATE (:P:N {id: i})",
    "MATCH (a:P) WHERE a.id < 600 AND a.id % 7 <> 3 "
    "UNWIND [(a.id * 7 + 1) % 610, (a.id * 13 + 5) % 610, (a.id * 3 + 2) % 610, "
    "(a.id * 7 + 1) % 610] AS j MATCH (b:N {id: j}) CREATE (a)-[:K {w: j % 3}]->(b)",
    "MATCH (a:P) WHERE a.id % 5 = 1 MATCH (b:N {id: (a.id + 1) % 620}) CREATE (a)-[:L {w: 7}]->(b)",
    "MATCH (a:P) WHERE a.id % 50 = 0 CREATE (a)-[:K {w: 9}]->(a), (a)-[:L]->(a)",
    "UNWIND [1, 2] AS x MATCH (a:P {id: 5}), (b:N) CREATE (a)-[:K {w: x}]->(b)",
    "UNWIND range(1, 4) AS x MATCH (a:P {id: 7}), (b:N) CREATE (b)-[:K {w: x}]->(a)",
]


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    for statement in GRAPH:
        g.execute(statement)
    return g


QUERIES = [
    # Counted, grouped by a start property, the far node's label tested, its WHERE on a stored
    # integer (a parameter, a literal, in brackets, after a WITH).
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > $age "
    "RETURN count(f) AS found, count(*) AS rows",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE (f.age > 25) "
    "RETURN count(f) AS found, count(*) AS rows",
    "MATCH (p:P) WITH p OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > $age "
    "RETURN count(f) AS found, count(*) AS rows",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > $age "
    "RETURN p.age AS age, count(f) AS found, max(f.age) AS oldest ORDER BY age",
    # Rows in match order, padded rows among them; every direction; two types and any.
    "MATCH (p:P) WHERE p.id < 40 OR p.id = 5 OPTIONAL MATCH (p)-[r:K]->(f) "
    "RETURN p.id AS p, r.w AS w, f.id AS f",
    "MATCH (p:N) OPTIONAL MATCH (p)<-[r:K]-(f) WHERE f.age < 24 RETURN p.id AS p, collect(f.id) AS fs",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]-(f) RETURN p.id AS p, collect(f.id) AS fs",
    "MATCH (p:P) OPTIONAL MATCH (p)-[r:K|L]->(f) RETURN p.id AS p, collect(type(r)) AS t",
    "MATCH (p) OPTIONAL MATCH (p)-[r]-(f:Q) RETURN p.id AS p, count(r) AS c, collect(r.w) AS w",
    "MATCH (p:P) OPTIONAL MATCH path = (p)-[:L]->(f) RETURN p.id AS p, length(path) AS l, "
    "[n IN nodes(path) | n.id] AS ids",
    # WHEREs the columns leave open, or that read more than the far node: nulls, a float, a
    # text, both ends, a pattern predicate, the relationship.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age IS NULL OR NOT f.age >= 23 "
    "RETURN p.id AS p, count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 30 AND f.age < 31 "
    "RETURN collect(f.id) AS fs",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age >= 'a' RETURN count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > p.age "
    "RETURN p.id AS p, count(f) AS c ORDER BY c DESC, p LIMIT 7",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE (f)-[:L]->() RETURN count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[r:K]->(f) WHERE r.w = 2 RETURN count(f) AS c, count(*) AS n",
    # The first error in match order, in a later batch than the first: an integer division by
    # zero, a text divided.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.id < 600 AND 100 / (f.id - 450) > 0 "
    "RETURN count(f) AS c",
    "MATCH (p:P) WHERE p.id > 300 OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age / 2 > 10 "
    "RETURN count(f) AS c",
    # Nothing to find: an unknown type or label; a start label of the optional chain.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:NOPE]->(f) RETURN count(f) AS c, count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:Nope) RETURN count(f) AS c, count(*) AS n",
    "MATCH (p:N) OPTIONAL MATCH (p:Q)-[:K]->(f) RETURN count(f) AS c, count(*) AS n",
    "MATCH (p:N) OPTIONAL MATCH (p:Q)<-[:K]-(f) RETURN p.id AS p, count(f) AS c ORDER BY c DESC LIMIT 3",
    # Padded rows read in place: the start's properties and labels, the far node's null ones.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:Q) "
    "RETURN p.age AS a, f.age AS fa, labels(f) AS l, count(*) AS n ORDER BY a, fa",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:Q) RETURN DISTINCT f IS NULL AS none, p.age % 3 AS k",
]


@pytest.mark.parametrize("query", QUERIES)
def test_batched_optional_hop_gives_the_interpreters_answer(graph, query):
    params = {"age": 26}
    assert (switched_answer(lambda: graph, query, params, False)
            == switched_answer(lambda: graph, query, params, True))


# Aggregates a start's matches grow at once: counts of each variable, the far node's stored
# properties (nulls, floats in feeding order, a text, a key no node holds), with and without a
# WHERE the columns decide, grouped by what the start alone gives. And the first failure in
# group and item order: a text summed, an average of a text after a sum that fails later.
START_AGGREGATE_QUERIES = [
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age < 40 "
    "RETURN p.id % 3 AS k, sum(f.age) AS s, avg(f.age) AS a, min(f.age) AS lo, "
    "max(f.age) AS hi, count(f.age) AS n, collect(f.age) AS ages ORDER BY k",
    "MATCH (p:P) OPTIONAL MATCH q = (p)-[r:K|L]-(f) "
    "RETURN p.id AS id, count(r) AS cr, count(f) AS cf, count(q) AS cq, count(p) AS cp, "
    "count(*) AS n, sum(f.id) AS s, collect(f.id) AS ids",
    "MATCH (p:N) OPTIONAL MATCH (p)<-[:K]-(f:P) WHERE f.age >= 25 "
    "RETURN p AS p, count(DISTINCT f.age) AS d, stDev(f.age) AS sd, "
    "percentileCont(f.age, 0.5) AS median, max(f.nope) AS none",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > $age "
    "RETURN toString(p.age) + $age AS k, count(f) AS found, count(*) AS rows ORDER BY k",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN DISTINCT count(f) AS c, max(f.age) AS hi ORDER BY c, hi",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age IS NOT NULL "
    "RETURN p.id % 4 AS k, count(*) AS n, sum(f.age) AS s",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN count(*) AS n, max(f.age) AS hi, avg(f.age) AS a, sum(f.id) AS s",
    "MATCH (p:P) WHERE p.id > 100 OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age <= 22 "
    "RETURN p.age AS k, sum(f.id) AS s, avg(f.age) AS a ORDER BY k",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age IS NOT NULL "
    "RETURN p.id % 2 AS k, max(f.age) AS hi, avg(f.age) AS a, sum(f.age) AS s",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age IS NOT NULL "
    "RETURN p.age % 2 AS k, count(*) AS n",
    # Most starts without a match: each padded row grows count(*) and a count of the start.
    "MATCH (p:P) OPTIONAL MATCH (p)-[r:L]->(f) RETURN p.id % 3 AS k, count(p) AS cp, "
    "count(r) AS cr, count(*) AS n, max(f.age) AS hi, collect(f.id) AS ids ORDER BY k",
    # Starts cut over windows: rows in match order across the cut, both lists; aggregates whose
    # matches lie in some of a start's windows only, or in none.
    "MATCH (p:P) WHERE p.id IN [5, 7, 8, 610] OPTIONAL MATCH (p)-[r]-(f) "
    "RETURN p.id AS p, type(r) AS t, r.w AS w, f.id AS f",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]-(f) WHERE f.id > 612 "
    "RETURN p.id AS p, count(f) AS c, sum(f.age) AS s, collect(f.id) AS ids ORDER BY c DESC, p",
    "MATCH (p:P) OPTIONAL MATCH (p)<-[:K]-(f) WHERE f.age = 'nope' "
    "RETURN p.id % 10 AS k, count(f) AS c, count(*) AS n ORDER BY k",
    # Near misses: a DISTINCT count of the far node, a group of the far node, a computed
    # operand, a WHERE the columns leave open.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN p.age AS k, count(DISTINCT f) AS d ORDER BY k",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN f.age AS k, count(*) AS n ORDER BY k",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > p.age "
    "RETURN p.age AS k, max(f.age) AS hi ORDER BY k",
]


@pytest.mark.parametrize("query", START_AGGREGATE_QUERIES)
def test_aggregates_of_a_starts_matches_give_the_interpreters_answer(graph, query):
    params = {"age": 26}
    assert (switched_answer(lambda: graph, query, params, False)
            == switched_answer(lambda: graph, query, params, True))
