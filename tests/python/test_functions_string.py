"""String functions: results, the null rules, the exact count and kind messages, and long
texts."""
import math

import pytest

from query_helpers import error, value

RESULTS = [
    # toString
    ("toString(1.0)", "1"),
    ("toString(-0.5)", "-0.5"),
    ("toString(0.1)", "0.1"),
    ("toString(1e21)", "1000000000000000000000"),
    ("toString(1e-7)", "0.0000001"),
    ("toString(-0.0)", "-0"),
    ("toString(123)", "123"),
    ("toString(-9223372036854775808)", "-9223372036854775808"),
    ("toString(true)", "true"),
    ("toString(false)", "false"),
    ("toString('x')", "x"),
    # case mapping: full, and the final sigma
    ("toUpper('straße')", "STRASSE"),
    ("toUpper('ŉ')", "ʼN"),
    ("toLower('İ')", "i\u0307"),
    ("toLower('ΟΔΟΣ')", "οδος"),
    ("toLower('Σ')", "σ"),
    ("toLower('ΑΣ ΣΑ')", "ας σα"),
    ("toLower('ΑΣ.')", "ας."),
    ("toLower('ΑΣ\\'Α')", "ασ'α"),
    ("toLower('Α\\'Σ')", "α'ς"),
    ("toLower('ΣΣ')", "σς"),
    ("toUpper('ς')", "Σ"),
    ("toUpper('abc1')", "ABC1"),
    ("toLower('ÀÉÎ')", "àéî"),
    ("toUpper('')", ""),
    # trims: exactly Unicode White_Space
    ("trim('\\t\\n x y \\u00a0\\u3000')", "x y"),
    ("trim('\\u2028\\u2029\\u202f\\u205f\\u1680\\u0085 x')", "x"),
    ("trim('\\u200bx\\ufeff')", "\u200bx\ufeff"),
    ("trim('   ')", ""),
    ("ltrim('  x  ')", "x  "),
    ("rtrim('  x  ')", "  x"),
    ("rtrim('x\\u2000\\u200a')", "x"),
    # replace
    ("replace('abc', '', '-')", "-a-b-c-"),
    ("replace('', '', '-')", "-"),
    ("replace('ab', '', '-')", "-a-b-"),
    ("replace('aaa', 'aa', 'b')", "ba"),
    ("replace('héllo', 'l', 'L')", "héLLo"),
    ("replace('a.b', '.', '$0')", "a$0b"),
    ("replace('abc', 'x', 'y')", "abc"),
    ("replace('éé', '', '|')", "|é|é|"),
    # substring, left, right
    ("substring('hello', 1, 3)", "ell"),
    ("substring('hello', -2, 2)", "he"),
    ("substring('hello', 2)", "llo"),
    ("substring('hello', 0)", "hello"),
    ("substring('hello', 5, 'x')", ""),
    ("substring('hello', 9, null)", ""),
    ("substring('hello', 5)", ""),
    ("substring('hello', 1, -1)", ""),
    ("substring('hello', 3, 100)", "lo"),
    ("substring('héllo', 1, 2)", "él"),
    ("left('hello', 0)", ""),
    ("left('hello', -3)", ""),
    ("left('hello', 2)", "he"),
    ("left('hé', 2)", "hé"),
    ("left('hello', 99)", "hello"),
    ("right('hello', -1)", ""),
    ("right('hello', 0)", ""),
    ("right('hello', 3)", "llo"),
    ("right('hé', 1)", "é"),
    ("right('hello', 99)", "hello"),
    # split
    ("split('a,,b,', ',')", ["a", "", "b", ""]),
    ("split('', ',')", [""]),
    ("split('abc', ',')", ["abc"]),
    ("split(',a', ',')", ["", "a"]),
    ("split('a--b--', '--')", ["a", "b", ""]),
    ("split('aaa', 'aa')", ["", "a"]),
    ("split('ab', '')", ["", "a", "b", ""]),
    ("split('', '')", ["", ""]),
    ("split('hé', '')", ["", "h", "é", ""]),
    # reverse
    ("reverse('abc')", "cba"),
    ("reverse('héllo')", "olléh"),
    ("reverse('')", ""),
    ("reverse([1, 2, 3])", [3, 2, 1]),
    ("reverse([])", []),
    ("reverse([[1], null])", [None, [1]]),
    # tests of parts
    ("startsWith('abc', '')", True),
    ("startsWith('abc', 'ab')", True),
    ("startsWith('abc', 'b')", False),
    ("endsWith('abc', 'bc')", True),
    ("endsWith('a', 'ba')", False),
    ("contains('', '')", True),
    ("contains('abc', 'b')", True),
    ("contains('abc', 'B')", False),
]


@pytest.mark.parametrize("expression, expected", RESULTS)
def test_results(expression, expected):
    assert repr(value(expression)) == repr(expected)


NULLS = [
    "toString(null)", "toUpper(null)", "toLower(null)", "trim(null)", "ltrim(null)",
    "rtrim(null)", "reverse(null)",
    # any null argument gives null, winning over a wrong kind of another argument
    "replace('a', null, 1)", "replace(null, 1, 2)", "replace(1, 2, null)",
    "left(null, 1)", "left(1, null)", "right('a', null)", "right(null, 'x')",
    "split(null, ',')", "split(1, null)", "startsWith('a', null)", "startsWith(null, 1)",
    "endsWith('abc', null)", "contains(null, 'a')", "contains(1, null)",
    # substring: a null text, a null start, a null length once the start is inside
    "substring(null, 1)", "substring(null, 'x', 'y')", "substring('hello', null)",
    "substring(1, null)", "substring('hello', 1, null)",
]


