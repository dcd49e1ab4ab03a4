"""SET and REMOVE: every row evaluated before any write, then the rows read again."""
import pytest

import tarn


def graph_of(setup):
    g = tarn.Graph()
    if setup:
        g.execute(setup)
    return g


ONE = "CREATE (:N {a: 1, b: 2, c: 3})-[:R {w: 1}]->(:M)"

ROWS = [
    (ONE, "MATCH (n:N) SET n.x = 1 RETURN n.x AS x", [{"x": 1}]),
    # Items read the values held in the rows: b takes a's old value.
    (ONE, "MATCH (n:N) SET n.a = 10, n.b = n.a RETURN n.a AS a, n.b AS b", [{"a": 10, "b": 1}]),
    # Each row's update in row order; the last wins.
    (ONE, "UNWIND [1, 2, 3] AS x MATCH (n:N) SET n.v = x RETURN n.v AS v",
     [{"v": 3}, {"v": 3}, {"v": 3}]),
    (ONE, "MATCH (n:N) SET n = {z: 1} RETURN properties(n) AS p", [{"p": {"z": 1}}]),
    (ONE, "MATCH (n:N) SET n = {} RETURN properties(n) AS p", [{"p": {}}]),
    (ONE, "MATCH (n:N) SET n = null RETURN properties(n) AS p", [{"p": {"a": 1, "b": 2, "c": 3}}]),
    (ONE, "MATCH (n:N) SET n += {a: 9, d: 4} RETURN properties(n) AS p",
     [{"p": {"a": 9, "b": 2, "c": 3, "d": 4}}]),
    (ONE, "MATCH (n:N), (m:M) SET m = n RETURN properties(m) AS p",
     [{"p": {"a": 1, "b": 2, "c": 3}}]),
    (ONE, "MATCH (n:N) SET n.p = null RETURN properties(n) AS p",
     [{"p": {"a": 1, "b": 2, "c": 3, "p": None}}]),
    (ONE, "MATCH (n:N) SET n.p = [[1, 2], [3]] RETURN n.p AS p", [{"p": [[1, 2], [3]]}]),
    (ONE, "MATCH (n:N) SET n = {p: {q: 1}} RETURN n.p AS p", [{"p": {"q": 1}}]),
    (ONE, "MATCH (n:N) SET n:A:B RETURN labels(n) AS l", [{"l": ["N", "A", "B"]}]),
    (ONE, "MATCH ()-[r:R]->() SET r.w = 5, r += {v: 1} RETURN properties(r) AS p",
     [{"p": {"w": 5, "v": 1}}]),
    # Targets that are not entities are passed over.
    (ONE, "WITH {a: 1} AS m SET m.p = 1 RETURN m", [{"m": {"a": 1}}]),
    (ONE, "WITH null AS m SET m.p = 1, m:X REMOVE m.p RETURN m", [{"m": None}]),
    # Values copied out before the SET keep the old data; the row's node is read again.
    (ONE, "MATCH (n:N) WITH n, properties(n) AS before, [n] AS held SET n.k = 2 "
          "RETURN before, held[0].k AS old, n.k AS new",
     [{"before": {"a": 1, "b": 2, "c": 3}, "old": None, "new": 2}]),
    (ONE, "MATCH (n:N) REMOVE n.a, n.missing RETURN properties(n) AS p", [{"p": {"b": 2, "c": 3}}]),
    (ONE, "MATCH (n:N) REMOVE n:N, n:Missing RETURN labels(n) AS l", [{"l": []}]),
    (ONE, "MATCH ()-[r:R]->() REMOVE r.w RETURN properties(r) AS p", [{"p": {}}]),
    (ONE, "UNWIND [1, 2] AS x MATCH (n:N) REMOVE n.a RETURN n.b AS b", [{"b": 2}, {"b": 2}]),
    (ONE, "WITH {a: 1} AS m REMOVE m.a RETURN m", [{"m": {"a": 1}}]),
    (ONE, "MATCH (n:N) WITH n, [n] AS held REMOVE n.a RETURN held[0].a AS old, n.a AS new",
     [{"old": 1, "new": None}]),
]


@pytest.mark.parametrize("setup, query, expected", ROWS)
def test_rows(setup, query, expected):
    assert graph_of(setup).execute(query).to_list() == expected


def test_changes_reach_the_store():
    g = graph_of(ONE)
    g.execute("MATCH (n:N) SET n.x = 1, n:Extra REMOVE n.a")
    assert g.execute("MATCH (n:Extra) RETURN properties(n) AS p").to_list() == [
        {"p": {"b": 2, "c": 3, "x": 1}}]


ERRORS = [
    ("MATCH (n:N) SET n.p = {a: 1}", "Type error: Property values cannot contain MAP"),
    ("MATCH (n:N) SET n.p = [1, {a: 1}]", "Type error: Property values cannot contain LIST"),
    ("MATCH (n:N) SET n.p = n", "Type error: Property values cannot contain NODE"),
    ("WITH {} AS m SET m.p = {a: 1}", "Type error: Property values cannot contain MAP"),
    ("MATCH (n:N) DETACH DELETE n SET n.x = 1", "Node not found: 1"),
    ("MATCH (n:N) DETACH DELETE n REMOVE n.x", "Node not found: 1"),
    ("MATCH (n:N) DETACH DELETE n SET n:X", "Node not found: 1"),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_errors(query, message):
    g = graph_of(ONE)
    with pytest.raises(RuntimeError) as error:
        g.execute(query)
    assert str(error.value) == "Query execution failed: " + message


def test_failed_evaluation_writes_nothing():
    g = graph_of(ONE)
    with pytest.raises(RuntimeError):
        g.execute("MATCH (n:N) SET n.x = 1, n.y = {a: 1}")
    assert g.execute("MATCH (n:N) RETURN n.x AS x").to_list() == [{"x": None}]


def test_replacing_the_map_of_a_deleted_node_does_nothing():
    g = graph_of(ONE)
    assert g.execute("MATCH (n:N) DETACH DELETE n SET n = {x: 1}").to_list() == []
