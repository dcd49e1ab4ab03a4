"""Every shortcut of the executor against the clause-by-clause interpreter alone.

The private switch `tarn._set_reference_executor` makes every statement run through the
interpreter, each shortcut stepping aside. Each query here runs both ways against fresh copies
of one graph; the columns, the rows in their order, the error text and the store afterwards
must be the same, the interpreter's answer being the definition.
"""
import random

import pytest

import tarn


def outcome(setup, query, params=None, reference=False):
    """What a fresh graph built by `setup` answers to `query`, and its store afterwards."""
    previous = tarn._set_reference_executor(reference)
    try:
        g = tarn.Graph()
        for statement in setup:
            g.execute(statement)
        try:
            result = g.execute(query, params)
            answer = (result.columns, repr(result.to_list()))
        except RuntimeError as caught:
            answer = ("error", str(caught))
    finally:
        tarn._set_reference_executor(previous)
    # The store is read back the same way after either run.
    previous = tarn._set_reference_executor(True)
    try:
        store = (repr(g.execute("MATCH (n) RETURN id(n), labels(n), properties(n)").to_list()),
                 repr(g.execute("MATCH (a)-[r]->(b) RETURN id(r), id(a), id(b), type(r), "
                                "properties(r)").to_list()))
    finally:
        tarn._set_reference_executor(previous)
    return answer, store


def assert_agrees(setup, query, params=None):
    fast = outcome(setup, query, params)
    reference = outcome(setup, query, params, reference=True)
    assert fast == reference


def test_the_switch_is_private_and_gives_back_the_previous_setting():
    assert "_set_reference_executor" not in tarn.__all__
    first = tarn._set_reference_executor(True)
    try:
        assert tarn._set_reference_executor(False) is True
        assert tarn._set_reference_executor(False) is False
        with pytest.raises(TypeError, match="takes a bool"):
            tarn._set_reference_executor(1)
    finally:
        tarn._set_reference_executor(first)


# People with ages (some missing, one a float, one a text), a self-loop, parallel relationships.
PEOPLE = [
    "UNWIND range(0, 39) AS i CREATE (:P {id: i, age: 20 + i % 7, name: 'p' + toString(i % 5)})",
    "CREATE (:P {id: 40}), (:P {id: 41, age: 23.0}), (:P {id: 42, age: 'old'}), (:Q {id: 43})",
    "MATCH (a:P), (b:P) WHERE b.id = (a.id * 7 + 3) % 40 CREATE (a)-[:K {w: a.id % 3}]->(b)",
    "MATCH (a:P), (b:P) WHERE b.id = (a.id * 11 + 1) % 40 CREATE (a)-[:K {w: 1}]->(b)",
    "MATCH (a:P {id: 3}) CREATE (a)-[:K {w: 2}]->(a), (a)-[:L]->(a)",
]

# Each written to take a shortcut: counted chains and one-hop counts, the grouped and top-k scan
# loops, streamed projections with ORDER BY ... LIMIT, first groups, property seeks, narrowed
# pattern parts, the compiled WHERE tested during the search.
SHORTCUT_QUERIES = [
    "MATCH (p:P) RETURN count(*) AS c",
    "MATCH (p:P) WHERE p.age > 22 RETURN count(p) AS c",
    "MATCH (a:P)-[:K]->(b) RETURN count(*) AS c",
    "MATCH (a:P)-[r:K]->(b) WHERE r.w = 1 RETURN count(*) AS c",
    "MATCH (a)-[:K]-(b) RETURN count(*) AS c",
    "MATCH (a:P)-[:K]->(b) RETURN a.id AS a, count(*) AS c ORDER BY c DESC, a LIMIT 5",
    "MATCH (a:P)<-[:K]-(b) RETURN a, count(*) AS c ORDER BY c DESC LIMIT 3",
    "MATCH (p:P) RETURN p.age % 3 AS k, count(*) AS c, sum(p.id) AS s, min(p.id) AS lo",
    "MATCH (p:P) WHERE p.id >= 10 AND p.id < 30 RETURN p.age AS a, avg(p.id) AS m ORDER BY a",
    "MATCH (p:P) WHERE p.age >= 21 RETURN p.id AS id, p.age AS age ORDER BY age DESC, id LIMIT 7",
    "MATCH (p:P) RETURN p.name AS n, p.id AS id ORDER BY n, id DESC SKIP 3 LIMIT 6",
    "MATCH (p:P) RETURN p.age AS age ORDER BY age LIMIT 4",
    "MATCH (p:P) RETURN DISTINCT p.name AS n ORDER BY n LIMIT 3",
    "MATCH (p:P) RETURN p.id AS id LIMIT 5",
    "MATCH (p:P {id: 7})-[:K]->(q) RETURN q.id AS q ORDER BY q",
    "UNWIND [3, 7, 7.0, null, 'x'] AS i MATCH (p:P {id: i}) RETURN i, p.id AS id",
    "UNWIND range(0, 5) AS i MATCH (p:P {age: 20 + i}) RETURN i, count(p) AS c",
    "MATCH (a:P), (b:P) WHERE a.id = 5 AND b.id = 7 RETURN a.id AS a, b.id AS b",
    "MATCH (a:P), (b:Q) WHERE a.age IS NULL OR b.id = a.id RETURN a.id AS a, b.id AS b",
    "MATCH (a:P)-[:K]->(b:P) WHERE a.age > b.age RETURN a.id AS a, b.id AS b",
    "MATCH (a:P)-[:K]->(b) WHERE b.age / (a.id - 3) > 1 RETURN a.id AS a",
    "MATCH (p:P) WHERE p.age > 22 RETURN p.name AS n, collect(p.id) AS ids",
    "MATCH (p:P) RETURN p.age AS a, count(*) AS c ORDER BY c DESC, a LIMIT 2",
    "MATCH (p:P) RETURN sum(p.age) AS s",
    "MATCH (p:P) WITH p WHERE p.age > 24 RETURN p.id AS id ORDER BY id LIMIT 3",
    "MATCH (a:P {id: 3})-[r]->(a) RETURN type(r) AS t, r.w AS w ORDER BY t",
    "MATCH (a:P)-[:K]->(b:P)-[:K]->(c:P) WHERE c.id < 5 RETURN c.id AS c, count(*) AS n",
    "MATCH (a:P) WHERE a.id < 3 MATCH (a)-[:K]->(b) RETURN a.id AS a, count(b) AS c",
    # WITH kept in the pipeline: folded, handed the RETURN's window, its rows made as a RETURN's.
    "MATCH (p:P) WITH p WHERE (p.age > $lo) RETURN p.id AS id ORDER BY p.age, id LIMIT 4",
    "MATCH (a:P)-[:K]->(f) WITH f, count(*) AS c RETURN f.id AS f, c ORDER BY c DESC, f LIMIT 3",
    "MATCH (a:P)-[:K]->(f) WITH f, count(*) AS c "
    "RETURN (f.id) AS f, c ORDER BY (c) DESC, ((f).id) LIMIT 3",
    "MATCH (a:P)-[:K]->(f) WITH f.name AS n, count(*) AS c WHERE c > 2 RETURN n, c ORDER BY n",
    "MATCH (p:P) WITH p.age AS a, p.id AS id MATCH (q:P {id: id}) RETURN a, q.name AS n LIMIT 5",
    # A WITH that only names values, inlined into the RETURN: renamed sort keys, a key only the
    # WITH names, items that swap names, a filter on a renamed text, keys of a grouping RETURN,
    # and near misses that read a dropped name, fail in an item or fail in the WHERE.
    "MATCH (p:P) WITH p.name AS n, p.id AS id RETURN n, id ORDER BY n, id DESC LIMIT 5",
    "MATCH (p:P) WITH p.name AS n, p.id AS i RETURN n ORDER BY i DESC LIMIT 4",
    "MATCH (p:P) WITH p.name AS n, p.id AS id RETURN id AS n, n AS id ORDER BY n, id LIMIT 6",
    "MATCH (p:P) WITH p.name AS n, p.age AS a WHERE a > $lo RETURN n, count(*) AS c ORDER BY n",
    "MATCH (p:P) WITH p.name AS n, p.age AS a WHERE n STARTS WITH 'p1' RETURN a, n ORDER BY a",
    "MATCH (p:P) WITH p AS q, p.age AS a RETURN q.id AS id, a ORDER BY a DESC, id LIMIT 3",
    "MATCH (p:P) WITH p.age AS a, p.id AS id RETURN a, collect(id) AS ids ORDER BY a",
    "MATCH (p:P) WITH p.name AS n, p.age AS a RETURN n, count(*) AS c ORDER BY a",
    "MATCH (p:P) WITH p.name AS n RETURN n, p.id AS id",
    "MATCH (p:P) WITH p.age AS a, p.id AS id RETURN id, a + 1 AS b ORDER BY b LIMIT 3",
    "MATCH (p:P) WITH p.age AS a, p.id AS id WHERE a + 1 > 22 RETURN id ORDER BY id",
    "MATCH (p:P) WITH p.age AS a WHERE a > 22 RETURN DISTINCT a ORDER BY a SKIP 1",
    # A WITH's window handed to the RETURN that only reads its columns: ties kept in match
    # order, keys that read the match or a shadowed name, a key no node holds, SKIP, every node
    # scanned (a float and a text age hand the loop back); near misses: a RETURN item that
    # fails on a row the window drops, an item named like a name a key reads, a WHERE after
    # the window, a RETURN with a window of its own.
    "MATCH (p) WITH p, p.age AS a ORDER BY a, p.id LIMIT 10 RETURN p.id AS id, a",
    "MATCH (p:P) WITH p, p.age AS a ORDER BY a DESC, p.id LIMIT 5 RETURN p.id AS id, a",
    "MATCH (p:P) WITH p.age AS a, p.id AS i ORDER BY a SKIP 3 LIMIT 6 RETURN i, a",
    "MATCH (p:P) WITH p.age AS p ORDER BY p DESC LIMIT 4 RETURN p",
    "MATCH (p:P) WITH p.id AS i ORDER BY p.missing, p.name DESC LIMIT 4 RETURN i",
    "MATCH (p:P) WITH p.name AS n, p.id AS i ORDER BY n, i LIMIT 5 RETURN i AS n, n AS i",
    "MATCH (p:P) WITH p, p.id AS i ORDER BY i LIMIT 5 RETURN 10 / (p.id - 7) AS r",
    "MATCH (p:P) WITH p, p.id AS i ORDER BY i DESC LIMIT 5 RETURN 10 / (p.id - 7) AS r",
    "MATCH (p:P) WITH p.age AS a ORDER BY p.id LIMIT 4 RETURN a AS p",
    "MATCH (p:P) WITH p.id AS i ORDER BY i LIMIT 6 WHERE i % 2 = 0 RETURN i",
    "MATCH (p:P) WITH p.id AS i ORDER BY i DESC LIMIT 6 RETURN i ORDER BY i LIMIT 2",
    "MATCH (p:P) WITH p.id AS i ORDER BY i LIMIT 6 RETURN DISTINCT i % 2 AS k",
    "MATCH (p) RETURN p.id AS id, p.age AS a ORDER BY a DESC, id LIMIT 6",
    "MATCH (p) WHERE p.id < 40 RETURN p.id AS id ORDER BY p.age, id DESC LIMIT 6",
    # A LIMIT that stops the search, counts and limits over unconnected parts, shortest paths.
    "MATCH p = (a:P)-[*1..3]->(b) RETURN length(p) AS l LIMIT 3",
    "MATCH (a:P)-[*2]->(b) RETURN count(*) AS c",
    "MATCH (a:P), (b:Q) RETURN count(*) AS c",
    "MATCH (a:P), (b:P) RETURN a.id AS a, b.id AS b LIMIT 4",
    "MATCH (a:P {id: 1}), (b:P) WHERE b.id < 4 MATCH p = shortestPath((a)-[:K*]->(b)) "
    "RETURN b.id AS b, length(p) AS l",
    "MATCH (a:P {id: 1}), (b:P {id: 9}), p = allShortestPaths((a)-[*]-(b)) RETURN length(p) AS l",
    # Shortest paths whose ends a WHERE equality seeks: both ends, one end (the other walked),
    # a float and a text for the value, a node and itself, an end tested beside its seek, and
    # near misses the seek stands aside for (an unlabelled end, a conjunct that fails).
    "MATCH p = shortestPath((a:P)-[:K*]->(b:P)) WHERE a.id = 1 AND b.id = $lo RETURN length(p) AS l",
    "MATCH p = allShortestPaths((a:P)-[*]-(b:P)) WHERE 9 = b.id AND a.id < 3 "
    "RETURN a.id AS a, [n IN nodes(p) | n.id] AS ns",
    "MATCH p = shortestPath((a:P)-[:K*2..]->(b:P)) WHERE a.id = 7.0 AND b.age = 'old' "
    "RETURN b.id AS b, length(p) AS l",
    "MATCH p = shortestPath((a:P)-[:K*]-(b:P)) WHERE a.id = 3 AND b.id = 3 RETURN length(p) AS l",
    "MATCH p = shortestPath((a:P)-[*..4]->(b)) WHERE a.id = 5 AND b.age > 24 "
    "RETURN b.id AS b, length(p) AS l",
    "MATCH p = shortestPath((a:P)-[:K*]->(b:P)) WHERE a.id = 2 AND 10 / (b.id - 9) > 1 "
    "RETURN b.id AS b",
    # A MATCH streamed per UNWIND row whose WHERE reads both the match and the row (the rows fed
    # on hold only what the RETURN reads): repeated, null, text and float values, a WHERE that
    # fails on a later row, a RETURN that reads the match too, an optional match.
    "UNWIND [22, 20, null, 22, 'x', 21.0, 24] AS a MATCH (p:P) WHERE p.age = a "
    "RETURN a, count(*) AS n ORDER BY a",
    "UNWIND [22, 20, 22] AS a MATCH (p:P) WHERE p.age = a RETURN a, p.id AS id",
    "UNWIND [23, 22, 21] AS a MATCH (p:P) WHERE p.age = a AND p.id / (a - 22) > 0 "
    "RETURN a, count(*) AS n",
    "UNWIND [22, null, 99] AS a OPTIONAL MATCH (p:P) WHERE p.age = a RETURN a, count(p) AS n",
]