@pytest.mark.parametrize("expression", NULLS)
def test_null_rules(expression):
    assert value(expression) is None


COUNTS = [
    ("toString", 1), ("toUpper", 1), ("toLower", 1), ("trim", 1), ("ltrim", 1), ("rtrim", 1),
    ("replace", 3), ("left", 2), ("right", 2), ("split", 2), ("startsWith", 2), ("endsWith", 2),
    ("contains", 2),
]


@pytest.mark.parametrize("name, count", COUNTS)
def test_count_messages(name, count):
    plural = "argument" if count == 1 else "arguments"
    message = f"Invalid argument: {name}() requires exactly {count} {plural}"
    for wrong in (count - 1, count + 1):
        assert error(f"{name}({', '.join(['null'] * wrong)})") == message


ERRORS = [
    ("toString([1])", "Type error: toString() cannot be applied to LIST"),
    ("toString({a: 1})", "Type error: toString() cannot be applied to MAP"),
    ("toString(vector([1]))", "Type error: toString() cannot be applied to VECTOR"),
    ("toUpper(1)", "Type error: toUpper() requires a string, got INTEGER"),
    ("toLower([])", "Type error: toLower() requires a string, got LIST"),
    ("trim(1.5)", "Type error: trim() requires a string, got FLOAT"),
    ("ltrim(true)", "Type error: ltrim() requires a string, got BOOLEAN"),
    ("rtrim({})", "Type error: rtrim() requires a string, got MAP"),
    ("replace(1, 'a', 'b')", "Type error: replace() requires string arguments"),
    ("replace('a', 'a', 1)", "Type error: replace() requires string arguments"),
    ("substring('hello', 1, 'x')", "Type error: substring() length must be an integer"),
    ("substring('hello', 1, 2.0)", "Type error: substring() length must be an integer"),
    ("substring('hello', 1.0)", "Type error: substring() requires (string, integer, integer?)"),
    ("substring(1, 2, null)", "Type error: substring() requires (string, integer, integer?)"),
    ("substring(1, 2)", "Type error: substring() requires (string, integer, integer?)"),
    ("substring('a')", "Invalid argument: substring() requires 2 or 3 arguments"),
    ("substring('a', 1, 2, 3)", "Invalid argument: substring() requires 2 or 3 arguments"),
    ("left('a', 'b')", "Type error: left() requires a string and an integer"),
    ("left(1, 1)", "Type error: left() requires a string and an integer"),
    ("right('a', 1.0)", "Type error: right() requires a string and an integer"),
    ("split('a', 1)", "Type error: split() requires string arguments"),
    ("startsWith(1, 'a')", "Type error: startsWith() requires string arguments"),
    ("endsWith('a', [])", "Type error: endsWith() requires string arguments"),
    ("contains('abc', 1)", "Type error: contains() requires string arguments"),
    ("reverse()", "Invalid argument: reverse() requires exactly 1 argument"),
    ("reverse('ab', 1)", "Invalid argument: reverse() requires exactly 1 argument"),
    ("reverse(null, 1)", "Invalid argument: reverse() requires exactly 1 argument"),
    ("reverse([1], 1)", "Invalid argument: reverse() requires exactly 1 argument"),
    ("reverse(5)", "Type error: reverse() requires a string or list, got INTEGER"),
    ("reverse(5, 1)", "Type error: reverse() requires a string or list, got INTEGER"),
    ("reverse({})", "Type error: reverse() requires a string or list, got MAP"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == message


def test_calls_are_case_insensitive():
    assert value("toUpper('a')") == value("TOUPPER('a')") == value("ToUpper('a')") == "A"


def test_to_string_of_special_floats():
    assert value("toString($x)", {"x": math.nan}) == "NaN"
    assert value("toString($x)", {"x": math.inf}) == "inf"
    assert value("toString($x)", {"x": -math.inf}) == "-inf"


def test_replace_refuses_a_result_beyond_the_text_limit():
    # 10,001 insertion points times 100,000 bytes: refused before anything is built.
    assert error("replace($s, '', $r)".replace("$s", "'" + "a" * 10000 + "'")
                 .replace("$r", "'" + "b" * 100000 + "'")) == (
        "Invalid argument: replace() would build a text of 1000110000 bytes, "
        "more than the limit of 1000000000")


LONG = "é" * 500_000 + "x" * 200_000  # 1.2 MB of UTF-8


@pytest.mark.parametrize("expression, expected", [
    ("size($s)", 700_000),
    ("substring($s, 499999, 3)", "éxx"),
    ("left($s, 2)", "éé"),
    ("right($s, 2)", "xx"),
    ("substring($s, 700000)", ""),
    ("size(reverse($s))", 700_000),
    ("left(reverse($s), 1)", "x"),
])
def test_long_texts(expression, expected):
    assert value(expression, {"s": LONG}) == expected


def test_whole_text_results_keep_the_text():
    assert value("left($s, 1000000)", {"s": LONG}) == LONG
    assert value("substring($s, 0)", {"s": LONG}) == LONG
    assert value("trim($s)", {"s": LONG}) == LONG
