"""FOREACH: lists first, then the body's clauses per element, each seeing what the earlier
ones bound; the input rows come back unchanged."""
import pytest

import tarn


def count(g, pattern="(n)"):
    return g.execute(f"MATCH {pattern} RETURN count(*) AS c").to_list()[0]["c"]


CASES = [
    ("FOREACH (x IN [1, 2, 3] | CREATE (:N {v: x}))", "(n:N)", 3),
    ("FOREACH (x IN null | CREATE (:N))", "(n)", 0),
    ("FOREACH (x IN 5 | CREATE (:N))", "(n)", 0),
    ("FOREACH (x IN [1, 2] | FOREACH (y IN [10, 20] | CREATE (:P {v: x + y})))", "(n:P)", 4),
    # A body clause sees what an earlier one bound: two nodes and one relationship.
    ("FOREACH (x IN [1] | CREATE (a:X) CREATE (a)-[:R]->(b))", "(n)", 2),
    ("FOREACH (x IN [1] | CREATE (a:X) CREATE (a)-[:R]->(b))", "(:X)-[:R]->()", 1),
    ("FOREACH (x IN [1, 1] | MERGE (:M {v: x}))", "(n:M)", 1),
    ("MATCH (n:Missing) FOREACH (x IN [1] | CREATE (:N))", "(n)", 0),
]


@pytest.mark.parametrize("query, pattern, after", CASES)
def test_foreach(query, pattern, after):
    g = tarn.Graph()
    assert g.execute(query).to_list() == []
    assert count(g, pattern) == after


def test_input_rows_come_back_unchanged():
    g = tarn.Graph()
    g.execute("CREATE (:N)")
    assert g.execute("MATCH (n:N) FOREACH (x IN [1] | SET n.v = x) RETURN n.v AS v").to_list() == [
        {"v": None}]
    assert g.execute("MATCH (n:N) RETURN n.v AS v").to_list() == [{"v": 1}]
    assert g.execute("UNWIND [1, 2] AS i FOREACH (x IN [i] | CREATE (:K)) "
                     "RETURN i").to_list() == [{"i": 1}, {"i": 2}]


def test_updates_inside_the_body():
    g = tarn.Graph()
    g.execute("CREATE (:N {a: 1})")
    g.execute("MATCH (n:N) FOREACH (k IN ['x'] | SET n.b = k REMOVE n.a SET n:L)")
    assert g.execute("MATCH (n:L) RETURN properties(n) AS p").to_list() == [{"p": {"b": "x"}}]
    g.execute("MATCH (n:N) FOREACH (x IN [1] | DETACH DELETE n)")
    assert count(g) == 0


def test_second_delete_of_the_same_node_fails():
    g = tarn.Graph()
    g.execute("CREATE (:N)")
    with pytest.raises(RuntimeError) as error:
        g.execute("MATCH (n) FOREACH (x IN [1, 2] | DELETE n)")
    assert str(error.value) == "Query execution failed: Node not found: 1"
    assert count(g) == 0


def test_lists_are_evaluated_before_any_update():
    g = tarn.Graph()
    with pytest.raises(RuntimeError) as error:
        g.execute("UNWIND [[1], 2.5] AS xs FOREACH (x IN xs + nosuch | CREATE (:N))")
    assert str(error.value) == "Query execution failed: Variable not found: nosuch"
    assert count(g) == 0