WRITE_QUERIES = [
    "MATCH (a:P), (b:P) WHERE a.id = 1 AND b.id = 2 CREATE (a)-[:N]->(b) RETURN count(*) AS c",
    "UNWIND range(0, 9) AS i MERGE (m:P {id: i % 4}) RETURN i, m.age AS age",
    "MATCH (p:P) WHERE p.age = 21 SET p.seen = true RETURN count(*) AS c",
]


@pytest.mark.parametrize("query", SHORTCUT_QUERIES + WRITE_QUERIES)
def test_shortcut_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query, {"lo": 22})


# Over 256 nodes a label's walk reads a run of them at a time, and a bounded selection, once
# full, passes over the nodes whose keys its columns show cannot be kept: texts tied on their
# first eight bytes or shorter than eight, equal keys across runs, integers wide and narrow
# beside a float, null and absent keys, a list or a text where numbers stand (the selection
# gives up), nodes of another label and one with no properties at all, in the middle of the walk.
TOP_K_NODES = [
    "UNWIND range(0, 499) AS i CREATE (:T {id: i, k: i % 13, w: i * 1000000000000, name: "
    "CASE i % 4 WHEN 0 THEN 'abcdefgh' + toString(i % 7) WHEN 1 THEN 'ab' + toString(i % 3) "
    "WHEN 2 THEN 'abcdefgh' ELSE 'zz' + toString(i % 11) END})",
    "CREATE (:T {id: 500}), (:T {id: 501, k: 2.5, name: 5}), (:T {id: 502, k: 'x'}), (:T), "
    "(:U {id: 503, k: -1, name: 'a'}), (:T {id: 504, w: 9007199254740993, name: ['l']}), "
    "(:T {id: 505, w: 0.5, k: null})",
    "UNWIND range(506, 899) AS i CREATE (:T {id: i, k: i % 13, w: -i, name: "
    "CASE i % 3 WHEN 0 THEN 'abcdefgh' + toString(i % 5) WHEN 1 THEN 'a' ELSE 'abcdefgh' END})",
]

COLUMN_TOP_K_QUERIES = [
    "MATCH (n:T) RETURN n.name AS name, n.id AS id ORDER BY name, id LIMIT 10",
    "MATCH (n:T) RETURN n.id AS id ORDER BY n.name DESC, n.id DESC LIMIT 7",
    "MATCH (n:T) RETURN n.id AS id, n.k AS k ORDER BY k DESC, id SKIP 5 LIMIT 8",
    "MATCH (n) RETURN n.id AS id ORDER BY n.k, n.name LIMIT 12",
    "MATCH (n) RETURN n.id AS id, n.name AS name ORDER BY name DESC, id LIMIT 12",
    "MATCH (n:T) WHERE n.k >= 3 AND n.k < 9 RETURN n.id AS id, n.name AS name "
    "ORDER BY name DESC, id LIMIT 9",
    "MATCH (n:T) WHERE n.name STARTS WITH 'abc' RETURN n.id AS id ORDER BY n.w DESC LIMIT 5",
    "MATCH (n:T) WHERE n.w < 0 RETURN n.id AS id ORDER BY n.w, id LIMIT 5",
    "MATCH (n:T) RETURN n.id AS id ORDER BY n.w, id LIMIT 5",
    "MATCH (n:T) RETURN n.id AS id ORDER BY n.missing, n.id DESC LIMIT 4",
    "MATCH (n:T) RETURN (n.id) AS id, (n.name) AS name ORDER BY (name), (n.k) DESC LIMIT 6",
    "MATCH (n:T) WITH n WHERE n.k IN [1, 2, 3] RETURN n.id AS id ORDER BY n.name, id LIMIT 6",
    "MATCH (n:T) WITH n.name AS m, n.id AS id RETURN m, id ORDER BY m DESC, id LIMIT 6",
    "MATCH (n:T) RETURN n, n.id AS id ORDER BY n.name, id LIMIT 3",
    "MATCH (n:T) RETURN n.id AS id ORDER BY n.name LIMIT $none",
    "MATCH (n:T) RETURN n.id AS id ORDER BY n.name, id LIMIT 2000",
    "MATCH (n:T) RETURN n.id / (n.k - 2) AS r ORDER BY n.name, n.id LIMIT 5",
    "MATCH (n:T) WHERE n.k > 1 RETURN n.id / (n.k - 2) AS r ORDER BY n.name DESC LIMIT 5",
]


@pytest.mark.parametrize("query", COLUMN_TOP_K_QUERIES)
def test_column_top_k_gives_the_interpreters_answer(query):
    assert_agrees(TOP_K_NODES, query, {"none": 0})


# Pattern predicates of one hop, read on the adjacency where both ends are bound nodes: every
# direction, types and far labels (known and unknown), a far node the row binds (itself, on a
# self-loop; null, from an OPTIONAL MATCH), a start that is no node, inside EXISTS, after a write.
SEMI_JOIN_QUERIES = [
    "MATCH (a:P)-[:K]->(f:P) WHERE (f)-[:K]->() RETURN count(*) AS n",
    "MATCH (p:P) WHERE p.age = 21 AND NOT (p)-[:L]->() RETURN count(*) AS n",
    "MATCH (p) WHERE (p)<-[:K]-() RETURN p.id AS id",
    "MATCH (p) WHERE (p)-[:L]-() OR (p)--(:Q) RETURN p.id AS id",
    "MATCH (p:P) WHERE (p)-[:K|L]->(:P) XOR p.id < 3 RETURN p.id AS id",
    "MATCH (a:P)-[:K]->(b:P)-[:K]->(c:P) WHERE a.age = 21 AND NOT (c)-[:K]->(a) RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(b) WHERE (b)-[:K]->(a) RETURN a.id AS a, b.id AS b",
    "MATCH (a:P)-[:K]-(b) WHERE (b)<-[:K]-(a:P) RETURN a.id AS a, b.id AS b",
    "MATCH (a) WHERE (a)-[:K]->(a) RETURN a.id AS a",
    "MATCH (a:P) WHERE (a)-[:NOPE]->() OR (a)-->(:Nope) RETURN count(*) AS n",
    "MATCH (a:P) WHERE a.id < 6 OPTIONAL MATCH (a)-[:L]->(b) "
    "MATCH (a)-[:K]->(c) WHERE (c)-[:K]->(b) RETURN a.id AS a, c.id AS c, b IS NULL AS none",
    "UNWIND [1, null] AS x MATCH (p:P {id: 1}) WHERE (x)-->() RETURN p.id AS id",
    "MATCH (p:P {id: 1}) WHERE (p)-->() AND 1 / (p.id - 1) > 0 RETURN p.id AS id",
    "MATCH (a:P) WHERE EXISTS { MATCH (a)-[:K]->(b) WHERE (b)-[:L]->() } RETURN a.id AS id",
    # An EXISTS whose body is one such MATCH alone: its far node new or bound, a start it
    # binds itself, a null start, one with a WHERE or a second clause (the subquery's road).
    "MATCH (p:P) WHERE NOT EXISTS { MATCH (p)<-[:K]-() } RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K|L]->(:P) } XOR p.id < 3 RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(b) WHERE EXISTS { MATCH (b)-[:K]->(a) } RETURN a.id AS a, b.id AS b",
    "MATCH (a:P)-[:K]->(b) WHERE EXISTS { MATCH (b)-[:K]->(x) } RETURN count(*) AS n",
    "MATCH (a:P) WHERE EXISTS { MATCH (z)-[:L]->(a) } RETURN a.id AS id",
    "UNWIND [1, null] AS x MATCH (p:P {id: 1}) WHERE EXISTS { MATCH (x)-->() } "
    "RETURN p.id AS id",
    "MATCH (a:P) WHERE EXISTS { MATCH (a)-[:K]->(b) WHERE b.age > 24 } RETURN count(*) AS n",
    "MATCH (a:P) WHERE EXISTS { MATCH (a)-[:K]->(b) RETURN b } RETURN count(*) AS n",
    # An EXISTS body's one chain with a WHERE tested during its search: comparing the far node
    # with the outer row, mixed value kinds; a WHERE error before or after a passing match; a
    # WHERE whose value is not a Boolean (1 keeps no row there); a RETURN that reads the match;
    # a later clause; a property map that could fail in the search.
    "MATCH (p:P) WHERE NOT EXISTS { MATCH (p)-[:K]->(f:P) WHERE f.age < p.age } "
    "RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[r:K]->(f) WHERE r.w > 1 AND f.age >= 22 } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE 10 / (f.id - 9) > 1 } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE f.id > 30 OR 1 / (f.id - 9) > 1 } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE f.id % 2 } RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE f.age > 24 RETURN 1 / (f.id - 9) } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE f.age > 24 MATCH (f)-[:K]->(g) "
    "WHERE g.age < p.age } RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K {w: 1 / (p.id - 4)}]->(f) WHERE f.age > 20 } "
    "RETURN count(*) AS n",
    # The first conjunct decided on each start: its null and its errors, later conjuncts that
    # fail, a search that would fail, a start bound earlier.
    "MATCH (a:P)-[:K]->(b)-[:K]->(c) WHERE a.age = 22 AND NOT (c)-[:K]->(a) RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(b) WHERE a.age > 25 AND 1 / (b.age - 20) > 0 RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(b) WHERE a.age < 'x' AND b.id > 3 RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(b) WHERE (a.name STARTS WITH 'p1' AND a.age > 20) AND b.age > 22 "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[:K {w: 1 / 0}]->(b) WHERE a.age = 99 AND b.id > 3 RETURN count(*) AS n",
    "MATCH (a:P)-[:K*1..2]->(b) WHERE a.age = 22 OR b.id = 4 RETURN count(*) AS n",
    "MATCH (a:P {id: 1}) CREATE (a)-[:NEW]->(:Q) WITH a "
    "MATCH (b) WHERE (b)-[:NEW]->() OR (b)<-[:NEW]-(a) RETURN b.id AS id",
]


