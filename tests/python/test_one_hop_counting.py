"""Counts of a one-hop MATCH taken straight from each node's relationships: the counts, their
columns and errors agree with the same query run clause by clause, for every direction,
self-loops, nodes without relationships, far-end labels some nodes lack, and WHEREs that read
the relationship (or that the direct count cannot take, which run as before)."""
import pytest

import tarn
from test_match_counting import clause_by_clause, outcome

# a -R-> b -R-> c, c -R-> a, a -T-> c, self-loops on a (R) and c (R, T), b -R-> q (q is not P),
# one P without relationships, and w values of mixed kinds (one missing).
GRAPH = ("CREATE (a:P {n: 'a'}), (b:P {n: 'b'}), (c:P {n: 'c'}), (q:Q {n: 'q'}), (:P {n: 'z'}) "
         "CREATE (a)-[:R {w: 1}]->(b), (b)-[:R {w: 2}]->(c), (c)-[:R {w: 3.5}]->(a), "
         "(a)-[:T {w: 'x'}]->(c), (a)-[:R {w: 4}]->(a), (c)-[:R]->(c), (c)-[:T {w: 5}]->(c), "
         "(b)-[:R {w: 6}]->(q)")


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


CASES = [
    ("MATCH (x:P)-[:R]->(y:P) RETURN count(*) AS c", None, 5),
    ("MATCH (x:P)<-[:R]-(y:P) RETURN count(*) AS c", None, 5),
    # Undirected: each relationship from both ends, a self-loop once.
    ("MATCH (x:P)-[:R]-(y:P) RETURN count(*) AS c", None, 8),
    ("MATCH (x)-[r]-(y) RETURN count(r) AS c, count(*) AS d", None, 13),
    ("MATCH (x:P)-[r:R|T]->(y) RETURN count(y) AS c", None, 8),
    ("MATCH (x:Q)<-[r]-(y:P) RETURN count(*) AS c", None, 1),
    ("MATCH (x)-[r]->(y:Q) RETURN count(*) AS c", None, 1),
    ("MATCH (x:P)-[:Missing]->(y) RETURN count(*) AS c", None, 0),
    ("MATCH (x:P)-[]->(y:Missing) RETURN count(*) AS c", None, 0),
    ("MATCH (x:Missing)-[]->(y) RETURN count(*) AS c", None, 0),
    # A WHERE comparing one property of the relationship with a constant, either way round;
    # a missing key or another kind of value compares as null.
    ("MATCH (x)-[r]->(y) WHERE r.w >= 2 RETURN count(*) AS c", None, 5),
    ("MATCH (x)-[r:R]-(y:P) WHERE (3 > r.w) RETURN count(*) AS c", None, 4),
    ("MATCH (x)-[r]->(y) WHERE r.w = $w RETURN count(*) AS c", {"w": 3.5}, 1),
    ("MATCH (x)<-[r]-(y) WHERE r.w < 'y' RETURN count(*) AS c", None, 1),
    ("MATCH (x)-[r]->(y) WHERE r.missing <> 1 RETURN count(*) AS c", None, 0),
    ("MATCH (x)-[r]->(y) WHERE r.w <> null RETURN count(*) AS c", None, 0),
    # Shapes the direct count leaves to the matcher: a node named twice, a property map, a
    # WHERE reading more than the relationship, and ones that fail.
    ("MATCH (x)-[r]->(x) RETURN count(*) AS c", None, 3),
    ("MATCH (x {n: 'a'})-[r]->(y) RETURN count(*) AS c", None, 3),
    ("MATCH (x)-[r]->(y) WHERE r.w > 1 AND y.n = 'c' RETURN count(*) AS c", None, 2),
    ("MATCH (x)-[r]->(y) WHERE r.w = $missing RETURN count(*) AS c", None,
     "Variable not found: parameter $missing"),
    ("MATCH (x)-[r]->(y) WHERE r.w - 1 > 0 RETURN count(*) AS c", None,
     "Type error: Cannot subtract INTEGER from STRING"),
]


