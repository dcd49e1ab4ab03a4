"""Grouping, DISTINCT, sorts and pattern predicates against the clause-by-clause interpreter.

Group keys are found from what the store holds (a stored text, an integer, a node or
relationship by id) and only a new group makes its key's values; DISTINCT keeps each row's
first arrival as rows come; a pattern predicate stops at its first match. Each query runs both
ways over one small graph whose keys mix kinds (short and long texts, integers and floats that
print alike, NaN, booleans, lists, missing properties), with parallel relationships and a
self-loop: the columns, the rows in their order (first-seen groups, stable sorts) and the
error text must be the interpreter's.
"""
import pytest

from query_helpers import graph_of, switched_answer

LONG = "a text long enough to be stored apart from its entry " * 2

GRAPH = [
    "CREATE (:P {id: 0, k: 'ab', j: 1}), (:P {id: 1, k: 1, j: 1}), (:P {id: 2, k: 1.0, j: 2}),"
    " (:P {id: 3, k: 'ab', j: 2}), (:P {id: 4, j: 1}), (:P {id: 5, k: $long, j: 1}),"
    " (:P {id: 6, k: true, j: 2}), (:P {id: 7, k: [1, 'ab'], j: 1}), (:P {id: 8, k: 0.0 / 0.0}),"
    " (:P {id: 9, k: 'b', j: 1.0}), (:P {id: 10, k: $long, j: 1}), (:P {id: 11, k: 'ab', j: 1}),"
    " (:Q {id: 12, k: 'B'}), (:P {id: 13, k: 0.0 / 0.0, j: 2}), (:P {id: 14, k: '', j: 1}),"
    " (:T {id: 15, k: 'T', t: 'ñé→ab', j: 3}), (:T {id: 16, k: 'T', t: 'ñx', j: -3}),"
    " (:T {id: 17, k: 'T', j: 3}), (:T {id: 18, k: 'T', t: 'ñx', j: 30})",
    "MATCH (a:P), (b) WHERE b.id IN [(a.id * 7) % 15, (a.id * 3 + 1) % 15, (a.id + 5) % 15] "
    "CREATE (a)-[:R {w: a.id % 3}]->(b)",
    "MATCH (a {id: 3}), (b {id: 12}) CREATE (a)-[:R {w: 1}]->(b), (a)-[:R {w: 2}]->(b), "
    "(b)-[:S]->(b)",
]


def graph():
    return graph_of(GRAPH, {"long": LONG})


def outcome(query, reference):
    return switched_answer(graph, query, {"long": LONG, "k": "ab"}, reference)


