"""CASE, list comprehensions, reduce and the quantifiers through queries.

Values are compared through repr, so 1, 1.0 and True stay apart.
"""
import pytest

import tarn
from query_helpers import query_error as failure, value

VALUES = [
    # Simple CASE matches by structural equality: null matches null, 1 matches 1.0.
    ("CASE null WHEN null THEN 1 ELSE 2 END", 1),
    ("CASE 1 WHEN 1.0 THEN 'a' END", "a"),
    ("CASE 3 WHEN 1 THEN 'a' END", None),
    ("CASE 3 WHEN 1 THEN 'a' ELSE 'b' END", "b"),
    ("CASE [1, null] WHEN [1, null] THEN 'same' END", "same"),
    ("CASE 0.0 / 0.0 WHEN 0.0 / 0.0 THEN 'nan' ELSE 'no match' END", "no match"),
    ("CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' WHEN 2 THEN 'c' END", "b"),
    # Searched CASE takes the first truthy condition; null selects nothing.
    ("CASE WHEN null THEN 1 WHEN 0 THEN 2 WHEN 'x' THEN 3 END", 3),
    ("CASE WHEN false THEN 1 END", None),
    ("CASE WHEN [] THEN 1 WHEN {} THEN 2 WHEN -0.0 THEN 3 ELSE 4 END", 4),
    ("CASE WHEN 0.0 / 0.0 THEN 'nan is truthy' END", "nan is truthy"),
    # Nothing after the chosen branch is evaluated.
    ("CASE 1 WHEN 1 THEN 'a' WHEN x THEN 'b' END", "a"),
    ("CASE WHEN true THEN 'a' ELSE x END", "a"),
    ("CASE 1 WHEN 2 THEN x ELSE 'd' END", "d"),
    # List comprehensions.
    ("[x IN [1, 2, 3] WHERE x > 1 | x * 10]", [20, 30]),
    ("[x IN [1, null, 0] WHERE x]", [1]),
    ("[x IN [1, 2] | [x]]", [[1], [2]]),
    ("[x IN [1, 2, 3] WHERE true]", [1, 2, 3]),
    ("[x IN [] | x]", []),
    ("[x IN null | x]", None),
    ("[x IN null WHERE y | z]", None),
    ("[x IN [[1, 2], [3]] | [y IN x | y + 1]]", [[2, 3], [4]]),
    ("[x IN [1, 2] | [y IN [10, 20] | x + y]]", [[11, 21], [12, 22]]),
    # reduce: the list first, then the initial value; the element hides the accumulator.
    ("reduce(s = 0, x IN [1, 2, 3] | s + x)", 6),
    ("reduce(s = 0, x IN [] | s + x)", 0),
    ("reduce(s = y, x IN null | s)", None),
    ("reduce(s = 1, s IN [5, 7] | s)", 7),
    ("reduce(s = [], x IN [1, 2] | [s])", [[[]]]),
    ("reduce(s = 'x', c IN ['a', 'b'] | c + s)", "bax"),
    # Quantifiers, three-valued.
    ("all(x IN [] WHERE x > 0)", True),
    ("any(x IN [] WHERE true)", False),
    ("none(x IN [] WHERE true)", True),
    ("single(x IN [] WHERE true)", False),
    ("all(x IN [1, null] WHERE x > 0)", None),
    ("all(x IN [0, null] WHERE x > 0)", False),
    ("all(x IN [1, 2] WHERE x > 0)", True),
    ("any(x IN [null, 1] WHERE x > 0)", True),
    ("any(x IN [null, 0] WHERE x > 0)", None),
    ("any(x IN [0, -1] WHERE x > 0)", False),
    ("none(x IN [null] WHERE x > 0)", None),
    ("none(x IN [null, 1] WHERE x > 0)", False),
    ("none(x IN [0, -1] WHERE x > 0)", True),
    ("single(x IN [1, 2] WHERE x > 0)", False),
    ("single(x IN [1, 0] WHERE x > 0)", True),
    ("single(x IN [1, null] WHERE x > 0)", None),
    ("single(x IN [0, null] WHERE x > 0)", None),
    ("single(x IN [1, 2, null] WHERE x > 0)", False),
    ("single(x IN [0, 0] WHERE x > 0)", False),
    ("all(x IN [1, 'a'] WHERE x > 0)", None),
    ("any(x IN ['', 'a'] WHERE x)", True),
    ("all(x IN null WHERE y)", None),
    ("any(x IN [1, 2] WHERE any(y IN [x] WHERE y = 2))", True),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert repr(value(expression)) == repr(expected)


ERRORS = [
    # Without WHERE or "|" the brackets are a list literal holding an IN test.
    ("RETURN [x IN [1, 2, 3]]", "Variable not found: x"),
    ("RETURN [x IN 5 | x]", "Type error: Expected list, got INTEGER"),
    ("RETURN [x IN 'abc' | x]", "Type error: Expected list, got STRING"),
    ("RETURN reduce(s = 0, x IN {a: 1} | s)", "Type error: Expected list, got MAP"),
    ("RETURN all(x IN 1.5 WHERE true)", "Type error: Expected list, got FLOAT"),
    ("RETURN single(x IN true WHERE true)", "Type error: Expected list, got BOOLEAN"),
    # The list's kind is checked before reduce's initial value is evaluated.
    ("RETURN reduce(s = y, x IN 5 | s)", "Type error: Expected list, got INTEGER"),
    ("RETURN reduce(s = y, x IN [1] | s)", "Variable not found: y"),
    # Quantifiers never stop early: a later element's error surfaces although the answer was
    # known after the first element.
    ("RETURN all(x IN [1, 'a'] WHERE x - 1 > 0)",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN any(x IN [1, 'a'] WHERE x - 1 = 0)",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN none(x IN [1, 'a'] WHERE x - 1 = 0)",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN single(x IN [1, 2, 'a'] WHERE x > 0 AND x - 1 >= 0)",
     "Type error: Cannot subtract INTEGER from STRING"),
    # The first error wins, in element order.
    ("RETURN [x IN [1, 'a', true] | x * 2]", "Type error: Cannot multiply STRING and INTEGER"),
    ("RETURN CASE 'a' - 1 WHEN 1 THEN 2 END", "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN CASE 1 WHEN 'a' - 1 THEN 2 END", "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN CASE 1 WHEN 2 THEN 3 ELSE 'a' * 2 END", "Type error: Cannot multiply STRING and INTEGER"),
    # The iterating forms' variables are gone after the form.
    ("RETURN [x IN [1] | x] + x", "Variable not found: x"),
    ("RETURN reduce(s = 0, x IN [1] | s + x) + s", "Variable not found: s"),
]


@pytest.mark.parametrize("query, error", ERRORS)
def test_errors(query, error):
    assert failure(query) == "Query execution failed: " + error


def test_iteration_variables_hide_outer_bindings_only_inside_the_form():
    query = (
        "WITH 'outer' AS x, 'acc' AS s "
        "RETURN [x IN [1, 2] | x] AS listed, x AS after, "
        "reduce(s = 0, x IN [3, 4] | s + x) AS summed, s AS acc_after, "
        "all(x IN [5] WHERE x = 5) AS quantified"
    )
    assert tarn.Graph().execute(query).to_list() == [
        {"listed": [1, 2], "after": "outer", "summed": 7, "acc_after": "acc", "quantified": True}
    ]


def test_forms_see_the_row_and_filter_rows():
    g = tarn.Graph()
    query = (
        "UNWIND [[1, 2, 3], [4], [], null] AS xs "
        "WITH xs WHERE any(x IN xs WHERE x > 1) OR xs IS NULL "
        "RETURN xs, [x IN xs WHERE x % 2 = 1 | x * 100] AS odd, "
        "reduce(t = 0, x IN xs | t + x) AS total, "
        "CASE WHEN xs IS NULL THEN 'none' WHEN xs[1] IS NOT NULL THEN 'many' ELSE 'one' END AS kind"
    )
    rows = g.execute(query).to_list()
    assert rows == [
        {"xs": [1, 2, 3], "odd": [100, 300], "total": 6, "kind": "many"},
        {"xs": [4], "odd": [], "total": 4, "kind": "one"},
        {"xs": None, "odd": None, "total": None, "kind": "none"},
    ]


def test_nodes_in_comprehensions_and_case():
    g = tarn.Graph()
    g.create_node(["P"], {"name": "Ann", "age": 30})
    g.create_node(["P"], {"name": "Bo", "age": 12})
    query = (
        "MATCH (n:P) WITH n ORDER BY n.name "
        "RETURN CASE WHEN n.age >= 18 THEN 'adult' ELSE 'minor' END AS group, "
        "[k IN ['name', 'age'] | n[k]] AS fields"
    )
    assert g.execute(query).to_list() == [
        {"group": "adult", "fields": ["Ann", 30]},
        {"group": "minor", "fields": ["Bo", 12]},
    ]


def test_reduce_growing_a_list_keeps_every_value_it_shares_intact():
    query = (
        "WITH [9] AS base "
        "RETURN reduce(acc = base, x IN [1, 2] | acc + x) AS grown, base, "
        "reduce(acc = [0], x IN [1, 2, 3] | acc + acc) AS doubled, "
        "reduce(acc = [0], x IN [1, 2] | acc + [acc]) AS nested, "
        "reduce(acc = [], x IN [[1], [2, 3], []] | acc + x) AS joined, "
        "reduce(acc = [], x IN [1, null, 2] | acc + x) AS through_null, "
        "reduce(acc = [], acc IN [1, 2] | acc + [acc]) AS element_hides, "
        "size(reduce(acc = [], x IN range(1, 200000) | acc + [x])) AS long"
    )
    assert tarn.Graph().execute(query).to_list() == [{
        "grown": [9, 1, 2],
        "base": [9],
        "doubled": [0] * 8,
        "nested": [0, [0], [0, [0]]],
        "joined": [1, 2, 3],
        "through_null": None,
        "element_hides": [2, 2],
        "long": 200000,
    }]
