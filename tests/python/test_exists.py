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
    # Without RETURN the rows of the last clause answer, correlated with the outer row.
    ("MATCH (n {name: 'a'}) RETURN EXISTS { MATCH (n)-->(m) } AS e", [{"e": True}]),
    ("MATCH (n) RETURN n.name AS n, EXISTS { MATCH (n)-->(m) } AS e",
     [{"n": "a", "e": True}, {"n": "b", "e": True}, {"n": "c", "e": False}]),
    ("MATCH (n) RETURN n.name AS n, EXISTS { MATCH (n)-->(m) WHERE m.age = 1 } AS e",
     [{"n": "a", "e": True}, {"n": "b", "e": False}, {"n": "c", "e": False}]),
    ("RETURN EXISTS { MATCH (m:Missing) } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (a)-->(b), (b)-->(c) } AS e, "
     "EXISTS { MATCH (a)-[:LIKES]->(b), (b)-->(c) } AS f", [{"e": True, "f": False}]),
    ("MATCH (n) WHERE EXISTS { MATCH (n)-->(m) WHERE EXISTS { (m)-->() } } RETURN n.name AS n",
     [{"n": "a"}]),
    # Only the Boolean true passes a MATCH condition inside the subquery.
    ("RETURN EXISTS { MATCH (m {name: 'c'}) WHERE m.flag RETURN m } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (m {name: 'c'}) WHERE m.flag = 1 RETURN m } AS e", [{"e": True}]),
    # WITH names its items as in a query; the outer row stays visible beneath them.
    ("RETURN EXISTS { MATCH (m) WITH m RETURN m } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m) WITH m WHERE m.age > 3 RETURN m } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m) WITH m WHERE m.age > 5 RETURN m } AS e", [{"e": False}]),
    ("MATCH (n) WHERE n.age IS NOT NULL "
     "RETURN n.name AS n, EXISTS { MATCH (m) WITH m WHERE m.age < n.age } AS e ORDER BY n",
     [{"n": "a", "e": True}, {"n": "b", "e": False}]),
    # An aggregating WITH or RETURN without grouping items gives one row even without input
    # rows; with grouping items it gives one per group.
    ("RETURN EXISTS { MATCH (m:Missing) WITH count(m) AS c RETURN c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) WITH m.x AS x, count(m) AS c RETURN c } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (m) WITH m.age AS age, count(*) AS c WHERE c > 1 RETURN age } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (m) WITH count(*) AS c WHERE c > 2 RETURN c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m) RETURN count(m) AS c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m) RETURN count(m) } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m) RETURN sum(m.age) AS s } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN collect(m) AS c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN m.x AS x, count(*) AS c } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (m) RETURN m.age AS age, count(*) AS c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN collect(m)[0] AS x } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) WITH collect(m) AS ms UNWIND ms AS m RETURN m } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (m) WITH collect(m) AS ms UNWIND ms AS m RETURN m } AS e",
     [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN m UNION MATCH (k) RETURN k } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (m:Missing) RETURN m UNION ALL MATCH (k:Nope) RETURN k } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (m:Missing) UNION MATCH (k) } AS e", [{"e": True}]),
    # UNWIND expands, correlated too; SKIP and LIMIT apply.
    ("RETURN EXISTS { UNWIND [] AS x RETURN x } AS e", [{"e": False}]),
    ("RETURN EXISTS { UNWIND [] AS x } AS e", [{"e": False}]),
    ("RETURN EXISTS { UNWIND [1] AS x } AS e", [{"e": True}]),
    ("RETURN EXISTS { UNWIND [1, 2] AS x WITH x AS x WHERE x > 1 RETURN x } AS e", [{"e": True}]),
    ("MATCH (n) RETURN n.name AS n, EXISTS { UNWIND [1, 5] AS x WITH x WHERE x = n.age } AS e "
     "ORDER BY n", [{"n": "a", "e": True}, {"n": "b", "e": True}, {"n": "c", "e": False}]),
    ("RETURN EXISTS { MATCH (n) RETURN n LIMIT 0 } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) WITH n LIMIT 0 } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) WITH n LIMIT 0 RETURN count(n) AS c } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (n) RETURN n SKIP 2 } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (n) RETURN n SKIP 3 } AS e", [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) RETURN n ORDER BY n.age SKIP 2 LIMIT 1 } AS e", [{"e": True}]),
    ("RETURN EXISTS { UNWIND [1, 1, 1] AS x RETURN DISTINCT x SKIP 1 } AS e", [{"e": False}]),
    ("RETURN EXISTS { UNWIND [1, 2, 1] AS x RETURN DISTINCT x SKIP 1 } AS e", [{"e": True}]),
    ("RETURN EXISTS { MATCH (n) WITH n AS n ORDER BY n.age LIMIT 1 WHERE n.age > 3 RETURN n } AS e",
     [{"e": False}]),
    ("RETURN EXISTS { MATCH (n) WHERE n.age IS NOT NULL WITH n AS n ORDER BY n.age DESC LIMIT 1 "
     "WHERE n.age > 3 "
     "RETURN n } AS e", [{"e": True}]),
    # An optional MATCH without a kept match passes its row on with the pattern's names null.
    ("RETURN EXISTS { OPTIONAL MATCH (m:Missing) RETURN 1 AS one } AS e", [{"e": True}]),
    ("RETURN EXISTS { OPTIONAL MATCH (m:Missing) WITH m WHERE m IS NULL RETURN m } AS e",
     [{"e": True}]),
    ("MATCH (n {name: 'c'}) "
     "RETURN EXISTS { OPTIONAL MATCH (n)-->(m) WHERE m.age > 100 WITH m WHERE m IS NULL } AS e",
     [{"e": True}]),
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
    # Refused whatever the rows, and before an earlier part could answer.
    ("RETURN EXISTS { MATCH (n:Missing) CREATE (x) } AS e",
     "Internal error: Mutating clause in read-only EXISTS subquery"),
    ("RETURN EXISTS { MATCH (n) RETURN n UNION MATCH (m) SET m.x = 1 RETURN m } AS e",
     "Internal error: Mutating clause in read-only EXISTS subquery"),
    ("RETURN EXISTS { CALL my.proc() RETURN 1 AS x } AS e", "Unknown procedure: my.proc"),
    ("RETURN EXISTS { UNWIND 5 AS x RETURN x } AS e", "Type error: UNWIND requires a list, got INTEGER"),
    # A WITH drops the names it does not project, as in a query.
    ("RETURN EXISTS { MATCH (n) WITH n.name AS x RETURN n } AS e", "Variable not found: n"),
    # SKIP and LIMIT are evaluated even when no row reaches them.
    ("RETURN EXISTS { MATCH (m:Missing) RETURN m LIMIT -1 } AS e",
     "Invalid argument: LIMIT requires a non-negative integer"),
    # An aggregate needs every row of its group.
    ("RETURN EXISTS { UNWIND [1, 'a'] AS x RETURN sum(x) AS s } AS e",
     "Type error: sum() requires numeric values, got STRING"),
    ("RETURN EXISTS { UNWIND [9223372036854775807, 1] AS x RETURN sum(x) AS s } AS e",
     "Aggregation error: sum() integer overflow"),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_errors(graph, query, message):
    with pytest.raises(RuntimeError) as error:
        graph.execute(query)
    assert str(error.value) == "Query execution failed: " + message
    # Nothing was written.
    assert graph.execute("MATCH (n) RETURN count(n) AS c, count(n.x) AS x").to_list() == [
        {"c": 3, "x": 0}]


