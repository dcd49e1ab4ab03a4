"""Scalar functions (id, type, labels, keys, properties, coalesce, timestamp, startNode,
endNode) and the conversions toInteger, toFloat and toBoolean: results, the null rule and the
exact count and kind messages."""
import math
import random
import time

import pytest

import tarn
from query_helpers import error, value

INT_MAX = 9223372036854775807
INT_MIN = -9223372036854775808


@pytest.fixture
def graph():
    g = tarn.Graph()
    g.create_node(["Person", "Admin"], {"name": "Ann", "gone": None, "age": 41})
    g.create_node([], {})
    return g


def test_node_functions(graph):
    rows = graph.execute(
        "MATCH (n) RETURN id(n) AS id, labels(n) AS labels, keys(n) AS keys, "
        "properties(n) AS props ORDER BY id").to_list()
    assert sorted(rows[0]["labels"]) == ["Admin", "Person"]
    rows[0]["labels"] = sorted(rows[0]["labels"])
    assert rows == [
        # keys leaves out a property that holds null; properties keeps it.
        {"id": 1, "labels": ["Admin", "Person"], "keys": ["name", "age"],
         "props": {"name": "Ann", "gone": None, "age": 41}},
        {"id": 2, "labels": [], "keys": [], "props": {}},
    ]


NODE_ERRORS = [
    ("type(n)", "Type error: type() requires a relationship, got NODE"),
    ("startNode(n)", "Type error: startNode() requires a relationship, got NODE"),
    ("endNode(n)", "Type error: endNode() requires a relationship, got NODE"),
    ("toInteger(n)", "Type error: Cannot convert NODE to integer"),
]


@pytest.mark.parametrize("expression, message", NODE_ERRORS)
def test_node_errors(graph, expression, message):
    with pytest.raises(RuntimeError) as caught:
        graph.execute("MATCH (n) WHERE id(n) = 1 RETURN " + expression)
    assert str(caught.value) == "Query execution failed: " + message


def test_relationship_functions():
    g = tarn.Graph()
    a = g.create_node(["A"], {})
    b = g.create_node(["B"], {})
    g.create_relationship(a, b, "KNOWS", {"since": 2020, "note": None})
    rows = g.execute(
        "MATCH (x)-[r]->(y) RETURN id(r) AS id, type(r) AS type, keys(r) AS keys, "
        "properties(r) AS props, id(startNode(r)) AS s, id(endNode(r)) AS e").to_list()
    assert rows == [{"id": 1, "type": "KNOWS", "keys": ["since"],
                     "props": {"since": 2020, "note": None}, "s": 1, "e": 2}]


RESULTS = [
    ("keys({a: null, b: 1})", ["a", "b"]),
    ("keys({})", []),
    ("properties({b: 1, a: null})", {"b": 1, "a": None}),
    ("coalesce()", None),
    ("coalesce(null, null)", None),
    ("coalesce(null, 0, 1)", 0),
    ("coalesce(null, [], 1)", []),
    ("coalesce(1.5)", 1.5),
    # toInteger
    ("toInteger(true)", 1),
    ("toInteger(false)", 0),
    ("toInteger(7)", 7),
    ("toInteger(-1.9)", -1),
    ("toInteger(12.9)", 12),
    ("toInteger('42')", 42),
    ("toInteger('+42')", 42),
    ("toInteger('-0')", 0),
    ("toInteger('1e3')", 1000),
    ("toInteger('12.9')", 12),
    ("toInteger('-12.9')", -12),
    ("toInteger('9223372036854775807')", INT_MAX),
    ("toInteger('-9223372036854775808')", INT_MIN),
    ("toInteger('9223372036854775808')", INT_MAX),
    ("toInteger('-99999999999999999999')", INT_MIN),
    ("toInteger('inf')", INT_MAX),
    ("toInteger('-Infinity')", INT_MIN),
    ("toInteger('NaN')", 0),
    ("toInteger(1e300)", INT_MAX),
    ("toInteger(-1e300)", INT_MIN),
    ("toInteger(' 1')", None),
    ("toInteger('1 ')", None),
    ("toInteger('')", None),
    ("toInteger('+')", None),
    ("toInteger('+-1')", None),
    ("toInteger('1_000')", None),
    ("toInteger('0x10')", None),
    ("toInteger('abc')", None),
    # toFloat
    ("toFloat(3)", 3.0),
    ("toFloat(9007199254740993)", 9007199254740992.0),
    ("toFloat(2.5)", 2.5),
    ("toFloat('2.5')", 2.5),
    ("toFloat('1.')", 1.0),
    ("toFloat('.5')", 0.5),
    ("toFloat('-.5e1')", -5.0),
    ("toFloat('1E+2')", 100.0),
    ("toFloat('0.1')", 0.1),
    ("toFloat('INF')", math.inf),
    ("toFloat('-infinity')", -math.inf),
    ("toFloat('+Inf')", math.inf),
    ("toFloat('1e400')", math.inf),
    ("toFloat('-1e400')", -math.inf),
    ("toFloat('1e-400')", 0.0),
    ("toFloat('-1e-400')", -0.0),
    ("toFloat('5e-324')", 5e-324),
    ("toFloat('1e99999999999999999999')", math.inf),
    ("toFloat('0e99999')", 0.0),
    ("toFloat('-0e5')", -0.0),
    ("toFloat('1.7976931348623157e308')", 1.7976931348623157e308),
    ("toFloat('1.7976931348623159e308')", math.inf),
    ("toInteger('1e400')", INT_MAX),
    ("toFloat('1_0')", None),
    ("toFloat('.')", None),
    ("toFloat('1e')", None),
    ("toFloat('e5')", None),
    ("toFloat(' 1.0')", None),
    ("toFloat('0x1p3')", None),
    ("toFloat('nan(1)')", None),
    ("toFloat('infinit')", None),
    # toBoolean
    ("toBoolean(true)", True),
    ("toBoolean('TRUE')", True),
    ("toBoolean('False')", False),
    ("toBoolean('yes')", None),
    ("toBoolean(' true')", None),
    ("toBoolean('')", None),
    ("toBoolean(2)", True),
    ("toBoolean(0)", False),
    ("toBoolean(-1)", True),
]


