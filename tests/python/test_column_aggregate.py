"""Aggregates and DISTINCT over a walk of one label whose keys and operands are read from the
store's property columns, a run of nodes at a time, against the clause-by-clause interpreter.

The graph spans several runs of the walk. Most nodes give every key and operand a value the
column reads make (stored texts and integers, cuts and digits of them, integer arithmetic);
scattered among them are nodes whose values only the general evaluation gives (a float, a
boolean, a list, a missing or null property, a text where arithmetic wants a number, an
integer where substring() wants a text), so the walk hands single nodes to the general road and
takes the next ones back. The groups must still come out in the order their first nodes were
met, with the interpreter's values, and where some node fails, with the interpreter's error.
"""
import pytest

import tarn
from query_helpers import switched_answer


def mixed_graph():
    g = tarn.Graph()
    g.execute(
        "UNWIND range(0, 1399) AS i CREATE (:P {id: i, age: 20 + i % 9, w: i % 4,"
        " name: 'n' + toString(i % 37)})")
    # Odd values in the keys and operands, scattered over the runs.
    g.execute("MATCH (p:P) WHERE p.id % 211 = 7 SET p.age = 21.5, p.name = 3")
    g.execute("MATCH (p:P) WHERE p.id % 307 = 11 SET p.age = 'old', p.name = true")
    g.execute("MATCH (p:P) WHERE p.id % 401 = 13 REMOVE p.age, p.name")
    g.execute("MATCH (p:P) WHERE p.id % 503 = 17 SET p.age = null, p.name = [1, 'a']")
    g.execute("MATCH (p:P) WHERE p.id % 599 = 19 SET p.w = 2.0, p.name = 'é' + p.name")
    # Several labels on some nodes, nodes of the other label alone, holes in the walk.
    g.execute("MATCH (p:P) WHERE p.id % 5 = 0 SET p:Q")
    g.execute("UNWIND range(0, 40) AS i CREATE (:Q {id: -i, age: i, name: 'q'})")
    g.execute("MATCH (p:P) WHERE p.id % 13 = 3 DETACH DELETE p")
    g.execute("UNWIND range(0, 80) AS i CREATE (:P {id: 2000 + i, age: 30 + i % 3, w: 1,"
              " name: 'late' + toString(i % 4)})")
    return g


