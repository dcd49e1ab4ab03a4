"""shortestPath and allShortestPaths along their relationship pattern: types, direction, length
bounds and property map."""
import pytest

import tarn

# a -K-> b -K-> c -K-> d, and a shortcut a -L-> c: a triangle a, b, c with a tail to d when
# direction is ignored. Relationships are created in this order (r1 a-b, r2 b-c, r3 a-c, r4 c-d).
CHAIN = ("CREATE (a:N {n: 'a'})-[:K {w: 1}]->(b:N {n: 'b'})-[:K {w: 1}]->(c:N {n: 'c'}), "
         "(a)-[:L {w: 2}]->(c), (c)-[:K {w: 1}]->(d:N {n: 'd'})")
# a -> b -> d and a -> c -> d, a -> b created first, then three parallel Q from d to e.
DIAMOND = ("CREATE (a:N {n: 'a'}), (b:N {n: 'b'}), (c:N {n: 'c'}), (d:N {n: 'd'}), (e:N {n: 'e'}) "
           "CREATE (a)-[:R]->(b), (a)-[:R]->(c), (b)-[:R]->(d), (c)-[:S]->(d), "
           "(d)-[:Q]->(e), (d)-[:Q]->(e), (d)-[:Q]->(e)")
# A directed cycle a -> b -> c -> a, and a self-loop on a.
CYCLE = ("CREATE (a:N {n: 'a'})-[:R]->(b:N {n: 'b'})-[:R]->(c:N {n: 'c'})-[:R]->(a), "
         "(a)-[:LOOP]->(a)")


def names(form, pattern, start, end):
    return (f"MATCH p = {form}((x {{n: '{start}'}}){pattern}(y {{n: '{end}'}})) "
            "RETURN [v IN nodes(p) | v.n] AS ns")


