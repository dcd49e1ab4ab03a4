"""Comprehensions, quantifiers and list `+`: one loop each, under the rules of the plain
evaluator and of the aggregating projection, which differ where the two are pinned here."""
import pytest

import tarn


def row(query):
    return tarn.Graph().execute(query).to_list()[0]


ROWS = [
    ("RETURN [x IN [1, 2, 3] WHERE x > 1] AS v", {"v": [2, 3]}),
    ("RETURN [x IN [1, null, 0] WHERE x] AS v", {"v": [1]}),
    ("RETURN [x IN [1, 2] | [x]] AS v", {"v": [[1], [2]]}),
    ("RETURN [x IN null | x] AS v", {"v": None}),
    ("WITH 'outer' AS x RETURN [x IN [1, 2] | x] AS l, x", {"l": [1, 2], "x": "outer"}),
    ("UNWIND [1, 2, 3] AS x RETURN [y IN collect(x) WHERE y > 1] AS v", {"v": [2, 3]}),
    # Three-valued in the plain evaluator, null counting as false over grouped rows.
    ("RETURN all(x IN [1, null] WHERE x > 0) AS a, any(x IN [null, 1] WHERE x > 0) AS b,"
     " none(x IN [null] WHERE x > 0) AS c, single(x IN [1, null] WHERE x > 0) AS d,"
     " single(x IN [1, 0] WHERE x > 0) AS e, all(x IN [] WHERE false) AS f",
     {"a": None, "b": True, "c": None, "d": None, "e": True, "f": True}),
    ("UNWIND [1] AS k RETURN all(y IN [count(*), null] WHERE y > 0) AS a,"
     " single(y IN [count(*), null] WHERE y > 0) AS d",
     {"a": False, "d": True}),
    # Every element is tested in the plain evaluator; over grouped rows the first decides.
    ("UNWIND [1] AS k RETURN any(x IN [count(*), 'a'] WHERE x = 1 OR x =~ '[') AS v",
     {"v": True}),
    # A null operand makes a plain sum null; over grouped rows it joins the list.
    ("RETURN [1] + [2, 3] AS a, 0 + [1] AS b, [1] + 'x' AS c, [1] + null AS d, null + [1] AS e",
     {"a": [1, 2, 3], "b": [0, 1], "c": [1, "x"], "d": None, "e": None}),
    ("UNWIND [1] AS k RETURN [count(*)] + null AS d, null + [count(*)] AS e",
     {"d": [1, None], "e": [None, 1]}),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_rows(query, expected):
    assert row(query) == expected


ERRORS = [
    ("RETURN [x IN 5 | x] AS v", "Type error: Expected list, got INTEGER"),
    ("RETURN any(x IN 'a' WHERE true) AS v", "Type error: Expected list, got STRING"),
    ("RETURN any(x IN [1, 'a'] WHERE x = 1 OR x =~ '[') AS v",
     "Invalid regex pattern: missing ]: ["),
    ("UNWIND [1] AS k RETURN any(y IN count(*) WHERE true) AS v",
     "Type error: Expected list in quantifier, got INTEGER"),
]


@pytest.mark.parametrize("query, error", ERRORS)
def test_errors(query, error):
    with pytest.raises(RuntimeError) as caught:
        tarn.Graph().execute(query)
    assert str(caught.value) == "Query execution failed: " + error
