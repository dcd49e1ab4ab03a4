"""Aggregates over a walk of one label whose keys and operands are expressions of the node's
stored properties of any shape the compiled form takes (CASE, comparisons, function calls,
arithmetic, coalesce), evaluated node by node over the entries the walk reads from the store's
property columns, against the clause-by-clause interpreter.

One key often reads one property of many values that it maps to few groups (a CASE over an
age); the walk then works a value out once per distinct entry. The graph mixes cell kinds in one
property (an integer, a float, a text, a boolean, a list), leaves it missing or null on some
nodes, and spans several runs of the walk, so nodes the evaluation cannot take, or on which it
fails, go to the general road among nodes it takes. Groups must come in the order their first
nodes were met, with the interpreter's values and, where a node fails, its error.
"""
import pytest

from query_helpers import switched_answer


def mixed_graph():
    import tarn

    g = tarn.Graph()
    g.execute(
        "UNWIND range(0, 1299) AS i CREATE (:P {id: i, age: 18 + i % 61, w: i % 5,"
        " name: 'n' + toString(i % 23), score: toFloat(i % 7) / 2})")
    g.execute("MATCH (p:P) WHERE p.id % 97 = 5 SET p.age = 39.5, p.score = 'high'")
    g.execute("MATCH (p:P) WHERE p.id % 131 = 9 SET p.age = 'forty', p.name = 7")
    g.execute("MATCH (p:P) WHERE p.id % 151 = 3 REMOVE p.age, p.score")
    g.execute("MATCH (p:P) WHERE p.id % 173 = 1 SET p.age = null, p.name = null")
    g.execute("MATCH (p:P) WHERE p.id % 191 = 8 SET p.age = true, p.w = [1, 2]")
    g.execute("MATCH (p:P) WHERE p.id % 11 = 4 DETACH DELETE p")
    g.execute("UNWIND range(0, 30) AS i CREATE (:Q {id: -i, age: i})")
    return g


def failing_graph():
    """The keys below divide by `w` and upper-case `age`: both are fine on most nodes (a zero
    divisor gives null), and fail first on a node well into the walk."""
    import tarn

    g = tarn.Graph()
    g.execute("UNWIND range(0, 899) AS i CREATE (:P {id: i, age: 20 + i % 50, w: 1 + i % 3,"
              " name: 'n' + toString(i % 9)})")
    g.execute("MATCH (p:P) WHERE p.id = 500 SET p.w = 0, p.age = 45")
    g.execute("MATCH (p:P) WHERE p.id = 611 SET p.w = 'none', p.age = 44")
    g.execute("MATCH (p:P) WHERE p.id = 700 SET p.name = 12")
    return g


CASE_BAND = "CASE WHEN p.age < 40 THEN 'young' ELSE 'old' END"

