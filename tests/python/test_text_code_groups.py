"""Groups, DISTINCT values and distinct counts of a stored text found by the text's code in the
store's column of its key, against the clause-by-clause interpreter.

A scan that groups by a stored text asks the store for the key's column once and then finds
each node's group by the code its text carries there, and a distinct value of a text, a cut of
it or toString() of a small integer by the entry it was made from. The column is kept current
through writes, so the graph here is scanned once, then written (texts changed to new ones, to
ones other nodes hold, to integers that print as another node's text, removed, nodes deleted
and made again in their slots, labels added and removed), then scanned again: codes freed and
given to other texts must never put a node in its old text's group.
"""
import pytest

from query_helpers import switched_answer

LONG = "a text long enough to be kept apart from its node's entries " * 2

QUERIES = [
    "MATCH (p:P) RETURN p.name AS name, count(*) AS n ORDER BY name",
    "MATCH (p:P) RETURN p.name AS name, count(*) AS n, min(p.age) AS lo",
    "MATCH (p:P) WITH p.name AS name, count(*) AS n RETURN name, n ORDER BY n DESC, name",
    "MATCH (p:P) RETURN DISTINCT p.name AS name",
    "MATCH (p:P) WITH DISTINCT p.name AS name RETURN count(*) AS n",
    "MATCH (p:P) RETURN count(DISTINCT p.name) AS n, count(DISTINCT p.age) AS ages",
    "MATCH (p:P) RETURN count(DISTINCT toString(p.name)) AS n, count(DISTINCT p.age % 3) AS m",
    "MATCH (p:P) RETURN substring(p.name, 0, 2) AS k, count(*) AS n",
    "MATCH (p:P) RETURN toString(p.name) AS k, count(*) AS n ORDER BY k",
    "MATCH (p:P) RETURN toString(p.age) AS k, count(*) AS n",
    "MATCH (p:P) WHERE p.age > 20 RETURN p.name AS name, count(*) AS n ORDER BY name",
    "MATCH (p:P) RETURN p.name AS name, p.age AS age, count(*) AS n",
    "MATCH (p) RETURN p.name AS name, count(*) AS n",
]

# Written after the first scan. Ages and names mix kinds so that a small integer and a text
# print alike ('7' and 7, '33' and 33) under toString().
WRITES = [
    "MATCH (p:P) WHERE p.i % 5 = 0 SET p.name = 'Zed ' + toString(p.i % 3)",
    "MATCH (p:P) WHERE p.i % 7 = 1 SET p.name = 'Ada Berg'",
    "MATCH (p:P) WHERE p.i % 11 = 2 SET p.name = p.i % 4",
    "MATCH (p:P) WHERE p.i % 13 = 3 SET p.name = toString(p.i % 4)",
    "MATCH (p:P) WHERE p.i % 17 = 4 REMOVE p.name",
    "MATCH (p:P) WHERE p.i % 19 = 5 SET p.name = $long",
    "MATCH (p:P) WHERE p.i % 23 = 6 SET p.age = toString(p.age)",
    "MATCH (p:P) WHERE p.i % 9 = 8 DETACH DELETE p",
    "UNWIND range(0, 29) AS i CREATE (:P {i: 1000 + i, name: 'New ' + toString(i % 4), "
    "age: i % 5})",
    "MATCH (p:P) WHERE p.i % 29 = 7 REMOVE p:P",
    "MATCH (q) WHERE q.i % 31 = 9 SET q:P",
]


def make_graph(writes):
    def build():
        from query_helpers import graph_of

        first = "Ada Bo Cleo Dev Eli Fay".split()
        last = "Berg Costa Dahl Fox".split()
        g = graph_of([
            "UNWIND range(0, 299) AS i CREATE (:P {i: i, name: $first[i % 6] + ' ' + "
            "$last[(i / 6) % 4], age: (i * 7) % 40})",
            "CREATE (:Q {i: 9, name: 'Ada Berg', age: 7})",
        ], {"first": first, "last": last})
        for query in QUERIES:  # builds the columns, and their codes, before the writes
            g.execute(query)
        for write in WRITES[:writes]:
            g.execute(write, {"long": LONG})
        return g

    return build


@pytest.mark.parametrize("writes", [0, 3, len(WRITES)])
@pytest.mark.parametrize("query", QUERIES)
def test_text_groups_after_writes_agree_with_the_reference(query, writes):
    fast = switched_answer(make_graph(writes), query)
    reference = switched_answer(make_graph(writes), query, reference=True)
    assert fast == reference


def test_counts_read_by_code_are_exact():
    g = make_graph(0)()
    rows = g.execute("MATCH (p:P) RETURN p.name AS name, count(*) AS n ORDER BY name").to_list()
    assert len(rows) == 24 and {row["n"] for row in rows} == {12, 13}
    g.execute("MATCH (p:P) WHERE p.name = 'Ada Berg' SET p.name = 'Bo Costa'")
    g.execute("CREATE (:P {name: 'Ada Berg'})")
    counts = {row["name"]: row["n"] for row in g.execute(
        "MATCH (p:P) RETURN p.name AS name, count(*) AS n").to_list()}
    assert counts["Ada Berg"] == 1 and counts["Bo Costa"] == 26
    assert g.execute("MATCH (p:P) RETURN count(DISTINCT p.name) AS n").to_list() == [{"n": 24}]
