"""MATCH and OPTIONAL MATCH over node patterns through Graph.execute."""
import pytest

import tarn


@pytest.fixture
def graph():
    g = tarn.Graph()
    g.create_node(["Person"], {"name": "Ann", "age": 40})
    g.create_node(["Person", "Admin"], {"name": "Bob"})
    g.create_node(["Pet"], {"name": "Rex"})
    g.create_node([])
    return g


ROWS = [
    ("MATCH (n) RETURN count(*) AS c", [{"c": 4}]),
    ("MATCH (n:Person) RETURN count(*) AS c", [{"c": 2}]),
    ("MATCH (n:Person:Admin) RETURN count(*) AS c", [{"c": 1}]),
    ("MATCH (n:Missing) RETURN n", []),
    ("MATCH (n:Person {age: null}) RETURN count(*) AS c", [{"c": 1}]),
    ("MATCH (a:Person), (b:Pet) RETURN count(*) AS c", [{"c": 2}]),
    ("MATCH (a:Person), (a:Admin) RETURN count(*) AS c", [{"c": 1}]),
    ("MATCH (a:Missing), (b) RETURN count(*) AS c", [{"c": 0}]),
    ("MATCH (a:Admin) MATCH (a:Person) RETURN count(*) AS c", [{"c": 1}]),
    ("WITH 1 AS n MATCH (n) RETURN n", []),
    ("OPTIONAL MATCH (n:Missing) RETURN n", [{"n": None}]),
    ("OPTIONAL MATCH (n:Person) WHERE n:Pet RETURN n", [{"n": None}]),
    ("MATCH (n:Person) WHERE n:Admin RETURN count(*) AS c", [{"c": 1}]),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_rows(graph, query, expected):
    assert graph.execute(query).to_list() == expected


def test_star_hides_matching_state(graph):
    result = graph.execute("MATCH (n:Pet) RETURN *")
    assert result.columns == ["n"]
    [row] = result.to_list()
    assert row["n"]["_type"] == "Node"
    assert row["n"]["labels"] == ["Pet"]


def test_parameter_property_map(graph):
    query = "MATCH (n $props) RETURN count(*) AS c"
    assert graph.execute(query, {"props": {"name": "Ann"}}).to_list() == [{"c": 1}]
    assert graph.execute(query, {"props": 1}).to_list() == [{"c": 4}]
