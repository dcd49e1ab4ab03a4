"""Arithmetic through queries: integer wrapping, float rules, zero divisors, texts and lists.

Values are compared through repr, so 1, 1.0 and True stay apart, and NaN compares as 'nan'.
"""
import pytest

import tarn
from query_helpers import full_error as failure, value

MAX = 9223372036854775807
MIN = -9223372036854775808


VALUES = [
    # Integers wrap in 64-bit two's complement; nothing overflows into an error.
    ("9223372036854775807 + 1", MIN),
    ("-9223372036854775808 - 1", MAX),
    ("9223372036854775807 * 9223372036854775807", 1),
    ("4294967296 * 4294967296", 0),
    ("3037000500 * 3037000500", -9223372036709301616),
    ("-9223372036854775808 / -1", MIN),
    ("-9223372036854775808 % -1", 0),
    ("9223372036854775807 / -1", -MAX),
    ("7 % -1", 0),
    # Integer division truncates toward zero; the remainder takes the left operand's sign.
    ("7 / 2", 3),
    ("-7 / 2", -3),
    ("7 / -2", -3),
    ("-7 % 2", -1),
    ("7 % -2", 1),
    ("6 / 3", 2),
    # Mixed numbers are Floats.
    ("1 + 2.5", 3.5),
    ("2.5 - 1", 1.5),
    ("3 * 0.5", 1.5),
    ("7.0 / 2", 3.5),
    ("7 / 2.0", 3.5),
    ("7.5 % 2", 1.5),
    ("-7.5 % 2", -1.5),
    ("7 % 2.5", 2.0),
    ("9223372036854775807 + 0.0", 9.223372036854776e18),
    # Zero divisors: an Integer zero gives null whatever the left side; a Float zero follows
    # IEEE for `/` and gives null for `%`.
    ("7 / 0", None),
    ("7.5 / 0", None),
    ("'a' / 0", None),
    ("[1] / 0", None),
    ("7 % 0", None),
    ("7 % 0.0", None),
    ("7 % -0.0", None),
    ("'a' % 0.0", None),
    ("7.5 % 0", None),
    ("7 / 0.0", float("inf")),
    ("-7 / 0.0", float("-inf")),
    ("7 / -0.0", float("-inf")),
    ("0.0 / 0.0", float("nan")),
    ("0 / 0.0", float("nan")),
    # Powers are Floats, also of two Integers.
    ("2 ^ 3", 8.0),
    ("2 ^ -1", 0.5),
    ("2.0 ^ 0.5", 2.0 ** 0.5),
    ("(-8) ^ (1.0 / 3)", float("nan")),
    ("2 ^ 1024", float("inf")),
    # Texts concatenate.
    ("'a' + 'b'", "ab"),
    ("'' + ''", ""),
    ("'ä' + 'ö'", "äö"),
    # Lists join, or take the other operand as one more element.
    ("[1] + [2, 3]", [1, 2, 3]),
    ("[1] + 2", [1, 2]),
    ("0 + [1]", [0, 1]),
    ("[1] + [[2]]", [1, [2]]),
    ("[] + []", []),
    ("'a' + [1]", ["a", 1]),
    ("[1] + {k: 2}", [1, {"k": 2}]),
    ("[[1]] + [2] + 3", [[1], 2, 3]),
    # `+` of kinds it does not combine is null, never an error.
    ("'a' + 1", None),
    ("1 + 'a'", None),
    ("true + true", None),
    ("{a: 1} + {b: 2}", None),
    # Null on either side is null for every operator, before any kind rule.
    ("null + 1", None),
    ("null + [1]", None),
    ("[1] + null", None),
    ("1 - null", None),
    ("null * 'a'", None),
    ("'a' / null", None),
    ("null % 0", None),
    ("null ^ 'a'", None),
    # Precedence and the unary signs in arithmetic.
    ("1 + 2 * 3", 7),
    ("(1 + 2) * 3", 9),
    ("2 * 3 ^ 2", 18.0),
    ("-2 ^ 2", 4.0),
    ("10 - 4 - 3", 3),
    ("100 / 10 / 5", 2),
    ("-(-9223372036854775808)", MIN),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert repr(value(expression)) == repr(expected)


ERRORS = [
    ("1 - 'a'", "Type error: Cannot subtract STRING from INTEGER"),
    ("'a' - 1", "Type error: Cannot subtract INTEGER from STRING"),
    ("[1] - [1]", "Type error: Cannot subtract LIST from LIST"),
    ("'a' * 2", "Type error: Cannot multiply STRING and INTEGER"),
    ("[1] * 2", "Type error: Cannot multiply LIST and INTEGER"),
    ("true * 1.5", "Type error: Cannot multiply BOOLEAN and FLOAT"),
    ("'a' / 0.0", "Type error: Cannot divide STRING by FLOAT"),
    ("'a' / 2", "Type error: Cannot divide STRING by INTEGER"),
    ("1 / 'a'", "Type error: Cannot divide INTEGER by STRING"),
    ("{} / 1", "Type error: Cannot divide MAP by INTEGER"),
    ("'a' % 2", "Type error: Cannot compute STRING % INTEGER"),
    ("7 % 'a'", "Type error: Cannot compute INTEGER % STRING"),
    ("2 ^ 'a'", "Type error: Cannot compute INTEGER ^ STRING"),
    ("[2] ^ 2", "Type error: Cannot compute LIST ^ INTEGER"),
    # Both operands are evaluated before the kinds are looked at.
    ("1 - x", "Variable not found: x"),
    ("'a' * (1 - 'b')", "Type error: Cannot subtract STRING from INTEGER"),
]


@pytest.mark.parametrize("expression, error", ERRORS)
def test_errors(expression, error):
    assert failure(expression) == "Query execution failed: " + error


def test_arithmetic_over_rows_and_parameters():
    g = tarn.Graph()
    result = g.execute(
        "UNWIND $xs AS x RETURN x * 2 + 1 AS y, x / 2 AS half, x % 3 AS rest",
        {"xs": [0, 1, -5, MAX, 2.5]},
    ).to_list()
    assert repr(result) == repr([
        {"y": 1, "half": 0, "rest": 0},
        {"y": 3, "half": 0, "rest": 1},
        {"y": -9, "half": -2, "rest": -2},
        {"y": -1, "half": 4611686018427387903, "rest": 1},
        {"y": 6.0, "half": 1.25, "rest": 2.5},
    ])


def test_operands_are_left_unchanged_by_concatenation():
    query = "WITH [1] AS a, [2] AS b WITH a, b, a + b AS joined RETURN a, b, joined"
    assert tarn.Graph().execute(query).to_list() == [{"a": [1], "b": [2], "joined": [1, 2]}]


def test_building_a_list_by_concatenation_in_reduce():
    got = value("reduce(acc = [], x IN [1, 2, 3] | acc + x)")
    assert got == [1, 2, 3]
    got = value("reduce(acc = '', x IN ['a', 'b', 'c'] | acc + x)")
    assert got == "abc"


def test_nan_from_arithmetic_in_comparisons_and_filters():
    query = (
        "WITH 0.0 / 0.0 AS n "
        "RETURN n = n AS eq, n <> n AS ne, n < 1 AS lt, n >= 1 AS ge, n < 'a' AS mixed, "
        "n + 1 = n AS still_nan"
    )
    assert tarn.Graph().execute(query).to_list() == [
        {"eq": False, "ne": True, "lt": False, "ge": False, "mixed": None, "still_nan": False}
    ]
    # NaN is truthy: a filter on it keeps the row; -0.0 is not.
    kept = tarn.Graph().execute(
        "UNWIND [0.0 / 0.0, -0.0, 1 / 0.0, 0.0 * -1] AS x WITH x WHERE x RETURN x").to_list()
    assert repr(kept) == repr([{"x": float("nan")}, {"x": float("inf")}])
