"""CREATE: nodes and relationships written at once, bindings seen by the rest of the row."""
import pytest

import tarn


def run(g, query, params=None):
    return g.execute(query, params or {}).to_list()


# (setup, query, its rows, check query, its rows)
CASES = [
    (None, "CREATE (n:Person)", [], "MATCH (n:Person) RETURN count(n) AS c", [{"c": 1}]),
    # The second (a) is the node the first made: one node, a self-loop.
    (None, "CREATE (a)-[:R]->(a)", [], "MATCH (x)-[r]->(y) RETURN id(x) = id(y) AS same, "
     "count(*) AS c", [{"same": True, "c": 1}]),
    (None, "CREATE (a:X), (a)-[:R]->(b)", [], "MATCH (x:X)-[:R]->(y) RETURN labels(y) AS l",
     [{"l": []}]),
    # A bound node is reused as it is: no label, no property added, nothing created.
    ("CREATE (:M)", "MATCH (a:M) CREATE (a:Other {p: 1})", [],
     "MATCH (n) RETURN labels(n) AS l, keys(n) AS k", [{"l": ["M"], "k": []}]),
    ("CREATE (:M)", "MATCH (a:M) CREATE (a)-[:R]->(b:N) RETURN labels(b) AS l", [{"l": ["N"]}],
     "MATCH (n) RETURN count(n) AS c", [{"c": 2}]),
    # A variable bound to something else than a node is replaced by the new node.
    (None, "WITH 1 AS a CREATE (a) RETURN labels(a) AS l", [{"l": []}],
     "MATCH (n) RETURN count(n) AS c", [{"c": 1}]),
    # Types and directions.
    (None, "CREATE (a)-[r]->(b) RETURN type(r) AS t", [{"t": "RELATED"}], None, None),
    (None, "CREATE (a)-[r:X|Y]->(b) RETURN type(r) AS t", [{"t": "X"}], None, None),
    (None, "CREATE (a)-[:R*2]->(b)", [], "MATCH ()-[r]->() RETURN count(r) AS c", [{"c": 1}]),
    (None, "CREATE (a {n: 'a'})<-[:R]-(b {n: 'b'})", [],
     "MATCH (x)-[:R]->(y) RETURN x.n AS x, y.n AS y", [{"x": "b", "y": "a"}]),
    (None, "CREATE (a {n: 'a'})-[:R]-(b {n: 'b'})", [],
     "MATCH (x)-[:R]->(y) RETURN x.n AS x, y.n AS y", [{"x": "a", "y": "b"}]),
    # Null properties are kept as null; a missing parameter map gives no properties.
    (None, "CREATE (n {x: null, y: 1}) RETURN properties(n) AS p", [{"p": {"x": None, "y": 1}}],
     None, None),
    (None, "CREATE (n $p) RETURN keys(n) AS k", [{"k": []}], None, None),
    (None, "CREATE (n $m) RETURN n.a AS a", [{"a": 1}], None, None),
    # Later elements see earlier nodes of the row.
    (None, "CREATE (a {v: 1}), (b {w: a.v}) RETURN b.w AS w", [{"w": 1}], None, None),
    # CREATE binds no path; columns follow creation order.
    (None, "CREATE p = (a)-[r:R]->(b) RETURN *", None, None, None),
    # Rows run in order, each seeing the earlier rows' writes.
    (None, "UNWIND [1, 2, 3] AS i CREATE (n:N {i: i}) RETURN n.i AS i", [{"i": 1}, {"i": 2},
                                                                        {"i": 3}],
     "MATCH (n:N) RETURN count(n) AS c", [{"c": 3}]),
    # Every row binds its own nodes and relationship; later elements read the row's new nodes.
    (None, "UNWIND [1, 2] AS i CREATE (a {i: i})-[r:R {i: i}]->(b {j: a.i * 10}) "
     "RETURN i, a.i AS a, r.i AS r, b.j AS b",
     [{"i": 1, "a": 1, "r": 1, "b": 10}, {"i": 2, "a": 2, "r": 2, "b": 20}],
     "MATCH (x)-[r:R]->(y) RETURN count(*) AS c", [{"c": 2}]),
    # Rows of different shapes (matched and created by MERGE) each get their new variables.
    ("CREATE (:X {v: 1})", "UNWIND [1, 2] AS x MERGE (n:X {v: x}) "
     "CREATE (n)-[r:R]->(m:Y {v: n.v}) RETURN x, m.v AS v, type(r) AS t",
     [{"x": 1, "v": 1, "t": "R"}, {"x": 2, "v": 2, "t": "R"}],
     "MATCH (:X)-[:R]->(m:Y) RETURN count(m) AS c", [{"c": 2}]),
    # A pattern that binds no variable passes each row on as it came.
    (None, "UNWIND [1, 2] AS i WITH i, i * 2 AS j CREATE (:N {i: i}) RETURN i, j",
     [{"i": 1, "j": 2}, {"i": 2, "j": 4}], "MATCH (n:N) RETURN sum(n.i) AS c", [{"c": 3}]),
    (None, "MATCH (n:Missing) CREATE (m:New)", [], "MATCH (n) RETURN count(n) AS c", [{"c": 0}]),
    (None, "CREATE (n:A) RETURN n", None, None, None),
]


@pytest.mark.parametrize("setup, query, rows, check, check_rows", CASES)
def test_create(setup, query, rows, check, check_rows):
    g = tarn.Graph()
    if setup:
        g.execute(setup)
    result = g.execute(query, {"m": {"a": 1}})
    if query.endswith("RETURN *"):
        assert result.columns == ["a", "b", "r"]
    elif query.endswith("RETURN n"):
        assert result.to_list() == [{"n": {"_type": "Node", "id": 1, "labels": ["A"],
                                           "properties": {}}}]
    else:
        assert result.to_list() == rows
    if check:
        assert run(g, check) == check_rows


def test_failure_keeps_what_was_written_before_it():
    g = tarn.Graph()
    with pytest.raises(RuntimeError) as error:
        g.execute("CREATE (a)-[:R {x: b.v}]->(b {v: 1})")
    assert str(error.value) == "Query execution failed: Variable not found: b"
    # The node of the failing row made before the failure stays.
    assert run(g, "MATCH (n) RETURN count(n) AS c") == [{"c": 1}]


def test_created_values_are_read_back_from_the_store():
    g = tarn.Graph()
    [row] = run(g, "CREATE (a:P {name: 'x'})-[r:R {w: 2}]->(b) RETURN a, r")
    assert row["a"] == {"_type": "Node", "id": 1, "labels": ["P"], "properties": {"name": "x"}}
    assert row["r"] == {"_type": "Relationship", "id": 1, "start": 1, "end": 2, "type": "R",
                        "properties": {"w": 2}}
