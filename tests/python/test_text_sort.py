"""A whole ORDER BY whose first key is a text in every row: rows come in the order of the texts'
bytes, ties kept in arrival order, however the texts share or differ in their leading bytes
(shorter than eight, exactly eight, a zero byte inside, one the other's beginning, non-ASCII,
long, repeated). The order is checked against a stable sort by the texts' UTF-8 bytes, and
every query against the reference run too, over stored rows and over unwound ones."""
import pytest

import tarn
from query_helpers import graph_of, switched_answer

TEXTS = ["abcdefgh", "abcdefg", "abcdefgh\x00", "abcdefghi", "abcdefghij", "abcdefgz", "", "a",
         "a\x00", "a\x00b", "\u00e9t\u00e9", "\u00e9", "z" * 300, "z" * 299 + "y", "\U0001f600",
         "Milo Moreau", "Milo Morx", "B", "b"]
# Each text several times, in an order that puts equal texts far apart.
ROWS = [{"id": i, "s": TEXTS[(i * 7) % len(TEXTS)]} for i in range(len(TEXTS) * 4)]


def text_graph():
    return graph_of(["UNWIND $rows AS r CREATE (:T {id: r.id, s: r.s})"], {"rows": ROWS})


def by_bytes(row):
    return row["s"].encode("utf-8")


# query, and the expected rows made from ROWS by stable sorts (the last sort the first key).
CASES = [
    ("MATCH (t:T) RETURN t.s AS s, t.id AS id ORDER BY s",
     lambda rows: sorted(rows, key=by_bytes)),
    ("MATCH (t:T) RETURN t.s AS s, t.id AS id ORDER BY s DESC",
     lambda rows: sorted(rows, key=by_bytes, reverse=True)),
    ("MATCH (t:T) RETURN t.s AS s, t.id AS id ORDER BY t.s, id DESC",
     lambda rows: sorted(sorted(rows, key=lambda r: -r["id"]), key=by_bytes)),
    ("MATCH (t:T) RETURN t.s AS s, t.id AS id ORDER BY s DESC, t.id % 3",
     lambda rows: sorted(sorted(rows, key=lambda r: r["id"] % 3), key=by_bytes, reverse=True)),
    ("UNWIND $rows AS r RETURN r.s AS s, r.id AS id ORDER BY s",
     lambda rows: sorted(rows, key=by_bytes)),
    ("UNWIND $rows AS r RETURN r.s AS s, r.id AS id ORDER BY s DESC SKIP 5",
     lambda rows: sorted(rows, key=by_bytes, reverse=True)[5:]),
]


@pytest.mark.parametrize("query, expected", CASES)
def test_rows_come_in_the_order_of_their_texts_bytes(query, expected):
    got = list(text_graph().execute(query, {"rows": ROWS}))
    assert got == [{"s": r["s"], "id": r["id"]} for r in expected(ROWS)]


REFERENCE_QUERIES = [query for query, _ in CASES] + [
    # A null, a number or a list among the texts: the general comparison orders the column.
    "UNWIND $rows + [{id: -1}, {id: -2, s: 3}, {id: -3, s: ['a']}] AS r "
    "RETURN r.s AS s, r.id AS id ORDER BY s",
    "UNWIND $rows + [{id: -1}] AS r RETURN r.s AS s, r.id AS id ORDER BY s DESC, id",
    # A second key of mixed kinds after a text.
    "UNWIND $rows AS r RETURN r.s AS s, r.id AS id "
    "ORDER BY s, CASE r.id % 3 WHEN 0 THEN 'x' WHEN 1 THEN 1.5 ELSE null END, id DESC",
]


@pytest.mark.parametrize("query", REFERENCE_QUERIES)
def test_text_sorts_give_the_interpreters_answer(query):
    def answer(reference):
        return switched_answer(text_graph, query, {"rows": ROWS}, reference=reference)

    assert answer(False) == answer(True)
