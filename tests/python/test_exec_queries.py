"""Queries through Graph.execute: UNION, UNWIND, WITH, RETURN and projection, as rows or errors.

Rows are compared through repr, so 1, 1.0 and True stay apart and column order counts.
"""
import pytest

import tarn


def rows(query, params=None):
    return tarn.Graph().execute(query, params).to_list()


def columns(query):
    return tarn.Graph().execute(query).columns


def failure(query, params=None):
    with pytest.raises(RuntimeError) as caught:
        tarn.Graph().execute(query, params)
    return str(caught.value)


ROWS = [
    # UNION: parts in order, duplicates by row identity unless ALL.
    ("RETURN 1 AS x UNION RETURN 1 AS x", [{"x": 1}]),
    ("RETURN 1 AS x UNION ALL RETURN 1 AS x", [{"x": 1}, {"x": 1}]),
    ("RETURN 1 AS x UNION RETURN 1.0 AS x", [{"x": 1}, {"x": 1.0}]),
    ("RETURN 1 AS x UNION RETURN 1 AS y", [{"x": 1}, {}]),
    ("UNWIND [1, 1] AS x RETURN x", [{"x": 1}, {"x": 1}]),
    # The last RETURN counts.
    ("RETURN 1 AS a RETURN 2 AS b", [{"b": 2}]),
    # UNWIND
    ("UNWIND [1, 2, 3] AS x RETURN x", [{"x": 1}, {"x": 2}, {"x": 3}]),
    ("UNWIND null AS x RETURN x", []),
    ("UNWIND [] AS x RETURN x", []),
    ("UNWIND [1, 2] AS x UNWIND [x, 10] AS y RETURN x, y",
     [{"x": 1, "y": 1}, {"x": 1, "y": 10}, {"x": 2, "y": 2}, {"x": 2, "y": 10}]),
    # WITH ... WHERE
    ("WITH 1 AS a WHERE a > 1 RETURN a", []),
    ("UNWIND [1, 1, 2] AS x WITH DISTINCT x WHERE x > 0 RETURN x", [{"x": 1}, {"x": 2}]),
    ("UNWIND [1, 2, 3] AS x WITH x AS y WHERE x >= 2 RETURN y", [{"y": 2}, {"y": 3}]),
    ("UNWIND [1, 1, 2] AS x WITH DISTINCT x LIMIT 2 WHERE true RETURN x", [{"x": 1}, {"x": 2}]),
    ("UNWIND [3, 1, 2] AS x WITH x AS y ORDER BY y WHERE x = 1 RETURN y", [{"y": 1}]),
    ("UNWIND [1, 2, 3] AS x WITH x, count(*) AS c WHERE c > 0 RETURN x ORDER BY x",
     [{"x": 1}, {"x": 2}, {"x": 3}]),
    # A name the row lacks resolves to the previous clause's first row.
    ("UNWIND [1, 2] AS x WITH count(*) AS c WHERE x = 1 RETURN c", [{"c": 2}]),
    # * projections
    ("WITH 1 AS x RETURN *", [{"x": 1}]),
    ("WITH 1 AS __hidden, 2 AS v RETURN *", [{"v": 2}]),
    ("WITH 1 AS a, 2 AS b RETURN *, a AS c", [{"a": 1, "b": 2, "c": 1}]),
    ("WITH 1 AS a WITH *, 2 AS b RETURN *", [{"a": 1, "b": 2}]),
    # ORDER BY, SKIP, LIMIT, DISTINCT
    ("UNWIND [3, 1, 2] AS x RETURN x ORDER BY x", [{"x": 1}, {"x": 2}, {"x": 3}]),
    ("UNWIND [3, 1, 2] AS x RETURN x ORDER BY x DESC", [{"x": 3}, {"x": 2}, {"x": 1}]),
    ("UNWIND [3, 1, 2] AS x RETURN x ORDER BY x DESC SKIP 1", [{"x": 2}, {"x": 1}]),
    ("UNWIND [1, null, 2] AS x RETURN x ORDER BY x", [{"x": 1}, {"x": 2}, {"x": None}]),
    ("UNWIND [1, null, 2] AS x RETURN x ORDER BY x DESC", [{"x": None}, {"x": 2}, {"x": 1}]),
    ("UNWIND [1, 2, 3] AS x RETURN x AS y ORDER BY y DESC", [{"y": 3}, {"y": 2}, {"y": 1}]),
    ("UNWIND [1, 2] AS x RETURN x AS a ORDER BY x DESC", [{"a": 2}, {"a": 1}]),
    ("UNWIND [1, 1.0, 0, 1] AS x RETURN x ORDER BY x", [{"x": 0}, {"x": 1}, {"x": 1.0}, {"x": 1}]),
    ("UNWIND [3, 1, 2] AS x RETURN x ORDER BY nosuch(x)", [{"x": 3}, {"x": 1}, {"x": 2}]),
    ("UNWIND [1, 2, 3, 4] AS x RETURN x SKIP 1 LIMIT 2", [{"x": 2}, {"x": 3}]),
    ("UNWIND [1, 2, 3, 4] AS x RETURN x SKIP 10", []),
    ("UNWIND [1, 2, 3, 4] AS x RETURN x LIMIT 0", []),
    ("UNWIND [1, 2] AS x RETURN x LIMIT null", [{"x": 1}, {"x": 2}]),
    ("UNWIND [1, 2] AS x RETURN x LIMIT 'two'", [{"x": 1}, {"x": 2}]),
    ("UNWIND [1, 2] AS x RETURN x SKIP null", [{"x": 1}, {"x": 2}]),
    ("UNWIND [1, 1, 2] AS x RETURN DISTINCT x", [{"x": 1}, {"x": 2}]),
    ("UNWIND [1, 1.0] AS x RETURN DISTINCT x", [{"x": 1}, {"x": 1.0}]),
    ("RETURN 1 AS x ORDER BY x", [{"x": 1}]),
    ("UNWIND [2, 1] AS x RETURN x, 0 AS __sort_0__ ORDER BY x", [{"x": 1}, {"x": 2}]),
    # Schema commands and queries without RETURN
    ("CREATE INDEX ON :Person(name)", []),
    ("DROP INDEX ON :Person(name)", []),
    ("UNWIND [1, 2] AS x", []),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_rows(query, expected):
    assert repr(rows(query)) == repr(expected)


COLUMNS = [
    ("RETURN 1 AS x UNION RETURN 1 AS y", ["x"]),
    ("RETURN 1 AS a RETURN 2 AS b", ["b"]),
    ("RETURN 1 AS a, 2 AS a", ["a", "a"]),
    ("RETURN count( * )", ["count( * )"]),
    ("RETURN 1   =   1 AS same, [1,2]", ["same", "[1,2]"]),
    ("UNWIND [2, 1] AS x RETURN x, 0 AS __sort_0__ ORDER BY x", ["x", "__sort_0__"]),
    ("CREATE INDEX ON :Person(name)", []),
    ("UNWIND [] AS x RETURN *", []),
    ("UNWIND [1] AS x RETURN *", ["x"]),
]


@pytest.mark.parametrize("query, expected", COLUMNS)
def test_columns(query, expected):
    assert columns(query) == expected


ERRORS = [
    ("UNWIND 5 AS x RETURN x", "Type error: UNWIND requires a list, got INTEGER"),
    ("RETURN $p", "Variable not found: parameter $p"),
    ("RETURN x", "Variable not found: x"),
    ("RETURN Foo.Bar(1)", "Unknown function: foo.bar"),
    ("RETURN nosuch(x)", "Variable not found: x"),
    ("CALL my.proc()", "Unknown procedure: my.proc"),
    ("CALL my.proc", "Unknown procedure: my.proc"),
    ("CALL my.proc() YIELD x RETURN x", "Unknown procedure: my.proc"),
    ("CALL a.b.c()", "Unknown procedure: a.b.c"),
    ("UNWIND [1] AS x RETURN x SKIP -1", "Invalid argument: SKIP requires a non-negative integer"),
    ("UNWIND [1] AS x RETURN x LIMIT -1", "Invalid argument: LIMIT requires a non-negative integer"),
    ("UNWIND [1] AS x RETURN x SKIP 1.5",
     "Invalid argument: SKIP requires an integer value, not a float"),
    ("UNWIND [1] AS x RETURN x LIMIT 1.5",
     "Invalid argument: LIMIT requires an integer value, not a float"),
    ("UNWIND [1, 2] AS x RETURN nosuch(x)", "Unknown function: nosuch"),
    ("RETURN 1 AS x UNION RETURN nosuch() AS x UNION RETURN 3 AS x", "Unknown function: nosuch"),
    ("RETURN [1, 2, x]", "Variable not found: x"),
    # Each clause replaces the shared bindings with its first row; older names do not linger.
    ("UNWIND [1, 2] AS x WITH x AS y WITH y RETURN x", "Variable not found: x"),
    ("WITH 1 AS n WHERE count(*) > 0 RETURN n",
     "Internal error: count(*) not supported in basic evaluator"),
    ("WITH 1 AS n WHERE sum(n) > 0 RETURN n", "Unknown function: sum"),
    ("RETURN startNode(1)", "Type error: startNode() requires a relationship, got INTEGER"),
    ("RETURN startNode(null, null)", "Invalid argument: startNode() requires exactly 1 argument"),
    ("RETURN endNode()", "Invalid argument: endNode() requires exactly 1 argument"),
    ("RETURN 1 IN 5", "Type error: IN requires a list or string, got INTEGER"),
    ("RETURN 1 =~ 'a'", "Type error: Cannot regex match INTEGER with STRING"),
]


@pytest.mark.parametrize("query, error", ERRORS)
def test_errors(query, error):
    assert failure(query) == "Query execution failed: " + error


def test_skip_and_limit_from_parameters():
    assert rows("UNWIND [1, 2, 3] AS x RETURN x SKIP $n LIMIT $m", {"n": 1, "m": 1}) == [{"x": 2}]


def test_parameters_reach_the_query():
    assert repr(rows("RETURN $p AS p, $q AS q", {"p": [1, {"a": 2.5}], "q": None})) == repr(
        [{"p": [1, {"a": 2.5}], "q": None}]
    )


def test_deep_expression_is_an_error_not_a_crash():
    # Deeper than any tree may be: refused while building, before anything evaluates.
    message = failure("RETURN " + "NOT " * 5000 + "true")
    assert message.endswith("= call limit reached")
