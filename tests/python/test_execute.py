"""Graph.execute: arguments, parse and build errors, one statement per call, parameters."""
import pytest

import tarn

PARSE_MATCH_N = (
    "Query execution failed: Parse error:  --> 1:7\n"
    "  |\n"
    "1 | MATCH n RETURN n\n"
    "  |       ^---\n"
    "  |\n"
    "  = expected anonymous_pattern_part"
)


def _parse_error(position, line, underline, expected):
    return ("Query execution failed: Parse error:  --> %s\n  |\n1 | %s\n  | %s\n  |\n  = expected %s"
            % (position, line, underline, expected))


@pytest.mark.parametrize("query,message", [
    ("MATCH n RETURN n", PARSE_MATCH_N),
    ("", _parse_error("1:1", "", "^---", "statement")),
    (";", _parse_error("1:1", ";", "^---", "statement")),
    ("   ", _parse_error("1:4", "   ", "   ^---", "statement")),
])
def test_parse_errors(query, message):
    g = tarn.Graph()
    with pytest.raises(RuntimeError) as info:
        g.execute(query)
    assert str(info.value) == message
    assert g.node_count() == 0


LONG_QUERY = ("MATCH (p:Person {id: $id}) WHERE p.age >= $lo AND p.age <= $hi "
              "AND p.name STARTS WITH 'Person' "
              "RETURN p.id AS id, p.name AS name, p.age AS age, p.age + 1 AS next_age, "
              "toUpper(p.name) AS shout_name")


def _error_at(line_number, column, line, expected):
    return ("Query execution failed: Parse error:  --> %d:%d\n  |\n%d | %s\n  | %s^---\n  |\n"
            "  = expected %s" % (line_number, column, line_number, line, " " * (column - 1), expected))


# Errors at the end of long texts, after comments and non-ASCII text, and inside a comprehension
# keep their exact text and position.
@pytest.mark.parametrize("query,message", [
    (LONG_QUERY + " AND", _error_at(1, 198, LONG_QUERY + " AND",
                                    "EOI, UNION, clause, ORDER, SKIP, or LIMIT")),
    (LONG_QUERY + ",", _error_at(1, 198, LONG_QUERY + ",", "not_expression")),
    (LONG_QUERY[:-11] + " /* end */ ", _error_at(1, 197, LONG_QUERY[:-11] + " /* end */ ", "symbol")),
    (LONG_QUERY.replace("p.name AS name", "p.name AS"),
     _error_at(1, 124, LONG_QUERY.replace("p.name AS name", "p.name AS"), "symbol")),
    ("RETURN 'caf\u00e9' /* \u00e9 */ +",
     _error_at(1, 24, "RETURN 'caf\u00e9' /* \u00e9 */ +", "unary_expression")),
    ("MATCH (n:`\u00e9t\u00e9`) // x\nRETURN n.\u00e9", _error_at(2, 10, "RETURN n.\u00e9", "symbol")),
    ("RETURN [x IN [1, 2] WHERE x > 1 | x",
     _error_at(1, 36, "RETURN [x IN [1, 2] WHERE x > 1 | x",
               "node_label, property_lookup, OR, XOR, AND, comparison_operator, PLUS, MINUS, MULT, "
               "DIV, MOD, predicate_expression, IN, or bracket_access")),
])
def test_parse_errors_at_the_end_of_long_texts_comments_and_unicode(query, message):
    with pytest.raises(RuntimeError) as info:
        tarn.Graph().execute(query, {"id": 1, "lo": 0, "hi": 1})
    assert str(info.value) == message


@pytest.mark.parametrize("query,rows", [
    ("RETURN 1 // trailing comment", [{"1 // trailing comment": 1}]),
    ("RETURN 'caf\u00e9' /* \u00e9 */ + 'x' AS t", [{"t": "caf\u00e9x"}]),
    ("RETURN [x IN [1, 2, 3] WHERE x > 1 | x * 2] AS l", [{"l": [4, 6]}]),
    ("/* lead */ RETURN 'Zo\u00eb' AS `n\u00e4me` // tail", [{"n\u00e4me": "Zo\u00eb"}]),
])
def test_texts_with_comments_unicode_and_comprehensions_run(query, rows):
    assert tarn.Graph().execute(query).to_list() == rows


@pytest.mark.parametrize("query,message", [
    ("CREATE CONSTRAINT ON (n:L) ASSERT n.p IS UNIQUE",
     "Query execution failed: Unexpected rule: expected schema command, found create_constraint"),
    ("RETURN 9223372036854775808",
     "Query execution failed: Integer overflow: 9223372036854775808"),
])
def test_builder_errors(query, message):
    with pytest.raises(RuntimeError) as info:
        tarn.Graph().execute(query)
    assert str(info.value) == message