# An OPTIONAL MATCH streamed into the RETURN: rows without a match null, the WHERE's nulls,
# variables the input binds kept, a null start, first-seen groups, a LIMIT, errors.
OPTIONAL_STREAM_QUERIES = [
    # Streamed into a WITH that later clauses follow: grouped by the start, its WHERE on its
    # columns, a window over the matches, a WITH that keeps no row, an item that fails, a
    # later MATCH over the WITH's rows.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WITH p, count(f) AS d "
    "RETURN d, count(*) AS n ORDER BY d",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > 22 "
    "WITH p.age AS a, count(f) AS d, max(f.age) AS m WHERE d > 0 RETURN a, d, m ORDER BY a",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WITH p, f ORDER BY p.id, f.id DESC LIMIT 7 "
    "RETURN p.id AS p, f.id AS f",
    "MATCH (p:Q) OPTIONAL MATCH (p)-[:K]->(f) WITH p, count(f) AS d WHERE d > 5 "
    "RETURN count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WITH p, sum(10 / (f.id - 9)) AS s "
    "RETURN count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WITH p, count(f) AS d MATCH (p)-[:L]->(q) "
    "RETURN p.id AS p, d, q.id AS q",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > 22 "
    "RETURN count(f) AS found, count(*) AS rows",
    "MATCH (p:P) WHERE p.age = 21 OPTIONAL MATCH (p)-[:L]->(f) "
    "RETURN p.id AS id, count(f) AS c ORDER BY c DESC, id LIMIT 4",
    "MATCH (p) OPTIONAL MATCH (p)<-[r:K]-(q) RETURN p.id AS p, r.w AS w, q.id AS q",
    "MATCH (p) OPTIONAL MATCH (p)-[:L]->(p) RETURN p.id AS p, collect(p.id) AS ids",
    "MATCH (p:P) WHERE p.id < 5 OPTIONAL MATCH (p)-[:L]->(x) OPTIONAL MATCH (x)-[:K]->(y) "
    "RETURN p.id AS p, x.id AS x, y.id AS y",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN DISTINCT f.age AS age LIMIT 3",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 'a' RETURN count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN f.age + p.age AS s ORDER BY s LIMIT 2",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN 10 / (f.age - 20) AS q",
    # One matcher serves every input row: property maps and bound variables that read the row,
    # a start or far node the row holds null, errors of the WHERE on some rows only, keys of
    # a bounded selection over matches and padded rows alike.
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f {age: p.age}) RETURN p.id AS id, count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K {w: p.id % 3}]->(f) RETURN p.id AS id, collect(f.id) AS f",
    "MATCH (a:P)-[r:K]->(b) WHERE a.id < 9 OPTIONAL MATCH (a)-[r]->(c:P {id: 3}) "
    "RETURN a.id AS a, b.id AS b, c.id AS c",
    "MATCH (a:P)-[:K]->(b) OPTIONAL MATCH (b)-[s:K]->(a) RETURN a.id AS a, count(s) AS back",
    "MATCH (a:P)-[:K]->(b) WHERE a.id < 12 OPTIONAL MATCH (b)-[:K]->(c)-[:K]->(a) "
    "RETURN a.id AS a, b.id AS b, count(c) AS c",
    "MATCH (p:P) WHERE p.id > 36 OPTIONAL MATCH (p)-[:L]->(x) OPTIONAL MATCH (x)-[:K]->(y) "
    "RETURN count(x) AS x, count(y) AS y, count(*) AS n",
    "OPTIONAL MATCH (x:Nope) OPTIONAL MATCH (x)-[:K]->(y) RETURN count(y) AS y, count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) "
    "WHERE f.id - (CASE p.id WHEN 9 THEN 'x' WHEN 7 THEN true ELSE 0 END) > 3 RETURN count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) "
    "WHERE f.id > 30 OR f.id - (CASE p.id WHEN 9 THEN 'x' ELSE 0 END) > 3 RETURN count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f {age: p.age - (CASE p.id WHEN 5 THEN 'x' ELSE 0 END)}) "
    "RETURN count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN f.id AS id ORDER BY f.age DESC, id LIMIT 6",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN DISTINCT f.name AS n ORDER BY n",
    "MATCH (p:P) WHERE p.id < 8 MATCH (p)-[:K]->(f) RETURN p.id AS id, collect(f.id) AS f ORDER BY id",
    "MATCH (p:P {id: 3}) OPTIONAL MATCH (p)-[r]-(p) RETURN type(r) AS t, count(*) AS n ORDER BY t",
    # Input rows whose node an earlier clause deleted.
    "MATCH (p:P) WHERE p.id < 6 WITH p ORDER BY p.id MATCH (q:P {id: 2}) DETACH DELETE q "
    "WITH p OPTIONAL MATCH (p)-[:K]->(f) RETURN count(f) AS c, count(*) AS n",
    "MATCH (p:P) WHERE p.id < 6 DETACH DELETE p WITH p OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN count(f) AS c, count(*) AS n",
]


# DISTINCT as rows arrive: kept at their first arrival, the first of them under a LIMIT, the
# best of them under ORDER BY ... LIMIT. Values whose texts are equal or differ (1 and 1.0, '1'
# and 1, lists and maps, nulls, NaN, -0.0, nodes), ties of the sort resolved by first arrival
# (rows dropped as worse than the last kept, kept ones displaced, and each coming again), SKIP,
# a window too large to select, `*`, a DISTINCT WITH filtered after, a failing item or key.
DISTINCT_QUERIES = [
    "UNWIND [1, 1.0, '1', 1, null, null, 1.0, [1], ['1'], [1], {a: 1}, {a: 1}, {a: 1.0}, "
    "0.0 / 0.0, 0.0 / 0.0, -0.0, 0.0, range(1, 1)] AS x RETURN DISTINCT x",
    "UNWIND [1, 1.0, '1', 1, null, null, 1.0, 0.0 / 0.0, -0.0, 0.0, 0.0 / 0.0, true, 'a'] AS x "
    "RETURN DISTINCT x ORDER BY x LIMIT 6",
    "UNWIND [1, 1.0, '1', 1, null, null, 1.0, 0.0 / 0.0, -0.0, 0.0, 0.0 / 0.0, true, 'a'] AS x "
    "RETURN DISTINCT x ORDER BY x DESC SKIP 2 LIMIT 5",
    "UNWIND [[1], ['1'], [1], {a: 1}, {a: 1}, null, [1, 2]] AS x RETURN DISTINCT x "
    "ORDER BY x LIMIT 3",
    "UNWIND [1, 1.0, '1', 1, null, [1], [1], {a: 1}, {a: 1}] AS x RETURN DISTINCT x LIMIT 4",
    "UNWIND [1, 1.0, '1', 1, null, [1], [1], {a: 1}, {a: 1}] AS x RETURN DISTINCT x SKIP 2 LIMIT 3",
    "UNWIND [5, 1, 5, 0, 1, 5, 0] AS x RETURN DISTINCT x ORDER BY x LIMIT 2",
    "UNWIND [[2, 'a'], [1, 'b'], [2, 'c'], [1, 'b'], [1, 'd'], [2, 'a'], [0, 'e']] AS r "
    "RETURN DISTINCT r[0] AS k, r[1] AS v ORDER BY k LIMIT 3",
    "UNWIND [[2, 'a'], [1, 'b'], [2, 'c'], [1, 'b'], [1, 'd'], [2, 'a']] AS r "
    "RETURN DISTINCT r[0] AS k, r[1] AS v ORDER BY k DESC LIMIT 3",
    "UNWIND range(1, 60) + range(60, 1, -1) AS x RETURN DISTINCT x % 7 AS k, x % 3 AS j "
    "ORDER BY k DESC LIMIT 4",
    "UNWIND range(1, 60) + range(60, 1, -1) AS x RETURN DISTINCT x % 7 AS k, x % 3 AS j "
    "ORDER BY k SKIP 2 LIMIT 100000",
    "UNWIND range(1, 3000) AS x RETURN DISTINCT x ORDER BY x DESC LIMIT 3",
    "UNWIND range(1, 3000) AS x WITH DISTINCT x % 10 AS k RETURN count(*) AS c",
    "UNWIND [1, 1, 2, 3, 3, 2] AS x WITH x, x % 2 AS y RETURN DISTINCT * ORDER BY y LIMIT 2",
    "UNWIND [1, 1, 2, 3, 3, 2] AS x WITH DISTINCT x WHERE x > 1 RETURN x",
    "UNWIND [1, 1, 2, 3, 3, 2] AS x WITH DISTINCT x ORDER BY x DESC LIMIT 2 RETURN x",
    "UNWIND [1, 2, 1, 3, 'a', 2] AS x RETURN DISTINCT 1 - x AS r ORDER BY r LIMIT 1",
    "UNWIND [1, 2, 1, 3, 'a', 2] AS x RETURN DISTINCT 1 - x AS r LIMIT 1",
    "UNWIND [1, 2, 1, 3, 'a', 2] AS x RETURN DISTINCT 1 - x AS r",
    "UNWIND [3, 2, 1, 2, 'a', 3] AS x RETURN DISTINCT x ORDER BY 1 - x DESC LIMIT 3",
    "UNWIND [3, 2, 1, 2, 'a', 3] AS x RETURN DISTINCT x ORDER BY 1 - x, x LIMIT 3",
    "UNWIND [1, 2, 1] AS x RETURN DISTINCT x % 2 AS k ORDER BY x LIMIT 2",
    "MATCH (a:P)-[:K]->(b) RETURN DISTINCT b ORDER BY b.id DESC LIMIT 4",
    "MATCH (a:P)-[:K]->(b) RETURN DISTINCT b.age AS age ORDER BY age LIMIT 3",
    "MATCH (a:P)-[:K]->(b) RETURN DISTINCT b.name AS n, b.age AS age ORDER BY age DESC LIMIT 4",
    "MATCH (a:P)-[:K]->(b) RETURN DISTINCT a.age AS age, b LIMIT 5",
    # A DISTINCT LIMIT that stops the search at its first distinct rows, and one whose item may
    # fail on a later match, which does not.
    "MATCH (a:P)-[:K]->(b) RETURN DISTINCT b.name AS n LIMIT 3",
    "MATCH (a:P)-[:K]->(b) RETURN DISTINCT b.name AS n SKIP 2 LIMIT 2",
    "MATCH p = (a:P)-[*1..3]->(b) RETURN DISTINCT length(p) AS l LIMIT 2",
    "MATCH (a)-[:K]->(b) RETURN DISTINCT b.age - 20 AS d LIMIT 3",
    "MATCH (p:P) UNWIND [p, p] AS q RETURN DISTINCT q.id AS id, q ORDER BY id LIMIT 4",
    "UNWIND [1, 1.0, '1', 1, [1]] AS x RETURN x UNION UNWIND [null, 1.0, [1], {a: 1}, null] AS x "
    "RETURN x",
    "MATCH (p:P) WHERE p.id < 4 RETURN p AS x UNION MATCH (p:P) WHERE p.id > 2 AND p.id < 6 "
    "RETURN p AS x",
]


@pytest.mark.parametrize("query", DISTINCT_QUERIES)
def test_distinct_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# Texts that repeat (so rows share them), share their first eight bytes or more, differ only
# in length, are long, or are no texts at all; a missing one sorts as null.
WORDS = [
    "UNWIND range(0, 59) AS i CREATE (:W {i: i, t: ['Milo Moreau', 'Milo Morea', 'Milo Moreau2', "
    "'Ada', '', 'Ada Abel', 'Zane Zhou', 'Milo Moreau'][i % 8], u: i % 3})",
    "UNWIND range(0, 5) AS i CREATE (:W {i: 60 + i, t: reduce(s = '', x IN range(0, 300) | "
    "s + toString(x % (7 + i % 2))), u: 1})",
    "CREATE (:W {i: 70, t: 5, u: 2}), (:W {i: 71, u: 0}), (:W {i: 72, t: 'ada', u: 1})",
]

# Whole sorts whose keys are the rows' own columns, and near misses that keep hidden keys.
WHOLE_SORT_QUERIES = [
    "MATCH (w:W) RETURN w.t AS t, w.i AS i ORDER BY t",
    "MATCH (w:W) RETURN w.t AS t, w.i AS i ORDER BY t DESC",
    "MATCH (w:W) WHERE w.i < 70 RETURN w.t AS t, w.i AS i ORDER BY t",
    "MATCH (w:W) WHERE w.i < 70 RETURN w.t AS t, w.i AS i ORDER BY t DESC, i",
    "MATCH (w:W) RETURN w.t AS t, w.u AS u, w.i AS i ORDER BY u, t DESC",
    "MATCH (w:W) RETURN w.t, w.i AS i ORDER BY w.t",
    "MATCH (w:W) RETURN DISTINCT w.t AS t ORDER BY t",
    "MATCH (w:W) RETURN w.t AS t ORDER BY t SKIP 3 LIMIT 40",
    "MATCH (w:W) RETURN w.i AS `__sort_0__`, w.t AS t ORDER BY t",
    "MATCH (w:W) RETURN w.t AS t, w.i AS i ORDER BY t + '', i DESC",
    "MATCH (w:W) RETURN w.i AS i ORDER BY w.t, i",
    "MATCH (w:W) WITH w.t AS t, w.i AS i RETURN t, i ORDER BY t, i DESC",
    "MATCH (w:W) RETURN *, w.t AS t ORDER BY t, w.i",
    "UNWIND ['b', 'a', 'b', null, 'a', 1] AS x RETURN x ORDER BY x",
]


