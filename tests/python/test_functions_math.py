"""Mathematical functions: results and their kinds, the null rule, and the exact count and
kind messages."""
import math

import pytest

import tarn
from query_helpers import error, value

INT_MIN = -9223372036854775808


# repr() keeps the kind apart (3 against 3.0) and the sign of zero.
RESULTS = [
    ("abs(-3)", 3),
    ("abs(-2.5)", 2.5),
    ("abs(-0.0)", 0.0),
    ("abs(-9223372036854775808)", INT_MIN),
    ("abs(9223372036854775807)", 9223372036854775807),
    ("ceil(1.2)", 2.0),
    ("ceil(-1.2)", -1.0),
    ("ceil(3)", 3),
    ("floor(-1.2)", -2.0),
    ("floor(3)", 3),
    ("round(2.5)", 3.0),
    ("round(-2.5)", -3.0),
    ("round(0.49999999999999994)", 0.0),
    ("round(-0.4)", -0.0),
    ("round(7)", 7),
    ("sign(-7)", -1),
    ("sign(0)", 0),
    ("sign(12)", 1),
    ("sign(0.0)", 0.0),
    ("sign(-0.0)", 0.0),
    ("sign(-0.5)", -1.0),
    ("sign(2.5)", 1.0),
    ("sqrt(4)", 2.0),
    ("log(1)", 0.0),
    ("log10(1000)", 3.0),
    ("exp(0)", 1.0),
    ("sin(0)", 0.0),
    ("cos(0)", 1.0),
    ("tan(0)", 0.0),
    ("asin(1)", math.pi / 2),
    ("acos(1)", 0.0),
    ("atan(1)", math.pi / 4),
    ("atan2(1, 0)", math.pi / 2),
    ("atan2(0, -1)", math.pi),
    ("atan2(-0.0, -1)", -math.pi),
    ("atan2(1.5, 2)", math.atan2(1.5, 2)),
    ("pi()", 3.141592653589793),
    ("e()", 2.718281828459045),
    ("exp(1000)", math.inf),
    ("log(0)", -math.inf),
    ("sqrt(9007199254740993)", math.sqrt(9007199254740992.0)),
]


@pytest.mark.parametrize("expression, expected", RESULTS)
def test_results(expression, expected):
    assert repr(value(expression)) == repr(expected)


@pytest.mark.parametrize("expression", ["sqrt(-1)", "sqrt(-0.5)", "log(-1)", "asin(2)",
                                        "acos(-2)"])
def test_results_outside_the_domain_are_nan(expression):
    assert math.isnan(value(expression))


def test_sign_and_abs_of_nan():
    nan = float("nan")
    assert repr(value("sign($x)", {"x": nan})) == "0.0"
    assert math.isnan(value("abs($x)", {"x": nan}))
    assert value("floor($x)", {"x": math.inf}) == math.inf


NULLS = ["abs(null)", "ceil(null)", "floor(null)", "round(null)", "sign(null)", "sqrt(null)",
         "log(null)", "log10(null)", "exp(null)", "sin(null)", "cos(null)", "tan(null)",
         "asin(null)", "acos(null)", "atan(null)", "atan2(null, 1)", "atan2(1, null)",
         "atan2(null, 'x')"]


@pytest.mark.parametrize("expression", NULLS)
def test_null_gives_null(expression):
    assert value(expression) is None


ONE_NUMBER = ["abs", "ceil", "floor", "round", "sign", "sqrt", "log", "log10", "exp", "sin",
              "cos", "tan", "asin", "acos", "atan"]


@pytest.mark.parametrize("name", ONE_NUMBER)
def test_one_number_messages(name):
    assert error(f"{name}()") == f"Invalid argument: {name}() requires exactly 1 argument"
    assert error(f"{name}(1, 2)") == f"Invalid argument: {name}() requires exactly 1 argument"
    assert error(f"{name}('x')") == f"Type error: {name}() requires a number, got STRING"
    assert error(f"{name}(true)") == f"Type error: {name}() requires a number, got BOOLEAN"
    assert error(f"{name}([1])") == f"Type error: {name}() requires a number, got LIST"


ERRORS = [
    ("atan2(1)", "Invalid argument: atan2() requires exactly 2 arguments"),
    ("atan2(1, 2, 3)", "Invalid argument: atan2() requires exactly 2 arguments"),
    ("atan2(1, true)", "Type error: atan2() requires numbers, got BOOLEAN"),
    ("atan2('a', null)", "Type error: atan2() requires numbers, got STRING"),
    ("atan2({}, 'a')", "Type error: atan2() requires numbers, got MAP"),
    ("pi(1)", "Invalid argument: pi() takes no arguments"),
    ("e(null)", "Invalid argument: e() takes no arguments"),
    ("rand(1)", "Invalid argument: rand() takes no arguments"),
    ("ABS('x')", "Type error: abs() requires a number, got STRING"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == message


def test_rand_lies_in_the_unit_interval():
    rows = tarn.Graph().execute("UNWIND range(1, 200) AS i RETURN rand() AS r").to_list()
    draws = [row["r"] for row in rows]
    assert all(isinstance(r, float) and 0.0 <= r < 1.0 for r in draws)
    # Seeded from the clock's nanoseconds: 200 draws are not all one value.
    assert len(set(draws)) > 1