QUERIES = [
    # A CASE key over one property of mixed kinds, and its surface forms: brackets, a
    # parameter, a WITH passing the node on, a WHERE over the columns, no ORDER BY.
    "MATCH (p:P) RETURN " + CASE_BAND + " AS band, count(*) AS n ORDER BY band",
    "MATCH (p:P) RETURN " + CASE_BAND + " AS band, count(*) AS n",
    "MATCH (p:P) RETURN (CASE WHEN (p.age < $cut) THEN ('young') ELSE 'old' END) AS band,"
    " count(*) AS n ORDER BY band",
    "MATCH (p:P) WITH p RETURN CASE WHEN p.age < $cut THEN 'young' ELSE 'old' END AS band,"
    " count(*) AS n",
    "MATCH (p:P) WHERE p.id % 3 <> 1 RETURN " + CASE_BAND + " AS band, count(*) AS n",
    "MATCH (p:P) WHERE p.age >= 30 RETURN " + CASE_BAND + " AS band, count(*) AS n",
    # No ELSE (null for the rest), simple CASE, a key null for some nodes.
    "MATCH (p:P) RETURN CASE WHEN p.age < 30 THEN 'a' WHEN p.age < 50 THEN 1 END AS k,"
    " count(*) AS n",
    "MATCH (p:P) RETURN CASE p.w WHEN 0 THEN 'zero' WHEN 1 THEN 1.5 WHEN 2 THEN 2 ELSE p.w END"
    " AS k, count(*) AS n",
    "MATCH (p:P) RETURN CASE p.age WHEN 39.5 THEN 'half' WHEN 'forty' THEN 'text' END AS k,"
    " count(*) AS n ORDER BY k",
    # A key whose values are an integer, a float and a text by turns.
    "MATCH (p:P) RETURN CASE WHEN p.w = 0 THEN p.id % 4 WHEN p.w = 1 THEN p.score"
    " ELSE p.name END AS k, count(*) AS n",
    # Comparisons, function calls, arithmetic, coalesce, several properties in one key.
    "MATCH (p:P) RETURN p.age < 40 AS young, count(*) AS n",
    "MATCH (p:P) RETURN p.age >= 30 AND p.w > 2 AS k, count(*) AS n",
    "MATCH (p:P) RETURN coalesce(p.score, p.age, -1) AS k, count(*) AS n",
    "MATCH (p:P) RETURN toUpper(p.name) AS k, count(*) AS n ORDER BY k",
    "MATCH (p:P) RETURN size(p.name) AS k, count(*) AS n",
    "MATCH (p:P) RETURN p.age * 1.5 AS k, count(*) AS n ORDER BY k LIMIT 5",
    "MATCH (p:P) RETURN p.score + p.w AS k, count(*) AS n",
    "MATCH (p:P) RETURN p.age IN [20, 30, 40.0, 'forty'] AS k, p.name STARTS WITH 'n1' AS s,"
    " count(*) AS n",
    "MATCH (p:P) RETURN p.missing IS NULL AS k, count(*) AS n",
    # Several keys: a stored one beside a computed one, each computed one of one property
    # worked out once per distinct entry (an integer, a text by its code).
    "MATCH (p:P) RETURN p.w AS w, " + CASE_BAND + " AS band, count(*) AS n ORDER BY w, band",
    "MATCH (p:P) RETURN toUpper(p.name) AS k, p.w % 2 AS w, max(toLower(p.name)) AS m,"
    " count(*) AS n",
    # Aggregates of a CASE and of other expressions; distinct counts of them.
    "MATCH (p:P) RETURN sum(CASE WHEN p.age < 40 THEN 1 ELSE 0 END) AS young, count(*) AS n",
    "MATCH (p:P) RETURN p.w AS w, avg(CASE WHEN p.age < 40 THEN p.score END) AS a,"
    " min(CASE WHEN p.age < 40 THEN p.name END) AS lo, max(p.age * 2.0) AS hi",
    "MATCH (p:P) RETURN " + CASE_BAND + " AS band, sum(p.score) AS s, count(p.score) AS c",
    "MATCH (p:P) RETURN count(DISTINCT CASE WHEN p.age < 40 THEN p.name END) AS n",
    "MATCH (p:P) RETURN p.w AS w, count(DISTINCT p.age < 40) AS n ORDER BY w",
    "MATCH (p:P) RETURN DISTINCT " + CASE_BAND + " AS band ORDER BY band",
    # A key no node has, on another label, on every node.
    "MATCH (p:Q) RETURN " + CASE_BAND + " AS band, count(*) AS n",
    "MATCH (p) RETURN " + CASE_BAND + " AS band, count(*) AS n",
    # Failures: the first failing node decides, as in the interpreter.
    "MATCH (p:P) RETURN CASE WHEN p.age < 40 THEN 1 ELSE p.name + 1 END AS k, count(*) AS n",
    "MATCH (p:P) RETURN p.w AS w, sum(CASE WHEN p.age < 40 THEN p.name ELSE 0 END) AS s",
]

PARAMS = {"cut": 40}


@pytest.mark.parametrize("query", QUERIES)
def test_evaluated_keys_give_the_interpreters_answer(query):
    fast = switched_answer(mixed_graph, query, PARAMS)
    assert fast == switched_answer(mixed_graph, query, PARAMS, reference=True)


FAILING_QUERIES = [
    "MATCH (p:P) RETURN CASE WHEN p.age > 40 THEN p.id / p.w ELSE 0 END AS k, count(*) AS n",
    "MATCH (p:P) RETURN CASE WHEN p.id > 600 THEN toUpper(p.age) ELSE 'x' END AS k,"
    " count(*) AS n",
    "MATCH (p:P) RETURN toUpper(p.name) AS k, count(*) AS n",
    "MATCH (p:P) RETURN p.w AS w, sum(p.id / p.w) AS s, count(*) AS n",
    "MATCH (p:P) RETURN count(DISTINCT p.id % p.w) AS n",
]


@pytest.mark.parametrize("query", FAILING_QUERIES)
def test_evaluated_keys_fail_as_the_interpreter_does(query):
    fast = switched_answer(failing_graph, query)
    assert fast[0] == "error"
    assert fast == switched_answer(failing_graph, query, reference=True)
