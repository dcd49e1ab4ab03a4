"""Relationship patterns, variable-length steps, paths, shortest paths and joins of MATCH."""
import pytest

import tarn

# a -R{w:1}-> b -R{w:2}-> c, and a -T-> c: a triangle when direction is ignored.
TRIANGLE = ("CREATE (a:P {n: 'a'})-[:R {w: 1}]->(b:P {n: 'b'})-[:R {w: 2}]->(c:P {n: 'c'}), "
            "(a)-[:T]->(c)")
# A chain a -> b -> c with a self-loop on c and a second relationship b -> c.
LOOPED = ("CREATE (a:Q {n: 'a'})-[:R]->(b:Q {n: 'b'})-[:R]->(c:Q {n: 'c'}), (c)-[:L]->(c), "
          "(b)-[:S]->(c)")


def graph_of(setup):
    g = tarn.Graph()
    g.execute(setup)
    return g


ROWS = [
    # Direction, types, alternative types and relationship property maps.
    (TRIANGLE, "MATCH (x)-[:R]->(y) RETURN x.n AS x, y.n AS y ORDER BY x",
     [{"x": "a", "y": "b"}, {"x": "b", "y": "c"}]),
    (TRIANGLE, "MATCH (x)<-[:R]-(y) RETURN x.n AS x, y.n AS y ORDER BY x",
     [{"x": "b", "y": "a"}, {"x": "c", "y": "b"}]),
    (TRIANGLE, "MATCH (x)-[:R|T]->(y) RETURN count(*) AS c", [{"c": 3}]),
    (TRIANGLE, "MATCH (x)-[:Missing]->(y) RETURN count(*) AS c", [{"c": 0}]),
    (TRIANGLE, "MATCH (x)-[r {w: 2}]->(y) RETURN x.n AS x", [{"x": "b"}]),
    (TRIANGLE, "MATCH (x)-[r {w: null}]->(y) RETURN type(r) AS t", [{"t": "T"}]),
    (TRIANGLE, "MATCH (x)-[r $m]->(y) RETURN x.n AS x", [{"x": "a"}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-->(y)-->(z) RETURN y.n AS y, z.n AS z", [{"y": "b", "z": "c"}]),
    # No relationship is used twice within a chain: 6 walks of two edges, not 12.
    (TRIANGLE, "MATCH (x)-[r]-(y)-[s]-(z) RETURN count(*) AS c", [{"c": 6}]),
    (TRIANGLE, "MATCH (x)-[r]-(y)-[s]-(z) WHERE r = s RETURN count(*) AS c", [{"c": 0}]),
    # Parts of a pattern are independent: they may reuse a relationship.
    (TRIANGLE, "MATCH (x)-[r:T]->(y), (u)-[s:T]->(v) RETURN count(*) AS c", [{"c": 1}]),
    (TRIANGLE, "MATCH (x)-[:R]->(y), (y)-[:R]->(z) RETURN x.n AS x, y.n AS y, z.n AS z",
     [{"x": "a", "y": "b", "z": "c"}]),
    (TRIANGLE, "MATCH (x)-[:R]->(y), (z:Missing) RETURN x", []),
    # Variable length: the zero-length row comes first, then the search's order.
    (TRIANGLE, "MATCH (x {n: 'a'})-[*0..1]->(y) RETURN y.n AS y",
     [{"y": "a"}, {"y": "b"}, {"y": "c"}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-[*2]->(y) RETURN y.n AS y", [{"y": "c"}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-[*]->(y) RETURN y.n AS y ORDER BY y", [{"y": "b"}, {"y": "c"},
                                                                       {"y": "c"}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-[*0]->(y) RETURN y.n AS y", [{"y": "a"}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-[rs:R*]->(y) RETURN [r IN rs | r.w] AS ws",
     [{"ws": [1]}, {"ws": [1, 2]}]),
    # Undirected: each cycle back to the start once, open paths all kept.
    (TRIANGLE, "MATCH (x {n: 'a'})-[*3]-(y) RETURN y.n AS y", [{"y": "a"}]),
    (TRIANGLE, "MATCH (x)-[*3]-(y) RETURN count(*) AS c", [{"c": 3}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-[*1..2]-(y) RETURN count(*) AS c", [{"c": 4}]),
    (TRIANGLE, "MATCH (x {n: 'a'})-[*2..2]-(y) RETURN y.n AS y ORDER BY y", [{"y": "b"},
                                                                          {"y": "c"}]),
    # A self-loop is one relationship, met once from either direction.
    (LOOPED, "MATCH (x)-[:L]-(y) RETURN x.n AS x, y.n AS y", [{"x": "c", "y": "c"}]),
    (LOOPED, "MATCH (x)-[:L]->(x) RETURN x.n AS x", [{"x": "c"}]),
    (LOOPED, "MATCH (x {n: 'c'})-[*]-(y) RETURN count(*) AS c", [{"c": 12}]),
    # A variable bound earlier restricts the step; bound to another kind it matches nothing.
    (TRIANGLE, "MATCH (x {n: 'b'}) MATCH (x)-->(y) RETURN y.n AS y", [{"y": "c"}]),
    (TRIANGLE, "MATCH ()-[r:T]->() MATCH (x)-[r]->(y) RETURN x.n AS x, y.n AS y",
     [{"x": "a", "y": "c"}]),
    (TRIANGLE, "MATCH (x)-[rs:R*2]->() MATCH (a)-[rs*]->(b) RETURN a.n AS a, b.n AS b",
     [{"a": "a", "b": "c"}]),
    (TRIANGLE, "WITH 1 AS x MATCH (x)-->(y) RETURN y", []),
    # Property maps see the clause's bindings, not what the pattern itself binds.
    (TRIANGLE, "MATCH (x {n: 'b'}) MATCH (x)-[r {w: x.k}]->(y) RETURN y.n AS y", []),
    (TRIANGLE, "WITH 2 AS k MATCH (x)-[r {w: k}]->(y) RETURN y.n AS y", [{"y": "c"}]),
    # Hidden matching columns never show.
    (TRIANGLE, "MATCH (x {n: 'a'})-[r:R]->(y) RETURN *", None),
    # OPTIONAL MATCH: nulls for the pattern's variables, the bound one kept.
    (TRIANGLE, "MATCH (x {n: 'c'}) OPTIONAL MATCH (x)-[r]->(y) RETURN x.n AS x, r, y",
     [{"x": "c", "r": None, "y": None}]),
    (TRIANGLE, "OPTIONAL MATCH (x:Missing)-->(y) RETURN x, y", [{"x": None, "y": None}]),
    # The empty part is skipped: the rows are the other part's, its variables null in them.
    (TRIANGLE, "OPTIONAL MATCH (x:Missing), (y {n: 'a'}) RETURN y.n AS y", [{"y": "a"}]),
    (TRIANGLE, "OPTIONAL MATCH (x:Missing)-[r]->(z), (y {n: 'a'}) RETURN x, r, z, y.n AS y",
     [{"x": None, "r": None, "z": None, "y": "a"}]),
    (TRIANGLE, "OPTIONAL MATCH (y {n: 'a'}), (x:Missing) WHERE x IS NULL "
               "WITH x, y RETURN x IS NULL AS missing, y.n AS y",
     [{"missing": True, "y": "a"}]),
    (TRIANGLE, "RETURN EXISTS { OPTIONAL MATCH (x:Missing), (y {n: 'a'}) WHERE x IS NULL "
               "RETURN x } AS e", [{"e": True}]),
    (TRIANGLE, "MATCH (x:P) OPTIONAL MATCH (x)-[:R]->(y) WHERE y.n = 'c' "
               "RETURN x.n AS x, y.n AS y ORDER BY x",
     [{"x": "a", "y": None}, {"x": "b", "y": "c"}, {"x": "c", "y": None}]),
    (TRIANGLE, "MATCH (x:Missing) OPTIONAL MATCH (x)-->(y) RETURN y", []),
    # Named paths.
    (TRIANGLE, "MATCH p = (x {n: 'a'}) RETURN length(p) AS l, [v IN nodes(p) | v.n] AS ns",
     [{"l": 0, "ns": ["a"]}]),
    (TRIANGLE, "MATCH p = (x)-->(y)<--(z) RETURN [v IN nodes(p) | v.n] AS ns, "
               "[r IN relationships(p) | type(r)] AS ts ORDER BY ns",
     [{"ns": ["a", "c", "b"], "ts": ["T", "R"]}, {"ns": ["b", "c", "a"], "ts": ["R", "T"]}]),
    (TRIANGLE, "MATCH p = (x {n: 'a'})-[*0..1]->(y) RETURN length(p) AS l ORDER BY l",
     [{"l": 0}, {"l": 1}, {"l": 1}]),
    (TRIANGLE, "MATCH p = (:P {n: 'c'})<-[*2]-() RETURN [v IN nodes(p) | v.n] AS ns",
     [{"ns": ["c", "b", "a"]}]),
    # Shortest paths follow the step's types and direction (test_shortest_paths.py has more).
    (TRIANGLE, "MATCH p = shortestPath((x {n: 'a'})-[:Nope*]-(y {n: 'c'})) RETURN length(p) AS l",
     []),
    (TRIANGLE, "MATCH p = shortestPath((x {n: 'c'})-[*]-(y {n: 'a'})) "
               "RETURN [r IN relationships(p) | type(r)] AS ts", [{"ts": ["T"]}]),
    (TRIANGLE, "MATCH p = shortestPath((x {n: 'c'})-[*]->(y {n: 'a'})) RETURN p", []),
    (TRIANGLE, "MATCH p = allShortestPaths((x {n: 'a'})-[*]->(y {n: 'c'})) RETURN length(p) AS l",
     [{"l": 1}]),
    (TRIANGLE + ", (a)-[:U]->(m:P {n: 'm'})-[:U]->(c)",
     "MATCH p = allShortestPaths((x {n: 'b'})-[*]->(y {n: 'c'})) RETURN length(p) AS l",
     [{"l": 1}]),
    (TRIANGLE, "MATCH (x {n: 'a'}), (y {n: 'c'}) MATCH p = shortestPath((x)-[*]->(y)) "
               "RETURN x.n AS x, y.n AS y, length(p) AS l",
     [{"x": "a", "y": "c", "l": 1}]),
    # A pattern used as a predicate.
    (TRIANGLE, "MATCH (x), (y) WHERE (x)-[:R]->(y) RETURN x.n AS x, y.n AS y ORDER BY x",
     [{"x": "a", "y": "b"}, {"x": "b", "y": "c"}]),
    (TRIANGLE, "MATCH (x) WHERE NOT (x)-->() RETURN x.n AS x", [{"x": "c"}]),
]


@pytest.mark.parametrize("setup, query, expected", ROWS)
def test_rows(setup, query, expected):
    result = graph_of(setup).execute(query, {"m": {"w": None}})
    if expected is None:
        assert result.columns == ["x", "r", "y"]
    else:
        assert result.to_list() == expected


ERRORS = [
    ("MATCH p = shortestPath((a)) RETURN p",
     "Query execution failed: Path error: shortestPath requires at least one relationship"),
    ("MATCH (a)-[r {w: nosuch}]->(b) RETURN a", "Query execution failed: Variable not found: nosuch"),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_errors(query, message):
    with pytest.raises(RuntimeError) as error:
        graph_of(TRIANGLE).execute(query)
    assert str(error.value) == message


def test_matched_values_are_snapshots():
    g = graph_of(TRIANGLE)
    rows = g.execute("MATCH (x {n: 'a'})-[r:T]->(y) WITH x, r, [x, r] AS held "
                     "SET x.k = 1, r.k = 2 RETURN x.k AS xk, r.k AS rk, "
                     "held[0].k AS hx, held[1].k AS hr").to_list()
    assert rows == [{"xk": 1, "rk": 2, "hx": None, "hr": None}]


@pytest.mark.usefixtures("fast_paths")
def test_exploding_variable_length_search_gives_its_first_rows_at_once():
    # Twelve parallel relationships give billions of walks without a repeated relationship:
    # the first ones come before the search goes further.
    g = tarn.Graph()
    g.execute("CREATE (a:A), (b:B) WITH a, b UNWIND range(1, 12) AS i CREATE (a)-[:E]->(b)")
    assert g.execute("MATCH (a:A)-[r*]-(b) RETURN size(r) AS n LIMIT 3").to_list() == [
        {"n": 1}, {"n": 2}, {"n": 3}]
    # Each walk back to a once, not once per direction.
    assert g.execute("MATCH (a:A)-[*1..2]-(b) RETURN count(*) AS c").to_list() == [
        {"c": 12 + 12 * 11 // 2}]
