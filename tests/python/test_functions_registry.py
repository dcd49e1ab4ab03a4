"""The function registry: every registered name can be called, in any case; unknown names and
aggregates outside an aggregation fail with the name as written."""
import pytest

import tarn

# Each registered name of the non-temporal families, with a call and its result.
CALLS = {
    "id": ("id(n)", 1),
    "type": ("type(null)", None),
    "labels": ("labels(n)", ["A"]),
    "keys": ("keys(n)", ["k"]),
    "properties": ("properties(n)", {"k": 1}),
    "coalesce": ("coalesce(null, 2)", 2),
    "timestamp": ("timestamp() > 0", True),
    "tointeger": ("toInteger('7')", 7),
    "tofloat": ("toFloat('7')", 7.0),
    "toboolean": ("toBoolean('true')", True),
    "startnode": ("startNode(null)", None),
    "endnode": ("endNode(null)", None),
    "tostring": ("toString(7)", "7"),
    "toupper": ("toUpper('a')", "A"),
    "tolower": ("toLower('A')", "a"),
    "trim": ("trim(' a ')", "a"),
    "ltrim": ("ltrim(' a ')", "a "),
    "rtrim": ("rtrim(' a ')", " a"),
    "replace": ("replace('ab', 'b', 'c')", "ac"),
    "substring": ("substring('abc', 1)", "bc"),
    "left": ("left('abc', 1)", "a"),
    "right": ("right('abc', 1)", "c"),
    "split": ("split('a b', ' ')", ["a", "b"]),
    "startswith": ("startsWith('ab', 'a')", True),
    "endswith": ("endsWith('ab', 'a')", False),
    "contains": ("contains('ab', 'b')", True),
    "reverse": ("reverse('ab')", "ba"),
    "abs": ("abs(-1)", 1),
    "ceil": ("ceil(0.5)", 1.0),
    "floor": ("floor(0.5)", 0.0),
    "round": ("round(0.5)", 1.0),
    "sign": ("sign(-2)", -1),
    "sqrt": ("sqrt(16)", 4.0),
    "log": ("log(1)", 0.0),
    "log10": ("log10(100)", 2.0),
    "exp": ("exp(0)", 1.0),
    "sin": ("sin(0)", 0.0),
    "cos": ("cos(0)", 1.0),
    "tan": ("tan(0)", 0.0),
    "asin": ("asin(0)", 0.0),
    "acos": ("acos(1)", 0.0),
    "atan": ("atan(0)", 0.0),
    "atan2": ("atan2(0, 1)", 0.0),
    "pi": ("pi() > 3.14", True),
    "e": ("e() > 2.71", True),
    "rand": ("rand() < 1", True),
    "size": ("size([1, 2])", 2),
    "length": ("length('ab')", 2),
    "head": ("head([1, 2])", 1),
    "tail": ("tail([1, 2])", [2]),
    "last": ("last([1, 2])", 2),
    "range": ("range(1, 3)", [1, 2, 3]),
    "nodes": ("nodes(null)", None),
    "relationships": ("relationships(null)", None),
    "vector": ("vector_dimensions(vector([1, 2]))", 2),
    "cosine_similarity": ("cosine_similarity([1], [2])", 1.0),
    "euclidean_distance": ("euclidean_distance([1], [2])", 1.0),
    "dot_product": ("dot_product([1], [2])", 2.0),
    "vector_magnitude": ("vector_magnitude([3, 4])", 5.0),
    "vector_normalize": ("vector_dimensions(vector_normalize([3, 4]))", 2),
    "vector_dimensions": ("vector_dimensions([1])", 1),
}

TEMPORAL = [
    "between", "date", "time", "localtime", "datetime", "localdatetime", "duration",
    "date.transaction", "date.statement", "date.realtime", "time.transaction", "time.statement",
    "time.realtime", "localtime.transaction", "localtime.statement", "localtime.realtime",
    "datetime.transaction", "datetime.statement", "datetime.realtime", "datetime.fromepoch",
    "datetime.fromepochmillis", "localdatetime.transaction", "localdatetime.statement",
    "localdatetime.realtime", "truncate", "inseconds", "inmonths", "indays", "date.truncate",
    "datetime.truncate", "localdatetime.truncate", "time.truncate", "localtime.truncate",
    "duration.inseconds", "duration.inmonths", "duration.indays", "duration.between",
]


def test_the_list_has_every_name_once():
    names = list(CALLS) + TEMPORAL
    assert len(names) == len(set(names)) == 98  # with `extract`, which never returns: 99


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.create_node(["A"], {"k": 1})
    return g


@pytest.mark.parametrize("name", list(CALLS))
def test_every_registered_name_can_be_called(graph, name):
    call, expected = CALLS[name]
    rows = graph.execute(f"MATCH (n:A) RETURN {call} AS v").to_list()
    assert rows == [{"v": expected}]
    # The same call with the name upper-cased reaches the same function.
    upper = call.replace(call.split("(")[0], call.split("(")[0].upper(), 1)
    assert graph.execute(f"MATCH (n:A) RETURN {upper} AS v").to_list() == rows


def test_extract_is_registered_and_points_at_comprehensions():
    with pytest.raises(RuntimeError, match="extract\\(\\) is implemented via list comprehension"):
        tarn.Graph().execute("RETURN EXTRACT([1])")


@pytest.mark.parametrize("name", TEMPORAL)
def test_every_temporal_name_is_registered(name):
    # Called with no arguments: whatever the function answers, the name itself is known.
    try:
        tarn.Graph().execute(f"RETURN {name}() AS v").to_list()
    except RuntimeError as error:
        assert "Unknown function" not in str(error)


@pytest.mark.parametrize("query, message", [
    ("RETURN Foo.Bar(1)", "Unknown function: foo.bar"),
    ("RETURN nosuch(1)", "Unknown function: nosuch"),
    ("RETURN NoSuch()", "Unknown function: nosuch"),
])
def test_unknown_names(query, message):
    with pytest.raises(RuntimeError) as caught:
        tarn.Graph().execute(query)
    assert str(caught.value) == "Query execution failed: " + message


def test_an_aggregate_outside_an_aggregation_is_unknown(graph):
    with pytest.raises(RuntimeError) as caught:
        graph.execute("MATCH (n) WHERE count(n) > 1 RETURN n")
    assert str(caught.value) == "Query execution failed: Unknown function: count"
    assert graph.execute("RETURN sum(1) AS s").to_list() == [{"s": 1}]
