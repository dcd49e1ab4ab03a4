"""Counts over two node parts joined by a WHERE pattern predicate of one hop, `MATCH (a:A),
(b:B) WHERE wa AND wb AND (a)-[:R]->(b) RETURN count(*)` (count-reached-pairs): each passing
a's lists walked, each distinct neighbour counted once where it passes b's part. Each query must
give the interpreter's columns, rows and error text. The fixture holds parallel relationships
(a pair counts once), self-loops (a = b is a pair), a node of both labels, relationships of
another type and both directions, nulls and missing keys, and a deleted node (a free slot)."""
import pytest

import tarn
from query_helpers import switched_answer

SETUP = (
    "CREATE (a0:A {n: 'a0', x: 1}), (a1:A {n: 'a1', x: 5}), (a2:A {n: 'a2'}), "
    "(a3:A {n: 'a3', x: null}), (ab:A:B {n: 'ab', x: 3, k: 1}), (gone:A:B {n: 'gone', x: 1}), "
    "(b0:B {n: 'b0', x: 2, k: 1}), (b1:B {n: 'b1', x: 7}), (b2:B {n: 'b2', x: 4, k: 2}), "
    "(b3:B {n: 'b3', x: 'text'}), (c0:C {n: 'c0', x: 2}), "
    "(a0)-[:R]->(b2), (a0)-[:R]->(b0), (a0)-[:R]->(b0), (a0)-[:S]->(b1), (b3)-[:R]->(a0), "
    "(a1)-[:R]->(ab), (ab)-[:R]->(ab), (ab)-[:R]->(ab), (ab)-[:R]->(b1), (a2)-[:S]->(b3), "
    "(a2)-[:R]->(b2), (b1)-[:R]->(a1), (a3)-[:R]->(b0), (a1)-[:R]->(c0), (b0)-[:R]->(a0), "
    "(gone)-[:R]->(b0), (a0)-[:R]->(gone)"
)


def make_graph():
    g = tarn.Graph()
    g.execute(SETUP)
    g.execute("MATCH (g {n: 'gone'}) DETACH DELETE g")
    return g


QUERIES = [
    # Each direction and spelling of the predicate; parallel relationships and loops once.
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (b)<-[:R]-(a) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)<-[:R]-(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (b)-[:R]->(a) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]-(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R|S]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:NONE]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:A) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b) WHERE (a)-[:R]-(b) RETURN count(*) AS c",
    "MATCH (a), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A:B), (b:B:A) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:Missing) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:Missing), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    # Each part's own conjuncts, over nulls, missing keys and a text where a number is asked.
    "MATCH (a:A), (b:B) WHERE a.x < 3 AND b.x > 1 AND (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND (b.x > $one) AND a.x < $three RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE ((a.x IS NULL AND (b)<-[:R]-(a))) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE NOT a.x > 2 AND b.k IS NOT NULL AND (a)-[:R]-(b) "
    "RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE a.n STARTS WITH 'a' AND b.x IN [2, 4, 'text'] AND (a)-[:R]->(b) "
    "RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE a.x > 0 AND b.x < 10 AND (a)-[:R]-(b) RETURN count(*) AS c",
    # The other counts: of a variable, of distinct nodes of either part, several at once.
    "MATCH (a:A), (b:B) WHERE (a)-[:R]-(b) RETURN count(b) AS c, count(DISTINCT b) AS d, "
    "count(DISTINCT a) AS e, count(*) AS f",
    "MATCH (a:A), (b:B) WHERE b.x > 1 AND (a)-[:R]->(b) RETURN count(DISTINCT a) AS c",
    "MATCH (a:A), (b:B) WHERE a.x < 3 AND (a)-[:R]->(b) RETURN count(DISTINCT b) AS c",
    # Only the second part tested alone: the same pairs read from its end.
    "MATCH (a:A), (b:B) WHERE b.k IS NOT NULL AND (a)<-[:R]-(b) "
    "RETURN count(*) AS c, count(DISTINCT b) AS d, count(DISTINCT a) AS e",
    "MATCH (a:A), (b) WHERE b.x >= 2 AND (b)<-[:R]-(a) RETURN count(*) AS c",
    # Two clauses, EXISTS, brackets: the same count.
    "MATCH (a:A) MATCH (b:B) WHERE a.x < 3 AND b.x > 1 AND (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A) WHERE a.x < 3 MATCH (b:B) WHERE b.x > 1 AND (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE a.x < 3 AND EXISTS { (a)-[:R]->(b) } RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE EXISTS { MATCH (b)<-[:R]-(a) } RETURN count(*) AS c",
    # Left to the existing roads: a conjunct of both, a second predicate, maps, a named or
    # bound name, a DISTINCT row, an error.
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND a.x < b.x RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND (b)-[:R]->(a) RETURN count(*) AS c",
    "MATCH (a:A {x: 1}), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b:B {k: 1}) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[r:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE EXISTS { (a)-[r:R]->(b) WHERE r IS NOT NULL } RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN DISTINCT count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c ORDER BY c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND b.x > $missing RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND a.x / b.k > 0 RETURN count(*) AS c",
    "WITH 1 AS one MATCH (a:A), (b:B) WHERE a.x = one AND (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (x:C) MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
]

PARAMS = {"one": 1, "three": 3}


@pytest.mark.parametrize("query", QUERIES)
def test_reached_pair_counts_give_the_interpreters_answer(query):
    expected = switched_answer(make_graph, query, PARAMS, reference=True)
    assert switched_answer(make_graph, query, PARAMS) == expected