def integer_graph():
    """No odd values at all, so every node after the first is read on the columns; a sum of
    the largest Integers overflows only when finished."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 999) AS i CREATE (:P {id: i, age: 20 + i % 9, name: 'n' + "
              "toString(i % 11), big: 9223372036854775807 - i})")
    return g


QUERIES = [
    # Text, integer and computed keys; every aggregate kind the columns feed.
    "MATCH (p:P) RETURN p.name AS name, count(*) AS n ORDER BY name",
    "MATCH (p:P) RETURN p.name AS name, count(*) AS n",
    "MATCH (p:P) RETURN p.age AS a, count(p) AS c, count(p.age) AS ca, sum(p.id) AS s,"
    " avg(p.id) AS m, min(p.id) AS lo, max(p.id) AS hi",
    "MATCH (p:P) RETURN p.id % 10 AS g, count(*) AS n, avg(p.age) AS a ORDER BY g",
    "MATCH (p:P) RETURN (p.age - p.w) * 3 % 7 AS g, sum(p.age * 2) AS s",
    "MATCH (p:P) RETURN p.name AS name, p.w AS w, count(*) AS n",
    "MATCH (p:P) RETURN substring(p.name, 0, 2) AS i, count(*) AS n ORDER BY i",
    "MATCH (p:P) RETURN substring(p.name, 1) AS i, count(*) AS n",
    "MATCH (p:P) WHERE p.id % 211 <> 7 RETURN substring(p.name, 0, 1) AS i, count(*) AS n",
    "MATCH (p:P) RETURN toString(p.age) AS k, count(*) AS n",
    "MATCH (p:P) RETURN toString(p.id % 6) AS k, count(*) AS n",
    "MATCH (p:P) RETURN toString(p.name) AS k, count(*) AS n",
    "MATCH (p:P) RETURN sum(p.age) AS s, count(*) AS n",
    "MATCH (p:P) RETURN avg(p.age) AS a",
    "MATCH (p:P) RETURN p.w AS w, max(p.name) AS m",
    # A property read alone is fed whatever it holds; read in arithmetic too, only Integers.
    "MATCH (p:P) RETURN p.w AS w, min(p.name) AS lo, max(p.age) AS hi, count(p.name) AS c,"
    " collect(p.age)[0..6] AS some ORDER BY w",
    "MATCH (p:P) WHERE p.id % 307 <> 11 RETURN p.w AS w, sum(p.age) AS s, avg(p.age) AS a",
    "MATCH (p:P) WHERE p.id % 307 <> 11 RETURN sum(p.age) AS s, sum(p.age * 2) AS d",
    "MATCH (p:P) RETURN min(p.w) AS lo, max(p.w) + count(p.w) AS t, avg(p.w) AS a",
    "MATCH (p:P) RETURN p.nothing AS k, count(*) AS n, sum(p.nothing) AS s",
    "MATCH (p) RETURN p.never_written AS k, count(*) AS n",
    "MATCH (p) RETURN count(DISTINCT p.never_written) AS n, count(*) AS c",
    "MATCH (p:P) RETURN p.id / 0 AS k, count(*) AS n",
    # Distinct values and distinct counts.
    "MATCH (p:P) RETURN count(DISTINCT p.name) AS n, count(DISTINCT p.age) AS ages",
    "MATCH (p:P) RETURN count(DISTINCT substring(p.name, 0, 2)) AS n,"
    " count(DISTINCT toString(p.age)) AS m",
    "MATCH (p:P) RETURN p.w AS w, count(DISTINCT p.name) AS n ORDER BY w",
    "MATCH (p:P) RETURN DISTINCT p.name AS name ORDER BY name",
    "MATCH (p:P) RETURN DISTINCT p.name AS name",
    "MATCH (p:P) RETURN DISTINCT p.age AS a, p.w AS w ORDER BY a DESC, w",
    "MATCH (p:P) RETURN DISTINCT substring(p.name, 0, 1) AS i ORDER BY i SKIP 1 LIMIT 4",
    "MATCH (p:P) WITH DISTINCT p.name AS name RETURN count(*) AS n",
    # A WHERE decided over the columns, with and without nodes it cannot decide there.
    "MATCH (p:P) WHERE p.age > 24 RETURN p.name AS name, count(*) AS n ORDER BY name",
    "MATCH (p:P) WHERE p.age > 24 OR p.w = 1 RETURN p.w AS w, count(*) AS n",
    "MATCH (p:P) WHERE p.name STARTS WITH 'n1' RETURN p.age AS a, count(*) AS n ORDER BY a",
    "MATCH (p:P) WHERE p.age > 'a' RETURN p.w AS w, count(*) AS n",
    # Every surface form of one query: brackets, a parameter, a WITH that passes the node on,
    # the groups made by a WITH, a WITH that filters.
    "MATCH (p:P) WHERE (p.age > $lo) RETURN (p.name) AS name, (count(*)) AS n ORDER BY (name)",
    "MATCH (p:P) WITH p RETURN p.id % $m AS g, count(*) AS n, avg((p.age)) AS a ORDER BY g",
    "MATCH (p:P) WITH p.name AS name, count(*) AS n RETURN name, n ORDER BY name",
    "MATCH (p:P) WITH p.name AS n, p.age AS a WHERE a > $lo RETURN n, count(*) AS c ORDER BY n",
    "MATCH (p:P) RETURN substring(p.name, 0, $len) AS s, count(*) AS n",
    # Another label, several labels, no label, a label never used.
    "MATCH (p:Q) RETURN p.name AS name, count(*) AS n",
    "MATCH (p:P:Q) RETURN p.age AS a, count(*) AS n",
    "MATCH (p) RETURN p.name AS name, count(*) AS n",
    "MATCH (p:Nothing) RETURN p.name AS name, count(*) AS n",
    "MATCH (p:Nothing) RETURN count(*) AS n, sum(p.age) AS s",
    # Errors: the first node whose key or operand fails decides it, as in the interpreter.
    "MATCH (p:P) RETURN substring(p.age, 0, 1) AS k, count(*) AS n",
    "MATCH (p:P) RETURN p.name AS name, sum(p.age) AS s",
    "MATCH (p:P) RETURN p.w AS w, avg(p.name) AS a",
    "MATCH (p:P) RETURN p.name + 1 AS k, count(*) AS n",
]

PARAMS = {"lo": 22, "m": 10, "len": 2}


@pytest.mark.parametrize("query", QUERIES)
def test_column_aggregate_gives_the_interpreters_answer(query):
    fast = switched_answer(mixed_graph, query, PARAMS)
    assert fast == switched_answer(mixed_graph, query, PARAMS, reference=True)


INTEGER_QUERIES = [
    "MATCH (p:P) RETURN p.name AS name, sum(p.big) AS s",
    "MATCH (p:P) RETURN p.age AS a, sum(p.big) AS s, count(*) AS n ORDER BY a",
    "MATCH (p:P) RETURN p.age AS a, avg(p.big) AS m, min(p.big) AS lo",
    "MATCH (p:P) RETURN p.big * 2 AS k, count(*) AS n ORDER BY k LIMIT 3",
    "MATCH (p:P) RETURN count(DISTINCT p.big % 7) AS n, count(DISTINCT p.name) AS m",
    "MATCH (p:P) RETURN substring(p.name, 1, 1) AS i, count(*) AS n, sum(p.age) AS s",
    "MATCH (p:P) RETURN toString(p.age) AS k, toString(p.id % 4) AS j, count(*) AS n",
    "MATCH (p:P) RETURN DISTINCT substring(p.name, 0, 2) AS i ORDER BY i",
]


@pytest.mark.parametrize("query", INTEGER_QUERIES)
def test_column_aggregate_over_integers_gives_the_interpreters_answer(query):
    fast = switched_answer(integer_graph, query)
    assert fast == switched_answer(integer_graph, query, reference=True)
