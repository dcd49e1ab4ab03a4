"""ORDER BY with LIMIT (and SKIP) keeps exactly the rows the whole stable sort puts first.

Each ordered query runs once whole and once per window; the window's rows must be the
matching slice of the whole answer, ties in arrival order included, over keys where the order
is a total one and over keys where it is not (kinds that share a sort group, NaN inside
lists, integers past 2^53 beside floats).
"""
import pytest

import tarn

# Ordered queries without a window; ties are frequent on purpose.
ORDERED = [
    "UNWIND range(0, 29) AS i RETURN i % 4 AS k, i ORDER BY k",
    "UNWIND range(0, 29) AS i RETURN i % 4 AS k, i ORDER BY k DESC",
    "UNWIND range(0, 29) AS i RETURN i % 3 AS a, i % 2 AS b, i ORDER BY a DESC, b",
    "UNWIND range(0, 29) AS i RETURN i ORDER BY toString(i % 5) DESC",
    "UNWIND range(0, 29) AS i RETURN i ORDER BY CASE WHEN i % 3 = 0 THEN null ELSE i % 2 END",
    "UNWIND [1, 'a', null, 2.5, true, 0, 'b', false, 2, null, 1.0] AS x RETURN x ORDER BY x",
    "UNWIND [1, 'a', null, 2.5, true, 0, 'b', false, 2, null, 1.0] AS x RETURN x ORDER BY x DESC",
    "UNWIND [0.0/0.0, 1, 0.0/0.0, -1.5, 2, 1.0] AS x RETURN x ORDER BY x",
    # Integers past 2^53 beside floats: the comparison is not transitive.
    "UNWIND [9007199254740993, 9007199254740992.0, 9007199254740992, 9007199254740993.0, "
    "9007199254740994, 1, 9007199254740992.0] AS x RETURN x ORDER BY x",
    "UNWIND [[1, 0.0/0.0], [1], [1, 2], [0.0/0.0], [1, 0.0/0.0, 1], [], [1, 2]] AS x "
    "RETURN x ORDER BY x",
    # Temporal kinds sharing a group compare equal across kinds.
    "UNWIND [date('2020-01-02'), localdatetime('2020-01-01T00:00'), date('2019-05-05'), "
    "datetime('2019-01-01T00:00Z'), localdatetime('2018-01-01T00:00'), date('2021-01-01')] AS x "
    "RETURN x ORDER BY x",
    "UNWIND [{a: 2}, {a: 1}, [2], [1], 'x', {b: 0}, [1, 0]] AS x RETURN x ORDER BY x DESC",
    # Grouped rows.
    "UNWIND range(0, 40) AS i RETURN i % 7 AS k, count(*) AS c ORDER BY c DESC, k",
    "UNWIND range(0, 40) AS i RETURN i % 7 AS k, count(*) AS c ORDER BY c",
    "UNWIND range(0, 40) AS i RETURN i % 7 AS k, min(i) AS f ORDER BY k % 3, f DESC",
]

WINDOWS = ["LIMIT 0", "LIMIT 1", "LIMIT 3", "SKIP 2 LIMIT 3", "SKIP 5 LIMIT 100", "LIMIT 1000"]


def run(query):
    return tarn.Graph().execute(query).to_list()


def expected_slice(rows, window):
    words = window.split()
    skip = int(words[words.index("SKIP") + 1]) if "SKIP" in words else 0
    limit = int(words[words.index("LIMIT") + 1])
    return rows[skip:skip + limit]


@pytest.mark.parametrize("query", ORDERED)
def test_a_window_keeps_the_slice_of_the_whole_order(query):
    whole = run(query)
    for window in WINDOWS:
        got = run(query + " " + window)
        assert repr(got) == repr(expected_slice(whole, window)), window


@pytest.mark.parametrize("window", WINDOWS)
def test_a_with_window_comes_before_its_where(window):
    whole = run("UNWIND range(0, 29) AS i WITH i, i % 4 AS k ORDER BY k DESC RETURN i, k")
    got = run("UNWIND range(0, 29) AS i WITH i, i % 4 AS k ORDER BY k DESC " + window +
              " WHERE i % 2 = 0 RETURN i, k")
    assert got == [row for row in expected_slice(whole, window) if row["i"] % 2 == 0]


ERRORS = [
    # A failing item of a row the window drops still fails the query.
    ("UNWIND [1, 2, 0] AS x RETURN CASE WHEN x = 0 THEN x.foo ELSE x END AS y, x "
     "ORDER BY x DESC LIMIT 1", "Type error: Cannot access property 'foo' on type INTEGER"),
    # An item's error wins over the window's own.
    ("UNWIND [1, 0] AS x RETURN CASE WHEN x = 0 THEN x.foo END AS y ORDER BY x LIMIT -1",
     "Type error: Cannot access property 'foo' on type INTEGER"),
    ("UNWIND [1, 0] AS x RETURN x ORDER BY x SKIP -1 LIMIT -1",
     "Invalid argument: SKIP requires a non-negative integer"),
    ("UNWIND [1, 0] AS x RETURN x ORDER BY x LIMIT 1.5",
     "Invalid argument: LIMIT requires an integer value, not a float"),
    ("UNWIND [1, 0] AS x RETURN x % 2 AS k, sum(x.foo) AS s ORDER BY k LIMIT 1",
     "Type error: Cannot access property 'foo' on type INTEGER"),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_errors_of_windowed_projections(query, message):
    with pytest.raises(RuntimeError) as raised:
        run(query)
    assert str(raised.value) == "Query execution failed: " + message
