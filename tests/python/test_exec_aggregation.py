"""Aggregating projections through Graph.execute."""
import math

import pytest

import tarn


def rows(query):
    return tarn.Graph().execute(query).to_list()


ROWS = [
    ("UNWIND [] AS x RETURN count(*) AS c", [{"c": 0}]),
    ("UNWIND [] AS x RETURN x, count(*) AS c", []),
    ("UNWIND [] AS x RETURN count(*) AS c, sum(x) AS s, collect(x) AS l, avg(x) AS a",
     [{"c": 0, "s": 0, "l": [], "a": None}]),
    ("UNWIND [1, 1, 2] AS x RETURN x, count(*) AS c ORDER BY x", [{"x": 1, "c": 2}, {"x": 2, "c": 1}]),
    ("UNWIND [1, 1.0] AS x RETURN x, count(*) AS c ORDER BY c", [{"x": 1, "c": 1}, {"x": 1.0, "c": 1}]),
    # Rows are read in the order of the result columns, which keep the item order.
    ("UNWIND [1, 2, 2] AS x RETURN count(*) AS c, x ORDER BY x", [{"c": 1, "x": 1}, {"c": 2, "x": 2}]),
    ("UNWIND [1, 2, 3] AS x RETURN [count(*), 1] AS l", [{"l": [3, 1]}]),
    ("UNWIND [1, 2] AS x RETURN collect(x) + [3] AS l", [{"l": [1, 2, 3]}]),
    ("UNWIND [1, 2] AS x RETURN collect(x) + 9 AS l", [{"l": [1, 2, 9]}]),
    ("UNWIND [1, 2, 3] AS x RETURN [y IN collect(x) WHERE y > 1] AS l", [{"l": [2, 3]}]),
    ("UNWIND [1, 2, 3] AS x RETURN all(y IN collect(x) WHERE y > 0) AS a", [{"a": True}]),
    ("UNWIND [1, 2] AS x WITH x, count(*) AS c RETURN c", [{"c": 1}, {"c": 1}]),
    ("UNWIND [1, 2, 2, 3, 3, 3] AS x RETURN x AS v, count(*) AS c ORDER BY c DESC, v",
     [{"v": 3, "c": 3}, {"v": 2, "c": 2}, {"v": 1, "c": 1}]),
    ("UNWIND [1, 2, 2] AS x RETURN x AS v, count(*) AS c ORDER BY count(*) DESC",
     [{"v": 2, "c": 2}, {"v": 1, "c": 1}]),
    ("UNWIND [1, null, 2] AS x RETURN count(x) AS n", [{"n": 2}]),
    ("UNWIND [1, 1, 1.0] AS x RETURN count(DISTINCT x) AS d, collect(DISTINCT x) AS l",
     [{"d": 2, "l": [1, 1.0]}]),
    # Integers are told apart by number, apart from every other kind; the lowest one too.
    ("UNWIND [1, 2, 1, 1.0, null, 2.0, -9223372036854775807 - 1, 0, -9223372036854775807 - 1, 0] "
     "AS x RETURN count(DISTINCT x) AS d, collect(DISTINCT x) AS l",
     [{"d": 6, "l": [1, 2, 1.0, 2.0, -9223372036854775808, 0]}]),
    ("UNWIND [1, 1] AS x RETURN sum(DISTINCT x) AS s", [{"s": 2}]),
    ("UNWIND [1, 2] AS x RETURN sum(x) AS s", [{"s": 3}]),
    ("UNWIND [1, 2.5] AS x RETURN sum(x) AS s", [{"s": 3.5}]),
    ("UNWIND [1, 2] AS x RETURN avg(x) AS a", [{"a": 1.5}]),
    ("UNWIND [3, 'a', 1] AS x RETURN min(x) AS lo, max(x) AS hi", [{"lo": "a", "hi": 3}]),
    ("UNWIND [1, 2, 3, 4] AS x RETURN percentileCont(x, 0.5) AS c", [{"c": 2.5}]),
    ("UNWIND [1, 2, 3, 4] AS x RETURN percentileDisc(x, 0.5) AS d", [{"d": 3.0}]),
    ("UNWIND [1, 2, 3, 4] AS x RETURN percentileDisc(x, 0.4) AS d", [{"d": 2.0}]),
    ("UNWIND [1, 2, 3] AS x RETURN percentileCont(x, 1.2) AS c", [{"c": 3.0}]),
    ("UNWIND [1, 2, 3] AS x RETURN percentileCont(x, -1) AS c", [{"c": 1.0}]),
    ("UNWIND [7] AS x RETURN percentileCont(x, 0.5) AS c", [{"c": 7.0}]),
    ("UNWIND [2, 4, 4, 4, 5, 5, 7, 9] AS x RETURN stdevp(x) AS p", [{"p": 2.0}]),
    ("UNWIND [5] AS x RETURN stdev(x) AS s, stdevp(x) AS p", [{"s": None, "p": 0.0}]),
    ("UNWIND [1, 2] AS x RETURN COUNT(x) AS c, Collect(x) AS l", [{"c": 2, "l": [1, 2]}]),
    # The percentile is evaluated once, with no row bound: x is the previous clause's first row.
    ("UNWIND [1, 2] AS x RETURN percentileCont(x, x) AS c", [{"c": 2.0}]),
    # Over no rows a plain part of an aggregating item that fails to evaluate is null.
    ("UNWIND [] AS x RETURN [count(*), x] AS l", [{"l": [0, None]}]),
    # An aggregate's value meets the operators around it as any value does.
    ("UNWIND [1, 2] AS x RETURN NOT collect(x) AS n, collect(x) = [1, 2] AS e",
     [{"n": False, "e": True}]),
    ("UNWIND [1, 2] AS x RETURN x, (count(*)) AS c ORDER BY x",
     [{"x": 1, "c": 1}, {"x": 2, "c": 1}]),
    # ORDER BY over an expression of a projected column is rewritten onto its value.
    ("UNWIND [1, 1, 2] AS x RETURN x, count(*) AS c ORDER BY c > 1", [{"x": 2, "c": 1}, {"x": 1, "c": 2}]),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_rows(query, expected):
    assert repr(rows(query)) == repr(expected)


def test_stdev_of_a_sample():
    [row] = rows("UNWIND [2, 4, 4, 4, 5, 5, 7, 9] AS x RETURN stdev(x) AS s")
    assert math.isclose(row["s"], 2.138089935299395)


def test_groups_without_order_by_come_in_some_order():
    result = rows("UNWIND [1, 1, 2] AS x RETURN x, count(*) AS c")
    assert sorted(result, key=lambda row: row["x"]) == [{"x": 1, "c": 2}, {"x": 2, "c": 1}]


ERRORS = [
    ("UNWIND [1] AS x RETURN sum(count(*))",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1] AS x RETURN sum(max(x))", "Unknown function: max"),
    ("UNWIND ['a'] AS x RETURN sum(x)", "Type error: sum() requires numeric values, got STRING"),
    ("UNWIND [1] AS x RETURN percentileCont(x)",
     "Invalid argument: percentileCont requires a percentile argument"),
    ("UNWIND [1] AS x RETURN percentileDisc(x, 'a')",
     "Invalid argument: percentileDisc requires a percentile argument"),
    ("UNWIND ['a'] AS x RETURN percentileCont(x, 0.5)",
     "Type error: percentile functions require numeric values, got STRING"),
    ("UNWIND [1, 2] AS x RETURN [y IN count(*) WHERE true] AS l",
     "Type error: Expected list in comprehension, got INTEGER"),
]


@pytest.mark.parametrize("query, error", ERRORS)
def test_errors(query, error):
    with pytest.raises(RuntimeError) as caught:
        tarn.Graph().execute(query)
    assert str(caught.value) == "Query execution failed: " + error
