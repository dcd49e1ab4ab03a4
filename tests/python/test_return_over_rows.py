"""A RETURN over the rows of earlier clauses projects each row into the room of a row it has
read, where it will never read that row again: every keeping mode (every row, DISTINCT, a
LIMIT, ORDER BY, a selection of ORDER BY ... LIMIT, one that gives up on keys it cannot choose
by and reads every row again), rows narrower and wider than the ones they come from, and rows of
different layouts in one input. Each answer is checked against the reference run; a few against
their rows too."""
import pytest

from query_helpers import graph_of, switched_answer

STATEMENTS = [
    "UNWIND range(0, 59) AS i CREATE (:P {i: i, s: 'p' + toString(i % 7), f: i / 4.0})",
    "MATCH (a:P), (b:P) WHERE b.i = (a.i * 11 + 3) % 60 CREATE (a)-[:K {w: a.i % 5}]->(b)",
]

# Keys that make the selection of ORDER BY ... LIMIT give up: a float beside an integer too wide
# for a double to hold exactly, and a NaN inside a list.
AWKWARD = "[1.5, 9007199254740993, 2, 9007199254740992.0, [0.0 / 0.0], 0.0 / 0.0, 'x', null]"

QUERIES = [
    "MATCH (p:P) WITH p, p.i % 4 AS m RETURN p.i AS i, m",
    "MATCH (p:P) WITH p, p.s AS s RETURN s, p.i AS i ORDER BY s, i DESC",
    "MATCH (p:P) WITH p RETURN DISTINCT p.s AS s",
    "MATCH (p:P) WITH p RETURN p.i AS i LIMIT 7",
    "MATCH (p:P) WITH p RETURN p.i AS i SKIP 50",
    "MATCH (p:P) WITH p RETURN p.f AS f, p.i AS i ORDER BY f DESC LIMIT 5",
    "MATCH (p:P) WITH p, p.i AS i RETURN i, i + 1 AS j, i * 2 AS k, p.s AS s, p.f AS f, [i] AS l",
    "MATCH (p:P) WITH p, p.i AS i, p.s AS s, p.f AS f RETURN i ORDER BY i DESC",
    "MATCH (a:P)-[k:K]->(b) WITH a, k, b RETURN a.i AS a, k.w AS w, b ORDER BY w, a",
    "MATCH (a:P) OPTIONAL MATCH (a)-[:K]->(b:P) WHERE b.i > 30 RETURN a.i AS a, b.i AS b",
    "UNWIND " + AWKWARD + " AS x WITH x, 1 AS one RETURN x, one ORDER BY x LIMIT 3",
    "UNWIND " + AWKWARD + " AS x WITH x RETURN x ORDER BY x DESC LIMIT 4",
    "UNWIND range(1, 5) AS i WITH i, CASE i % 2 WHEN 0 THEN {k: i} ELSE [i, i] END AS v "
    "RETURN v, i ORDER BY i DESC",
    "UNWIND [1, 2, 3] AS i UNWIND range(1, i) AS j RETURN i, j, i * j AS ij",
    "MATCH (p:P) WITH p WHERE p.i < 10 RETURN p.i AS i, p.i / 0 AS fails",
    "MATCH (p:P) WITH p RETURN p.i AS i, p.s + 1 AS fails ORDER BY i LIMIT 2",
]


@pytest.mark.parametrize("query", QUERIES)
def test_a_return_over_earlier_rows_answers_as_the_reference(query):
    make = lambda: graph_of(STATEMENTS)
    assert switched_answer(make, query) == switched_answer(make, query, reference=True)


@pytest.mark.parametrize("query, expected", [
    ("UNWIND range(1, 4) AS i WITH i, i * 10 AS t RETURN t, i ORDER BY t DESC",
     [{"t": 40, "i": 4}, {"t": 30, "i": 3}, {"t": 20, "i": 2}, {"t": 10, "i": 1}]),
    ("UNWIND [3, 1, 2] AS i WITH i, 'x' AS a, 'y' AS b, 'z' AS c RETURN i",
     [{"i": 3}, {"i": 1}, {"i": 2}]),
    ("UNWIND [9007199254740993, 2, 9007199254740992.0, 1.5] AS x WITH x, -x AS y RETURN x "
     "ORDER BY x DESC LIMIT 2", [{"x": 9007199254740993}, {"x": 9007199254740992.0}]),
])
def test_a_return_over_earlier_rows_keeps_their_values(query, expected):
    assert graph_of([]).execute(query).to_list() == expected