@pytest.mark.parametrize("query", WHOLE_SORT_QUERIES)
def test_whole_sort_gives_the_interpreters_answer(query):
    assert_agrees(WORDS, query)


# WORDS with a list where a text would be and a text past ASCII that repeats.
WORDS_AND_MORE = WORDS + [
    "CREATE (:W {i: 73, t: ['ab', 'c'], u: 1})",
    "UNWIND range(0, 7) AS i CREATE (:W {i: 80 + i, t: 'Åsa Öberg', u: i % 2})",
]

# String predicates over a column of repeated texts (decided once per distinct text), and
# size() of a text read as an Integer by the grouping scan; a number, a list or no text at all
# in some rows, so the general road answers or fails there.
TEXT_COLUMN_QUERIES = [
    ("MATCH (w:W) WHERE w.t STARTS WITH 'Milo' RETURN w.i AS i ORDER BY i", None),
    ("MATCH (w:W) WHERE w.t ENDS WITH 'eau' OR w.u = 2 RETURN count(*) AS n", None),
    ("MATCH (w:W) WHERE NOT w.t CONTAINS 'o M' RETURN w.i AS i", None),
    ("MATCH (w:W) WHERE $p STARTS WITH w.t RETURN w.i AS i", {"p": "Ada Abel"}),
    ("MATCH (w:W) WHERE w.t STARTS WITH $p RETURN w.i AS i", {"p": "Åsa"}),
    ("MATCH (w:W) WHERE w.t ENDS WITH $p RETURN count(*) AS n", {"p": None}),
    ("MATCH (w:W) WHERE w.t CONTAINS $p RETURN count(*) AS n", {"p": 5}),
    ("MATCH (w:W) WHERE w.i < 70 OR w.i >= 80 RETURN sum(size(w.t)) AS s, count(*) AS n", None),
    ("MATCH (w:W) WHERE w.i < 70 OR w.i >= 80 RETURN size(w.t) AS k, count(*) AS c ORDER BY k",
     None),
    ("MATCH (w:W) RETURN w.u AS u, max(size(w.t) * 2 - w.i) AS m, min(size(w.t)) AS lo "
     "ORDER BY u", None),
    ("MATCH (w:W) WHERE w.i <> 70 RETURN avg(size(w.t)) AS a, collect(size(w.t)) AS all", None),
    ("MATCH (w:W) RETURN sum(size(w.t)) AS s", None),
    ("MATCH (w:W) RETURN size(w.t) % 3 AS k, size(w.t) + w.u AS j, count(*) AS c", None),
]


@pytest.mark.parametrize("query, params", TEXT_COLUMN_QUERIES)
def test_text_columns_give_the_interpreters_answer(query, params):
    assert_agrees(WORDS_AND_MORE, query, params)


@pytest.mark.parametrize("query", OPTIONAL_STREAM_QUERIES)
def test_streamed_optional_match_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# A first MATCH of one node handing the optional chain its nodes' ids: WHERE errors in the
# first MATCH against ones in the optional chain, starts of several labels, a RETURN that
# reads the start (padded rows too), a second OPTIONAL MATCH, far nodes met twice, a part
# after one that deleted a node.
START_NODES = PEOPLE + [
    "MATCH (p:P) WHERE p.id % 4 = 0 SET p:R",
    "MATCH (q:Q) CREATE (q)-[:K]->(:R {id: 44})",
]

START_NODE_QUERIES = [
    "MATCH (p:P) WHERE p.age - (CASE p.id WHEN 30 THEN 'x' ELSE 0 END) > 22 "
    "OPTIONAL MATCH (p)-[:K]->(f) WHERE f.id - (CASE f.id WHEN 7 THEN true ELSE 0 END) > 0 "
    "RETURN count(f) AS c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) "
    "WHERE f.id - (CASE p.id WHEN 9 THEN 'x' ELSE 0 END) > 0 RETURN count(f) AS c",
    "MATCH (p:P:R) OPTIONAL MATCH (p)-[:K]->(f:R) RETURN p.id AS p, f.id AS f",
    "MATCH (p:R) OPTIONAL MATCH (p:P)-[:K]->(f) RETURN p.id AS p, count(f) AS c",
    "MATCH (p) OPTIONAL MATCH (p:Q)-[:K]->(f:R) RETURN p.id AS p, f.id AS f, labels(f) AS l",
    # The optional start's own labels decide, though the first MATCH found the node.
    "MATCH (p) OPTIONAL MATCH (p:R)-[:K]->(f) RETURN p.id AS p, f.id AS f",
    "MATCH (p:P) WHERE p.id > 35 OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 24 RETURN p, f.id AS f",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 24 RETURN labels(p) AS l, count(*) AS n",
    "MATCH (p) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 25 "
    "RETURN properties(p) AS pr, count(f) AS c ORDER BY c DESC, pr.id LIMIT 5",
    "MATCH (p) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 25 RETURN DISTINCT p.name AS n, f.name AS m",
    "MATCH (p:P) WHERE p.id < 10 OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 22 "
    "OPTIONAL MATCH (f)-[:K]->(g) RETURN p.id AS p, f.id AS f, count(g) AS g",
    "MATCH (p:P) OPTIONAL MATCH (p)-[r]-(f) RETURN p.id AS p, collect(f.id) AS fs, count(r) AS c",
    "MATCH (p:P {id: 3}) OPTIONAL MATCH (p)-[:K|L]->(f) RETURN f.id AS f, count(*) AS n",
    "MATCH (p:P) WHERE p.id IN [1, 4, 3] OPTIONAL MATCH (p)-[:K*1..2]->(f) "
    "RETURN p.id AS p, count(f) AS c",
    "MATCH (p:P) WHERE p.id < 4 OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN p.id AS p, f.id AS f ORDER BY p.age, f",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN __last_node__ AS x",
    "MATCH (q:P {id: 2}) DETACH DELETE q RETURN 0 AS c UNION ALL "
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) RETURN count(f) AS c",
    # Counted a start at a time: starts with no match (their padded row counted by count(*)
    # and a count of the start, by nothing else), far ages missing, a float and a text, every
    # node or no node a start, relationships and nodes deleted earlier in the statement.
    "MATCH (p:P) WITH p OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > 22 "
    "RETURN count(f) AS found, count(*) AS rows",
    "MATCH (p) OPTIONAL MATCH (p)-[r:L]-(f) "
    "RETURN count(p) AS cp, count(r) AS cr, count(f) AS cf, count(*) AS n, max(f.age) AS hi",
    "MATCH (p:P) OPTIONAL MATCH (p)<-[:K]-(f) WHERE f.age > 22 "
    "RETURN p.age AS age, count(p) AS cp, count(f) AS found, max(f.age) AS oldest ORDER BY age",
    "MATCH (p:R) OPTIONAL MATCH (p)-[:K]->(f:R) RETURN p.id % 3 AS k, count(p) AS cp, "
    "count(*) AS n, collect(f.age) AS ages, avg(f.age) AS a ORDER BY k",
    "MATCH (p:Nope) OPTIONAL MATCH (p)-[:K]->(f) RETURN count(f) AS c, count(*) AS n",
    "MATCH ()-[r:K]->(f:P) WHERE f.id % 3 = 0 DELETE r WITH count(*) AS d "
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f) WHERE f.age > 22 "
    "RETURN d, count(f) AS found, count(*) AS rows",
    "MATCH (x:P) WHERE x.id % 4 = 0 DETACH DELETE x WITH count(*) AS d "
    "MATCH (p:P) OPTIONAL MATCH (p)<-[:K]-(f) RETURN d, p.age AS age, count(f) AS c, "
    "max(f.age) AS hi ORDER BY age",
]


@pytest.mark.parametrize("query", START_NODE_QUERIES)
def test_optional_match_from_start_node_ids_gives_the_interpreters_answer(query):
    assert_agrees(START_NODES, query)


# A WITH that passes the first MATCH's variables on, before later reading clauses: folded where
# nothing tells the two apart (a filter, `*`, a dropped variable never named again, a WHERE
# that fails, one no row passes), kept where something does (a dropped variable bound again or
# read later, through a pattern predicate too, a column named as one, a rename, DISTINCT, a
# window, `*` in the RETURN, a WHERE on both).
PASS_THROUGH_WITH_QUERIES = [
    "MATCH (p:P) WITH p OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > 22 "
    "RETURN count(f) AS found, count(*) AS rows",
    "MATCH (p:P) WITH p WHERE p.age > 21 OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN p.id AS id, count(f) AS c ORDER BY c DESC, id LIMIT 4",
    "MATCH (p:P) WITH * OPTIONAL MATCH (p)-[:K]->(f) RETURN count(f) AS c, count(*) AS n",
    "MATCH (p:P)-[r:K]->(f) WITH * MATCH (f)-[:K]->(g) RETURN p.id AS p, count(g) AS c",
    "MATCH (p:P)-[:K]->(f) WITH p OPTIONAL MATCH (p)-[:L]->(x) RETURN p.id AS p, count(x) AS c",
    "MATCH (p:P) WITH p WHERE p.age > 1 / (p.id - 3) OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN count(f) AS c",
    "MATCH (p:P) WITH p WHERE p.age > 100 OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN count(f) AS c, count(*) AS n",
    "MATCH (p:P) WITH p WHERE p.age > 100 RETURN percentileDisc(p.age, p.id) AS m",
    "MATCH (p:P) WITH p MATCH (p)-[:K]->(f) MATCH (f)-[:K]->(g) WHERE g.age > p.age "
    "RETURN p.id AS p, collect(g.id) AS g",
    "MATCH (p:P)-[:K]->(f) WITH p MATCH (p)-[:K]->(f) RETURN count(*) AS n",
    "MATCH (p:P)-[:K]->(f) WITH p OPTIONAL MATCH (p)-[:L]->(x) WHERE x.id > f.id "
    "RETURN count(x) AS c",
    "MATCH (p:P)-[:K]->(f) WITH p MATCH (p)-[:K]->(x) WHERE (x)-[:K]->(f) RETURN count(*) AS n",
    "MATCH (p:P)-[:K]->(f) WITH p MATCH (p)-[:L]->(x) RETURN x.id AS f ORDER BY f",
    "MATCH (p:P)-[:K]->(f) WITH p MATCH (p)-[:L]->(x) RETURN x.id AS x, f.id AS f",
    "MATCH (p:P) WITH p AS q OPTIONAL MATCH (q)-[:K]->(f) RETURN count(f) AS c",
    "MATCH (p:P)-[:K]->(f) WITH DISTINCT p OPTIONAL MATCH (p)-[:K]->(f) RETURN count(f) AS c",
    "MATCH (p:P) WITH p ORDER BY p.id DESC LIMIT 5 OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN p.id AS p, count(f) AS c",
    "MATCH (p:P) WHERE p.id < 3 WITH p OPTIONAL MATCH (p)-[:K]->(f) RETURN *",
    "MATCH (p:P) WHERE p.id < 9 WITH p WHERE p.age > 21 OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN p.id AS p, f.id AS f",
    # Before a later WITH, which then stands after the MATCH.
    "MATCH (p:P) WITH p WITH p WHERE p.age = 22 RETURN count(*) AS n",
    "MATCH (p:P) WITH p WHERE p.age > 21 WITH p WHERE p.id > 9 RETURN p.id AS id ORDER BY id",
    "MATCH (p:P)-[:K]->(f) WITH p WITH p.age AS a, count(*) AS c RETURN a, c ORDER BY a",
    "MATCH (p:P)-[:K]->(f) WITH p WITH DISTINCT p RETURN count(*) AS n",
    "MATCH (p:P)-[:K]->(f) WITH p WITH p WHERE f.age > 21 RETURN count(*) AS n",
    "MATCH (p:P)-[:K]->(f) WITH p WITH p, f RETURN count(*) AS n",
    "MATCH (p:P)-[:K]->(f) WITH p WITH * RETURN count(*) AS n",
    "MATCH (p:P) WITH p WITH p ORDER BY p.age DESC, p.id LIMIT 3 RETURN p.id AS id",
    "MATCH (p:P) WITH p WITH p WHERE p.age > 1 / (p.id - 3) RETURN count(*) AS n",
    "MATCH (p:P) WITH p WITH p MATCH (p)-[:K]->(f) RETURN count(f) AS c",
]


