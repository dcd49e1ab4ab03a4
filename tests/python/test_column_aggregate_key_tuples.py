"""Aggregates and DISTINCT over a walk of one label grouped by two or three keys read from the
store's property columns, against the clause-by-clause interpreter.

Each key part is coded by what it is made from (a stored entry, the value a CASE or a cut
works out of one, a small Integer of arithmetic), and a key whose codes were met before finds
its group by them alone. The graph gives the codes every way to go wrong: a CASE mapping many
ages to few values and to null, texts and integers and booleans in one property, missing and
null properties, floats and negative remainders that take no code, more than sixteen values of
a part (past the codes kept side by side), keys of nearly every node distinct (where the codes
are given up part way through the walk), texts equal but for their case, nodes only the general road reads (a list, a text in
arithmetic) and nodes that fail, over several runs of the walk. The groups must come in the
order their first nodes were met, with the interpreter's values and errors.
"""
import pytest

from query_helpers import switched_answer


def mixed_graph():
    import tarn

    g = tarn.Graph()
    g.execute(
        "UNWIND range(0, 2999) AS i CREATE (:P {id: i, age: 18 + i % 61, w: i % 5 - 1,"
        " name: 'n' + toString(i % 23), flag: i % 3 = 0, score: toFloat(i % 7) / 2})")
    g.execute("MATCH (p:P) WHERE p.id % 97 = 5 SET p.age = 39.5, p.name = 4")
    g.execute("MATCH (p:P) WHERE p.id % 131 = 9 SET p.age = 'forty', p.flag = null")
    g.execute("MATCH (p:P) WHERE p.id % 151 = 3 REMOVE p.age, p.name")
    g.execute("MATCH (p:P) WHERE p.id % 173 = 1 SET p.age = null, p.w = 2.0")
    g.execute("MATCH (p:P) WHERE p.id % 191 = 8 SET p.w = [1, 2], p.name = true")
    g.execute("MATCH (p:P) WHERE p.id % 11 = 4 DETACH DELETE p")
    g.execute("MATCH (p:P) WHERE p.id % 29 = 7 AND p.name STARTS WITH 'n' "
              "SET p.name = toUpper(p.name)")
    g.execute("UNWIND range(0, 30) AS i CREATE (:Q {id: -i, age: i, w: i % 2})")
    return g


def failing_graph():
    """`w` divides and `name` is upper-cased in the keys below: fine on most nodes, failing
    first on a node well into the walk."""
    import tarn

    g = tarn.Graph()
    g.execute("UNWIND range(0, 899) AS i CREATE (:P {id: i, age: 20 + i % 50, w: 1 + i % 3,"
              " name: 'n' + toString(i % 9)})")
    g.execute("MATCH (p:P) WHERE p.id = 500 SET p.w = 0")
    g.execute("MATCH (p:P) WHERE p.id = 611 SET p.w = 'none', p.name = 12")
    return g


BAND = "CASE WHEN p.age < 30 THEN 'a' WHEN p.age < 50 THEN 'b' END"

