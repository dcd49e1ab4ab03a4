"""A MATCH after earlier clauses, directly followed by the RETURN, projects its matches for each
input row as they are found: rows, their order, columns and the error that wins agree with the
same query run clause by clause (a `WITH * SKIP 0` before the RETURN keeps it from streaming)."""
import pytest

import tarn
from test_match_counting import GRAPH, clause_by_clause, outcome

SUBTRACT = "Type error: Cannot subtract INTEGER from STRING"

CASES = [
    # One input row from an aggregation, its column read beside the count of the match.
    ("MATCH (p:P) WITH count(*) AS persons MATCH (:P)-[r:R]->(:P) "
     "RETURN persons, count(r) AS knows", [{"persons": 3, "knows": 2}]),
    # Several input rows, read by the pattern, the WHERE and the projection.
    ("UNWIND [1, 2, 1] AS k MATCH (x:P {v: k}) RETURN k, x.n AS n",
     [{"k": 1, "n": "a"}, {"k": 2, "n": "b"}, {"k": 1, "n": "a"}]),
    ("UNWIND [2, 1] AS k MATCH (x:P) WHERE x.v = k RETURN collect(x.n) AS ns",
     [{"ns": ["b", "a"]}]),
    ("MATCH (a:P) WITH a.v AS v MATCH (x:P)-[r]->(y) WHERE x.v = v RETURN v, count(*) AS c",
     [{"v": 1, "c": 2}, {"v": 2, "c": 1}, {"v": "x", "c": 1}]),
    # Counts of a chain reading nothing of the input rows, grouped by input columns.
    ("UNWIND [1, 2, 1, null] AS k MATCH (x:P)-[r:R]->(y:P) RETURN k, count(r) AS c, count(*)",
     [{"k": 1, "c": 4, "count(*)": 4}, {"k": 2, "c": 2, "count(*)": 2},
      {"k": None, "c": 2, "count(*)": 2}]),
    ("UNWIND [1, 2] AS k MATCH (x)-[r]->(y) WHERE r.w >= 2 RETURN count(*) AS c, k",
     [{"c": 1, "k": 1}, {"c": 1, "k": 2}]),
    ("UNWIND [1, 2] AS k MATCH (x:P)-[r:Missing]->(y) RETURN k, count(*) AS c", []),
    ("UNWIND [1, 2] AS k MATCH (x)-[r:Missing]->(y) RETURN count(*) AS c", [{"c": 0}]),
    ("MATCH (a:P) WITH a MATCH ()-[r:R]->() RETURN a AS node, count(r) AS c", None),
    ("UNWIND [3, 4] AS k MATCH ()-[r]->() RETURN count(*) AS k, k", None),
    # Input keys that are equal only as the same kind, and keys of two columns.
    ("UNWIND [1, 1.0, 'a', [1], 'a', [1], 1, null, 2] AS k MATCH (x:P)-[r:R]->(y:P) "
     "RETURN k, count(*) AS c", None),
    ("UNWIND [1, 2] AS k UNWIND ['a', 'b', 'a'] AS t MATCH (x)-[r]->(y) "
     "RETURN t, count(r) AS c, k", None),
    # Input rows binding a node or a relationship of the pattern.
    ("MATCH (x:P) WITH x MATCH (x)-[r]->(y) RETURN x.n AS n, count(r) AS c ORDER BY n",
     [{"n": "a", "c": 2}, {"n": "b", "c": 1}, {"n": "c", "c": 1}]),
    ("MATCH ()-[r:R]->() WITH r MATCH (a)-[r]->(b) RETURN a.n AS a, b.n AS b",
     [{"a": "a", "b": "b"}, {"a": "b", "b": "c"}]),
    ("MATCH (x:P {n: 'a'}) WITH x MATCH (y)-[r]->(x) RETURN count(*) AS c", [{"c": 0}]),
    # No input row: aggregates still give their one row, plain items none.
    ("MATCH (x:Missing) WITH x MATCH (x)-->(y) RETURN count(*) AS c", [{"c": 0}]),
    ("UNWIND [] AS k MATCH (x) RETURN x.n AS n", []),
    # DISTINCT, ORDER BY, SKIP and LIMIT over the matches of every input row.
    ("UNWIND [1, 2] AS k MATCH (x)-[r]->(y) RETURN DISTINCT y.n AS n ORDER BY n DESC LIMIT 2",
     [{"n": "c"}, {"n": "b"}]),
    ("UNWIND [2, 1] AS k MATCH (x:P) RETURN k, x.n AS n ORDER BY x.n, k SKIP 1 LIMIT 3",
     [{"k": 2, "n": "a"}, {"k": 1, "n": "b"}, {"k": 2, "n": "b"}]),
    ("UNWIND [1, 2] AS k MATCH (x:P) RETURN x.n AS n LIMIT 4",
     [{"n": "a"}, {"n": "b"}, {"n": "c"}, {"n": "a"}]),
    # SKIP and LIMIT see the first row of the match as scope.
    ("UNWIND [2, 1] AS k MATCH (x:P) RETURN x.n AS n LIMIT k", [{"n": "a"}, {"n": "b"}]),
    ("UNWIND [2, 1] AS k MATCH (x:P) RETURN count(*) AS c ORDER BY x.n", None),
    # A later input row's matching error wins over a projection error on an earlier row ...
    ("UNWIND [2, 'a'] AS k MATCH (x {v: k - 1}) RETURN x.n - 1 AS z", SUBTRACT),
    ("UNWIND [2, 'a'] AS k MATCH (x {v: k - 1}) RETURN sum(x.n - 1) AS z", SUBTRACT),
    # ... but an earlier row's WHERE error wins over a later row's matching error.
    ("UNWIND [1, 'a'] AS k MATCH (x:P {v: k * 1}) WHERE x.n - 1 > 0 RETURN count(*) AS c",
     SUBTRACT),
    ("UNWIND [1, 'a'] AS k MATCH (x:P) WHERE x.v - k > 0 RETURN x.n AS n", None),
    # A projection failing on a later input row.
    ("UNWIND [1, 'x'] AS k MATCH (x:P {v: k}) RETURN x.v - 1 AS z", SUBTRACT),
]


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


@pytest.mark.parametrize("query,expected", CASES)
def test_streamed_match_agrees_with_the_clause_by_clause_run(graph, query, expected):
    got = outcome(graph, query)
    assert got == outcome(graph, clause_by_clause(query))
    if isinstance(expected, str):
        assert got == ("error", "Query execution failed: " + expected)
    elif expected is not None:
        assert got[1] == expected