@pytest.mark.parametrize("query", PASS_THROUGH_WITH_QUERIES)
def test_pass_through_with_before_a_match_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# Expressions that ask of a node or relationship only whether it is null, over matches and
# over padded rows: counts of nodes and relationships, with DISTINCT, IS NULL and IS NOT NULL
# in items, a WHERE and a grouping key, a node an earlier clause deleted.
RECORD_PRESENCE_QUERIES = [
    "MATCH (a:P)-[r:K]->(b) RETURN a.id AS a, count(b) AS nb, count(r) AS nr, "
    "count(DISTINCT b) AS d ORDER BY a",
    "MATCH (p:P) OPTIONAL MATCH (p)-[r:K]->(f) "
    "RETURN count(f) AS f, count(r) AS r, count(p) AS p, count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[r:K]->(f) WHERE f IS NOT NULL AND r IS NOT NULL "
    "RETURN count(*) AS n",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:L]->(f) "
    "RETURN f IS NULL AS none, f IS NOT NULL AS some, count(*) AS n",
    "MATCH (a:P)-[:K]->(b) WHERE b IS NULL OR a IS NOT NULL RETURN count(*) AS n",
    "MATCH (p:P) WHERE p.id < 6 DETACH DELETE p WITH p OPTIONAL MATCH (p)-[:K]->(f) "
    "RETURN count(p) AS c, count(f) AS f",
]


@pytest.mark.parametrize("query", RECORD_PRESENCE_QUERIES)
def test_presence_of_records_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


@pytest.mark.parametrize("query", SEMI_JOIN_QUERIES)
def test_pattern_predicate_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# One hop out of a bound node with a WHERE of its own over the hop's stored properties, inside
# EXISTS and in the size of a pattern comprehension, decided on the start's lists: ages of mixed
# kinds (a float, a text: the evaluation over the entries), the hop under AND, OR, XOR and NOT
# beside the scan's own leaves, every direction with its self-loops, types and far labels, a
# start that is null or no node, names the row binds (the relationship, the far node, a `v.key`
# column), a WHERE or projection that may fail or gives no Boolean, parameters, and a write
# before the hop is walked.
HOP_CONDITION_QUERIES = [
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[r:K]->(f:P) WHERE r.w = 2 AND f.age > p.age } "
    "RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE NOT EXISTS { MATCH (p)-[r:K]-(f) WHERE f.age <= p.age OR r.w = 0 } "
    "RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE p.age = 22 AND EXISTS { MATCH (p)<-[r:K|L]-(f) WHERE r.w > $w } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE p.age < 22 OR NOT EXISTS { (p)-[r]->(f:P) WHERE f.name = 'p1' } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE p.id > 30 XOR (p.age = 21 AND EXISTS { (p)-->(f) WHERE f.age IN [20, 26] }) "
    "RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[r:L]-(f) WHERE f.id = p.id } RETURN p.id AS id",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:L]->(q) WITH p, q "
    "WHERE EXISTS { MATCH (q)-[r:K]->(f) WHERE r.w = 1 } RETURN p.id AS id ORDER BY id",
    "MATCH (p:P)-[r:K]->(x) WHERE EXISTS { MATCH (p)-[r:K]->(f) WHERE f.age > 24 } "
    "RETURN count(*) AS n",
    "MATCH (p:P)-[:K]->(f) WHERE EXISTS { MATCH (p)-[r:K]->(f) WHERE r.w = 0 } "
    "RETURN count(*) AS n",
    "MATCH (f:P) WITH f.age, f AS p WHERE EXISTS { MATCH (p)-->(f) WHERE f.age > 24 } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[r:K]->(f) WHERE r.w > 0 AND 6 / (f.id - 9) > 0 } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[r:K]->(f) WHERE r.w } RETURN count(*) AS n",
    "MATCH (p:P) RETURN p.id AS id, size([(p)-[r:K]-(f) WHERE r.w = 2 | f]) AS a, "
    "size([(p)<--(f:P) WHERE f.age > p.age | f.id]) AS b, size([(p)-[:K|L]->(f) | r]) AS c, "
    "size(([(p)--(:Q) | 1])) AS d ORDER BY a DESC, id",
    "MATCH (p:P) WHERE p.age = $age RETURN p.id AS id, size([(p)-[:K]->(f) | f]) AS deg "
    "ORDER BY deg DESC, id LIMIT 4",
    "MATCH (p:P) WITH p WHERE p.age = $age RETURN p.id AS id, "
    "size([(p)-[r:K]->(f) WHERE r.w >= $w | f.name]) AS deg ORDER BY deg DESC, id LIMIT 4",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:L]->(q) RETURN p.id AS id, size([(q)-[:K]-(f) | f]) AS n "
    "ORDER BY id",
    "UNWIND [1, 'x'] AS q RETURN size([(q)-->(f) | f]) AS n",
    "MATCH (p:P)-[r:K]->() RETURN sum(size([(p)-[r:K]->(f) | f])) AS n",
    "MATCH (p:P) RETURN sum(size([(p)-[:K]->(f) | f.age.x])) AS n",
    "MATCH (p:P) RETURN sum(size([(p)-[:K]->(f) WHERE f.age | f])) AS n",
    "MATCH (p:P {id: 1}) CREATE (p)-[:K {w: 9}]->(:New {age: 99}) WITH p "
    "RETURN size([(p)-[r:K]->(f) WHERE r.w = 9 | f]) AS n, "
    "EXISTS { MATCH (p)-[r:K]->(f:New) WHERE f.age > 98 } AS e",
    "MATCH (p:P) WHERE p.id < 4 SET p.age = 30 WITH p "
    "RETURN p.id AS id, EXISTS { MATCH (p)<-[r:K]-(f) WHERE f.age < p.age } AS e ORDER BY id",
    # Property maps of constants on the hop: an Integer matching a float, a text, a parameter,
    # a key no record has, a far node the row binds; a float or null value is the matcher's.
    "MATCH (p:P) WHERE (p)-[:K {w: 1}]->(:P {age: 22}) RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE NOT (p)-[{w: $w}]-({name: 'p2'}) RETURN count(*) AS n",
    "MATCH (p) WHERE (p)-->({age: 23}) OR (p)<--({nope: 1}) RETURN p.id AS id ORDER BY id",
    "MATCH (p) WHERE (p)-->({age: 23.0}) OR (p)<--({age: null}) RETURN p.id AS id ORDER BY id",
    "MATCH (a:P)-[:K]->(b) WHERE (b)-[:K {w: 2}]->(a) RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[r:K {w: 1}]->(f {age: 21}) WHERE f.id > p.id } "
    "RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) RETURN p.id AS id, size([(p)-[:K {w: 1}]-(f {age: 24}) | f]) AS n ORDER BY id",
]


@pytest.mark.parametrize("query", HOP_CONDITION_QUERIES)
def test_hop_with_a_condition_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query, {"w": 1, "age": 22})


# An EXISTS body's first MATCH is searched by one matcher kept across the rows: rows whose start
# is null or not a node, a WHERE reading the outer row, an error met on a later row, a nested
# EXISTS, an optional first clause, a first clause run whole, self-loops; and writes between
# the rows (a label the store had not seen, a label taken away, new relationships), after which
# the kept search must not answer from the store as it was.
KEPT_MATCH_QUERIES = [
    "MATCH (p:P) OPTIONAL MATCH (p)-[:L]->(q) WITH p, q "
    "WHERE NOT EXISTS { MATCH (q)-[:K]->(f) WHERE f.age > 21 } RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WITH CASE WHEN p.id < 3 THEN p WHEN p.id < 6 THEN p.id END AS q "
    "RETURN EXISTS { MATCH (q)-[:K]->(f) WHERE f.age > 21 } AS e",
    "UNWIND [0, 1, 2, 3] AS i MATCH (p:P {id: i}) "
    "RETURN i, EXISTS { MATCH (p)-[r:K]->(f) WHERE r.w = i } AS e",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE "
    "f.age > CASE WHEN p.id = 17 THEN p.id.x ELSE 0 END } RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE "
    "EXISTS { MATCH (f)-[:K]->(g) WHERE g.age > p.age } } RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE EXISTS { OPTIONAL MATCH (p)-[:L]->(f) WHERE f.age > 0 RETURN f } "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE f.age > 21 WITH count(*) AS c "
    "WHERE c > 1 RETURN c } RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE EXISTS { MATCH (p)-[:K]->(f) WHERE f = p } RETURN p.id AS id",
    "UNWIND [0, 1, 3] AS i MATCH (p:P {id: i}) FOREACH (x IN [1] | SET p.had = EXISTS "
    "{ MATCH (p)<-[:K]-(f:Done) WHERE f.id <> p.id }, p:Done) RETURN p.id AS id, p.had AS had",
    "MATCH (p:P) WHERE p.id < 8 REMOVE p:P SET p.had = EXISTS { MATCH (p)-[:K]->(f:P) "
    "WHERE f.id > p.id } RETURN p.id AS id, p.had AS had ORDER BY id",
    "MATCH (p:P) WHERE p.id < 6 CREATE (p)-[:M]->(:New {i: p.id}) "
    "SET p.had = EXISTS { MATCH (p)-[:M]->(f:New) WHERE f.i >= 0 } RETURN count(*) AS n",
    "UNWIND range(0, 3) AS i MATCH (p:P {id: i}) "
    "FOREACH (j IN [1, 2] | CREATE (p)-[:T {j: j}]->(:Made {k: EXISTS "
    "{ MATCH (p)-[t:T]->(m:Made) WHERE t.j < j }})) RETURN count(*) AS n",
]


@pytest.mark.parametrize("query", KEPT_MATCH_QUERIES)
def test_kept_subquery_match_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# One relationship type, so a hop of that type (or of any) reads no relationship record: nodes
# without outgoing or without any relationships, self-loops, parallel relationships, a far node
# the row binds, labels on the far node, a far node deleted earlier.
ONE_TYPE = [
    "UNWIND range(0, 11) AS i CREATE (:P {id: i})",
    "CREATE (:Q {id: 12}), (:Q {id: 13})",
    "MATCH (a:P), (b:P) WHERE b.id = (a.id * 5 + 2) % 10 CREATE (a)-[:K]->(b)",
    "MATCH (a:P), (b:P) WHERE a.id IN [1, 4] AND b.id = a.id + 1 CREATE (a)-[:K]->(b), (a)-[:K]->(b)",
    "MATCH (a:P) WHERE a.id IN [3, 7] CREATE (a)-[:K]->(a)",
    "MATCH (q:Q {id: 12}), (a:P {id: 6}) CREATE (q)-[:K]->(a)",
]

ONE_TYPE_QUERIES = [
    "MATCH (a:P)-[:K]->(f:P) WHERE (f)-[:K]->() RETURN count(*) AS n",
    "MATCH (a)-[:K]->(f) WHERE (f)-->(a) RETURN a.id AS a, f.id AS f ORDER BY a, f",
    "MATCH (a) WHERE (a)<--(:Q) RETURN a.id AS a",
    "MATCH (a) WHERE (a)--(a) RETURN a.id AS a",
    "MATCH (a) WHERE NOT (a)<-[:K]-() RETURN a.id AS a",
    "MATCH (a) WHERE (a)-[:K]-(:P) RETURN a.id AS a",
    "MATCH (a)-[:K]->(b) WHERE NOT (b)-[:K]->(:P) RETURN a.id AS a, b.id AS b",
    "MATCH (a)-[:K]->(b) WHERE (b)-[:K|NOPE]->(a) OR (a)-[:NOPE]->() RETURN count(*) AS n",
    "MATCH (a:P {id: 6}), (b:P {id: 1}) DETACH DELETE b WITH a, b "
    "MATCH (x) WHERE (x)-->(b) OR (x)<--(a) RETURN x.id AS x",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]-(f) WHERE (f)<-[:K]-(p) RETURN p.id AS p, count(f) AS c",
]


@pytest.mark.parametrize("query", ONE_TYPE_QUERIES)
def test_hop_of_every_type_gives_the_interpreters_answer(query):
    assert_agrees(ONE_TYPE, query)


