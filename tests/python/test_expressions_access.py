"""Property, index and slice access through queries, with their null rules and type errors.

Values are compared through repr, so 1, 1.0 and True stay apart.
"""
import pytest

import tarn
from query_helpers import query_error as failure, value

VALUES = [
    # Maps: dot and bracket forms, null for a missing key or a null object.
    ("{a: 1}.a", 1),
    ("{a: 1}.b", None),
    ("{a: {b: [1, 2]}}.a.b", [1, 2]),
    ("{a: 1}['a']", 1),
    ("{a: 1}['b']", None),
    ("{a: 1}[null]", None),
    ("null.a", None),
    ("null['a']", None),
    ("null[0]", None),
    ("null[null]", None),
    ("{`a b`: 2}.`a b`", 2),
    # Lists: negative positions count from the end; outside the list is null.
    ("[1, 2, 3][0]", 1),
    ("[1, 2, 3][-1]", 3),
    ("[1, 2, 3][-3]", 1),
    ("[1, 2, 3][3]", None),
    ("[1, 2, 3][-4]", None),
    ("[1, 2, 3][9223372036854775807]", None),
    ("[1][null]", None),
    ("[][0]", None),
    ("[[1, 2], [3]][0][1]", 2),
    ("[1, 2, 3][1 + 1]", 3),
    # Slices: open and negative bounds, clamped; reversed or empty ranges give [].
    ("[1, 2, 3, 4][1..3]", [2, 3]),
    ("[1, 2, 3][-2..]", [2, 3]),
    ("[1, 2, 3][..-1]", [1, 2]),
    ("[1, 2, 3][..]", [1, 2, 3]),
    ("[1, 2, 3][0..]", [1, 2, 3]),
    ("[1, 2, 3][..5]", [1, 2, 3]),
    ("[1, 2, 3][-5..2]", [1, 2]),
    ("[1, 2, 3][2..1]", []),
    ("[1, 2, 3][1..1]", []),
    ("[1, 2, 3][5..]", []),
    ("[1, 2, 3][-1..-2]", []),
    ("[][0..1]", []),
    ("[1, 2][null..]", None),
    ("[1, 2][..null]", None),
    ("[1, 2][null..x]", None),
    ("null[0..x]", None),
    # Strings slice by characters, not bytes.
    ("'hello'[1..3]", "el"),
    ("'hello'[-3..]", "llo"),
    ("'hello'[..-10]", ""),
    ("'hello'[3..1]", ""),
    ("'aébcd'[1..3]", "éb"),
    ("'a€😀b'[1..3]", "€😀"),
    ("'😀😀😀'[-1..]", "😀"),
    ("''[..]", ""),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert repr(value(expression)) == repr(expected)


ERRORS = [
    ("RETURN 'abc'[0]", "Type error: Cannot index STRING with INTEGER"),
    ("RETURN [1]['a']", "Type error: Cannot index LIST with STRING"),
    ("RETURN [1][1.0]", "Type error: Cannot index LIST with FLOAT"),
    ("RETURN {a: 1}[1]", "Type error: Cannot index MAP with INTEGER"),
    ("RETURN 1[0]", "Type error: Cannot index INTEGER with INTEGER"),
    ("RETURN true['a']", "Type error: Cannot index BOOLEAN with STRING"),
    ("RETURN [1, 2][1.0..]", "Type error: Slice start must be integer, got FLOAT"),
    ("RETURN [1, 2][..'a']", "Type error: Slice end must be integer, got STRING"),
    ("RETURN 5[1..]", "Type error: Cannot slice INTEGER, expected list or string"),
    ("RETURN {a: 1}[0..1]", "Type error: Cannot slice MAP, expected list or string"),
    # The object is checked before either bound is evaluated.
    ("RETURN 5[x..]", "Type error: Cannot slice INTEGER, expected list or string"),
    # The start bound is evaluated before the end bound.
    ("RETURN [1][1.0..x]", "Type error: Slice start must be integer, got FLOAT"),
    ("RETURN [1][x..1.0]", "Variable not found: x"),
    # The index is evaluated even when the object is null.
    ("RETURN null[x]", "Variable not found: x"),
    ("RETURN (1).y", "Type error: Cannot access property 'y' on type INTEGER"),
    ("WITH 1 AS x RETURN x.y", "Type error: Cannot access property 'y' on type INTEGER"),
    ("RETURN 'abc'.size", "Type error: Cannot access property 'size' on type STRING"),
    ("RETURN [1].a", "Type error: Cannot access property 'a' on type LIST"),
    ("RETURN 1.5.a", "Type error: Cannot access property 'a' on type FLOAT"),
    ("RETURN x.y", "Variable not found: x"),
]


@pytest.mark.parametrize("query, error", ERRORS)
def test_errors(query, error):
    assert failure(query) == "Query execution failed: " + error


def test_node_properties_by_dot_and_bracket():
    g = tarn.Graph()
    g.create_node(["P"], {"name": "Ann", "age": 30})
    g.create_node(["P"], {"name": "Bo"})
    result = g.execute(
        "MATCH (n:P) RETURN n.name AS name, n['age'] AS age, n.missing AS missing ORDER BY name"
    ).to_list()
    assert repr(result) == repr([
        {"name": "Ann", "age": 30, "missing": None},
        {"name": "Bo", "age": None, "missing": None},
    ])


def test_a_projected_column_answers_for_the_property_it_was_named_after():
    g = tarn.Graph()
    g.create_node(["P"], {"name": "Ann"})
    # `n` is gone after the WITH, but its unaliased column is named "n.name".
    assert g.execute("MATCH (n:P) WITH n.name RETURN n.name").to_list() == [{"n.name": "Ann"}]
    # The column answers even when a variable of that name is bound to something else.
    query = "WITH {name: 'map'} AS n WITH n, n.name WITH {name: 'other'} AS n, n.name RETURN n.name"
    assert g.execute(query).to_list() == [{"n.name": "map"}]


def test_extreme_positions():
    params = {"min": -9223372036854775808, "max": 9223372036854775807}
    assert value("[1, 2, 3][$min]", params) is None
    assert value("[1, 2, 3][$max]", params) is None
    assert value("[1, 2, 3][$min..$max]", params) == [1, 2, 3]
    assert value("[1, 2, 3][$max..$min]", params) == []
    assert value("'abc'[$min..-1]", params) == "ab"


def test_access_on_parameters():
    params = {"m": {"k": [10, 20, 30]}, "i": -1, "s": "añb"}
    assert value("$m.k[$i]", params) == 30
    assert value("$m['k'][1..$i]", params) == [20]
    assert value("$s[1..2]", params) == "ñ"


def test_dot_access_notices_a_deleted_node_while_brackets_read_the_copy():
    g = tarn.Graph()
    node_id = g.create_node(["P"], {"name": "Ann"})
    assert failure("MATCH (n:P) DELETE n RETURN n.name", None, g) == (
        "Query execution failed: Node not found: " + str(node_id))
    g = tarn.Graph()
    g.create_node(["P"], {"name": "Ann"})
    assert g.execute("MATCH (n:P) DELETE n RETURN n['name'] AS name").to_list() == [
        {"name": "Ann"}]


def test_relationship_properties_by_dot_and_bracket():
    g = tarn.Graph()
    a = g.create_node([], {})
    b = g.create_node([], {})
    g.create_relationship(a, b, "R", {"since": 2020})
    result = g.execute(
        "MATCH ()-[r:R]->() RETURN r.since AS since, r['since'] AS bracket, r.missing AS missing"
    ).to_list()
    assert result == [{"since": 2020, "bracket": 2020, "missing": None}]
