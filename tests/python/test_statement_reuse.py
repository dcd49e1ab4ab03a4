"""A query text run again answers as on its first run: every run reads its own parameters and
its own graph, and a text that failed to parse or build fails the same way every time."""
import pytest

import tarn


def _outcome(g, query, params):
    try:
        result = g.execute(query, params)
    except Exception as e:  # the error is the outcome to compare
        return (type(e).__name__, str(e))
    return (result.columns, [dict(row) for row in result])


# query, then (params, expected outcome) per run, in order on one graph that starts with
# (:P {v: 1}), (:P {v: 1}), (:P {v: 'two'}).
REUSE_CASES = [
    ("CREATE (n:P {v: $v}) RETURN n.v AS v", [
        ({"v": 3}, (["v"], [{"v": 3}])),
        ({"v": "four"}, (["v"], [{"v": "four"}])),
        ({}, ("RuntimeError", "Query execution failed: Variable not found: parameter $v")),
        ({"v": [1.5]}, (["v"], [{"v": [1.5]}])),
    ]),
    ("MATCH (n:P) WHERE n.v = $v RETURN count(*) AS c", [
        ({"v": 1}, (["c"], [{"c": 2}])),
        ({"v": "two"}, (["c"], [{"c": 1}])),
        ({"v": 3}, (["c"], [{"c": 0}])),
    ]),
    ("UNWIND $xs AS x RETURN 6 / x AS q", [
        ({"xs": [1, 2, 3]}, (["q"], [{"q": 6}, {"q": 3}, {"q": 2}])),
        ({"xs": ["a"]}, ("RuntimeError",
                         "Query execution failed: Type error: Cannot divide INTEGER by STRING")),
        ({"xs": 5}, ("RuntimeError",
                     "Query execution failed: Type error: UNWIND requires a list, got INTEGER")),
        ({"xs": []}, (["q"], [])),
    ]),
    ("RETURN 1 +", [
        ({}, ("RuntimeError", "Query execution failed: Parse error:  --> 1:11\n  |\n1 | RETURN 1 +\n"
                              "  |           ^---\n  |\n  = expected unary_expression")),
    ] * 2),
    ("RETURN 9223372036854775808", [
        ({}, ("RuntimeError", "Query execution failed: Integer overflow: 9223372036854775808")),
    ] * 2),
    ("RETURN 1; RETURN 2", [
        ({}, ("RuntimeError", "Query execution failed: Invalid argument: execute() runs one "
                              "statement, got 2")),
    ] * 2),
]


@pytest.mark.parametrize("query,runs", REUSE_CASES, ids=[c[0] for c in REUSE_CASES])
def test_a_text_run_again_reads_its_own_parameters(query, runs):
    g = tarn.Graph()
    g.execute("CREATE (:P {v: 1}), (:P {v: 1}), (:P {v: 'two'})")
    for params, expected in runs:
        assert _outcome(g, query, params) == expected


def test_each_graph_answers_from_its_own_store():
    query = "MATCH (n:Q) RETURN n.name AS name ORDER BY name"
    first, second = tarn.Graph(), tarn.Graph()
    first.execute("CREATE (:Q {name: 'a'}), (:Q {name: 'b'})")
    second.execute("CREATE (:Q {name: 'c'})")
    for _ in range(2):
        assert [r["name"] for r in first.execute(query)] == ["a", "b"]
        assert [r["name"] for r in second.execute(query)] == ["c"]