# A pattern predicate of one hop out of a lone node's scan to an anonymous node, decided among
# the WHERE's stored-property leaves a run of nodes at a time. Over 256 nodes, so runs break;
# ages absent, a text, a list (a leaf only the evaluator decides), nodes without relationships,
# self-loops, parallel relationships, a type whose relationships were all deleted; with one live
# type, a hop of that type reads list lengths alone, and with a second one each entry's type.
ADJACENT = [
    "UNWIND range(0, 299) AS i CREATE (:A {i: i, age: CASE i % 11 WHEN 0 THEN null "
    "WHEN 1 THEN 'old' WHEN 2 THEN [i] ELSE 20 + i % 17 END})",
    "CREATE (:B {i: 300}), (:B {i: 301}), (:A:B {i: 302, age: 30})",
    "MATCH (a:A) WHERE a.i % 4 <> 0 MATCH (b {i: (a.i * 7 + 3) % 303}) CREATE (a)-[:K]->(b)",
    "MATCH (a:A) WHERE a.i % 37 = 5 MATCH (b {i: (a.i + 1) % 303}) "
    "CREATE (a)-[:K]->(b), (a)-[:K]->(b)",
    "MATCH (a:A) WHERE a.i % 29 = 3 CREATE (a)-[:K]->(a)",
    "MATCH (b:B), (a:A) WHERE a.i = b.i - 290 CREATE (b)-[:K]->(a)",
    "MATCH (a:A {i: 7}) CREATE (a)-[:GONE]->(a)",
    "MATCH ()-[r:GONE]->() DELETE r",
]
ADJACENT_TWO_TYPES = ADJACENT + [
    "MATCH (a:A) WHERE a.i % 13 = 2 MATCH (b {i: (a.i * 3) % 303}) CREATE (a)-[:L]->(b)",
]

ADJACENT_LEAF_QUERIES = [
    "MATCH (p:A) WHERE NOT EXISTS { MATCH (p)<-[:K]-() } RETURN count(*) AS n",
    "MATCH (p:A) WHERE EXISTS { MATCH (p)-[:K]->() } RETURN count(*) AS n",
    "MATCH (p:A) WHERE NOT (p)<-[:K]-() RETURN p.i AS i",
    "MATCH (p) WHERE (p)-[:K]-() AND NOT (p)-[:K]->() RETURN p.i AS i",
    "MATCH (p) WHERE NOT (p)<--() RETURN count(*) AS n",
    "MATCH (p:A) WHERE p.age > 30 AND NOT (p)-->() RETURN count(*) AS n",
    "MATCH (p:A) WHERE (NOT (p)-->()) OR p.age IS NULL RETURN p.i AS i, p.age AS age",
    "MATCH (p:A) WHERE (p)-[:K|L]->() XOR p.age < $lo RETURN count(*) AS n",
    "MATCH (p:A) WHERE (p)<-[:L|K]-() AND (p)-[:L]->() RETURN p.i AS i",
    "MATCH (p:A) WHERE (p)-[:NOPE]->() OR NOT (p)<-[:GONE]-() RETURN count(*) AS n",
    "MATCH (p:A) WHERE (p)<--(:B) OR (p)-->(:Nope) RETURN p.i AS i",
    "MATCH (p:A) WHERE p.age IN [21, 22, 'old'] AND (p)--() RETURN count(p) AS n",
    "MATCH (p:A) WHERE NOT (p)-[:K]->() RETURN p.i % 5 AS k, count(*) AS c ORDER BY k",
    "MATCH (p:A) WHERE NOT (p)-[:K]->() RETURN p.age % 5 AS k, count(*) AS c",
    "MATCH (p:A) WHERE NOT (p)-[:K]->() RETURN p.i AS i ORDER BY p.age DESC, i LIMIT 5",
    "MATCH (p:A) WITH p WHERE NOT (p)<-[:K]-() RETURN count(*) AS n",
    "MATCH (p:A) WHERE NOT (p)-->() AND p.age / 0 > 1 RETURN count(*) AS n",
    "MATCH (p:A) OPTIONAL MATCH (p)-[:K]->(f) WHERE NOT (f)-[:K]->() "
    "RETURN count(f) AS c, count(*) AS n",
    # Relationships and nodes deleted, a type made, earlier in the statement.
    "MATCH (a:A)-[r:K]->() WHERE a.i % 3 = 0 DELETE r WITH count(*) AS d "
    "MATCH (p:A) WHERE NOT (p)<-[:K]-() RETURN d, count(*) AS n",
    "MATCH (x:A) WHERE x.i < 20 DETACH DELETE x WITH count(*) AS d "
    "MATCH (p) WHERE NOT (p)--() RETURN d, count(*) AS n",
    "MATCH (a:A {i: 1}) CREATE (a)-[:NEW]->(a) WITH a "
    "MATCH (p:A) WHERE (p)-[:NEW]->() OR (p)<-[:NEW]-() RETURN p.i AS i",
]


@pytest.mark.parametrize("graph", [ADJACENT, ADJACENT_TWO_TYPES], ids=["one-type", "two-types"])
@pytest.mark.parametrize("query", ADJACENT_LEAF_QUERIES)
def test_pattern_predicate_in_a_column_scan_gives_the_interpreters_answer(graph, query):
    assert_agrees(graph, query, {"lo": 25})


# A plain count of one hop taken far node by far node: a WHERE of the far node alone tested
# once per far node (pattern predicates, properties, a parameter, brackets), a far label alone,
# every start or a labelled one, one type or several, both directions of the hop; near misses
# that read the start, may fail, or go both ways. Over a graph of two types and mixed labels,
# and one of one type with self-loops, parallel relationships and nodes without relationships.
PER_FAR_NODE_QUERIES = [
    "MATCH (a)-[:K]->(f) WHERE (f)-[:K]->() RETURN count(*) AS n",
    "MATCH (a:P)-[:K]->(f:P) WHERE ((f)-[:K]->()) RETURN (count(*)) AS n",
    "MATCH (a)<-[:K]-(f) WHERE NOT (f)<-[:K]-() RETURN count(a) AS n, count(*) AS m",
    "MATCH (a)-->(f:P) RETURN count(*) AS n",
    "MATCH ()-[:K]->(f:P) WHERE f.age > $lo OR f.age IS NULL RETURN count(*) AS n",
    "MATCH (a)-[:K]->(f) WHERE (f)-[:K]->(f) RETURN count(*) AS n",
    "MATCH (a)-->(f:Q) WHERE (f)--() RETURN count(*) AS n",
    "MATCH (a)-[:K|L]->(f) WHERE f.name STARTS WITH 'p1' AND (f)-[:L]->() RETURN count(*) AS n",
    "MATCH (a)-[:NOPE]->(f) WHERE (f)-->() RETURN count(*) AS n",
    "MATCH (a)-[:K]->(f:Nope) RETURN count(*) AS n",
    "MATCH (a)-[:K]->(f) WHERE f.age / 0 > 1 RETURN count(*) AS n",
    "MATCH (a)-[:K]->(f) WHERE (f)-->(a) RETURN count(*) AS n",
    "MATCH (a)-[:K]-(f) WHERE (f)-[:K]->() RETURN count(*) AS n",
]


@pytest.mark.parametrize("graph", [PEOPLE, ONE_TYPE], ids=["two-types", "one-type"])
@pytest.mark.parametrize("query", PER_FAR_NODE_QUERIES)
def test_count_per_far_node_gives_the_interpreters_answer(graph, query):
    assert_agrees(graph, query, {"lo": 22})


# Far-node groups in the order of an Integer key: ids near one another (placed by counting),
# ids spread wide, an id missing; counts as the key (ties keep the groups' first-match order);
# both directions, descending, through a WITH that groups by the node, a window.
SPREAD_IDS = ONE_TYPE + ["MATCH (p) WHERE p.id % 4 = 1 SET p.id = -p.id * 1000000000000"]
MISSING_ID = ONE_TYPE + ["MATCH (p {id: 6}) REMOVE p.id"]

FAR_GROUP_ORDER_QUERIES = [
    "MATCH (a)-[:K]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a)-[:K]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id DESC",
    "MATCH (a)-[:K]->(f) RETURN f.id AS id, count(*) AS c ORDER BY c",
    "MATCH (a)<-[:K]-(f) RETURN f.id AS id, count(*) AS c ORDER BY c DESC",
    "MATCH (a)-[:K]->(f:P) WITH f, count(a) AS c RETURN f.id AS id, c ORDER BY id",
    "MATCH (a)-[:K]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id SKIP 2 LIMIT 3",
]


@pytest.mark.parametrize("graph", [ONE_TYPE, SPREAD_IDS, MISSING_ID],
                         ids=["near", "spread", "missing"])
@pytest.mark.parametrize("query", FAR_GROUP_ORDER_QUERIES)
def test_far_node_groups_in_key_order_give_the_interpreters_answer(graph, query):
    assert_agrees(graph, query)


# DISTINCT over Integers read in the store, kept by number apart from the other values (a Float
# and a text among the ages), per group, over variable-length paths, beside DISTINCT nodes.
DISTINCT_AGGREGATE_QUERIES = [
    "MATCH (p:P) RETURN p.age % 3 AS k, count(DISTINCT p.age) AS n, collect(DISTINCT p.age) AS a "
    "ORDER BY k",
    "MATCH (a:P {id: 3})-[:K*1..3]->(q) RETURN count(*) AS paths, count(DISTINCT q.id) AS reached",
    "MATCH (a:P)-[:K]->(q) RETURN count(DISTINCT q.age) AS ages, count(DISTINCT q) AS nodes",
    # Nodes and relationships counted by the record: grouped, over paths, a null from an
    # optional match, nodes beside other kinds in one call, values carried through a WITH and
    # nodes written to earlier in the statement (their values then differ from the store's).
    "MATCH (a:P)-[r:K]->(q) WHERE a.age = 22 RETURN count(DISTINCT q) AS q, "
    "count(DISTINCT r) AS r, count(DISTINCT a) AS a",
    "MATCH (a:P)-[:K]->(q) RETURN a.age AS age, count(DISTINCT q) AS n ORDER BY age",
    "MATCH (a:P {id: 3})-[:K*1..3]->(q) RETURN count(DISTINCT q) AS reached",
    "MATCH (a:P) OPTIONAL MATCH (a)-[:L]->(q) RETURN count(DISTINCT q) AS n, count(*) AS rows",
    "MATCH (a:P)-[r:K]->(q) RETURN count(DISTINCT CASE WHEN q.id % 2 = 0 THEN q "
    "ELSE q.id END) AS n",
    "MATCH (a:P)-[r:K]->(q) RETURN count(DISTINCT startNode(r)) AS s, count(DISTINCT [q]) AS l",
    "MATCH (a:P)-[:K]->(q) WITH a, q MATCH (q)-[:K]->(z) RETURN count(DISTINCT a) AS n",
    "MATCH (a:P) WHERE a.id < 5 SET a.seen = a.id WITH a MATCH (a)-[:K]->(q) "
    "RETURN count(DISTINCT a) AS n, count(DISTINCT q) AS m",
    "MATCH (a:P) WITH collect(a) AS before MATCH (b:P) WHERE b.id < 3 SET b.x = 1 "
    "WITH before UNWIND before AS c MATCH (c)-[:K]->(d) RETURN count(DISTINCT c) AS n",
]


