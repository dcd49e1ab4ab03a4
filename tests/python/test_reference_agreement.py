"""Every shortcut of the executor against the clause-by-clause interpreter alone.

The private switch `tarn._set_reference_executor` makes every statement run through the
interpreter, each shortcut stepping aside. Each query here runs both ways against fresh copies
of one graph; the columns, the rows in their order, the error text and the store afterwards
must be the same, the interpreter's answer being the definition.
"""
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
]

WRITE_QUERIES = [
    "MATCH (a:P), (b:P) WHERE a.id = 1 AND b.id = 2 CREATE (a)-[:N]->(b) RETURN count(*) AS c",
    "UNWIND range(0, 9) AS i MERGE (m:P {id: i % 4}) RETURN i, m.age AS age",
    "MATCH (p:P) WHERE p.age = 21 SET p.seen = true RETURN count(*) AS c",
]


@pytest.mark.parametrize("query", SHORTCUT_QUERIES + WRITE_QUERIES)
def test_shortcut_gives_the_interpreters_answer(query):
    assert_agrees(PEOPLE, query)


@pytest.mark.parametrize("query,params", [
    ("MATCH (p:P) WHERE p.age > $lo RETURN count(*) AS c", {"lo": 22}),
    ("MATCH (p:P) WHERE p.age > $lo RETURN p.id AS id ORDER BY id LIMIT 3", {"lo": "x"}),
    ("UNWIND $ids AS i MATCH (p:P {id: i}) RETURN p.id AS id", {"ids": [1, 2.0, None, [3]]}),
    ("MATCH (p:P {id: $m.k}) RETURN p.id AS id", {"m": {"k": 9}}),
    ("MATCH (p:P) RETURN p.id AS id ORDER BY id LIMIT $n", {"n": -1}),
])
def test_shortcut_with_parameters_gives_the_interpreters_answer(query, params):
    assert_agrees(PEOPLE, query, params)