QUERIES = [
    # Stored keys of every kind, groups in order of first rows.
    "MATCH (p) RETURN p.k AS k, count(*) AS c",
    "MATCH (p:P) RETURN p.k AS k, p.j AS j, count(*) AS c, collect(p.id) AS ids",
    "MATCH (p) WHERE p.k = $k RETURN p.k AS k, sum(p.j) AS s",
    "MATCH (p) RETURN p.k AS k, count(*) AS c ORDER BY k DESC",
    "MATCH (p) RETURN p.k AS k, count(*) AS c ORDER BY c DESC, k LIMIT 3",
    "MATCH (p) WITH p.k AS k, count(*) AS c RETURN k, c",
    "MATCH (p) RETURN p.j AS j, p.k AS k, max(p.id) AS m",
    "MATCH (p) RETURN p.missing AS k, count(*) AS c",
    # Computed keys next to stored ones.
    "MATCH (p) RETURN toString(p.k) AS k, count(*) AS c",
    "MATCH (p) RETURN substring(p.k, 0, 1) AS k, count(*) AS c",
    "MATCH (p) RETURN p.k + 1 AS k, count(*) AS c",
    # Over a label's texts: substring counts characters and clamps its counts, toString
    # writes digits, a missing text is a null key.
    "MATCH (p:T) RETURN substring(p.t, 1, 2) AS k, count(*) AS c",
    "MATCH (p:T) RETURN substring(p.t, 0, 1) AS k, sum(p.j) AS s ORDER BY k",
    "MATCH (p:T) RETURN substring(p.t, 1) AS k, count(*) AS c",
    "MATCH (p:T) RETURN substring(p.t, -2, 40) AS k, count(*) AS c",
    "MATCH (p:T) RETURN substring(p.t, 9, 1) AS k, count(*) AS c",
    "MATCH (p:T) RETURN substring(p.t, 0, $missing) AS k, count(*) AS c",
    "MATCH (p:T) RETURN substring(p.t, 0, 1.5) AS k, count(*) AS c",
    "MATCH (p:T) RETURN SubString(p.t, 0, 1) AS k, toString(p.j) AS j, count(*) AS c",
    "MATCH (p:T) RETURN toString(p.j * 10 - 1) AS k, count(*) AS c ORDER BY k",
    "MATCH (p:T) RETURN toString(p.t) AS k, max(p.j) AS m",
    "MATCH (p:T) RETURN toString(p.j / 0) AS k, count(*) AS c",
    "MATCH (p:P) RETURN toString(p.j) AS k, count(*) AS c",
    "MATCH (p:T) WHERE p.j > 0 RETURN p.t AS k, count(*) AS c, min(p.id) AS m",
    "MATCH (p:T) RETURN p.t AS k, p.j % 2 AS odd, count(*) AS c",
    "MATCH (p:T) RETURN p.j AS j, count(DISTINCT p.t) AS c ORDER BY j",
    "MATCH (p:T) RETURN count(DISTINCT p) AS n, count(DISTINCT substring(p.t, 0, 1)) AS i",
    "MATCH (p:P) RETURN p.j AS j, count(DISTINCT p.k) AS c, count(*) AS n",
    "MATCH (p:T) RETURN count(DISTINCT p.j % 3) AS c, sum(DISTINCT p.j) AS s",
    # Nodes and relationships as keys, alone and beside their properties.
    "MATCH (a)-[r]->(f) RETURN f, count(*) AS c",
    "MATCH (a)-[r]->(f) RETURN f.id AS f, f.k AS k, count(*) AS c",
    "MATCH (a)-[r]->(f) RETURN a, f, count(*) AS c",
    "MATCH (a)-[r]->(f) RETURN r, count(*) AS c",
    "MATCH (a)-[r]-(f) RETURN f, r.w AS w, count(*) AS c",
    "MATCH (a)-[r]->(f) WITH f, count(*) AS c RETURN f.id AS f, c ORDER BY c DESC, f",
    "MATCH (a)-[r]->(f) WITH f, count(a) AS c WHERE c > 1 RETURN f.k AS k, c",
    "MATCH (a)-[r]->(f) WITH f, collect(a.id) AS s RETURN f.id AS f, s",
    "MATCH (a:P)-[r]->(f) WITH a, r RETURN a.id AS a, count(r) AS c",
    "MATCH (a)-[r]->(f) WITH f SET f.seen = true WITH f, count(*) AS c RETURN f, c",
    # DISTINCT: first arrivals, with sort keys, through WITH, with a failing item.
    "MATCH (p) RETURN DISTINCT p.k AS k",
    "MATCH (p) RETURN DISTINCT p.k AS k, p.j AS j",
    "MATCH (p) RETURN DISTINCT p.k AS k ORDER BY k",
    "MATCH (p) RETURN DISTINCT p.j AS j ORDER BY j DESC LIMIT 2",
    "MATCH (p) WITH DISTINCT p.k AS k RETURN count(*) AS c",
    "MATCH (a)-[r]->(f) RETURN DISTINCT f.id AS f ORDER BY f SKIP 2",
    "MATCH (a)-[r]->(f) RETURN DISTINCT f",
    "MATCH (p) RETURN DISTINCT p.k - 1 AS k",
    "MATCH (p) RETURN count(DISTINCT p.k) AS c, count(DISTINCT p.j) AS d",
    "MATCH (p:T) RETURN DISTINCT substring(p.t, 0, 1) AS i ORDER BY i DESC",
    "MATCH (p:T) RETURN DISTINCT toString(p.j) AS j, p.t AS k ORDER BY k, j",
    "MATCH (p:P) WHERE p.j = 1 RETURN DISTINCT p.k AS k ORDER BY k SKIP 1 LIMIT 3",
    "MATCH (p:T) RETURN DISTINCT p.j % 2 AS k ORDER BY k + 1",
    "MATCH (p:T) RETURN DISTINCT p.t AS k ORDER BY p.t",
    "MATCH (p:T) RETURN DISTINCT p.t AS k, p.t AS k2 ORDER BY k2 LIMIT 2",
    "MATCH (p:T) RETURN DISTINCT p.t AS k LIMIT -1",
    "MATCH (p:T) WITH DISTINCT substring(p.t, 0, 1) AS i RETURN count(*) AS c",
    "MATCH (p:T) WITH DISTINCT p.j AS j WHERE j > 0 RETURN collect(j) AS js",
    # Sorts by texts and mixed kinds, stable among equal keys.
    "MATCH (p) RETURN p.id AS id ORDER BY p.k",
    "MATCH (p) RETURN p.id AS id ORDER BY p.k DESC, p.j LIMIT 5",
    "MATCH (p) WITH p, p.k AS k ORDER BY k LIMIT 6 RETURN p.id AS id, k",
    "MATCH (p) WITH p.k AS n, p.id AS id RETURN n, id ORDER BY n, id LIMIT 4",
    # Pattern predicates: stopped at the first match, or run whole where matching may fail.
    "MATCH (a)-[:R]->(f) WHERE (f)-[:R]->() RETURN a.id AS a, f.id AS f",
    "MATCH (a) WHERE NOT (a)-->() RETURN a.id AS a",
    "MATCH (a)-->(f) WHERE (f)-->(a) RETURN a.id AS a, f.id AS f",
    "MATCH (a) WHERE (a)-[:R {w: 2}]-() RETURN a.id AS a",
    "MATCH (a) WHERE (a)-[:R {w: 1 / (a.id - 3)}]->() RETURN a.id AS a",
    "MATCH (a) WHERE (a)-[:R*2]->(:Q) RETURN a.id AS a",
    "MATCH (a) WHERE (a)-[:S]->(a) RETURN a.id AS a",
    "MATCH (a) OPTIONAL MATCH (a)-[:R]->(f) WHERE (f)-->() RETURN a.id AS a, count(f) AS c",
    "MATCH (a) RETURN a.id AS a, (a)-[:R]->({k: 'ab'}) AS p",
]


