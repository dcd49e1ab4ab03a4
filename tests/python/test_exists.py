"""EXISTS subqueries: read-only, run for the outer row, true when a row comes out."""
import pytest

import tarn

SETUP = ("CREATE (a:P {name: 'a', age: 5})-[:KNOWS]->(b:P {name: 'b', age: 1}), "
         "(c:P {name: 'c', flag: 1}), (b)-[:LIKES]->(c)")


@pytest.fixture
def graph():
    g = tarn.Graph()
    g.execute(SETUP)
    return g


ROWS = [
    ("MATCH (n) WHERE EXISTS { (n)-[:KNOWS]->() } RETURN n.name AS n", [{"n": "a"}]),
    ("MATCH (n) WHERE EXISTS { (n)-->() WHERE n.age < 3 } RETURN n.name AS n", [{"n": "b"}]),
    ("MATCH (n) RETURN n.name AS n, EXISTS { MATCH (n)-->(m) RETURN m } AS e",
     [{"n": "a", "e": True}, {"n": "b", "e": True}, {"n": "c", "e": False}]),
    # Without RETURN nothing comes out.
    ("MATCH (n {name: 'a'}) RETURN EXISTS { MATCH (n)-->(m) } AS e", [{"e": False}]),
    # Only the Boolean true passes a MATCH condition inside the subquery.
    ("RETURN EXISTS { MATCH (m {name: 'c'}) WHERE m.flag RETURN m } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (m {name: 'c'}) WHERE m.flag = 1 RETURN m } AS e", [{"e": True}]),
    # Grouping without grouping items gives one row even without input rows.
    ("RETURN EXISTS { MATCH (m:Missing) WITH count(m) AS c RETURN c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) WITH m.x AS x, count(m) AS c RETURN c } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (m) WITH m.age AS age, count(*) AS c WHERE c > 1 RETURN age } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (m) WITH count(*) AS c WHERE c > 2 RETURN c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN m UNION MATCH (k) RETURN k } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN m UNION ALL MATCH (k:Nope) RETURN k } AS e",
     [{"e": False}]),
    # UNWIND expands; SKIP and LIMIT apply.
    ("RETURN EXISTS { UNWIND [] AS x RETURN x } AS e", [{"e": False}]),
    ("RETURN EXISTS { UNWIND [1, 2] AS x WITH x AS x WHERE x > 1 RETURN x } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (n) RETURN n LIMIT 0 } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) RETURN n SKIP 2 } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (n) RETURN n SKIP 3 } AS e", [{"e": False}]),
    ("RETURN EXISTS { UNWIND [1, 1, 1] AS x RETURN DISTINCT x SKIP 1 } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) WITH n AS n ORDER BY n.age LIMIT 1 WHERE n.age > 3 RETURN n } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) WHERE n.age IS NOT NULL WITH n AS n ORDER BY n.age DESC LIMIT 1 "
     "WHERE n.age > 3 "
     "RETURN n } AS e", [{"e": True}]),
    # An optional MATCH without a match passes its row on unchanged.
    ("RETURN EXISTS { OPTIONAL MATCH (m:Missing) RETURN 1 AS one } AS e", [{"e": True}]),
    # A pattern comprehension collects one value per match, [] when none.
    ("MATCH (n) RETURN n.name AS n, [(n)-->(m) | m.name] AS out ORDER BY n",
     [{"n": "a", "out": ["b"]}, {"n": "b", "out": ["c"]}, {"n": "c", "out": []}]),
    ("MATCH (n {name: 'a'}) RETURN [p = (n)-->()-->() | length(p)] AS ls", [{"ls": [2]}]),
    ("MATCH (n {name: 'b'}) RETURN [(n)-[r]-(m) WHERE type(r) = 'LIKES' | m.name] AS ms",
     [{"ms": ["c"]}]),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_rows(graph, query, expected):
    assert graph.execute(query).to_list() == expected


ERRORS = [
    ("RETURN EXISTS { CREATE (x) RETURN x } AS e",
     "Internal error: Mutating clause in read-only EXISTS subquery"),
    ("MATCH (n) WHERE EXISTS { MATCH (n) SET n.x = 1 RETURN n } RETURN n",
     "Internal error: Mutating clause in read-only EXISTS subquery"),
    ("RETURN EXISTS { MATCH (n) FOREACH (x IN [1] | CREATE ()) RETURN n } AS e",
     "Internal error: Mutating clause in read-only EXISTS subquery"),
    ("RETURN EXISTS { MATCH (n) DETACH DELETE n RETURN n } AS e",
     "Internal error: Mutating clause in read-only EXISTS subquery"),
    ("RETURN EXISTS { CALL my.proc() RETURN 1 AS x } AS e", "Unknown procedure: my.proc"),
    # A RETURN inside the subquery does not aggregate.
    ("RETURN EXISTS { MATCH (m) RETURN count(m) } AS e", "Unknown function: count"),
    ("RETURN EXISTS { UNWIND 5 AS x RETURN x } AS e", "Type error: UNWIND requires a list, got INTEGER"),
    # An unaliased WITH item is named by its expression's debug text, so `m` is not bound.
    ("RETURN EXISTS { MATCH (m) WITH m WHERE m.age > 3 RETURN m } AS e", "Variable not found: m"),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_errors(graph, query, message):
    with pytest.raises(RuntimeError) as error:
        graph.execute(query)
    assert str(error.value) == "Query execution failed: " + message
    # Nothing was written.
    assert graph.execute("MATCH (n) RETURN count(n) AS c, count(n.x) AS x").to_list() == [
        {"c": 3, "x": 0}]


def test_empty_store():
    g = tarn.Graph()
    assert g.execute("RETURN EXISTS { MATCH (m) RETURN count(m) } AS e").to_list() == [
        {"e": False}]