EMPTY_STORE = [
    ("RETURN EXISTS { MATCH (m) RETURN count(m) AS c } AS e", True),
    ("RETURN EXISTS { MATCH (m) RETURN count(*) } AS e", True),
    ("RETURN EXISTS { MATCH (m) WITH avg(m.x) AS a WHERE a IS NULL } AS e", True),
    ("RETURN EXISTS { MATCH (m) RETURN m } AS e", False),
    ("RETURN EXISTS { MATCH (m) } AS e", False),
    ("RETURN EXISTS { MATCH (m) RETURN m.k AS k, count(m) AS c } AS e", False),
]


@pytest.mark.parametrize("query, expected", EMPTY_STORE)
def test_empty_store(query, expected):
    assert tarn.Graph().execute(query).to_list() == [{"e": expected}]


# The body stops at its first row when nothing later needs more, so an error only a later row
# would meet is not met; a clause that needs every row still meets it. The nodes are found in
# the order they were created.
STOPS = [
    ("RETURN EXISTS { MATCH (n) RETURN n.v - 1 } AS e", True),
    ("RETURN EXISTS { MATCH (n) WHERE n.v - 1 = 0 } AS e", True),
    ("RETURN EXISTS { UNWIND [1, 'a'] AS x RETURN x - 1 } AS e", True),
    ("RETURN EXISTS { MATCH (n) WITH n.v - 1 AS w WHERE w = 0 } AS e", True),
    ("RETURN EXISTS { MATCH (n) WITH n MATCH (n) WHERE n.v - 1 = 0 RETURN n } AS e", True),
    ("RETURN EXISTS { MATCH (n) WHERE n.v - 1 = 5 } AS e",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN EXISTS { MATCH (n) RETURN n.v - 1 ORDER BY n.v SKIP 1 } AS e",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("RETURN EXISTS { MATCH (n) WITH n.v - 1 AS w ORDER BY w RETURN w } AS e",
     "Type error: Cannot subtract INTEGER from STRING"),
]


@pytest.mark.parametrize("query, expected", STOPS)
def test_stops_at_first_row(query, expected):
    g = tarn.Graph()
    g.execute("CREATE ({v: 1}), ({v: 'x'})")
    if isinstance(expected, bool):
        assert g.execute(query).to_list() == [{"e": expected}]
        return
    with pytest.raises(RuntimeError) as error:
        g.execute(query)
    assert str(error.value) == "Query execution failed: " + expected
