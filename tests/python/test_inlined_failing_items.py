"""A WITH that names values, some of which may fail, inlined into the MATCH and RETURN after it.

The written part evaluates every WITH item on every match before its WHERE, so its first error
is the first failing item of the first failing match. Inlined, an item is evaluated where it is
read: the rewrite applies only where each item that may fail is read on every match, and an
error of the inlined run is met again by running the part as written. Every query here must
give the interpreter's columns, rows and error text.
"""
import pytest

import tarn
from query_helpers import switched_answer

CLEAN = [
    "UNWIND range(1, 40) AS i CREATE (:P {id: i, age: 18 + (i * 7) % 50, name: 'n' + toString(i % 5)})",
]
# Node 5's age is a text (both its subtraction and its doubling fail), node 12 has none.
FAILING = CLEAN + [
    "MATCH (p:P {id: 5}) SET p.age = 'old'",
    "MATCH (p:P {id: 12}) REMOVE p.age",
]
# Only the last node fails: an error met after most rows are made.
LATE = CLEAN + ["MATCH (p:P {id: 40}) SET p.age = 'late'"]

QUERIES = [
    # Read by the WHERE's first operand on every match.
    "MATCH (p:P) WITH p, p.age * 2 AS a WHERE a > 100 RETURN count(*) AS c",
    "MATCH (p:P) WITH p, p.age * 2 AS a WHERE a > 100 RETURN p.id AS id ORDER BY id",
    "MATCH (p:P) WITH p.id AS id, p.age * 2 AS a WHERE (a > 60 AND id > 3) RETURN id, a ORDER BY id",
    # Two items that may fail, both compared: the written part meets the subtraction first.
    "MATCH (p:P) WITH p, p.age - 1 AS x, p.age * 2 AS y WHERE y > x RETURN count(*) AS c",
    "MATCH (p:P) WITH p.age * 2 AS y, p.age - 1 AS x WHERE x < y RETURN sum(x) AS s",
    # Without a WHERE: a grouping key, an aggregate's operand, a plain item without a window.
    "MATCH (p:P) WITH p.age + 1 AS a RETURN a, count(*) AS c ORDER BY a",
    "MATCH (p:P) WITH p.age * 2 AS a, p.name AS n RETURN n, max(a) AS m ORDER BY n",
    "MATCH (p:P) WITH p, p.age - 1 AS x RETURN p.id AS id, x ORDER BY id",
    "MATCH (p:P) WITH p.age - 1 AS x, p.age * 2 AS y RETURN count(x) + sum(y) AS t",
    # Read on some matches alone: left to the written form, whose answer stands.
    "MATCH (p:P) WITH p, p.age * 2 AS a WHERE p.id > 6 AND a > 100 RETURN count(*) AS c",
    "MATCH (p:P) WITH p, p.age * 2 AS a WHERE p.id > 100 RETURN count(*) AS c",
    "MATCH (p:P) WITH p, p.age - 1 AS x RETURN p.id AS id, x ORDER BY id LIMIT 3",
    "MATCH (p:P) WITH p, p.age - 1 AS x RETURN CASE WHEN p.id > 10 THEN x END AS v",
    "MATCH (p:P) WITH p.name AS n, p.age * 2 AS a RETURN n ORDER BY n",
]


@pytest.mark.parametrize("setup", [CLEAN, FAILING, LATE], ids=["clean", "failing", "late"])
@pytest.mark.parametrize("query", QUERIES)
def test_inlined_items_give_the_written_answer(setup, query):
    def make():
        g = tarn.Graph()
        for statement in setup:
            g.execute(statement)
        return g

    assert switched_answer(make, query) == switched_answer(make, query, reference=True)


# Either way round the WHERE reads them, the written part meets the subtraction first.
@pytest.mark.parametrize("where", ["y > x", "x > y"])
def test_the_first_error_is_the_written_parts(where):
    g = tarn.Graph()
    for statement in FAILING:
        g.execute(statement)
    with pytest.raises(RuntimeError, match="Cannot subtract INTEGER from STRING"):
        g.execute("MATCH (p:P) WITH p, p.age - 1 AS x, p.age * 2 AS y WHERE " + where +
                  " RETURN count(*) AS c")