def test_schema_command_returns_an_empty_result():
    result = tarn.Graph().execute("CREATE INDEX ON :Person(name)")
    assert result.columns == []
    assert len(result) == 0
    assert result.to_list() == []
    assert list(result) == []
    assert repr(result) == "QueryResult(columns=[], rows=0)"
    assert not result


@pytest.mark.parametrize("query,count", [
    ("CREATE INDEX ON :A(p); CREATE INDEX ON :B(p)", 2),
    ("CREATE (n); CREATE (m); MATCH (x) RETURN x", 3),
])
def test_a_script_of_several_statements_runs_nothing(query, count):
    g = tarn.Graph()
    with pytest.raises(RuntimeError) as info:
        g.execute(query)
    assert str(info.value) == (
        "Query execution failed: Invalid argument: execute() runs one statement, got %d" % count)
    assert g.node_count() == 0


def test_a_later_statement_that_fails_to_build_stops_the_first():
    g = tarn.Graph()
    with pytest.raises(RuntimeError, match="^Query execution failed: Integer overflow"):
        g.execute("CREATE (n); RETURN 9223372036854775808")
    assert g.node_count() == 0


@pytest.mark.parametrize("args,kwargs,exception,message", [
    ((5,), {}, TypeError, "argument 'query': 'int' object cannot be converted to 'str'"),
    ((5, [1]), {}, TypeError, "argument 'query': 'int' object cannot be converted to 'str'"),
    (("RETURN 1", [1]), {}, TypeError, "argument 'params': 'list' object cannot be converted to 'dict'"),
    (("RETURN 1", {1: 2}), {}, TypeError, "'int' object cannot be converted to 'str'"),
    (("RETURN 1", {"x": (1,)}), {}, TypeError, "Unsupported type: tuple"),
    (("RETURN 1", {"x": {"y": {2: 1}}}), {}, TypeError, "'int' object cannot be converted to 'str'"),
    (("RETURN 1",), {"parameters": {}}, TypeError,
     "Graph.execute() got an unexpected keyword argument 'parameters'"),
    (("RETURN 1",), {"query": "RETURN 2"}, TypeError,
     "Graph.execute() got multiple values for argument 'query'"),
])
def test_argument_errors(args, kwargs, exception, message):
    with pytest.raises(exception) as info:
        tarn.Graph().execute(*args, **kwargs)
    assert type(info.value) is exception
    assert str(info.value) == message


def test_query_with_lone_surrogate_raises_the_encoding_error():
    with pytest.raises(UnicodeEncodeError) as info:
        tarn.Graph().execute("RETURN '\ud800'")
    assert not str(info.value).startswith("argument")


class Mutating(dict):
    pass


def test_a_dict_changed_while_it_is_read_is_a_fatal_error():
    params = {}

    class Grow:
        def __index__(self):
            params["later"] = 1
            return 1

    params["x"] = Grow()
    g = tarn.Graph()
    with pytest.raises(BaseException) as info:
        g.execute("RETURN 1", params)
    assert type(info.value).__name__ == "FatalEngineError"
    assert not isinstance(info.value, Exception)
    assert str(info.value) == "dictionary changed size during iteration"
    # The graph is still usable.
    assert g.create_node([]) == 1


def test_rows_and_a_trailing_semicolon():
    g = tarn.Graph()
    result = g.execute("UNWIND [1, 2] AS x RETURN x")
    assert result.columns == ["x"]
    assert result.to_list() == [{"x": 1}, {"x": 2}]
    assert g.execute("RETURN 1 AS one;").to_list() == [{"one": 1}]


@pytest.mark.parametrize("call", [
    lambda g: g.execute("RETURN 7 AS x"),
    lambda g: g.execute("RETURN 7 AS x", None),
    lambda g: g.execute("RETURN 7 AS x", {}),
    lambda g: g.execute(query="RETURN 7 AS x", params=None),
])
def test_absent_none_and_empty_params_behave_alike(call):
    assert call(tarn.Graph()).to_list() == [{"x": 7}]


def test_parameters_reach_the_query():
    g = tarn.Graph()
    params = {"name": "Ann", "n": 2, "xs": [1, 2.5]}
    assert g.execute("RETURN $name AS name, $n AS n, $xs AS xs", params).to_list() == [
        {"name": "Ann", "n": 2, "xs": [1, 2.5]}]
    with pytest.raises(RuntimeError) as info:
        g.execute("RETURN $x")
    assert str(info.value) == "Query execution failed: Variable not found: parameter $x"


def test_a_statement_failing_after_a_write_keeps_the_write():
    g = tarn.Graph()
    with pytest.raises(RuntimeError, match="^Query execution failed: Variable not found"):
        g.execute("CREATE (n) RETURN $missing")
    assert g.node_count() == 1
    assert g.execute("CREATE (n)").columns == []
    assert g.node_count() == 2