ROWS = [
    # Types: one, alternatives, any, a type the store never saw.
    (CHAIN, names("shortestPath", "-[:K*]->", "a", "c"), [["a", "b", "c"]]),
    (CHAIN, names("shortestPath", "-[:L*]->", "a", "c"), [["a", "c"]]),
    (CHAIN, names("shortestPath", "-[:K|L*]->", "a", "d"), [["a", "c", "d"]]),
    (CHAIN, names("shortestPath", "-[*]->", "a", "d"), [["a", "c", "d"]]),
    (CHAIN, names("shortestPath", "-[:L*]->", "a", "d"), []),
    (CHAIN, names("shortestPath", "-[:Nope*]->", "a", "c"), []),
    # Direction: incoming walks against the relationships, undirected either way.
    (CHAIN, names("shortestPath", "<-[:K*]-", "c", "a"), [["c", "b", "a"]]),
    (CHAIN, names("shortestPath", "<-[*]-", "d", "a"), [["d", "c", "a"]]),
    (CHAIN, names("shortestPath", "-[*]->", "c", "a"), []),
    (CHAIN, names("shortestPath", "<-[*]-", "a", "c"), []),
    (CHAIN, names("shortestPath", "-[:K*]-", "d", "a"), [["d", "c", "b", "a"]]),
    (CHAIN, names("shortestPath", "-[*]-", "d", "a"), [["d", "c", "a"]]),
    (CHAIN, names("shortestPath", "<-[*]->", "d", "a"), [["d", "c", "a"]]),
    # Length: without a star exactly one relationship; upper, lower and both bounds.
    (CHAIN, names("shortestPath", "-[:K]->", "a", "c"), []),
    (CHAIN, names("shortestPath", "-->", "a", "c"), [["a", "c"]]),
    (CHAIN, names("shortestPath", "-[:K*..1]->", "a", "c"), []),
    (CHAIN, names("shortestPath", "-[:K*..2]->", "a", "c"), [["a", "b", "c"]]),
    (CHAIN, names("shortestPath", "-[*..1]->", "a", "d"), []),
    (CHAIN, names("shortestPath", "-[*2..]->", "a", "c"), [["a", "b", "c"]]),
    (CHAIN, names("shortestPath", "-[*3..]->", "a", "d"), [["a", "b", "c", "d"]]),
    (CHAIN, names("shortestPath", "-[*2..2]->", "a", "d"), [["a", "c", "d"]]),
    (CHAIN, names("shortestPath", "-[*4..]->", "a", "d"), []),
    (CHAIN, names("shortestPath", "-[*2..]-", "a", "c"), [["a", "b", "c"]]),
    # A lower bound past the distance: nodes may repeat, relationships may not. From c to d
    # no way of three relationships exists (d hangs on one relationship, and c-b, c-a are
    # single), so the shortest ones take four, through the triangle and back to c.
    (CHAIN, names("shortestPath", "-[*3..]-", "c", "d"), [["c", "a", "b", "c", "d"]]),
    (CHAIN, names("allShortestPaths", "-[*3..]-", "c", "d"),
     [["c", "a", "b", "c", "d"], ["c", "b", "a", "c", "d"]]),
    (CHAIN, names("allShortestPaths", "-[*3..4]-", "c", "d"),
     [["c", "a", "b", "c", "d"], ["c", "b", "a", "c", "d"]]),
    (CHAIN, names("allShortestPaths", "-[*3..3]-", "c", "d"), []),
    (CHAIN, names("allShortestPaths", "-[*5..]-", "c", "d"), []),
    # Relationship property maps, as a map and as a parameter; null matches a missing key.
    (CHAIN, names("shortestPath", "-[* {w: 1}]->", "a", "c"), [["a", "b", "c"]]),
    (CHAIN, names("shortestPath", "-[* {w: 2}]->", "a", "c"), [["a", "c"]]),
    (CHAIN, names("shortestPath", "-[* {w: 2}]->", "a", "d"), []),
    (CHAIN, names("shortestPath", "-[* $m]->", "a", "c"), [["a", "c"]]),
    (CHAIN, names("shortestPath", "-[* {w: null}]->", "a", "c"), []),
    (CHAIN, names("shortestPath", "-[:K* {w: 1}]-", "d", "a"), [["d", "c", "b", "a"]]),
    # allShortestPaths: every path of the smallest length, the newest relationship's first.
    (DIAMOND, names("allShortestPaths", "-[*]->", "a", "d"), [["a", "c", "d"], ["a", "b", "d"]]),
    (DIAMOND, names("allShortestPaths", "-[:R*]->", "a", "d"), [["a", "b", "d"]]),
    (DIAMOND, names("allShortestPaths", "-[:R|S*]->", "a", "e"), []),
    (DIAMOND, names("allShortestPaths", "-[*]->", "a", "e"),
     [["a", "c", "d", "e"], ["a", "b", "d", "e"]] * 3),
    (DIAMOND, names("allShortestPaths", "<-[*]-", "d", "a"), [["d", "c", "a"], ["d", "b", "a"]]),
    (DIAMOND, names("allShortestPaths", "-[*]-", "d", "a"), [["d", "c", "a"], ["d", "b", "a"]]),
    (DIAMOND, names("allShortestPaths", "-[*]->", "d", "a"), []),
    # The same node at both ends: the one-node path, unless a lower bound asks for a way back.
    (CYCLE, names("shortestPath", "-[*]->", "a", "a"), [["a"]]),
    (CYCLE, names("allShortestPaths", "-[:R*]-", "a", "a"), [["a"]]),
    (CYCLE, names("shortestPath", "-[*0..]->", "a", "a"), [["a"]]),
    (CYCLE, names("shortestPath", "-[*..0]->", "a", "b"), []),
    (CYCLE, names("allShortestPaths", "-[*2..]->", "a", "a"), [["a", "b", "c", "a"]]),
    # Undirected, the way round and its reverse are one path, as for a variable-length step.
    (CYCLE, names("allShortestPaths", "-[:R*2..]-", "a", "a"), [["a", "b", "c", "a"]]),
    (CYCLE, names("allShortestPaths", "-[:LOOP*2..]-", "a", "a"), []),
    (CYCLE, names("allShortestPaths", "-[*2..2]->", "a", "a"), []),
]


