"""List and path functions: results, the null rules, range's bounds and its size limit, and
the exact count and kind messages."""
import pytest

import tarn
from query_helpers import error, value

INT_MAX = 9223372036854775807
INT_MIN = -9223372036854775808


RESULTS = [
    ("size('héllo')", 5),
    ("size('')", 0),
    ("size('\U0001F600')", 1),
    ("size([])", 0),
    ("size([1, null, [2, 3]])", 3),
    ("length('abc')", 3),
    ("length('é')", 1),
    ("length([1, 2])", 2),
    ("head([])", None),
    ("head([[1], 2])", [1]),
    ("head([null, 1])", None),
    ("last([])", None),
    ("last([1, 2, 'x'])", "x"),
    ("tail([])", []),
    ("tail([1])", []),
    ("tail([1, [2], 3])", [[2], 3]),
    ("range(0, 10, 3)", [0, 3, 6, 9]),
    ("range(0, 3)", [0, 1, 2, 3]),
    ("range(5, 1)", []),
    ("range(5, 1, -2)", [5, 3, 1]),
    ("range(1, 5, -1)", []),
    ("range(1, 1)", [1]),
    ("range(1, 1, -5)", [1]),
    ("range(-3, -1)", [-3, -2, -1]),
    ("range(0, 10, 20)", [0]),
    (f"range({INT_MAX - 1}, {INT_MAX})", [INT_MAX - 1, INT_MAX]),
    (f"range({INT_MIN + 1}, {INT_MIN}, -1)", [INT_MIN + 1, INT_MIN]),
    (f"range({INT_MIN}, {INT_MAX}, {INT_MAX})", [INT_MIN, -1, INT_MAX - 1]),
    (f"range({INT_MAX}, {INT_MIN}, {INT_MIN})", [INT_MAX, -1]),
    (f"range(0, {INT_MAX}, {INT_MAX})", [0, INT_MAX]),
]


@pytest.mark.parametrize("expression, expected", RESULTS)
def test_results(expression, expected):
    assert repr(value(expression)) == repr(expected)


def test_range_of_the_largest_allowed_size():
    assert value("size(range(1, 100000000, 1000))") == 100000
    assert value("last(range(1, 100000000, 7))") == 99999999


NULLS = ["size(null)", "length(null)", "head(null)", "tail(null)", "last(null)",
         "nodes(null)", "relationships(null)", "range(null, 1)", "range(0, null)",
         "range(0, 5, null)", "range(null, 'x')", "range(null, null, 0)"]


@pytest.mark.parametrize("expression", NULLS)
def test_null_gives_null(expression):
    assert value(expression) is None


ONE_ARGUMENT = ["size", "length", "head", "tail", "last", "nodes", "relationships"]


@pytest.mark.parametrize("name", ONE_ARGUMENT)
def test_count_messages(name):
    message = f"Invalid argument: {name}() requires exactly 1 argument"
    assert error(f"{name}()") == message
    assert error(f"{name}([], [])") == message


EXTRACT = ("Invalid argument: extract() is implemented via list comprehension syntax: "
           "[x IN list | expression]")

ERRORS = [
    ("size(1)", "Type error: size() requires a list or string, got INTEGER"),
    ("size({})", "Type error: size() requires a list or string, got MAP"),
    ("length({a: 1})", "Type error: length() requires a path, string, or list, got MAP"),
    ("length(1.5)", "Type error: length() requires a path, string, or list, got FLOAT"),
    ("head('abc')", "Type error: head() requires a list, got STRING"),
    ("tail(1)", "Type error: tail() requires a list, got INTEGER"),
    ("last({})", "Type error: last() requires a list, got MAP"),
    ("nodes([])", "Type error: nodes() requires a path, got LIST"),
    ("relationships(1)", "Type error: relationships() requires a path, got INTEGER"),
    ("range(1)", "Invalid argument: range() requires 2 or 3 arguments"),
    ("range(1, 2, 3, 4)", "Invalid argument: range() requires 2 or 3 arguments"),
    ("range()", "Invalid argument: range() requires 2 or 3 arguments"),
    ("range(0, 5, 0)", "Invalid argument: range() step cannot be 0"),
    ("range(0, 5, 1.0)", "Type error: range() requires integers, got FLOAT"),
    ("range('x', null)", "Type error: range() requires integers, got STRING"),
    ("range(0, '5')", "Type error: range() requires integers, got STRING"),
    ("range(0, 10^15)", "Type error: range() requires integers, got FLOAT"),
    # Refused before anything is built, the count worked out without overflow.
    ("range(0, 1000000000000000)", "Invalid argument: range() would build a list of "
     "1000000000000001 elements, more than the limit of 100000000"),
    ("range(1, 100000001)", "Invalid argument: range() would build a list of "
     "100000001 elements, more than the limit of 100000000"),
    (f"range({INT_MIN}, {INT_MAX})", "Invalid argument: range() would build a list of "
     "18446744073709551616 elements, more than the limit of 100000000"),
    (f"range({INT_MAX}, {INT_MIN}, -1)", "Invalid argument: range() would build a list of "
     "18446744073709551616 elements, more than the limit of 100000000"),
    ("extract([1, 2])", EXTRACT),
    ("extract()", EXTRACT),
    ("extract(null, null, null)", EXTRACT),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == message


def test_path_functions():
    g = tarn.Graph()
    a = g.create_node(["A"], {"k": 1})
    b = g.create_node(["B"], {})
    c = g.create_node(["C"], {})
    g.create_relationship(a, b, "R", {})
    g.create_relationship(b, c, "S", {})
    row = g.execute(
        "MATCH p = (:A)-[:R]->(:B)-[:S]->(:C) RETURN [n IN nodes(p) | id(n)] AS nodes, "
        "[r IN relationships(p) | type(r)] AS rels, length(p) AS length, "
        "size(nodes(p)) AS node_count").to_list()
    assert row == [{"nodes": [1, 2, 3], "rels": ["R", "S"], "length": 2, "node_count": 3}]


def test_functions_of_a_path_of_one_node():
    g = tarn.Graph()
    g.create_node(["A"], {"k": 1})
    rows = g.execute("MATCH p = (a:A) RETURN length(p) AS length, nodes(p) AS nodes, "
                     "relationships(p) AS rels, size(nodes(p)) AS count").to_list()
    assert rows == [{"length": 0, "rels": [], "count": 1, "nodes": [
        {"_type": "Node", "id": 1, "labels": ["A"], "properties": {"k": 1}}]}]
