"""Aggregating items that are more than one aggregate call (`count(*) + 1`, `size(collect(x))`,
`sum(x) / count(*)`) are accumulated row by row like a lone call, and each group's item is then
evaluated over its calls' values. Each query must give the interpreter's columns, rows in their
order and error text; the error cases set a failing call against a failing expression around
the calls, in other groups and items, so the order in which the interpreter meets them shows."""
import pytest

from query_helpers import switched_answer
import tarn

SETUP = (
    "CREATE (:P {g: 1, v: 1, s: 'a'}), (:P {g: 1, v: 2.5, s: 'b'}), (:P {g: 2, v: 0}),"
    " (:P {g: 2, v: 'x', s: 'c'}), (:P {g: null, v: 7}), (:P {s: 'd'}), (:P {g: 3, v: 3}),"
    " (:Q {v: 9223372036854775807})"
)


def make_graph():
    g = tarn.Graph()
    g.execute(SETUP)
    p = [row["p"] for row in g.execute("MATCH (p:P) RETURN id(p) AS p").to_list()]
    g.execute("MATCH (a:P), (b:P) WHERE id(a) = $a AND id(b) IN $b CREATE (a)-[:R {w: 2}]->(b)",
              {"a": p[0], "b": p[1:4]})
    g.execute("MATCH (a:P) WHERE id(a) = $a CREATE (a)-[:R {w: 'y'}]->(a)", {"a": p[2]})
    return g


QUERIES = [
    # Over a label scan, grouped and not, with ORDER BY, SKIP and LIMIT.
    "MATCH (p:P) RETURN p.g AS g, count(*) + 1 AS n",
    "MATCH (p:P) RETURN count(*) * 2 AS n, size(collect(p.s)) AS s",
    "MATCH (p:P) RETURN p.g AS g, size(collect(p.s)) AS n ORDER BY n DESC, g",
    "MATCH (p:P) WHERE p.v <> 'x' RETURN p.g AS g, sum(p.v) * 1.0 / count(*) AS m ORDER BY g",
    "MATCH (p:P) RETURN p.g AS g, collect(p.s) + ['z'] AS l, [0] + collect(p.v) AS k",
    "MATCH (p:P) RETURN p.g AS g, CASE WHEN count(p.s) > 1 THEN 'many' ELSE 'few' END AS c",
    "MATCH (p:P) RETURN p.g AS g, max(p.g) - min(p.g) + $one AS d ORDER BY d LIMIT 2",
    "MATCH (p:P) RETURN p.g AS g, collect(p.s)[0] AS first, count(DISTINCT p.s) + 0 AS n SKIP 1",
    "MATCH (p:P) RETURN DISTINCT count(*) % 2 AS odd",
    "MATCH (p:P) RETURN p.g AS g, toString(count(*)) + '!' AS t, (count(*)) AS c",
    # Over no rows: one group without grouping items, none with them.
    "MATCH (p:P) WHERE p.v > 99 RETURN count(*) + 1 AS n, size(collect(p.v)) AS s",
    "MATCH (p:P) WHERE p.v > 99 RETURN p.g AS g, count(*) + 1 AS n",
    # Over hops, and after a WITH.
    "MATCH (a:P)-[r:R]->(b) RETURN b.g AS g, count(*) + 1 AS n, max(r.w) + 0 AS w",
    "MATCH (a:P)-[r:R]->(b:P) RETURN a.g AS g, count(b) * 10 + count(*) AS n ORDER BY g",
    "MATCH (p:P) WITH p.g AS g, p.v AS v RETURN g, size(collect(v)) - 1 AS n",
    "MATCH (p:P) WITH p.g AS g, count(*) + 1 AS n RETURN g, n ORDER BY g",
    # Not taken (a variable or scope outside the calls): the whole-list road answers alike.
    "MATCH (p:P) RETURN p.g AS g, p.g + count(*) AS n",
    "MATCH (p:P) RETURN p.g AS g, [x IN collect(p.v) WHERE x > 1] AS big",
    # Errors: in a call, around the calls, in both, in another group or item.
    "MATCH (p:P) RETURN p.g AS g, sum(p.v) + 1 AS n",
    "MATCH (p:P) RETURN p.g AS g, count(*) / 0 AS n",
    "MATCH (p:P) RETURN p.g AS g, count(*) / (count(*) - 2) AS a, sum(p.v) AS b",
    "MATCH (p:P) RETURN p.g AS g, sum(p.v) AS a, count(*) / (count(*) - 2) AS b",
    "MATCH (p:P) RETURN p.g AS g, CASE WHEN count(*) = 2 THEN range(0, count(*), 0) END AS a,"
    " sum(p.v) AS b",
    "MATCH (p:P) RETURN p.g AS g, sum(p.v) AS a,"
    " CASE WHEN count(*) = 2 THEN range(0, count(*), 0) END AS b",
    "MATCH (p:P) RETURN p.g AS g, CASE WHEN count(*) = 1 THEN range(0, count(*), 0) END AS a,"
    " sum(p.v) AS b",
    "MATCH (p:P) RETURN p.g AS g,"
    " CASE WHEN count(*) = 2 THEN toUpper(count(*)) END + sum(p.v) AS n",
    "MATCH (p:P) RETURN p.g AS g,"
    " sum(p.v) + CASE WHEN count(*) = 2 THEN toUpper(count(*)) END AS n",
    "MATCH (p:P) RETURN p.g AS g, (sum(p.g) + 9223372036854775807) + sum(p.v) AS n",
    "MATCH (q:Q) RETURN sum(q.v) + 1 AS n",
    "MATCH (a:P)-[r:R]->(b) RETURN b.g AS g, sum(r.w) * 2 AS n",
    "MATCH (p:P) RETURN count(*) + $missing AS n",
]

PARAMS = {"one": 1}


@pytest.mark.parametrize("query", QUERIES)
def test_composite_items_give_the_interpreters_answer(query):
    expected = switched_answer(make_graph, query, PARAMS, reference=True)
    assert switched_answer(make_graph, query, PARAMS) == expected
