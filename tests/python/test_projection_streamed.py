"""Aggregating projections accumulate row by row: groups in order of their first rows, and
of several failures the one the group-by-group evaluation meets first."""
import pytest

import tarn


def run(query):
    return tarn.Graph().execute(query).to_list()


ROWS = [
    ("UNWIND [1, 2, 'a', 3] AS x RETURN x + 1 AS k, count(*) AS c",
     [{'k': 2, 'c': 1}, {'k': 3, 'c': 1}, {'k': None, 'c': 1}, {'k': 4, 'c': 1}]),
    ("UNWIND [] AS x RETURN x AS k, percentileCont(x, 'a') AS c",
     []),
    ('UNWIND [1, 2] AS x RETURN x AS k, percentileCont(x, x) AS c',
     [{'k': 1, 'c': 1.0}, {'k': 2, 'c': 2.0}]),
    ('UNWIND [1, 1, 2, 2, 1] AS x RETURN x AS k, count(*) AS c, collect(x) AS l, count(DISTINCT x) AS d, min(x) AS lo, max(x) AS hi, stdev(x) AS sd',
     [{'k': 1, 'c': 3, 'l': [1, 1, 1], 'd': 1, 'lo': 1, 'hi': 1, 'sd': 0.0}, {'k': 2, 'c': 2, 'l': [2, 2], 'd': 1, 'lo': 2, 'hi': 2, 'sd': 0.0}]),
    ('UNWIND [1, 1.0, 1, null] AS x RETURN x AS k, count(*) AS c, count(x) AS n',
     [{'k': 1, 'c': 2, 'n': 2}, {'k': 1.0, 'c': 1, 'n': 1}, {'k': None, 'c': 1, 'n': 0}]),
    ('UNWIND [[1], [1], {a: 1}, {a: 1}, null, null] AS x RETURN x AS k, count(*) AS c',
     [{'k': [1], 'c': 2}, {'k': {'a': 1}, 'c': 2}, {'k': None, 'c': 2}]),
    ('UNWIND [3, 1, 2, 1] AS x WITH x, count(*) AS c WHERE c > 1 RETURN x, c',
     [{'x': 1, 'c': 2}]),
    ('UNWIND [3, 1, 2, 1] AS x RETURN DISTINCT x % 2 AS k, count(*) AS c',
     [{'k': 1, 'c': 3}, {'k': 0, 'c': 1}]),
    ('UNWIND range(1, 5) AS x RETURN count(x) AS c, sum(x) AS s, x % 2 AS k ORDER BY k DESC',
     [{'c': 3, 's': 9, 'k': 1}, {'c': 2, 's': 6, 'k': 0}]),
    ('UNWIND range(1, 5) AS x RETURN x % 2 AS k, x % 2 AS k, count(*) AS k',
     [{'k': 3}, {'k': 2}]),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_grouped_rows(query, expected):
    assert run(query) == expected


# A grouping error wins over every aggregate error; among aggregate errors the earliest group
# wins, then the earliest aggregate item, whichever row came first.
ERRORS = [
    ("UNWIND [1, 'a', 2, 'b'] AS x RETURN x % 2 AS k, sum(x) AS s",
     'Type error: Cannot compute STRING % INTEGER'),
    ("UNWIND [2, 'a', 1] AS x RETURN x AS k, sum(x) AS s, avg(x) AS a",
     'Type error: sum() requires numeric values, got STRING'),
    ("UNWIND [2, 1, 'a'] AS x RETURN sum(x) AS s, avg(toString(x)) AS a",
     'Type error: sum() requires numeric values, got STRING'),
    ("UNWIND ['a', 1, 2] AS x RETURN x AS k, avg(x) AS a, sum(x.foo) AS b",
     'Type error: avg() requires numeric values, got STRING'),
    ("UNWIND [1, 2, 3] AS x RETURN x AS k, sum(CASE WHEN x = 3 THEN 'z' ELSE x END) AS s, avg(CASE WHEN x = 2 THEN x.foo ELSE x END) AS t",
     "Type error: Cannot access property 'foo' on type INTEGER"),
    ('UNWIND [1, 2, 3] AS x RETURN x % 2 AS k, percentileCont(x, $p) AS c',
     'Variable not found: parameter $p'),
    ("UNWIND [] AS x RETURN percentileCont(x, 'a') AS c",
     'Invalid argument: percentileCont requires a percentile argument'),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_grouped_errors(query, message):
    with pytest.raises(RuntimeError) as raised:
        run(query)
    assert str(raised.value) == "Query execution failed: " + message