QUERIES = [
    # A CASE with null for the rest beside a remainder, and its surface forms: a parameter,
    # brackets, a WITH passing the node on, a WHERE over the columns, no ORDER BY.
    "MATCH (p:P) WHERE p.id >= $lo RETURN " + BAND + " AS band, p.id % 3 AS k, count(*) AS n"
    " ORDER BY band, k",
    "MATCH (p:P) RETURN " + BAND + " AS band, p.id % 3 AS k, count(*) AS n",
    "MATCH (p:P) WHERE (p.id >= $lo) RETURN (CASE WHEN (p.age < $cut) THEN 'a'"
    " WHEN p.age < 50 THEN 'b' END) AS band, (p.id % $m) AS k, count(*) AS n",
    "MATCH (p:P) WITH p WHERE p.id >= $lo RETURN " + BAND + " AS band, p.id % 3 AS k,"
    " count(*) AS n ORDER BY band, k",
    "MATCH (p:P) WHERE p.id % 2 = 0 OR p.age > 60 RETURN " + BAND + " AS band,"
    " p.w AS w, count(*) AS n",
    # Stored keys of mixed kinds (texts, integers, booleans, null, missing, floats, lists).
    "MATCH (p:P) RETURN p.name AS name, p.w AS w, count(*) AS n",
    "MATCH (p:P) RETURN p.flag AS f, p.age AS age, count(*) AS n",
    "MATCH (p:P) RETURN p.missing AS m, p.w AS w, count(*) AS n",
    # Three keys; a text key beside an integer one; negative remainders and floats uncoded.
    "MATCH (p:P) RETURN p.flag AS f, p.id % 4 AS k, " + BAND + " AS band, count(*) AS n,"
    " sum(p.id) AS ids",
    "MATCH (p:P) RETURN p.name AS name, p.age % 7 AS k, count(*) AS n ORDER BY name, k",
    "MATCH (p:P) RETURN p.w % 3 AS k, substring(p.name, 0, 2) AS s, count(*) AS n",
    "MATCH (p:P) RETURN toString(p.age % 10) AS d, toUpper(p.name) AS u, count(*) AS n,"
    " max(p.id) AS top",
    "MATCH (p:P) RETURN p.score AS s, p.w AS w, count(*) AS n",
    # More than sixteen values of a part, and keys nearly all distinct (codes given up).
    "MATCH (p:P) RETURN p.age AS age, p.name AS name, count(*) AS n",
    # Codes whose ranges outgrow the table by codes side by side part way through the walk:
    # the tuples met before (k < 500 here, met again past id 2500) are found where they were.
    "MATCH (p:P) RETURN p.id % 2500 AS k, p.id % 20 AS j, count(*) AS n",
    "MATCH (p:P) WITH DISTINCT p.name AS name, p.age AS age RETURN count(*) AS n",
    "MATCH (p:P) RETURN p.id AS id, p.w AS w, count(*) AS n ORDER BY n DESC, id LIMIT 7",
    "MATCH (p:P) RETURN p.id % 1500 AS k, p.flag AS f, count(*) AS n",
    "MATCH (p:P) RETURN p.id * 2 AS k, p.id % 2 AS r, count(*) AS n ORDER BY k DESC LIMIT 3",
    # Four keys: found by their parts.
    "MATCH (p:P) RETURN p.flag AS f, p.w AS w, p.id % 2 AS r, " + BAND + " AS band,"
    " count(*) AS n",
    # Aggregates beside the keys: evaluated operands, distinct counts.
    "MATCH (p:P) RETURN " + BAND + " AS band, p.w AS w, avg(p.score) AS a,"
    " count(DISTINCT p.name) AS names, min(p.age) AS lo",
    # DISTINCT of two and three columns, sorted and not.
    "MATCH (p:P) RETURN DISTINCT " + BAND + " AS band, p.id % 3 AS k ORDER BY band, k",
    "MATCH (p:P) RETURN DISTINCT p.name AS name, p.flag AS f",
    "MATCH (p:P) WHERE p.age > 40 RETURN DISTINCT p.w AS w, p.flag AS f, p.id % 2 AS r",
    # Another label, every node.
    "MATCH (p:Q) RETURN p.w AS w, " + BAND + " AS band, count(*) AS n",
    "MATCH (p) RETURN p.w AS w, p.id % 3 AS k, count(*) AS n",
]

PARAMS = {"lo": 100, "cut": 30, "m": 3}


@pytest.mark.parametrize("query", QUERIES)
def test_key_tuples_give_the_interpreters_answer(query):
    fast = switched_answer(mixed_graph, query, PARAMS)
    assert fast == switched_answer(mixed_graph, query, PARAMS, reference=True)


FAILING_QUERIES = [
    "MATCH (p:P) RETURN p.age % 5 AS k, p.id / p.w AS q, count(*) AS n",
    "MATCH (p:P) RETURN p.w AS w, toUpper(p.name) AS u, count(*) AS n",
    "MATCH (p:P) RETURN CASE WHEN p.age < 40 THEN 'a' END AS band, p.w AS w,"
    " sum(p.id / p.w) AS s",
]


@pytest.mark.parametrize("query", FAILING_QUERIES)
def test_key_tuples_fail_as_the_interpreter_does(query):
    fast = switched_answer(failing_graph, query)
    assert fast[0] == "error"
    assert fast == switched_answer(failing_graph, query, reference=True)