@pytest.mark.parametrize("query", QUERIES)
def test_gives_the_interpreters_answer(query):
    assert outcome(query, reference=False) == outcome(query, reference=True)


def test_groups_keep_kinds_apart():
    # 1 and 1.0, a short and a long text, NaN and NaN: what the fast key sees must not merge
    # what identity keeps apart, nor split what it merges.
    answer = outcome("MATCH (p) RETURN p.k AS k, count(*) AS c", reference=False)
    rows = eval(answer[1], {"nan": float("nan")})
    counts = {repr(row["k"]): row["c"] for row in rows}
    assert counts["'ab'"] == 3 and counts["1"] == 1 and counts["1.0"] == 1
    assert counts[repr(LONG)] == 2 and counts["nan"] == 2 and counts["None"] == 1


# Texts of 3 to 17 bytes, each beside ones that differ from it in one byte (first, middle,
# last), in a trailing NUL or in its length, some with non-ASCII bytes: a key compared or hashed
# a word at a time must still part them all, and merge each with its copies.
NEAR_TEXTS = []
for base in ["abc", "abcd", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmno", "abcdefghijklmnop",
             "abcdefghijklmnopq", "ñé→ab", "ab\x00cd\x00ef"]:
    NEAR_TEXTS += [base, base + "\x00", base[:-1], "Z" + base[1:], base[:-1] + "Z",
                   base[: len(base) // 2] + "\x00" + base[len(base) // 2 + 1:], base]


def near_text_graph():
    return graph_of(["UNWIND range(0, size($texts) - 1) AS i CREATE (:W {i: i, t: $texts[i]})"],
                    {"texts": NEAR_TEXTS})


@pytest.mark.parametrize("query", [
    "MATCH (p:W) RETURN p.t AS t, count(*) AS c, min(p.i) AS first",
    "MATCH (p:W) RETURN p.t AS t, count(*) AS c ORDER BY t",
    "MATCH (p:W) WITH p.t AS t, count(*) AS c RETURN t, c ORDER BY c DESC, t LIMIT 12",
    "MATCH (p:W) RETURN count(DISTINCT p.t) AS n, count(DISTINCT substring(p.t, 1)) AS tails",
    "MATCH (p:W) RETURN DISTINCT p.t AS t",
    "MATCH (p:W) RETURN p.i % 2 AS odd, p.t AS t, count(*) AS c",
    "UNWIND $texts AS t RETURN t, count(*) AS c",
])
def test_texts_that_differ_in_one_byte_group_apart(query):
    def answer(reference):
        return switched_answer(near_text_graph, query, {"texts": NEAR_TEXTS}, reference)
    assert answer(False) == answer(True)


def test_texts_that_differ_in_one_byte_count_apart():
    g = near_text_graph()
    rows = g.execute("MATCH (p:W) RETURN count(DISTINCT p.t) AS n").to_list()
    assert rows == [{"n": len(set(NEAR_TEXTS))}]
