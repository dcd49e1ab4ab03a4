"""DELETE and DETACH DELETE: collect first, relationships before nodes, nothing deleted when a
node would keep a relationship."""
import pytest

import tarn

PAIR = "CREATE (a:A {name: 'a'})-[:R]->(b:B {name: 'b'})"


def graph_of(setup):
    g = tarn.Graph()
    if setup:
        g.execute(setup)
    return g


def counts(g):
    [row] = g.execute("MATCH (n) OPTIONAL MATCH (n)-[r]->() "
                      "RETURN count(DISTINCT n) AS nodes, count(r) AS rels").to_list()
    return row["nodes"], row["rels"]


CASES = [
    (PAIR, "MATCH (n:A) DETACH DELETE n", (1, 0)),
    (PAIR, "MATCH (a)-[r]->(b) DELETE r, a, b", (0, 0)),
    (PAIR, "MATCH (a)-[r]->(b) DELETE r", (2, 0)),
    (PAIR, "MATCH p = (a)-[r]->(b) DELETE p", (0, 0)),
    (PAIR, "DELETE null", (2, 1)),
    (PAIR, "OPTIONAL MATCH (n:Missing) DELETE n", (2, 1)),
    # The same node reached from several rows is deleted once.
    ("CREATE (:C), (:C)", "MATCH (n:C), (m:C) DELETE n", (0, 0)),
    # A self-loop goes with its node.
    ("CREATE (a:L)-[:R]->(a)", "MATCH (n:L) DETACH DELETE n", (0, 0)),
]


@pytest.mark.parametrize("setup, query, after", CASES)
def test_delete(setup, query, after):
    g = graph_of(setup)
    assert g.execute(query).to_list() == []
    assert counts(g) == after


ERRORS = [
    (PAIR, "MATCH (n:A) DELETE n",
     "Constraint violation: Cannot delete node 1 because it still has 1 relationship(s). "
     "Use DETACH DELETE to delete nodes with relationships.", (2, 1)),
    # Every node is checked first: the free node is not deleted either.
    (PAIR + ", (:Free)", "MATCH (n) WHERE NOT n:B DELETE n",
     "Constraint violation: Cannot delete node 1 because it still has 1 relationship(s). "
     "Use DETACH DELETE to delete nodes with relationships.", (3, 1)),
    ("CREATE (a:L)-[:R]->(a)", "MATCH (n:L) DELETE n",
     "Constraint violation: Cannot delete node 1 because it still has 2 relationship(s). "
     "Use DETACH DELETE to delete nodes with relationships.", (1, 1)),
    (PAIR, "WITH 1 AS x DELETE x", "Delete error: Cannot delete INTEGER", (2, 1)),
    (PAIR, "MATCH (n:A) DELETE [n]", "Delete error: Cannot delete LIST", (2, 1)),
    (PAIR, "MATCH (n:B) DELETE n.name", "Delete error: Cannot delete STRING", (2, 1)),
    (PAIR, "MATCH ()-[r]->() DELETE r WITH r DELETE r", "Relationship not found: 1", (2, 0)),
    # After the node is gone, reading it fails; the row still holds its value.
    ("CREATE (:X {name: 'x'})", "MATCH (n) DELETE n RETURN n.name", "Node not found: 1", (0, 0)),
    ("CREATE (:X {name: 'x'})", "MATCH (n) DELETE n RETURN keys(n)", "Node not found: 1", (0, 0)),
    ("CREATE (:X {name: 'x'})", "MATCH (n) DELETE n SET n.k = 1", "Node not found: 1", (0, 0)),
]


@pytest.mark.parametrize("setup, query, message, after", ERRORS)
def test_delete_errors(setup, query, message, after):
    g = graph_of(setup)
    with pytest.raises(RuntimeError) as error:
        g.execute(query)
    assert str(error.value) == "Query execution failed: " + message
    assert counts(g) == after


def test_deleted_node_value_stays_in_the_row():
    g = graph_of("CREATE (:X {name: 'x'})")
    assert g.execute("MATCH (n) DELETE n RETURN n").to_list() == [
        {"n": {"_type": "Node", "id": 1, "labels": ["X"], "properties": {"name": "x"}}}]


def test_rows_pass_through():
    g = graph_of("CREATE (:C), (:C), (:C)")
    assert g.execute("MATCH (n:C) DELETE n RETURN count(*) AS c").to_list() == [{"c": 3}]


def test_relationships_removed_by_detach_stay_readable_in_the_row():
    # DETACH records the node as deleted, not the relationships it took with it.
    g = graph_of("CREATE (:A)-[:R {w: 7}]->(:B)")
    assert g.execute("MATCH (a:A)-[r]->() DETACH DELETE a RETURN r.w AS w").to_list() == [
        {"w": 7}]
