"""A MATCH of parts that share no variable, under a WHERE, runs as one MATCH per part
(split-unconnected-match): each query here must give the interpreter's columns, rows in their
order and error text. The fixture mixes value kinds, nulls, missing keys, a NaN, a self-loop and
parallel relationships, so that the conjuncts' three-valued answers and the row order show."""
import pytest

import tarn
from query_helpers import switched_answer

SETUP = (
    "CREATE (a0:A {n: 'a0', x: 1, k: 2}), (a1:A {n: 'a1', x: 2, k: 1}), (a2:A {n: 'a2'}), "
    "(a3:A {n: 'a3', x: 0.0 / 0.0}), (a4:A {n: 'a4', x: 'p', k: 3}), (a5:A {n: 'a5', x: 1.0}), "
    "(b0:B {n: 'b0', x: 1, id: 1}), (b1:B {n: 'b1', x: 'p', id: 2}), (b2:B {n: 'b2', id: 3}), "
    "(b3:B {n: 'b3', x: 2, id: 2}), (c0:C {n: 'c0', x: 2}), "
    "(a0)-[:R {w: 1}]->(b0), (a0)-[:R {w: 2}]->(b0), (a1)-[:R]->(b1), (b0)-[:R]->(a5), "
    "(a4)-[:R {w: 3}]->(a4)"
)


def make_graph():
    g = tarn.Graph()
    g.execute(SETUP)
    return g


QUERIES = [
    # Conjuncts across the parts, of each kind the compiled WHERE reads.
    "MATCH (a:A), (b:B) WHERE a.x < b.x RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.x = b.x RETURN a.n AS a, b.n AS b ORDER BY b, a",
    "MATCH (a:A), (b:B) WHERE a.x <> b.x OR b.x IS NULL RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE NOT a.x >= b.x XOR a.k = 2 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.k = b.id RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE b.id = a.k AND b.x IS NOT NULL RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.n < b.n AND a.x = 1 RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE a.x = 1 RETURN count(*) AS c, collect(b.n) AS bs",
    "MATCH (a:A), (b:B) WHERE a.x < b.x RETURN a.n AS a, count(*) AS c ORDER BY a",
    "MATCH (a:A), (b:B) WHERE a.x < b.x RETURN DISTINCT b.n AS b",
    "MATCH (a:A), (b:B) WHERE a.x < b.x RETURN a.n, b.n LIMIT 2",
    "MATCH (a:A), (b:B) WHERE a.x < b.x RETURN a.n AS a, b.n AS b ORDER BY b DESC LIMIT 3",
    "MATCH (a:A), (b:B) WHERE $p < b.x RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE $flag RETURN count(*) AS c",
    "MATCH (a:A), (b:B) WHERE a.x = $nan OR b.x = $p RETURN a.n, b.n",
    # Three parts, chains, relationships, paths, a self-loop and parallel relationships.
    "MATCH (a:A), (b:B), (c:C) WHERE a.x < b.x AND b.x <= c.x RETURN a.n, b.n, c.n",
    "MATCH (a:A)-[r:R]->(m), (b:B) WHERE r.w < b.id RETURN a.n, r.w, m.n, b.n",
    "MATCH (a:A), (x)-[r:R]->(y) WHERE a.k = r.w RETURN a.n, x.n, y.n",
    "MATCH p = (a:A)-[:R]->(), (b:B) WHERE length(p) = b.id - 1 RETURN a.n, b.n",
    "MATCH (a:A), (b:B)-[:R*1..2]->(c) WHERE a.x = c.x RETURN a.n, b.n, c.n",
    "MATCH (a:A), (b) WHERE a = b RETURN a.n",
    "MATCH (a:A), (b) WHERE id(a) = id(b) - 6 RETURN a.n, b.n",
    # After earlier MATCH clauses, and parts with property maps.
    "MATCH (c:C) MATCH (a:A), (b:B) WHERE a.x < c.x AND b.x = c.x RETURN c.n, a.n, b.n",
    "MATCH (a:A {k: 2}), (b:B {id: $two}) WHERE a.x < b.x RETURN a.n, b.n",
    # Nothing passes: the RETURN over no rows.
    "MATCH (a:A), (b:B) WHERE a.x > 99 RETURN count(*) AS c, collect(a.n) AS l",
    "MATCH (a:A), (b:B) WHERE a.x < b.x AND b.x > 99 RETURN count(*) AS c",
    # Errors: conditions that can fail, a missing parameter, a map over another part.
    "MATCH (a:A), (b:B) WHERE a.x / b.id > 0 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.x < b.x AND b.x + 1 > 2 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.x < $missing RETURN a.n",
    "MATCH (a:A), (b:B {id: a.k}) WHERE a.x < b.x RETURN a.n, b.n",
    "MATCH (a:A), (b:B {id: 1 / 0}) WHERE a.x < b.x RETURN a.n, b.n",
    # Not split: OPTIONAL MATCH, a WITH after the MATCH.
    "OPTIONAL MATCH (a:A), (b:B) WHERE a.x = b.x RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.x = b.x WITH a, b RETURN a.n, b.n",
]

# A later MATCH's start sought by a WHERE equality, beside conjuncts that read the input rows:
# the seek leaves out rows only where every input row holds a node (or relationship) there.
SEEKS_OVER_INPUT_ROWS = [
    "MATCH (a:A {k: 2}) MATCH (b:B) WHERE b.id = a.k AND b.x <> a.x RETURN a.n, b.n",
    "MATCH (a:A) MATCH (b:B) WHERE b.id = a.k AND b.n > a.n RETURN a.n, b.n",
    "MATCH (a:A)-[r:R]->() MATCH (b:B) WHERE b.id = r.w AND b.x > r.w RETURN b.n",
    "OPTIONAL MATCH (a:A {k: 9}) MATCH (b:B) WHERE b.id = 2 AND a.x IS NULL RETURN b.n",
    "UNWIND [1, 'x'] AS a MATCH (b:B) WHERE b.id = 2 AND a.x = 1 RETURN b.n",
    "MATCH (a:A {k: 2}) WITH [a, 1][$i] AS a MATCH (b:B) WHERE b.id = 2 AND a.x = 1 RETURN b.n",
]

PARAMS = {"p": 1, "flag": True, "nan": float("nan"), "two": 2, "i": 1}


@pytest.mark.parametrize("query", QUERIES + SEEKS_OVER_INPUT_ROWS)
def test_split_match_gives_the_interpreters_answer(query):
    expected = switched_answer(make_graph, query, PARAMS, reference=True)
    assert switched_answer(make_graph, query, PARAMS) == expected


def test_product_under_a_cross_part_where_is_not_built():
    # 2,000 x 2,000 pairs: the reference's joined rows would take gigabytes.
    g = tarn.Graph()
    g.execute("UNWIND range(1, 2000) AS i CREATE (:V {i: i})")
    rows = g.execute("MATCH (a:V), (b:V) WHERE a.i = b.i + 1 RETURN count(*) AS n").to_list()
    assert rows == [{"n": 1999}]
