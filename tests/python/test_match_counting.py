"""MATCH followed by a RETURN of counts alone: the counts, their columns and errors agree with
the same query run clause by clause (a `WITH * SKIP 0` in between keeps it from being counted
directly)."""
import pytest

import tarn
from query_helpers import graph_of, switched_answer

# a -R-> b -R-> c, a -T-> c, a self-loop on c and one unlabelled node.
GRAPH = ("CREATE (a:P {n: 'a', v: 1})-[:R {w: 1}]->(b:P {n: 'b', v: 2})-[:R {w: 2}]->"
         "(c:P {n: 'c', v: 'x'}), (a)-[:T]->(c), (c)-[:L]->(c), ()")


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


def outcome(g, query, params=None):
    try:
        result = g.execute(query, params)
        return result.columns, result.to_list()
    except RuntimeError as error:
        return "error", str(error)


def clause_by_clause(query):
    match, ret = query.split(" RETURN ")
    return match + " WITH * SKIP 0 RETURN " + ret  # a bare `WITH *` would be folded


CASES = [
    ("MATCH (x:P) RETURN count(x)", ["count(x)"], [{"count(x)": 3}]),
    ("MATCH (x) RETURN count(*) AS c, COUNT(x) AS d", ["c", "d"], [{"c": 4, "d": 4}]),
    ("MATCH (x:Missing) RETURN count(*) AS c", ["c"], [{"c": 0}]),
    ("MATCH (x:P {v: 2}) RETURN count(*) AS c", ["c"], [{"c": 1}]),
    ("MATCH (x:P) WHERE x.v > 1 RETURN count(x) AS c", ["c"], [{"c": 1}]),
    # One name twice: two columns of one name, one value.
    ("MATCH (x) RETURN count(*) AS c, count(x) AS c", ["c", "c"], [{"c": 4}]),
    ("MATCH (x)-[r]->(y) RETURN count(r) AS c", ["c"], [{"c": 4}]),
    ("MATCH (x)-[r]-(y) RETURN count(*) AS c", ["c"], [{"c": 7}]),
    ("MATCH (x)-[r {w: 2}]->(y) RETURN count(y) AS c", ["c"], [{"c": 1}]),
    ("MATCH (x)-[r]->(y) WHERE r.w >= 1 RETURN count(*) AS c", ["c"], [{"c": 2}]),
    ("MATCH p = (x {n: 'a'})-[*1..3]->(y) RETURN count(p) AS c, count(y) AS d", ["c", "d"],
     [{"c": 5, "d": 5}]),
    ("MATCH (x {n: 'a'})-[rs*]->(y) WHERE size(rs) > 1 RETURN count(rs) AS c", ["c"],
     [{"c": 3}]),
    # A WHERE reads the variables it names, hidden columns of the match among them.
    ("MATCH (x)-[r]->(y) WHERE x.v < y.v AND r.w IS NOT NULL RETURN count(*) AS c", ["c"],
     [{"c": 1}]),
    ("MATCH (x)-[r]->(y) WHERE `__last_node__` = x RETURN count(*) AS c", ["c"], [{"c": 1}]),
    ("MATCH (x)-[r]->(y) WHERE size(`__path_relationships__`) = 1 RETURN count(*) AS c", ["c"],
     [{"c": 4}]),
    # Grouping items beside the counts, then DISTINCT, ORDER BY, SKIP and LIMIT.
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c", ["n", "c"],
     [{"n": "a", "c": 2}, {"n": "b", "c": 1}, {"n": "c", "c": 1}]),
    ("MATCH (x)-[r]->(y) WHERE type(r) <> 'L' RETURN y.n AS n, count(x) AS c ORDER BY n DESC",
     ["n", "c"], [{"n": "c", "c": 2}, {"n": "b", "c": 1}]),
    ("MATCH (x)-[r]-(y) RETURN x.n AS n, count(*) AS c ORDER BY c DESC, n SKIP 1 LIMIT 2",
     ["n", "c"], [{"n": "a", "c": 2}, {"n": "b", "c": 2}]),
    ("MATCH (x)-[r]->(y) RETURN DISTINCT count(*) AS c, size(x.n) AS z ORDER BY c", ["c", "z"],
     [{"c": 4, "z": 1}]),
    ("MATCH (x:P)-->() RETURN x.n AS n, count(*) AS c ORDER BY x.v", ["n", "c"], None),
    ("MATCH (x:P)-->() RETURN x.n AS n, count(*) AS c LIMIT size(collect(1))", "error", None),
    # A grouping item failing on the first row loses to the WHERE failing on a later one.
    ("MATCH (x:P) WHERE x.v.k IS NULL RETURN x.v - 1 AS k, count(*) AS c", "error",
     "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (x:P) WHERE x.v - 1 > -5 RETURN x.v.k AS k, count(*) AS c", "error",
     "Type error: Cannot subtract INTEGER from STRING"),
    # Errors: the WHERE's on a later row, and the matcher's, which wins over a WHERE error on
    # an earlier row (the zero-length row is emitted before the relationship map is tested).
    ("MATCH (x:P) WHERE x.v - 1 > 0 RETURN count(*) AS c", "error",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("MATCH (x {n: 'a'})-[rs*0..1 {w: 'a' - 1}]->(y) WHERE x.v.k = 1 RETURN count(*) AS c",
     "error", "Type error: Cannot subtract INTEGER from STRING"),
]


@pytest.mark.parametrize("query,columns,rows", CASES)
def test_counts_agree_with_the_clause_by_clause_run(graph, query, columns, rows):
    got = outcome(graph, query)
    assert got == outcome(graph, clause_by_clause(query))
    if columns == "error":
        assert got[0] == "error"
        if rows is not None:
            assert got[1] == "Query execution failed: " + rows
    elif rows is None:
        assert got[0] == columns
    else:
        assert got == (columns, rows)



# Nodes with one, two and no labels, some deleted and one relabelled after they were made: a
# lone node pattern counted with nothing to test is the nodes its labels hold.
LABEL_GRAPH = [
    "UNWIND range(1, 9) AS i CREATE (:A {i: i})",
    "UNWIND range(1, 4) AS i CREATE (:A:B {i: i})",
    "UNWIND range(1, 3) AS i CREATE (:B {i: i}), ()",
    "MATCH (x:A) WHERE x.i % 3 = 0 DETACH DELETE x",
    "MATCH (x:B {i: 1}) REMOVE x:B SET x:C",
]


def label_graph():
    return graph_of(LABEL_GRAPH)


@pytest.mark.parametrize("query", [
    "MATCH (x:A) RETURN count(*) AS c",
    "MATCH (x:B) RETURN count(x) AS c",
    "MATCH (x:A:B) RETURN count(*) AS c",
    "MATCH (x:B:A:B) RETURN count(*) AS c",
    "MATCH (x:C) RETURN count(*) AS c",
    "MATCH (x:Missing:A) RETURN count(*) AS c",
    "MATCH (x) RETURN count(*) AS c, count(x) AS d",
    "MATCH p = (x:A) RETURN count(p) AS c",
    "MATCH (x:A), (y:B) RETURN count(*) AS c",
    "MATCH (y:B) WITH y MATCH (y:A) RETURN count(*) AS c",
    "MATCH (x:A) DELETE x WITH count(*) AS gone MATCH (y:A) RETURN gone, count(*) AS c",
])
def test_label_counts_agree_with_the_reference(query):
    assert switched_answer(label_graph, query) == switched_answer(label_graph, query,
                                                                  reference=True)