@pytest.mark.parametrize("query,params,expected", CASES)
def test_one_hop_counts_agree_with_the_clause_by_clause_run(graph, query, params, expected):
    got = outcome(graph, query, params)
    assert got == outcome(graph, clause_by_clause(query), params)
    if isinstance(expected, str):
        assert got == ("error", "Query execution failed: " + expected)
    else:
        assert got[1][0]["c"] == expected


def test_a_missing_parameter_without_matches_is_no_error(graph):
    query = "MATCH (x:Q)-[r]->(y) WHERE r.w = $missing RETURN count(*) AS c"
    assert outcome(graph, query) == outcome(graph, clause_by_clause(query))


# Counts grouped by the start node (or its properties): groups in the order their first match
# is found, none for a node without matches, then ORDER BY, SKIP, LIMIT and DISTINCT.
GROUPED_CASES = [
    ("MATCH (x:P)<-[:R]-(y:P) RETURN x.n AS n, count(*) AS c",
     [{"n": "a", "c": 2}, {"n": "b", "c": 1}, {"n": "c", "c": 2}]),
    ("MATCH (x)-[r]-(y) RETURN count(r) AS c, x.n AS n ORDER BY c DESC, n LIMIT 2",
     [{"c": 5, "n": "c"}, {"c": 4, "n": "a"}]),
    ("MATCH (x:P)-[r]->(y:P) WHERE r.w >= 2 RETURN x.n AS n, count(*) AS c, count(y) AS d",
     [{"n": "a", "c": 1, "d": 1}, {"n": "b", "c": 1, "d": 1}, {"n": "c", "c": 2, "d": 2}]),
    ("MATCH (x)-[:T]->(y) RETURN x AS x, count(*) AS c", None),
    ("MATCH (x)-[r]->(y:P) RETURN DISTINCT x.missing AS m, count(*) AS c SKIP 0", None),
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, x.n AS n, count(*) AS c ORDER BY n DESC", None),
    # Sort keys naming a pattern variable see the first match, as the matcher's run gives it.
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c ORDER BY x.n DESC", None),
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c ORDER BY c DESC, y.n LIMIT 1", None),
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c ORDER BY n LIMIT $k", "error"),
]


@pytest.mark.parametrize("query,rows", GROUPED_CASES)
def test_grouped_one_hop_counts_agree_with_the_clause_by_clause_run(graph, query, rows):
    got = outcome(graph, query)
    assert got == outcome(graph, clause_by_clause(query))
    if rows == "error":
        assert got[0] == "error"
    elif rows is not None:
        assert got[1] == rows


def test_counts_after_deletions_agree_with_the_clause_by_clause_run():
    g = tarn.Graph()
    g.execute(GRAPH)
    g.execute("MATCH (:P {n: 'a'})-[r:R {w: 1}]->() DELETE r")
    g.execute("MATCH (b:P {n: 'b'}) DETACH DELETE b")
    g.execute("MATCH (c:P {n: 'c'}) CREATE (c)-[:R {w: 7}]->(:P {n: 'd'})")
    for query in ["MATCH (x)-[r]-(y) RETURN count(*) AS c",
                  "MATCH (x)-[r:R]->(y:P) WHERE r.w > 3 RETURN count(*) AS c",
                  "MATCH (x)<-[r]-(y) RETURN x.n AS n, count(r) AS c"]:
        assert outcome(g, query) == outcome(g, clause_by_clause(query))


def test_many_groups_keep_their_order_and_counts():
    # Enough groups to grow the group table several times; keys repeat (i % 7) and differ.
    g = tarn.Graph()
    g.execute("UNWIND range(0, 299) AS i CREATE (:N {i: i, m: i % 7})")
    g.execute("MATCH (a:N), (b:N) WHERE b.i = (a.i * 7 + 3) % 300 OR b.i = a.i - 1 "
              "CREATE (a)-[:E]->(b)")
    for query in ["MATCH (x:N)-[:E]-(y) RETURN x.i AS i, count(*) AS c",
                  "MATCH (x:N)<-[:E]-(y:N) RETURN x.m AS m, x AS x, count(y) AS c",
                  "MATCH (x)-[e:E]->(y) RETURN x.m AS m, count(e) AS c ORDER BY c DESC, m"]:
        assert outcome(g, query) == outcome(g, clause_by_clause(query))
