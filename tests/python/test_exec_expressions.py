"""The evaluator core through Graph.execute: literals, operators, truthiness, functions."""
import pytest

import tarn


def value(expression, params=None):
    result = tarn.Graph().execute("RETURN " + expression + " AS v", params).to_list()
    return result[0]["v"]


VALUES = [
    ("null AND false", False),
    ("null OR 1", None),
    ("null AND 0", None),
    ("null AND true", None),
    ("null OR true", True),
    ("false AND x", False),
    ("0 AND x", False),
    ("true OR x", True),
    ("1 AND 'a'", True),
    ("1 AND null", None),
    ("true XOR null", None),
    ("1 XOR 0", True),
    ("'a' XOR 'b'", False),
    ("NOT null", None),
    ("NOT 0", True),
    ("null = null", None),
    ("1 = 1.0", True),
    ("[1, null] = [2, null]", False),
    ("[1, null] = [1, null]", None),
    ("{a: 1, b: 2} = {b: 2, a: 1}", True),
    ("1 < 'a'", None),
    ("'a' < 'b'", True),
    ("1 IN [null, 1]", True),
    ("1 IN [null, 2]", None),
    ("null IN []", False),
    ("'b' IN 'abc'", True),
    ("'abc' =~ 'b'", True),
    ("'abc' =~ '^b'", False),
    ("'abc' STARTS WITH ''", True),
    ("'ab' ENDS WITH 'abc'", False),
    ("1 STARTS WITH 'a'", None),
    ("null IS NULL", True),
    ("1 IS NOT NULL", True),
    ("-(2)", -2),
    ("-null", None),
    ("{a: 1, a: 2}", {"a": 2}),
    ("[1, 'a', [true, null]]", [1, "a", [True, None]]),
    ("(((1)))", 1),
    ("startNode(null)", None),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert repr(value(expression)) == repr(expected)


def test_truthiness_filters_rows():
    query = (
        "UNWIND [0, 0.0, -0.0, '', [], {}, null, false, 1, 'a', [0], {k: null}, true] AS x "
        "WITH x WHERE x RETURN x"
    )
    assert repr(tarn.Graph().execute(query).to_list()) == repr(
        [{"x": 1}, {"x": "a"}, {"x": [0]}, {"x": {"k": None}}, {"x": True}]
    )


def test_invalid_regex_pattern():
    with pytest.raises(RuntimeError) as caught:
        tarn.Graph().execute("RETURN 'a' =~ '('")
    assert str(caught.value).startswith("Query execution failed: Invalid regex pattern: ")


def test_function_names_are_case_insensitive():
    # The same unknown name, however it is written, is reported lower-cased.
    for written in ["NoSuch.Fn(1)", "nosuch.fn(1)", "NOSUCH.FN(1)"]:
        with pytest.raises(RuntimeError, match="Unknown function: nosuch.fn$"):
            tarn.Graph().execute("RETURN " + written)
