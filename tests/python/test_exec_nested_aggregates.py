"""Aggregates at any depth of a projection item: each is computed over its group, and the rest
of the item is evaluated over the group's values as any expression is; the items without an
aggregate are the grouping keys. Scopes that bind their own variables are not searched."""
import pytest

import tarn
from query_helpers import FAILED

# Two P nodes in group 1 with a relationship each, one in group 2 without.
GRAPH = ("CREATE (:P {name: 'a', g: 1, v: 1})-[:K]->(:Q {name: 'q1'}),"
         " (:P {name: 'b', g: 1, v: 2})-[:K]->(:Q {name: 'q2'}), (:P {name: 'c', g: 2, v: 5})")


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


def rows(query, g=None):
    return (g or tarn.Graph()).execute(query).to_list()


UNWOUND = [
    # Index and slice access, membership, brackets, CASE in both forms, comparisons.
    ("UNWIND [1, 2, 3] AS x RETURN collect(x)[0] AS f, collect(x)[-1] AS l, collect(x)[1..] AS t",
     [{"f": 1, "l": 3, "t": [2, 3]}]),
    ("UNWIND [1, 2, 3] AS x RETURN max(x) IN [3] AS m, min(x) IN [3] AS n",
     [{"m": True, "n": False}]),
    ("UNWIND [1, 2, 3] AS x RETURN (count(*)) AS c, ((sum(x))) AS s", [{"c": 3, "s": 6}]),
    ("UNWIND [1, 2, 3] AS x RETURN CASE WHEN count(*) > 2 THEN 'many' ELSE 'few' END AS c",
     [{"c": "many"}]),
    ("UNWIND [1, 2, 3] AS x RETURN CASE count(*) WHEN 3 THEN 'three' ELSE 'other' END AS c",
     [{"c": "three"}]),
    ("UNWIND [1, 2, 3] AS x RETURN collect(x) = [1, 2, 3] AS e, collect(x) <> [1] AS n,"
     " NOT collect(x) AS f", [{"e": True, "n": True, "f": False}]),
    ("UNWIND [1, 2, 3] AS x RETURN size(collect(x)) > 2 AND sum(x) = 6 AS b", [{"b": True}]),
    # Property access on an aggregate, map literals, string and null predicates.
    ("UNWIND [{a: 1}, {a: 2}] AS m"
     " RETURN collect(m)[1].a AS a, {s: count(*), l: collect(m.a)}.l AS l",
     [{"a": 2, "l": [1, 2]}]),
    ("UNWIND [1, 2] AS x RETURN {s: sum(x), l: collect(x)} AS m", [{"m": {"s": 3, "l": [1, 2]}}]),
    ("UNWIND ['ab', 'b'] AS x RETURN min(x) STARTS WITH 'a' AS s, max(x) IS NULL AS n,"
     " min(x) IS NOT NULL AS nn", [{"s": True, "n": False, "nn": True}]),
    # reduce and comprehensions over an aggregated list.
    ("UNWIND [1, 2, 3] AS x RETURN reduce(s = 0, y IN collect(x) | s + y) AS r", [{"r": 6}]),
    ("UNWIND [1, 2, 3] AS x RETURN size([y IN collect(x) WHERE y > 1]) AS n", [{"n": 2}]),
    # Aggregate values keep their kind through the operators around them.
    ("UNWIND [date('2020-01-01'), date('2021-01-01')] AS d RETURN max(d) + duration('P1D') AS m",
     [{"m": "2021-01-02"}]),
    ("UNWIND [datetime('2020-01-01T10:00Z'), datetime('2021-03-04T10:00Z')] AS d"
     " RETURN date.truncate('month', max(d)) AS m", [{"m": "2021-03-01"}]),
    # The rest of an item reads its plain parts on the group's first row.
    ("UNWIND [1, 2, 3] AS x RETURN x + count(*) AS s", [{"s": 4}]),
    # Grouping keys are the items without an aggregate.
    ("UNWIND [1, 2, 2] AS x RETURN x, [x, count(*)] AS p ORDER BY x",
     [{"x": 1, "p": [1, 1]}, {"x": 2, "p": [2, 2]}]),
    ("UNWIND [1, 2, 3, 4] AS x RETURN x % 2 AS k, collect(x)[0] AS f,"
     " CASE WHEN sum(x) > 4 THEN 'big' END AS b ORDER BY k",
     [{"k": 0, "f": 2, "b": "big"}, {"k": 1, "f": 1, "b": None}]),
    ("UNWIND [1, 2, 2] AS x RETURN x, (count(*)) AS c ORDER BY x",
     [{"x": 1, "c": 1}, {"x": 2, "c": 2}]),
    # Over no rows: one row when nothing groups, none when something does.
    ("UNWIND [] AS x RETURN collect(x)[0] AS f, (count(*)) AS c", [{"f": None, "c": 0}]),
    ("UNWIND [] AS x RETURN CASE WHEN count(*) = 0 THEN 'none' ELSE x END AS c", [{"c": "none"}]),
    ("UNWIND [] AS x RETURN x + count(*) AS s, collect(x) + [1] AS l", [{"s": None, "l": [1]}]),
    ("UNWIND [] AS x RETURN x, collect(x)[0] AS f", []),
]


@pytest.mark.parametrize("query, expected", UNWOUND)
def test_unwound(query, expected):
    assert repr(rows(query)) == repr(expected)