@pytest.mark.parametrize("query", DISTINCT_AGGREGATE_QUERIES)
def test_distinct_aggregates_give_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# count(x) without DISTINCT kept as a plain count per group: nulls from an optional match and
# from missing properties, records, an operand that fails on one value (which failure comes
# first among the aggregates and groups), through a start a time, runs of one hop and the rows
# of a grouping WITH; then collect().
PLAIN_COUNT_QUERIES = [
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WITH p, count(f) AS deg "
    "RETURN deg, count(*) AS persons ORDER BY deg",
    "MATCH (p) OPTIONAL MATCH (p)-[:K]->(f) WITH p, count(f.age) AS aged, count(f) AS c "
    "RETURN aged, c, count(*) AS n ORDER BY aged, c",
    "MATCH (p:P) OPTIONAL MATCH (p)-[:K]->(f:P) WHERE f.age > 22 WITH p, count(f) AS deg "
    "WITH deg, count(p) AS persons, count(CASE WHEN deg > 1 THEN deg END) AS many "
    "RETURN deg, persons, many ORDER BY deg",
    "MATCH (a:P)-[r:K]->(b) RETURN a.age AS age, count(b.age) AS aged, count(r) AS rels, "
    "count(b) AS bs ORDER BY age",
    "MATCH (a:P)-[:K]->(b) WITH a, count(b) AS c WHERE c > 1 RETURN count(c) AS n, count(*) AS m",
    "UNWIND [1, null, 2.5, 'x', [], null, 3] AS v RETURN v IS NULL AS k, count(v) AS c "
    "ORDER BY k",
    "UNWIND [1, null, 2.5, 'x', [], null, 3] AS v RETURN v IS NULL AS k, count(v * 2) AS c",
    "UNWIND [1, 'x', 2, null] AS v RETURN toString(v) AS k, count(v * 2) AS c, sum(v) AS s",
    "UNWIND [1, 'x', 2, null] AS v RETURN v IS NULL AS k, sum(v) AS s, count(v * 2) AS c",
    "MATCH (p:P) WITH p, p.age AS age MATCH (p)-[:K]->(f) "
    "RETURN age, count(f.age * 2) AS c ORDER BY age",
    # collect() over a walk of one label's columns: values in the walk's order, a missing,
    # Float and text age going the general road between column runs, integer arithmetic and
    # evaluated operands, no grouping key, a WHERE, a WITH whose list is read only by size().
    "MATCH (p:P) WITH p.age AS age, collect(p.id) AS ids RETURN age, size(ids) AS n, ids "
    "ORDER BY age",
    "MATCH (p) RETURN p.name AS n, collect(p.age) AS ages, count(*) AS c ORDER BY n",
    "MATCH (p:P) WHERE p.id > 5 RETURN p.age % 3 AS k, collect(p.id * 2) AS d ORDER BY k",
    "MATCH (p:P) RETURN collect(toString(p.age)) AS ages, collect(p.name) AS names",
    "MATCH (p:P) RETURN p.id % 4 AS k, collect(p.age * 2) AS d ORDER BY k",
]


@pytest.mark.parametrize("query", PLAIN_COUNT_QUERIES)
def test_plain_counts_and_collects_give_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# Function calls and CASE in the compiled form, over stored values of every kind the graph
# holds (a missing age, a Float one, a text one): in a WHERE, items, grouping keys and sort
# keys; nested, with many arguments, over a node or relationship value, a call that fails on
# one row only (its error and which comes first), a CASE whose branches fail untaken, the names
# the evaluator answers itself (labels, keys, startNode) and an unknown one.
CALL_AND_CASE_QUERIES = [
    "MATCH (p:P) WHERE toUpper(p.name) STARTS WITH 'P1' RETURN count(*) AS n",
    "MATCH (p:P) WHERE size(trim(' ' + p.name + ' ')) > 1 RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE toString(p.age) = '23' RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WHERE abs(p.age - 23) < 2 RETURN count(*) AS n",
    "MATCH (p:P) WHERE p.id < 40 AND abs(p.age - 23) < 2 RETURN p.id % 3 AS k, count(*) AS n",
    "MATCH (p:P) RETURN p.id AS id, coalesce(p.nick, p.missing, p.age, p.name, 0) AS c "
    "ORDER BY id",
    "MATCH (p:P) RETURN substring(p.name, 0, 1) AS s, count(*) AS n ORDER BY s",
    "MATCH (p:P) RETURN toUpper(p.name) AS s, count(*) AS n ORDER BY s",
    "MATCH (p:P) RETURN p.id AS id ORDER BY toLower(p.name) DESC, id LIMIT 5",
    "MATCH (p:P) WHERE p.age + 1 > 22 RETURN p.id AS id, toInteger(p.age) AS a ORDER BY id",
    "MATCH (p:P) RETURN sqrt(p.age) AS r ORDER BY r LIMIT 3",
    "MATCH (p:P) WHERE size(p.age) > 1 RETURN count(*) AS n",
    "MATCH (p:P) WHERE substring(p.name, p.age - 100) = 'x' RETURN count(*) AS n",
    "MATCH (p:P) RETURN CASE WHEN p.age < 22 THEN 'young' WHEN p.age < 24 THEN 'mid' "
    "ELSE 'old' END AS band, count(*) AS n ORDER BY band",
    "MATCH (p:P) RETURN CASE p.age WHEN 20 THEN 'a' WHEN 23.0 THEN 'b' WHEN null THEN 'c' END "
    "AS k, count(*) AS n ORDER BY k",
    "MATCH (p:P) WHERE CASE WHEN p.id > 100 THEN 1 / 0 ELSE p.age > 22 END "
    "RETURN count(*) AS n",
    "MATCH (p:P) WHERE CASE WHEN p.id > 20 THEN toUpper(p.age) ELSE true END "
    "RETURN count(*) AS n",
    "MATCH (p:P) RETURN p.id AS id, CASE p.name WHEN 'p1' THEN p.age * 2 END AS k "
    "ORDER BY id",
    "MATCH (a:P)-[r:K]->(b) WHERE type(r) = 'K' AND id(a) < id(b) RETURN count(*) AS n",
    "MATCH (a:P)-[r]->(b) RETURN type(r) AS t, count(*) AS n ORDER BY t",
    "MATCH (a:P)-[r:K]->(b) WHERE abs(a.age - b.age) <= 1 RETURN count(*) AS n",
    "MATCH (p:P) WHERE size(labels(p)) = 1 AND size(keys(p)) > 2 RETURN count(*) AS n",
    "MATCH (a:P)-[r:K]->(b) WHERE startNode(r).id = a.id RETURN count(*) AS n",
    "MATCH (p:P) WHERE noSuchFunction(p.age) RETURN count(*) AS n",
    "MATCH (p:P) WHERE toUpper(p.name, 1) = 'P1' RETURN count(*) AS n",
]


@pytest.mark.parametrize("query", CALL_AND_CASE_QUERIES)
def test_calls_and_case_give_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


# Groups of one Integer key filed by the integer itself below twice the groups reserved (one
# per far node or labelled node), and by hash past it: ids on both sides of that bound, shared,
# negative, missing, a Float; groups in first-match order, ordered, through a WITH.
IDS_AROUND_THE_DIRECT_BOUND = [
    "UNWIND range(0, 599) AS i CREATE (:V {i: i, id: CASE i % 7 WHEN 0 THEN i * 3 + 4000 "
    "WHEN 1 THEN i % 50 WHEN 2 THEN -i WHEN 3 THEN toFloat(i % 20) WHEN 4 THEN null "
    "ELSE i * 2 END})",
    "UNWIND range(0, 599) AS i MATCH (a:V {i: i}), (b:V {i: (i * 7 + 3) % 600}), "
    "(c:V {i: (i * 11 + 1) % 600}) CREATE (a)-[:K]->(b), (a)-[:K]->(c)",
]

DIRECT_INTEGER_QUERIES = [
    "MATCH (a:V)-[:K]->(f) RETURN f.id AS id, count(*) AS c",
    "MATCH (a:V)-[:K]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a:V)-[:K]->(f:V) WITH f, count(a) AS c RETURN f.id AS id, c ORDER BY id DESC",
    "MATCH (p:V) RETURN p.id AS id, count(*) AS c",
    "MATCH (p:V) RETURN p.id % 1000 AS k, sum(p.i) AS s ORDER BY k",
]


@pytest.mark.parametrize("query", DIRECT_INTEGER_QUERIES)
def test_integer_groups_filed_directly_give_the_interpreters_answer(query):
    assert_agrees(IDS_AROUND_THE_DIRECT_BOUND, query)


@pytest.mark.parametrize("query,params", [
    ("MATCH (p:P) WHERE p.age > $lo RETURN count(*) AS c", {"lo": 22}),
    ("MATCH (p:P) WHERE p.age > $lo RETURN p.id AS id ORDER BY id LIMIT 3", {"lo": "x"}),
    ("UNWIND $ids AS i MATCH (p:P {id: i}) RETURN p.id AS id", {"ids": [1, 2.0, None, [3]]}),
    ("MATCH (p:P {id: $m.k}) RETURN p.id AS id", {"m": {"k": 9}}),
    ("MATCH (p:P) RETURN p.id AS id ORDER BY id LIMIT $n", {"n": -1}),
])
def test_shortcut_with_parameters_gives_the_interpreters_answer(query, params):
    assert_agrees(PEOPLE, query, params)


# One property `v` of every width an Integer is stored in, up to the limits, and of other kinds
# (a Float equal to an Integer, NaN, a text, a long text, a list, a boolean, absent), on nodes
# and on relationships: a WHERE of one key over Integers is read as the runs of integers its
# constants cut, and every other kind takes the comparisons themselves.
INTEGER_RUNS = [
    "UNWIND [-9223372036854775807 - 1, -9223372036854775807, -4294967296, -70000, -300, -1, 0, "
    "1, 5, 6, 127, 128, 1000, 65536, 4294967296, 9223372036854775806, 9223372036854775807, "
    "5.0, 5.5, 0.0 / 0.0, 'five', 'a text too long to be kept in the record itself', [5], true,"
    " null] AS v CREATE (:N {v: v})",
    "MATCH (a:N), (b:N) WHERE a.v = b.v OR (a.v IS NULL AND b.v IS NULL) "
    "OR (a.v <> a.v AND b.v <> b.v) CREATE (a)-[:E {v: a.v}]->(b)",
    "MATCH (a:N {v: 5}), (b:N {v: 6}) CREATE (a)-[:E]->(b), (a)-[:E {w: 5}]->(b)",
]

INTEGER_RUN_WHERES = [
    "x.v >= 9223372036854775807", "x.v > 9223372036854775806", "x.v < -9223372036854775807",
    "x.v <= -9223372036854775807 - 1", "x.v = -9223372036854775807 - 1",
    "x.v <> 9223372036854775807", "x.v > 0 AND x.v <= 128", "x.v < -1 OR x.v >= 65536",
    "NOT (x.v = 5)", "x.v = 5 XOR x.v >= 1", "5 < x.v", "x.v = 5.0", "x.v > 5.5",
    "x.v = null", "x.v = 'five'", "x.v > true",
    "x.v IN [5, -9223372036854775807 - 1, 9223372036854775807, 'five']",
    "x.v IN [5, null]", "NOT x.v IN [0, 1, null]", "x.v IN [5.0, 6]", "x.v IN []",
    "x.v IS NOT NULL AND x.v < 128", "x.v IS NULL OR x.v > 1000", "x.v STARTS WITH 'f' OR x.v = 6",
    "x.v >= 0 AND x.v < 1000 AND NOT x.v IN [1, 127]",
]


@pytest.mark.parametrize("where", INTEGER_RUN_WHERES)
@pytest.mark.parametrize("query", [
    "MATCH (x:N) WHERE {} RETURN count(*) AS n",
    "MATCH (x:N) WHERE {} RETURN x.v AS v ORDER BY v",
    "MATCH (:N)-[x:E]->(:N) WHERE {} RETURN count(*) AS n",
    "MATCH (:N)-[x:E]-() WHERE {} RETURN count(*) AS n",
])
def test_integer_runs_give_the_interpreters_answer(query, where):
    assert_agrees(INTEGER_RUNS, query.format(where))


# Relationships over several chunks of property cells: the first chunk's without properties,
# deleted ones between, properties of other kinds on the last.
SPREAD_RELATIONSHIPS = [
    "CREATE (:N {v: 0})",
    "MATCH (a:N) UNWIND range(0, 9999) AS i CREATE (a)-[:E]->(a)",
    "MATCH (a:N) UNWIND range(0, 9999) AS i CREATE (a)-[:E {v: i % 100, i: i}]->(a)",
    "MATCH ()-[r:E]->() WHERE r.i % 7 = 3 DELETE r",
    "MATCH (a:N) UNWIND range(0, 99) AS i CREATE (a)-[:E {v: toString(i)}]->(a)",
]


@pytest.mark.parametrize("where", ["x.v < 10", "x.v IN [1, 2, 3] OR x.v IS NULL", "x.v >= '5'"])
def test_one_hop_count_over_spread_relationships_gives_the_interpreters_answer(where):
    query = "MATCH (:N)-[x:E]->() WHERE {} RETURN count(*) AS n".format(where)
    assert_agrees(SPREAD_RELATIONSHIPS, query)