@pytest.mark.parametrize("setup, query, expected", ROWS)
def test_paths(setup, query, expected):
    g = tarn.Graph()
    g.execute(setup)
    rows = g.execute(query, {"m": {"w": 2}}).to_list()
    assert [row["ns"] for row in rows] == expected


def test_relationships_of_a_path_lead_from_node_to_node():
    g = tarn.Graph()
    g.execute(CHAIN)
    row = g.execute("MATCH p = shortestPath((x {n: 'd'})-[*3..]-(y {n: 'c'})) "
                    "RETURN [r IN relationships(p) | type(r)] AS ts, length(p) AS l, "
                    "[v IN nodes(p) | v.n] AS ns").to_list()
    assert row == [{"ts": ["K", "L", "K", "K"], "l": 4, "ns": ["d", "c", "a", "b", "c"]}]


def test_lower_bound_past_the_distance_gives_every_way_of_the_next_length():
    # From a to d no way of three relationships exists; of four there are twelve: a, b or c,
    # d, then out to e and back along two different ones of the three parallel relationships.
    g = tarn.Graph()
    g.execute(DIAMOND)
    rows = g.execute("MATCH p = allShortestPaths((x {n: 'a'})-[*3..]-(y {n: 'd'})) "
                     "RETURN [r IN relationships(p) | id(r)] AS rs, "
                     "[v IN nodes(p) | v.n] AS ns").to_list()
    assert len(rows) == 12
    assert len({tuple(row["rs"]) for row in rows}) == 12
    assert {tuple(row["ns"]) for row in rows} == {("a", "b", "d", "e", "d"),
                                                  ("a", "c", "d", "e", "d")}


def test_each_start_and_end_pair_gets_its_own_paths():
    g = tarn.Graph()
    g.execute(CHAIN)
    rows = g.execute("MATCH p = shortestPath((x:N)-[:K*]->(y:N {n: 'd'})) "
                     "RETURN x.n AS x, length(p) AS l ORDER BY x").to_list()
    assert rows == [{"x": "a", "l": 3}, {"x": "b", "l": 2}, {"x": "c", "l": 1}, {"x": "d", "l": 0}]


def test_exploding_lower_bound_search_ends_with_a_clean_error():
    # Twelve parallel relationships between a and b: every order of eleven of them is a way of
    # eleven relationships, 479,001,600 in all. One is found at once; listing them all is refused.
    g = tarn.Graph()
    g.execute("CREATE (a:A), (b:B) WITH a, b UNWIND range(1, 12) AS i CREATE (a)-[:E]->(b)")
    assert g.execute("MATCH p = shortestPath((a:A)-[*11..]-(b:B)) "
                     "RETURN length(p) AS l").to_list() == [{"l": 11}]
    assert g.execute("MATCH p = allShortestPaths((a:A)-[*3..]-(b:B)) "
                     "RETURN count(*) AS c").to_list() == [{"c": 12 * 11 * 10}]
    with pytest.raises(RuntimeError) as error:
        g.execute("MATCH p = allShortestPaths((a:A)-[*11..]-(b:B)) RETURN count(*) AS c")
    assert str(error.value) == "Query execution failed: Internal error: out of memory"


ERRORS = [
    ("MATCH p = shortestPath((a)) RETURN p",
     "Query execution failed: Path error: shortestPath requires at least one relationship"),
    ("MATCH p = allShortestPaths((a)) RETURN p",
     "Query execution failed: Path error: shortestPath requires at least one relationship"),
    ("MATCH p = shortestPath((a {n: 'a'})-[* {w: nosuch}]->(b {n: 'c'})) RETURN p",
     "Query execution failed: Variable not found: nosuch"),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_errors(query, message):
    g = tarn.Graph()
    g.execute(CHAIN)
    with pytest.raises(RuntimeError) as error:
        g.execute(query)
    assert str(error.value) == message
