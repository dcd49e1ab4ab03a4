"""An ORDER BY ... LIMIT over grouped rows chooses the groups it keeps before their rows are
made. Ties keep the groups' first-seen order, keys that do not order totally (wide Integers
beside Floats, NaN) still sort as the whole sort does, and the first error is the one the
clause-by-clause run reports: an aggregate's before the window's."""
import pytest

from query_helpers import switched_answer
import tarn


def window_graph():
    """Groups that tie on their sums, a wide Integer and Floats as keys, NaN, nulls and a
    missing property, relationships out of their starts' order."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 19) AS i CREATE (:P {id: i, g: i % 7, w: CASE i % 5 "
              "WHEN 0 THEN null WHEN 1 THEN 9007199254740993 WHEN 2 THEN 9007199254740992.0 "
              "WHEN 3 THEN 0.0 / 0.0 ELSE i END})")
    g.execute("MATCH (a:P), (b:P) WHERE (a.id * 3 + b.id) % 7 = 2 "
              "CREATE (b)-[:K {since: 2000 + (a.id + b.id) % 4}]->(a)")
    g.execute("MATCH (a:P {id: 4}) CREATE (a)-[:K]->(a)")
    return g


QUERIES = [
    "MATCH (p:P)-[r:K]->() RETURN p.id AS id, sum(r.since) AS s ORDER BY s DESC LIMIT 4",
    "MATCH (p:P)-[r:K]->() RETURN p.g AS g, count(*) AS n ORDER BY n SKIP 2 LIMIT 3",
    "MATCH (p:P)-[r:K]->() RETURN p AS p, count(*) AS n ORDER BY n DESC LIMIT 3",
    "MATCH (p:P)-[r:K]->() WITH p, sum(r.since) AS s ORDER BY s LIMIT 5 RETURN p.id AS id, s",
    "MATCH (p:P) RETURN p.w AS w, count(*) AS n ORDER BY w LIMIT 3",
    "MATCH (p:P) RETURN p.w AS w, count(*) AS n ORDER BY w DESC LIMIT 2",
    "MATCH (p:P) RETURN p.g AS g, max(p.w) AS m ORDER BY m, g LIMIT 4",
    "UNWIND [3, 1, 2, 1, 3, 3, null] AS x RETURN x, count(*) AS n ORDER BY n DESC LIMIT 2",
    "UNWIND range(1, 50) AS x RETURN x % 9 AS k, sum(x) AS s ORDER BY s DESC LIMIT $n",
    "MATCH (p:P) RETURN p.g AS g, collect(p.id) AS ids ORDER BY g DESC LIMIT 2",
    "MATCH (p:P) RETURN p.g AS g, count(*) AS n ORDER BY g LIMIT 0",
    "MATCH (p:P) RETURN p.g AS g, count(*) AS n ORDER BY g SKIP 30 LIMIT 2",
    # A WITH that repeats the one before it is dropped; near misses keep theirs.
    "MATCH (p:P)-[r:K]->() WITH p, sum(r.since) AS s WITH p, s RETURN max(s) AS m",
    "MATCH (p:P)-[r:K]->() WITH p, sum(r.since) AS s ORDER BY s DESC LIMIT 3 WITH p, s "
    "RETURN p.id AS id, s",
    "MATCH (p:P) WITH p.g AS g, count(*) AS n WITH g AS g, n WITH g, n RETURN *",
    "MATCH (p:P) WITH p.g AS g, count(*) AS n WITH n, g RETURN *",
    "MATCH (p:P) WITH p.g AS g, count(*) AS n WITH DISTINCT g, n RETURN g, n ORDER BY g",
    "MATCH (p:P) WITH p.g AS g, count(*) AS n WITH g, n WHERE n > 2 RETURN g, n",
    "MATCH (p:P) WITH p.g AS g, count(*) AS n WITH g, n SKIP 2 RETURN g, n",
    "MATCH (p:P) WITH p.g AS g, count(*) AS n WITH g, n, 1 AS one RETURN *",
    # Errors: an aggregate's comes before the window's.
    "MATCH (p:P)-[r:K]->() RETURN p.id AS id, sum(r.since) AS s ORDER BY s LIMIT -1",
    "UNWIND [1, 'a', 2] AS x RETURN x AS k, sum(x) AS s ORDER BY k LIMIT -1",
    "UNWIND [1, 2, 3] AS x RETURN x % 2 AS k, count(*) AS n ORDER BY k LIMIT $missing",
]


@pytest.mark.parametrize("query", QUERIES)
def test_grouped_window_gives_the_interpreters_answer(query):
    fast = switched_answer(window_graph, query, {"n": 3})
    assert fast == switched_answer(window_graph, query, {"n": 3}, reference=True)