# ---- Random graphs and generated queries ------------------------------------------------------
# Small graphs (labels A and B, types R and S) whose properties mix kinds, go missing, and sit on
# self-loops and parallel relationships; queries over MATCH, OPTIONAL MATCH, WHERE, WITH,
# UNWIND, RETURN (DISTINCT, grouping, ORDER BY, SKIP, LIMIT), the updating clauses, UNION, and
# the operators, with literals, parameters and brackets mixed.

VALUES = ["0", "1", "2", "3", "-1", "1.0", "2.5", "-0.5", "'a'", "'b'", "'ab'", "''", "true",
          "false", "[1, 2]", "[]"]
LISTS = ["[1, 2, 3]", "[1.0, null]", "$l", "[]", "['a', 2]"]
TEXTS = ["'a'", "$s", "1"]
PARAMS = {"i": 2, "f": 1.5, "s": "a", "l": [1, 2, 'a', None], "m": {"k": 1}, "n": None}


def random_graph(rng):
    count = rng.randint(3, 12)
    parts = []
    for i in range(count):
        labels = rng.choice(["", ":A", ":B", ":A:B", ":A"])
        props = []
        if rng.random() < 0.8:
            props.append("k: " + rng.choice(["0", "1", "2", "3", "1.0", "2", "'a'", "-1"]))
        for key in ("v", "f"):
            if rng.random() < 0.5:
                props.append(f"{key}: {rng.choice(VALUES)}")
        parts.append(f"(n{i}{labels} {{{', '.join(props)}}})")
    ends = [(rng.randrange(count), rng.randrange(count)) for _ in range(rng.randint(0, 2 * count))]
    ends += [(0, 0), (1, 2), (1, 2)]  # a self-loop and two parallel relationships
    for a, b in ends:
        kind = rng.choice(["R", "R", "S"])
        props = rng.choice(["", " {w: 1}", " {w: 2.0}", " {w: 'x'}", " {w: 0, z: true}"])
        parts.append(f"(n{a})-[:{kind}{props}]->(n{b})")
    return ["CREATE " + ", ".join(parts)]


class QueryMaker:
    def __init__(self, rng):
        self.rng = rng
        self.nodes = []  # node variables bound so far
        self.rels = []  # single relationship variables bound so far
        self.others = []  # other names bound (UNWIND, WITH aliases)
        self.counter = 0

    def fresh(self, prefix):
        self.counter += 1
        return f"{prefix}{self.counter}"

    def pick(self, *choices):
        return self.rng.choice(choices)

    # -- expressions
    def constant(self):
        if self.rng.random() < 0.3:
            return "$" + self.pick("i", "f", "s", "l", "m", "n")
        return self.pick(*VALUES)

    def operand(self):
        r = self.rng.random()
        if r < 0.5 and (self.nodes or self.rels):
            variable = self.pick(*(self.nodes + self.rels))
            if variable in self.rels:
                return f"{variable}.{self.pick('w', 'w', 'z', 'k')}"
            return f"{variable}.{self.pick('k', 'k', 'v', 'f', 'w')}"
        if r < 0.6 and self.others:
            return self.pick(*self.others)
        if r < 0.7 and self.nodes:
            return f"id({self.pick(*self.nodes)})"
        return self.constant()

    def expression(self, depth=0):
        r = self.rng.random()
        if depth > 1 or r < 0.5:
            return self.operand()
        if r < 0.75:
            op = self.pick("+", "-", "*", "/", "%")
            return f"{self.operand()} {op} {self.expression(depth + 1)}"
        if r < 0.85:
            return f"({self.expression(depth + 1)})"
        if r < 0.93:
            return f"coalesce({self.operand()}, {self.constant()})"
        if self.nodes and self.rng.random() < 0.5:
            return f"size(keys({self.pick(*self.nodes)}))"
        return f"size(toString({self.operand()}))"

    def predicate(self, depth=0):
        r = self.rng.random()
        if depth < 2 and r < 0.25:
            op = self.pick("AND", "OR", "XOR", "AND")
            left, right = self.predicate(depth + 1), self.predicate(depth + 1)
            if self.rng.random() < 0.3:
                return f"({left}) {op} ({right})"
            return f"{left} {op} {right}"
        if depth < 2 and r < 0.32:
            return f"NOT {self.predicate(depth + 1)}"
        if r < 0.65:
            op = self.pick("=", "<>", "<", "<=", ">", ">=", "=")
            return f"{self.expression(1)} {op} {self.expression(1)}"
        if r < 0.75:
            return f"{self.operand()} IS {self.pick('', 'NOT ')}NULL"
        if r < 0.83:
            return f"{self.operand()} IN {self.pick(*LISTS)}"
        if r < 0.9:
            op = self.pick("STARTS WITH", "ENDS WITH", "CONTAINS")
            return f"{self.operand()} {op} {self.pick(*TEXTS)}"
        if r < 0.95 and self.nodes:
            return f"{self.pick(*self.nodes)}:{self.pick('A', 'B')}"
        if self.nodes:
            left, right = self.pick(("-", "->"), ("<-", "-"), ("-", "-"))
            far = self.pick("", "", ":A", self.pick(*self.nodes))
            return f"({self.pick(*self.nodes)}){left}[:{self.pick('R', 'S', 'R|S')}]{right}({far})"
        return self.pick("true", "false", "null")

    # -- patterns
    def node(self, allow_bound=True):
        if allow_bound and self.nodes and self.rng.random() < 0.3:
            return f"({self.pick(*self.nodes)})", None
        name = self.fresh("n")
        label = self.pick("", "", "", ":A", ":B", ":A:B")
        props = ""
        if self.rng.random() < 0.1:
            value = self.constant() if not self.others or self.rng.random() < 0.5 else self.pick(*self.others)
            props = f" {{{self.pick('k', 'v', 'k')}: {value}}}"
        return f"({name}{label}{props})", name

    def chain(self):
        text, name = self.node()
        names = [name] if name else []
        rels = []
        for _ in range(self.rng.choice([0, 1, 1, 2])):
            rel = self.fresh("r")
            kind = self.pick("", "", ":R", ":S", ":R|S")
            length = ""
            if self.rng.random() < 0.2:
                length = self.pick("*", "*1..2", "*0..1", "*2")
            props = self.pick("", "", "", "", "", " {w: 1}", " {w: $i}")
            if length:
                props = ""
            left, right = self.pick(("-", "->"), ("<-", "-"), ("-", "-"))
            target, target_name = self.node()
            text += f"{left}[{rel}{kind}{length}{props}]{right}{target}"
            if not length:
                rels.append(rel)
            if target_name:
                names.append(target_name)
        return text, names, rels

    def match(self):
        optional = bool(self.nodes) and self.rng.random() < 0.25
        parts = []
        new_nodes, new_rels = [], []
        for _ in range(self.rng.choice([1, 1, 1, 1, 2])):
            text, names, rels = self.chain()
            parts.append(text)
            new_nodes += names
            new_rels += rels
        self.nodes += new_nodes
        self.rels += new_rels
        clause = ("OPTIONAL MATCH " if optional else "MATCH ") + ", ".join(parts)
        if self.rng.random() < 0.4:
            clause += " WHERE " + self.predicate()
        return clause

    def unwind(self):
        name = self.fresh("u")
        clause = f"UNWIND {self.pick('[1, 2, 2, 3]', '$l', 'range(0, 3)', '[null, 1.0, 0]')} AS {name}"
        self.others.append(name)
        return clause

    def with_clause(self):
        r = self.rng.random()
        names = self.nodes + self.rels + self.others
        if r < 0.4 and names:
            kept = self.rng.sample(names, self.rng.randint(1, len(names)))
            self.nodes = [n for n in self.nodes if n in kept]
            self.rels = [n for n in self.rels if n in kept]
            self.others = [n for n in self.others if n in kept]
            text = "WITH " + ", ".join(kept)
            if self.rng.random() < 0.5:
                text += " WHERE " + self.predicate()
            return text
        if r < 0.7:
            alias = self.fresh("w")
            expression = self.expression()
            keys = self.nodes[:1]
            text = "WITH " + ", ".join(keys + [f"{expression} AS {alias}"])
            self.rels, self.others = [], [alias]
            self.nodes = keys
            if self.rng.random() < 0.4:
                text += " ORDER BY " + alias + self.pick("", " DESC") + " LIMIT " + self.pick("1", "3", "0")
            return text
        alias, count = self.fresh("g"), self.fresh("c")
        text = f"WITH {self.operand()} AS {alias}, count(*) AS {count}"
        self.nodes, self.rels, self.others = [], [], [alias, count]
        if self.rng.random() < 0.5:
            text += f" WHERE {count} > 1"
        return text

    def aggregate(self):
        pick = self.rng.random()
        if pick < 0.25:
            return "count(*)"
        operand = self.operand() if self.rng.random() < 0.8 or not self.nodes else self.pick(*self.nodes)
        function = self.pick("count", "sum", "avg", "min", "max", "collect", "count")
        distinct = "DISTINCT " if self.rng.random() < 0.15 else ""
        return f"{function}({distinct}{operand})"

    def return_clause(self, one_column=False):
        if one_column:  # a part of a UNION: every part names the same column
            return f"RETURN {self.expression()} AS u" + self.pick("", " LIMIT 2")
        items = []
        aliases = []
        for _ in range(self.rng.randint(1, 3)):
            alias = self.fresh("c")
            items.append(f"{self.expression()} AS {alias}")
            aliases.append(alias)
        grouped = self.rng.random() < 0.4
        if grouped:
            if self.rng.random() < 0.3:
                items, aliases = [], []
            for _ in range(self.rng.randint(1, 2)):
                alias = self.fresh("a")
                items.append(f"{self.aggregate()} AS {alias}")
                aliases.append(alias)
        distinct = "DISTINCT " if self.rng.random() < 0.15 else ""
        text = "RETURN " + distinct + ", ".join(items)
        if self.rng.random() < 0.6:
            keys = self.rng.sample(aliases, self.rng.randint(1, len(aliases)))
            text += " ORDER BY " + ", ".join(k + self.pick("", " DESC", " ASC") for k in keys)
        if self.rng.random() < 0.2:
            text += " SKIP " + self.pick("1", "2", "$i")
        if self.rng.random() < 0.4:
            text += " LIMIT " + self.pick("1", "2", "5", "0", "$i")
        return text

    def update(self):
        r = self.rng.random()
        if r < 0.3 and self.nodes:
            return f"SET {self.pick(*self.nodes)}.{self.pick('k', 'v', 'x')} = {self.expression()}"
        if r < 0.5 and self.nodes:
            return f"CREATE ({self.pick(*self.nodes)})-[:T {{t: {self.constant()}}}]->({self.pick(*self.nodes)})"
        if r < 0.65 and self.rels:
            rel = self.pick(*self.rels)
            self.rels.remove(rel)
            return f"DELETE {rel}"
        if r < 0.8:
            return f"MERGE (:{self.pick('A', 'M')} {{k: {self.expression()}}})"
        if self.nodes:
            return f"REMOVE {self.pick(*self.nodes)}.{self.pick('k', 'v')}"
        return "CREATE (:M)"

    def single_query(self, one_column=False):
        clauses = []
        if self.rng.random() < 0.2:
            clauses.append(self.unwind())
        clauses.append(self.match())
        if self.rng.random() < 0.25:
            clauses.append(self.match())
        if self.rng.random() < 0.3:
            clauses.append(self.with_clause())
            if self.rng.random() < 0.3:
                clauses.append(self.match())
        if self.rng.random() < 0.15:
            clauses.append(self.update())
            if not self.nodes and not self.others:
                return " ".join(clauses) + (" RETURN 1 AS u" if one_column else " RETURN count(*) AS c")
        clauses.append(self.return_clause(one_column))
        return " ".join(clauses)


def random_query(rng):
    if rng.random() < 0.08:
        union = rng.choice([" UNION ", " UNION ALL "])
        return QueryMaker(rng).single_query(True) + union + QueryMaker(rng).single_query(True)
    return QueryMaker(rng).single_query()


@pytest.mark.parametrize("seed", [1, 2, 3, 4, 5, 6])
def test_generated_queries_give_the_interpreters_answer(seed):
    rng = random.Random(seed)
    setup = random_graph(rng)
    differences = []
    for _ in range(120):
        query = random_query(rng)
        fast = outcome(setup, query, PARAMS)
        reference = outcome(setup, query, PARAMS, reference=True)
        if fast != reference:
            differences.append((query, fast, reference))
    assert differences == [], "\n\n".join(
        f"{query}\n  fast:      {fast}\n  reference: {reference}"
        for query, fast, reference in differences[:3])