@pytest.mark.parametrize("expression, expected", RESULTS)
def test_results(expression, expected):
    assert repr(value(expression)) == repr(expected)


def test_nan_text_converts_to_nan():
    assert math.isnan(value("toFloat('nAn')"))
    assert math.isnan(value("toFloat('-NaN')"))


NULLS = ["id(null)", "type(null)", "labels(null)", "keys(null)", "properties(null)",
         "toInteger(null)", "toFloat(null)", "toBoolean(null)", "startNode(null)",
         "endNode(null)"]


@pytest.mark.parametrize("expression", NULLS)
def test_null_gives_null(expression):
    assert value(expression) is None


ONE_ARGUMENT = ["id", "type", "labels", "keys", "properties", "toInteger", "toFloat",
                "toBoolean", "startNode", "endNode"]


@pytest.mark.parametrize("name", ONE_ARGUMENT)
def test_count_messages(name):
    message = f"Invalid argument: {name}() requires exactly 1 argument"
    assert error(f"{name}()") == message
    assert error(f"{name}(null, null)") == message


ERRORS = [
    ("id(1)", "Type error: id() requires a node or relationship, got INTEGER"),
    ("id({})", "Type error: id() requires a node or relationship, got MAP"),
    ("type('R')", "Type error: type() requires a relationship, got STRING"),
    ("labels([])", "Type error: labels() requires a node, got LIST"),
    ("keys(1.5)", "Type error: keys() requires a node, relationship, or map, got FLOAT"),
    ("properties('x')",
     "Type error: properties() requires a node, relationship, or map, got STRING"),
    ("startNode(1)", "Type error: startNode() requires a relationship, got INTEGER"),
    ("endNode(true)", "Type error: endNode() requires a relationship, got BOOLEAN"),
    ("toInteger([1])", "Type error: Cannot convert LIST to integer"),
    ("toInteger({})", "Type error: Cannot convert MAP to integer"),
    ("toFloat(true)", "Type error: Cannot convert BOOLEAN to float"),
    ("toFloat([])", "Type error: Cannot convert LIST to float"),
    ("toBoolean(1.0)", "Type error: Cannot convert FLOAT to boolean"),
    ("toBoolean([])", "Type error: Cannot convert LIST to boolean"),
    ("timestamp(1)", "Invalid argument: timestamp() takes no arguments"),
    ("TOINTEGER()", "Invalid argument: toInteger() requires exactly 1 argument"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == message


def _number_text(rng):
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 25)))
    point = rng.randrange(len(digits) + 1)
    text = rng.choice(["", "-", "+"]) + digits[:point] + rng.choice([".", ""]) + digits[point:]
    if rng.random() < 0.5:
        text += rng.choice("eE") + rng.choice(["", "-", "+"]) + str(rng.randrange(400))
    return text


def test_number_texts_convert_as_python_reads_them():
    # Python's float() rounds correctly, as toFloat must; toInteger takes integer texts
    # exactly and truncates the rest.
    rng = random.Random(7)
    texts = [_number_text(rng) for _ in range(3000)]
    rows = tarn.Graph().execute("UNWIND $texts AS t RETURN toFloat(t) AS f, toInteger(t) AS i",
                                {"texts": texts}).to_list()
    mismatches = []
    for text, row in zip(texts, rows):
        number = float(text)
        if repr(row["f"]) != repr(number):
            mismatches.append((text, row["f"], number))
        try:
            integer = int(text)
            want = integer if INT_MIN <= integer <= INT_MAX else (INT_MAX if integer > 0 else INT_MIN)
        except ValueError:
            want = (0 if math.isnan(number) else INT_MAX if number >= 2.0**63 else
                    INT_MIN if number < -2.0**63 else int(number))
        if row["i"] != want:
            mismatches.append((text, row["i"], want))
    assert mismatches[:10] == []


def test_timestamp_reads_the_system_clock():
    before = int(time.time() * 1000)
    stamp = value("timestamp()")
    after = int(time.time() * 1000)
    assert isinstance(stamp, int)
    assert before - 1 <= stamp <= after + 1