MATCHED = [
    ("MATCH (n:P) RETURN n.g AS g, collect(n.v)[0] AS first, (count(*)) AS c ORDER BY g",
     [{"g": 1, "first": 1, "c": 2}, {"g": 2, "first": 5, "c": 1}]),
    ("MATCH (n:P) RETURN (count(n)) AS c, count(*) + 1 AS d", [{"c": 3, "d": 4}]),
    ("MATCH (n:P)-[:K]->(m) RETURN n.name AS name, (count(*)) AS c ORDER BY name",
     [{"name": "a", "c": 1}, {"name": "b", "c": 1}]),
    ("MATCH (n:P) WHERE n.v > 1 RETURN n.g AS g, sum(n.v) + 1 AS s ORDER BY g",
     [{"g": 1, "s": 3}, {"g": 2, "s": 6}]),
    ("MATCH (n:P)-[r:K]->() RETURN startNode(collect(r)[0]).name AS s", [{"s": "a"}]),
    ("MATCH (n:P) RETURN collect(n)[0]:P AS p, collect(n)[0]:Q AS q", [{"p": True, "q": False}]),
    # ORDER BY finds such an item by its text or its name; DISTINCT and LIMIT follow.
    ("MATCH (n:P) RETURN n.g AS g, sum(n.v) * 10 AS s ORDER BY sum(n.v) * 10 DESC",
     [{"g": 2, "s": 50}, {"g": 1, "s": 30}]),
    ("MATCH (n:P) RETURN n.g AS g, -sum(n.v) AS s ORDER BY s",
     [{"g": 2, "s": -5}, {"g": 1, "s": -3}]),
    ("MATCH (n:P) RETURN n.g AS g, collect(n.name)[0] + '!' AS s ORDER BY s DESC LIMIT 1",
     [{"g": 2, "s": "c!"}]),
    ("MATCH (n:P) RETURN DISTINCT n.g AS g, size(collect(n)) > 1 AS many ORDER BY g",
     [{"g": 1, "many": True}, {"g": 2, "many": False}]),
    # WITH, with and without WHERE over the grouped rows.
    ("MATCH (n:P) WITH n.g AS g, size(collect(n)) AS k WHERE k > 1 RETURN g, k",
     [{"g": 1, "k": 2}]),
    ("MATCH (n:P) WITH collect(n.v)[0] AS f, count(*) + 1 AS c RETURN f, c", [{"f": 1, "c": 4}]),
    # No match: the item is evaluated once over no rows, its plain parts reading null.
    ("MATCH (n:Nope) RETURN collect(n.x)[0] AS f", [{"f": None}]),
    ("MATCH (n:Nope) RETURN n.name + count(*) AS c", [{"c": None}]),
    ("MATCH (n:Nope) RETURN n.g AS g, collect(n)[0] AS f", []),
]


def clause_by_clause(query):
    """The query with `WITH * SKIP 0` after its MATCH, which keeps the MATCH ... RETURN
    shortcuts away (a bare `WITH *` would be folded into the MATCH)."""
    at = min(i for i in (query.find(" RETURN "), query.find(" WITH ")) if i >= 0)
    return query[:at] + " WITH * SKIP 0" + query[at:]


@pytest.mark.parametrize("query, expected", MATCHED)
def test_matched(graph, query, expected):
    assert repr(rows(query, graph)) == repr(expected)
    # The MATCH ... RETURN shortcuts give what the clause-by-clause run gives.
    assert repr(rows(clause_by_clause(query), graph)) == repr(expected)


ERRORS = [
    # Inside an aggregate's argument, and inside a scope of its own, an aggregate is not found:
    # the plain evaluator meets it.
    ("UNWIND [1] AS x RETURN sum(count(*))",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1] AS x RETURN size(collect(max(x)))", "Unknown function: max"),
    ("UNWIND [1, 2] AS x RETURN [y IN [1] | count(*)] AS l",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1, 2] AS x RETURN [y IN collect(x) | y + count(*)] AS l",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1, 2] AS x RETURN reduce(s = 0, y IN [1] | s + count(*)) AS r",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1, 2] AS x RETURN any(y IN [1] WHERE count(*) > 0) AS a",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1, 2] AS x WITH x WHERE count(*) > 0 RETURN x",
     "Internal error: count(*) not supported in basic evaluator"),
    ("UNWIND [1, 2] AS x WITH x WHERE max(x) IN [2] RETURN x", "Unknown function: max"),
    # Errors of the aggregate and of the rest come through unchanged.
    ("UNWIND ['a'] AS x RETURN sum(x) + 1 AS s",
     "Type error: sum() requires numeric values, got STRING"),
    ("UNWIND [1] AS x RETURN count(*) - 'a' AS m",
     "Type error: Cannot subtract STRING from INTEGER"),
    ("UNWIND [1] AS x RETURN [x.count(x), count(*)] AS l", "Unknown function: x.count"),
]


@pytest.mark.parametrize("query, error", ERRORS)
def test_errors(query, error):
    with pytest.raises(RuntimeError) as caught:
        tarn.Graph().execute(query)
    assert str(caught.value) == FAILED + error


def test_matched_errors_agree_with_the_clause_by_clause_run(graph):
    query = "MATCH (n:P) RETURN n.g AS g, sum(n.name) + 1 AS s"
    for text in (query, clause_by_clause(query)):
        with pytest.raises(RuntimeError) as caught:
            graph.execute(text)
        assert str(caught.value) == FAILED + "Type error: sum() requires numeric values, got STRING"
