"""ORDER BY over stored properties, read where they are stored, against the reference run.

A sort key that is a stored record's property is compared on the stored entry, and a row that
cannot be among an ORDER BY ... LIMIT's rows is dropped before any of its items is built. Each
query here runs both ways over one graph: stored texts (short, long, empty, tied), numbers,
nulls and missing keys, kinds that share no sort group, NaN, integers past 2^53 beside floats,
relationship properties; keys that are items, keys that are properties no item names, names
that shadow the variable, items that fail. Columns, rows in their order and errors must agree.
"""
import pytest

from query_helpers import graph_of, switched_answer

LONG = "z" * 300  # past the length stored in place

SORTED = [
    "UNWIND range(0, 29) AS i WITH i, ['b', 'a', 'c', 'ab', '', 'a'][i % 6] AS name "
    "CREATE (:S {id: i, name: name, v: i % 4, n: i % 7})",
    "CREATE (:S {id: 30}), (:S {id: 31, name: null, v: 2.5, n: 1}), (:S {id: 32, name: '%s', "
    "v: -1, n: 2}), (:S {id: 33, name: 'b', v: 1.0, n: 0})" % LONG,
    "CREATE (:M {id: 40, name: 7, v: 0.0 / 0.0}), (:M {id: 41, name: true, v: 9007199254740993}), "
    "(:M {id: 42, name: ['x'], v: 9007199254740992.0}), (:M {id: 43, name: 'a', v: 1}), "
    "(:M {id: 44, name: 1.5, v: 9007199254740992})",
    "MATCH (a), (b) WHERE b.id = (a.id * 7 + 1) % 45 CREATE (a)-[:R {w: a.id % 3, "
    "t: CASE a.id % 3 WHEN 0 THEN 'x' WHEN 1 THEN 'y' ELSE '' END}]->(b)",
]

QUERIES = [
    # Keys that are items, both directions, with SKIP, ties broken by arrival.
    "MATCH (p:S) RETURN p.name AS name, p.id AS id ORDER BY name, id LIMIT 7",
    "MATCH (p:S) RETURN p.name AS name, p.id AS id ORDER BY name DESC, id DESC LIMIT 7",
    "MATCH (p:S) RETURN p.name AS name ORDER BY name SKIP 4 LIMIT 5",
    "MATCH (p:S) RETURN p.name AS name, p.id AS id ORDER BY name LIMIT 9",
    "MATCH (p:S) RETURN p.v AS v, p.id AS id ORDER BY v DESC LIMIT 6",
    # Keys that are properties no item names, in brackets or not.
    "MATCH (p:S) RETURN p.id AS id ORDER BY p.name DESC, p.id DESC LIMIT 5",
    "MATCH (p:S) RETURN p.id AS id ORDER BY (p.name), p.n DESC LIMIT 8",
    "MATCH (p:S) RETURN p.id AS id ORDER BY p.missing, p.id DESC LIMIT 3",
    "MATCH (p) RETURN p.id AS id ORDER BY p.name, p.id LIMIT 10",
    "MATCH (p) RETURN p.id AS id ORDER BY p.v, p.id LIMIT 10",
    "MATCH (p:M) RETURN p.id AS id ORDER BY p.name DESC LIMIT 3",
    "MATCH (p:S)-[r:R]->(q) RETURN q.id AS q ORDER BY r.t, r.w DESC, q.id LIMIT 6",
    # Names that shadow the variable or the key: the key reads the projected value.
    "MATCH (p:S) RETURN p.id AS p ORDER BY p.name LIMIT 3",
    "MATCH (p:S) RETURN p.id AS `p.name`, p.id AS id ORDER BY p.name DESC LIMIT 3",
    "MATCH (p:S) RETURN p AS q, p.id AS id ORDER BY q.name, id LIMIT 3",
    "MATCH (p:S) RETURN p, p.id AS id ORDER BY p.name, id LIMIT 4",
    # A WHERE before the window: rows it passes, and one that fails on a later row.
    "MATCH (p:S) WHERE p.id > 3 RETURN p.name AS name, p.id AS id ORDER BY name DESC, id LIMIT 4",
    "MATCH (p) WHERE p.v <> 1 RETURN p.id AS id ORDER BY p.name, p.id DESC LIMIT 5",
    "MATCH (p:S) WHERE CASE WHEN p.id = 25 THEN p.id - 'a' ELSE true END RETURN p.id AS id "
    "ORDER BY p.name LIMIT 2",
    # Items that fail on some rows, a key that fails (it sorts as null).
    "MATCH (p:S) RETURN p.id AS id, p.id - p.name AS q ORDER BY p.name LIMIT 3",
    "MATCH (p:S) RETURN p.id AS id ORDER BY p.name - 1, id DESC LIMIT 3",
    # Rows carried through a WITH that orders and limits them.
    "MATCH (p) WITH p, p.v AS a ORDER BY a, p.id LIMIT 6 RETURN p.id AS id, a",
    "MATCH (p:S) WITH p, p.name AS a ORDER BY a DESC, p.id LIMIT 4 RETURN p.id AS id, a",
    "MATCH (p:S) WITH p.name AS n, p.id AS id RETURN n, id ORDER BY n DESC, id LIMIT 5",
    # Every row sorted.
    "MATCH (p:S) RETURN p.name AS name, p.id AS id ORDER BY name",
    "MATCH (p) RETURN p.name AS name, p.id AS id ORDER BY name DESC",
    "MATCH (p) RETURN p.id AS id ORDER BY p.v",
]


def sorted_graph():
    return graph_of(SORTED)


def answer(query, reference):
    return switched_answer(sorted_graph, query, reference=reference)


@pytest.mark.parametrize("query", QUERIES)
def test_sorted_rows_give_the_interpreters_answer(query):
    assert answer(query, False) == answer(query, True)
