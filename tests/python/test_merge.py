"""MERGE: match the one part, else create it; ON MATCH and ON CREATE through SET."""
import pytest

import tarn


def graph_of(setup):
    g = tarn.Graph()
    if setup:
        g.execute(setup)
    return g


def count(g, pattern="(n)"):
    return g.execute(f"MATCH {pattern} RETURN count(*) AS c").to_list()[0]["c"]


CASES = [
    # A later row matches what an earlier row created.
    (None, "UNWIND [1, 1] AS x MERGE (n:X {v: x}) RETURN n.v AS v", [{"v": 1}, {"v": 1}],
     "(n:X)", 1),
    (None, "UNWIND [1, 2, 1] AS x MERGE (n:X {v: x}) RETURN n.v AS v",
     [{"v": 1}, {"v": 2}, {"v": 1}], "(n:X)", 2),
    # Each row extended by each of its matches, or by what it created.
    ("CREATE (:X {v: 1, k: 'a'}), (:X {v: 1, k: 'b'})",
     "UNWIND [1, 2] AS x MERGE (n:X {v: x}) RETURN x, n.k AS k",
     [{"x": 1, "k": "a"}, {"x": 1, "k": "b"}, {"x": 2, "k": None}], "(n:X)", 3),
    # Every match gives a row and gets ON MATCH.
    ("CREATE (:X), (:X)", "MERGE (n:X) ON MATCH SET n.seen = true RETURN n.seen AS s",
     [{"s": True}, {"s": True}], "(n:X {seen: true})", 2),
    (None, "MERGE (n:X) ON CREATE SET n.p = 1 ON MATCH SET n.p = 2 RETURN n.p AS p", [{"p": 1}],
     "(n:X {p: 1})", 1),
    ("CREATE (:X)", "MERGE (n:X) ON CREATE SET n.p = 1 ON MATCH SET n.p = 2 RETURN n.p AS p",
     [{"p": 2}], "(n:X {p: 2})", 1),
    # Bound nodes are reused: only the relationship is made.
    ("CREATE (:A), (:B)", "MATCH (a:A), (b:B) MERGE (a)-[r:R]->(b) RETURN type(r) AS t",
     [{"t": "R"}], "(n)", 2),
    ("CREATE (:A)-[:R]->(:B)", "MATCH (a:A), (b:B) MERGE (a)-[r:R]->(b) RETURN type(r) AS t",
     [{"t": "R"}], "()-[:R]->()", 1),
    # A shortest-path part that matches nothing creates nothing and passes the row on.
    (None, "WITH 1 AS k MERGE shortestPath((a)-[*]->(b)) RETURN k", [{"k": 1}], "(n)", 0),
    (None, "MATCH (n:Missing) MERGE (m:X)", [], "(n)", 0),
]


@pytest.mark.parametrize("setup, query, rows, pattern, after", CASES)
def test_merge(setup, query, rows, pattern, after):
    g = graph_of(setup)
    assert g.execute(query).to_list() == rows
    assert count(g, pattern) == after


def test_merged_path_binds_the_pattern():
    g = tarn.Graph()
    [row] = g.execute("MERGE p = (a:X)-[:R]->(b:Y) "
                      "RETURN [n IN nodes(p) | labels(n)[0]] AS ns, length(p) AS l").to_list()
    assert row == {"ns": ["X", "Y"], "l": 1}
    [row] = g.execute("MERGE p = (a:X)-[:R]->(b:Y) RETURN length(p) AS l").to_list()
    assert row == {"l": 1}
    # An unnamed node in the middle of a longer chain is missing from the path.
    [row] = g.execute("MERGE p = (a:P)-[:R]->(:Q)-[:R]->(c:S) "
                      "RETURN size(nodes(p)) AS n, length(p) AS l").to_list()
    assert row == {"n": 2, "l": 0}


ERRORS = [
    "MERGE (n:X {k: null})",
    "MERGE (n {k: null})",
    "MERGE (n:X {k: $p})",
    "MERGE (a:X)-[:R {k: null}]->(b)",
]


@pytest.mark.parametrize("query", ERRORS)
def test_null_property_is_refused_before_matching(query):
    g = graph_of("CREATE (:X)")
    with pytest.raises(RuntimeError) as error:
        g.execute(query, {"p": None})
    assert str(error.value) == ("Query execution failed: Invalid argument: "
                                "MERGE cannot use null property value for key 'k'")
    assert count(g) == 1


def test_null_inside_a_parameter_map_is_not_refused():
    g = tarn.Graph()
    g.execute("MERGE (n:X $m)", {"m": {"k": None}})
    assert count(g, "(n:X)") == 1
