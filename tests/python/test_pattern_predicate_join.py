"""Parts joined only by a WHERE pattern predicate of one hop, `MATCH (a:A), (b:B) WHERE
(a)-[:R]->(b) ...` (pattern-predicate-join): b's candidates for each row of a are the nodes a's
lists reach, each once, in the order b's label is walked. Each query must give the
interpreter's columns, rows in their order and error text. The fixture holds parallel
relationships (a pair counts once), a self-loop (a = b is a pair of the product), a node of both
labels, relationships of another type and both directions, nulls and missing keys."""
import pytest

import tarn
from query_helpers import switched_answer

SETUP = (
    "CREATE (a0:A {n: 'a0', x: 1}), (a1:A {n: 'a1', x: 5}), (a2:A {n: 'a2'}), "
    "(a3:A {n: 'a3', x: null}), (ab:A:B {n: 'ab', x: 3, k: 1}), "
    "(b0:B {n: 'b0', x: 2, k: 1}), (b1:B {n: 'b1', x: 7}), (b2:B {n: 'b2', x: 4, k: 2}), "
    "(b3:B {n: 'b3'}), "
    # Created out of the label's order, so the walk's order differs from the lists'.
    "(a0)-[:R]->(b2), (a0)-[:R]->(b0), (a0)-[:R]->(b0), (a0)-[:S]->(b1), (b3)-[:R]->(a0), "
    "(a1)-[:R]->(ab), (ab)-[:R]->(ab), (ab)-[:R]->(b1), (a2)-[:S]->(b3), (a2)-[:R]->(b2), "
    "(b1)-[:R]->(a1), (a3)-[:R]->(b0)"
)


def make_graph():
    g = tarn.Graph()
    g.execute(SETUP)
    return g


QUERIES = [
    # Counts, the predicate in each direction and spelling, beside conjuncts of each part.
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN count(a) AS c, count(DISTINCT b) AS d",
    "MATCH (a:A), (b:B) WHERE a.x < 3 AND b.x > 1 AND (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE ((a)-[:R]->(b) AND (b.x > $one)) AND (a.x < $three) "
    "RETURN count(*) AS c",
    "MATCH (a:A) MATCH (b:B) WHERE a.x < 3 AND b.x > 1 AND (a)-[:R]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE a.x < 3 AND EXISTS { MATCH (b)<-[:R]-(a) } RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (b)<-[:R]-(a) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)<-[:R]-(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]-(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-[:R|S]->(b) RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE (a)-->(b) RETURN count(DISTINCT a) AS c",
    # Rows: a major, b in the walk of its label, each pair once.
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]-(b) RETURN a.n, b.n",
    "MATCH (b:B), (a:A) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:A) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:A:B) WHERE (a)-[:R]-(b) RETURN a.n, b.n",
    "MATCH (a:A), (b) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A {x: 1}), (b:B {k: 1}) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND a.x < b.x RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b:B {k: 1}) RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN a.n AS a, b.n AS b ORDER BY b DESC, a",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN a.n, b.n LIMIT 3",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN a.n AS a, b.n AS b ORDER BY b LIMIT 2",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN DISTINCT b.n AS b",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) RETURN a.n AS a, collect(b.n) AS bs",
    "MATCH (a:A) MATCH (b:B) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    # A later clause's conjunct of the earlier node alone goes to the earlier clause.
    "MATCH (a:A) MATCH (b:B) WHERE a.x < 3 AND (a)-[:R]-(b) RETURN a.n, b.n",
    "MATCH (a:A) WHERE a.x > 0 MATCH (b:B) WHERE b.k = a.x AND a.n < 'b' RETURN a.n, b.n",
    "MATCH (a:A) MATCH (b:B) WHERE rand() < 2 AND (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE EXISTS { (a)-[:R]-(b) } RETURN a.n, b.n",
    "MATCH (a:A) OPTIONAL MATCH (b:B) WHERE (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A)-[:S]->(c) MATCH (b:B) WHERE (c)-[:R]->(b) RETURN a.n, c.n, b.n",
    "MATCH (a:A), (b:B)-[:R]->(c) WHERE (a)-[:R]->(b) RETURN a.n, b.n, c.n",
    # Not narrowed: the predicate negated, under OR, of two steps, or an EXISTS with a WHERE.
    "MATCH (a:A), (b:B) WHERE NOT (a)-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) OR b.k = 2 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->()-[:R]->(b) RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE EXISTS { (a)-[:R]->(b) WHERE b.x > 2 } RETURN a.n, b.n",
    # Errors: a conjunct that can fail, a missing parameter, a row's name that is no node.
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND a.x / b.k > 0 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (a)-[:R]->(b) AND b.x > $missing RETURN a.n, b.n",
    "UNWIND [1] AS a MATCH (b:B) WHERE (a)-[:R]->(b) RETURN b.n",
    "OPTIONAL MATCH (a:A {n: 'none'}) MATCH (b:B) WHERE (a)-[:R]->(b) RETURN b.n",
]

PARAMS = {"one": 1, "three": 3}


@pytest.mark.parametrize("query", QUERIES)
def test_pattern_predicate_join_gives_the_interpreters_answer(query):
    expected = switched_answer(make_graph, query, PARAMS, reference=True)
    assert switched_answer(make_graph, query, PARAMS) == expected


def test_parts_joined_by_a_pattern_predicate_build_no_product():
    # 3,000 x 3,000 pairs, each tested: the reference's joined rows would take gigabytes.
    g = tarn.Graph()
    g.execute("UNWIND range(1, 3000) AS i CREATE (:V {i: i})")
    g.execute("MATCH (a:V) MATCH (b:V {i: a.i % 3000 + 1}) CREATE (a)-[:R]->(b), (a)-[:R]->(b)")
    query = "MATCH (a:V), (b:V) WHERE a.i <= 10 AND (a)-[:R]->(b) RETURN a.i AS a, b.i AS b"
    assert g.execute(query).to_list() == [{"a": i, "b": i + 1} for i in range(1, 11)]
