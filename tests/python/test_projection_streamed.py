"""Aggregating projections accumulate row by row: groups in order of their first rows, and
of several failures the one the group-by-group evaluation meets first."""
import os
import subprocess
import sys
import textwrap

import pytest

import tarn


def run(query):
    return tarn.Graph().execute(query).to_list()


ROWS = [
    ("UNWIND [1, 2, 'a', 3] AS x RETURN x + 1 AS k, count(*) AS c",
     [{'k': 2, 'c': 1}, {'k': 3, 'c': 1}, {'k': None, 'c': 1}, {'k': 4, 'c': 1}]),
    ("UNWIND [] AS x RETURN x AS k, percentileCont(x, 'a') AS c",
     []),
    ('UNWIND [1, 2] AS x RETURN x AS k, percentileCont(x, x) AS c',
     [{'k': 1, 'c': 1.0}, {'k': 2, 'c': 2.0}]),
    ('UNWIND [1, 1, 2, 2, 1] AS x RETURN x AS k, count(*) AS c, collect(x) AS l, count(DISTINCT x) AS d, min(x) AS lo, max(x) AS hi, stdev(x) AS sd',
     [{'k': 1, 'c': 3, 'l': [1, 1, 1], 'd': 1, 'lo': 1, 'hi': 1, 'sd': 0.0}, {'k': 2, 'c': 2, 'l': [2, 2], 'd': 1, 'lo': 2, 'hi': 2, 'sd': 0.0}]),
    ('UNWIND [1, 1.0, 1, null] AS x RETURN x AS k, count(*) AS c, count(x) AS n',
     [{'k': 1, 'c': 2, 'n': 2}, {'k': 1.0, 'c': 1, 'n': 1}, {'k': None, 'c': 1, 'n': 0}]),
    ('UNWIND [[1], [1], {a: 1}, {a: 1}, null, null] AS x RETURN x AS k, count(*) AS c',
     [{'k': [1], 'c': 2}, {'k': {'a': 1}, 'c': 2}, {'k': None, 'c': 2}]),
    ('UNWIND [3, 1, 2, 1] AS x WITH x, count(*) AS c WHERE c > 1 RETURN x, c',
     [{'x': 1, 'c': 2}]),
    ('UNWIND [3, 1, 2, 1] AS x RETURN DISTINCT x % 2 AS k, count(*) AS c',
     [{'k': 1, 'c': 3}, {'k': 0, 'c': 1}]),
    ('UNWIND range(1, 5) AS x RETURN count(x) AS c, sum(x) AS s, x % 2 AS k ORDER BY k DESC',
     [{'c': 3, 's': 9, 'k': 1}, {'c': 2, 's': 6, 'k': 0}]),
    ('UNWIND range(1, 5) AS x RETURN x % 2 AS k, x % 2 AS k, count(*) AS k',
     [{'k': 3}, {'k': 2}]),
]


@pytest.mark.parametrize("query, expected", ROWS)
def test_grouped_rows(query, expected):
    assert run(query) == expected


# A grouping error wins over every aggregate error; among aggregate errors the earliest group
# wins, then the earliest aggregate item, whichever row came first.
ERRORS = [
    ("UNWIND [1, 'a', 2, 'b'] AS x RETURN x % 2 AS k, sum(x) AS s",
     'Type error: Cannot compute STRING % INTEGER'),
    ("UNWIND [2, 'a', 1] AS x RETURN x AS k, sum(x) AS s, avg(x) AS a",
     'Type error: sum() requires numeric values, got STRING'),
    ("UNWIND [2, 1, 'a'] AS x RETURN sum(x) AS s, avg(toString(x)) AS a",
     'Type error: sum() requires numeric values, got STRING'),
    ("UNWIND ['a', 1, 2] AS x RETURN x AS k, avg(x) AS a, sum(x.foo) AS b",
     'Type error: avg() requires numeric values, got STRING'),
    ("UNWIND [1, 2, 3] AS x RETURN x AS k, sum(CASE WHEN x = 3 THEN 'z' ELSE x END) AS s, avg(CASE WHEN x = 2 THEN x.foo ELSE x END) AS t",
     "Type error: Cannot access property 'foo' on type INTEGER"),
    ('UNWIND [1, 2, 3] AS x RETURN x % 2 AS k, percentileCont(x, $p) AS c',
     'Variable not found: parameter $p'),
    ("UNWIND [] AS x RETURN percentileCont(x, 'a') AS c",
     'Invalid argument: percentileCont requires a percentile argument'),
]


@pytest.mark.parametrize("query, message", ERRORS)
def test_grouped_errors(query, message):
    with pytest.raises(RuntimeError) as raised:
        run(query)
    assert str(raised.value) == "Query execution failed: " + message


# a -R-> b -R-> c, a -T-> c, a self-loop on c, two nodes whose v is a list, one unlabelled node.
GRAPH = ("CREATE (a:P {n: 'a', v: 1})-[:R {w: 1}]->(b:P {n: 'b', v: 2})-[:R {w: 2}]->"
         "(c:P {n: 'c', v: 'x'}), (a)-[:T]->(c), (c)-[:L]->(c), (:P {n: 'd', v: [1, 2]}), "
         "(:P {n: 'e', v: [1]}), ()")


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


def outcome(g, query):
    try:
        return g.execute(query).to_list()
    except RuntimeError as error:
        return str(error).replace("Query execution failed: ", "")


# MATCH then RETURN projects the matcher's rows as they are found; each answer (rows or error)
# is also that of the same query run clause by clause (a `WITH * SKIP 0` in between). Errors: the
# match's wins over the WHERE's, which wins over the projection's.
MATCH_CASES = [
    ('MATCH (x:P) RETURN x.n AS n, x.v AS v',
     [{'n': 'a', 'v': 1}, {'n': 'b', 'v': 2}, {'n': 'c', 'v': 'x'}, {'n': 'd', 'v': [1, 2]}, {'n': 'e', 'v': [1]}]),
    ('MATCH (x:P) RETURN x.n AS n ORDER BY n DESC LIMIT 2',
     [{'n': 'e'}, {'n': 'd'}]),
    ('MATCH (x:P) RETURN x.n AS n ORDER BY x.v LIMIT 3',
     [{'n': 'e'}, {'n': 'd'}, {'n': 'c'}]),
    ('MATCH (x:P) RETURN x.n AS n ORDER BY x.v DESC SKIP 1 LIMIT 2',
     [{'n': 'a'}, {'n': 'c'}]),
    ("MATCH (x:P) WHERE x.n > 'a' RETURN x.n AS n LIMIT 2",
     [{'n': 'b'}, {'n': 'c'}]),
    ('MATCH (x:P) RETURN DISTINCT size(x.n) AS s ORDER BY s LIMIT 1',
     [{'s': 1}]),
    ('MATCH (x)-[r]->(y) RETURN x.n AS n, r.w AS w ORDER BY w DESC, n LIMIT 3',
     [{'n': 'a', 'w': None}, {'n': 'c', 'w': None}, {'n': 'b', 'w': 2}]),
    ('MATCH (x)-[r]-(y) RETURN y.n AS n, count(*) AS c, collect(r.w) AS ws, min(x.n) AS lo, max(x.n) AS hi ORDER BY c DESC, n LIMIT 3',
     [{'n': 'c', 'c': 3, 'ws': [2], 'lo': 'a', 'hi': 'c'}, {'n': 'a', 'c': 2, 'ws': [1], 'lo': 'b', 'hi': 'c'}, {'n': 'b', 'c': 2, 'ws': [1, 2], 'lo': 'a', 'hi': 'c'}]),
    ('MATCH (x)-[r]->(y) RETURN avg(r.w) AS a, sum(r.w) AS s, count(DISTINCT x) AS d',
     [{'a': 1.5, 's': 3, 'd': 3}]),
    ('MATCH (x:P) WHERE x.v <> 1 RETURN percentileCont(x.v, x.v - 2.0) AS p',
     'Type error: percentile functions require numeric values, got STRING'),
    ("MATCH (x:P) WHERE x.n IN ['a', 'b'] RETURN percentileCont(x.v, x.v - 1.0) AS p",
     [{'p': 1.0}]),
    ('MATCH (x:P) RETURN x.n AS n LIMIT x.v',
     [{'n': 'a'}]),
    ('MATCH (x:Missing) RETURN x.n AS n LIMIT -1',
     'Invalid argument: LIMIT requires a non-negative integer'),
    ('MATCH (x:Missing) RETURN count(*) AS c, collect(x) AS l',
     [{'c': 0, 'l': []}]),
    ('MATCH (x:Missing) RETURN x.n AS n, count(*) AS c',
     []),
    ('MATCH (x:P) RETURN x.v - 1 AS k ORDER BY k LIMIT 1',
     'Type error: Cannot subtract INTEGER from STRING'),
    ('MATCH (x:P) WHERE x.v.k IS NULL RETURN x.v - 1 AS k ORDER BY k LIMIT 1',
     "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (x:P) WHERE x.n <> 'c' RETURN x.v - 1 AS k, sum(x.v) AS s",
     'Type error: Cannot subtract INTEGER from LIST'),
    ('MATCH (x:P) RETURN x.n AS k, sum(x.v) AS s',
     'Type error: sum() requires numeric values, got STRING'),
    ("MATCH (x {n: 'a'})-[rs*0..1 {w: 'a' - 1}]->(y) RETURN y.n AS n ORDER BY n LIMIT 1",
     'Type error: Cannot subtract INTEGER from STRING'),
    ("MATCH (x {n: 'a'})-[rs*0..1 {w: 'a' - 1}]->(y) WHERE x.v.k = 1 RETURN y.n AS n ORDER BY n LIMIT 1",
     'Type error: Cannot subtract INTEGER from STRING'),
    ("MATCH (x {n: 'a'})-[rs*0..1 {w: 'a' - 1}]->(y) RETURN y.v - 1 AS n, avg(y.v) AS a",
     'Type error: Cannot subtract INTEGER from STRING'),
    ("MATCH p = (x {n: 'a'})-[*1..2]->(y) RETURN length(p) AS l, y.n AS n ORDER BY l DESC, n LIMIT 2",
     [{'l': 2, 'n': 'c'}, {'l': 2, 'n': 'c'}]),
    ('MATCH (x:P) RETURN x.n AS n, [x.v] AS l ORDER BY l LIMIT 2',
     [{'n': 'e', 'l': [[1]]}, {'n': 'd', 'l': [[1, 2]]}]),
    ('MATCH (x:P) RETURN x AS node ORDER BY x.n DESC LIMIT 1',
     [{'node': {'_type': 'Node', 'id': 5, 'labels': ['P'], 'properties': {'n': 'e', 'v': [1]}}}]),
    ('MATCH (x:P) RETURN x.n AS __sort_0__ ORDER BY x.n DESC LIMIT 2',
     [{}, {}]),
    ('MATCH (x)-->(y) RETURN y AS y, count(*) AS c ORDER BY c DESC LIMIT 1',
     [{'y': {'_type': 'Node', 'id': 3, 'labels': ['P'], 'properties': {'n': 'c', 'v': 'x'}}, 'c': 3}]),
    # Parentheses, and a key reading a name the items do not project, keep the row-built form.
    ("MATCH (x:P) RETURN (x.n) AS n ORDER BY n DESC LIMIT 2", [{'n': 'e'}, {'n': 'd'}]),
    ("MATCH (x:P) RETURN x.n AS n ORDER BY x.v IS NULL, n DESC LIMIT 2",
     [{'n': 'e'}, {'n': 'd'}]),
    ("MATCH (x)-[r]->(y) RETURN y.n AS n, avg(r.w) AS a, count(*) AS c ORDER BY n",
     [{'n': 'b', 'a': 1.0, 'c': 1}, {'n': 'c', 'a': 2.0, 'c': 3}]),
    ("MATCH (x)-[r]->(y) RETURN (y.n) AS n, sum(r.w) AS s ORDER BY n",
     [{'n': 'b', 's': 1}, {'n': 'c', 's': 2}]),
    ("MATCH (x)-[r]-(y) RETURN x.n AS x, count(y) AS c ORDER BY c DESC, x LIMIT 2",
     [{'x': 'c', 'c': 3}, {'x': 'a', 'c': 2}]),
    # Items no key reads wait until their row is kept; one that can fail never waits.
    ('MATCH (x:P) RETURN x.n AS n, x.v.k AS k ORDER BY n DESC LIMIT 1',
     "Type error: Cannot access property 'k' on type INTEGER"),
    ('MATCH (x:P) RETURN x.v AS v, x AS x, x.n AS n ORDER BY n DESC LIMIT 1',
     [{'v': [1], 'x': {'_type': 'Node', 'id': 5, 'labels': ['P'],
                       'properties': {'n': 'e', 'v': [1]}}, 'n': 'e'}]),
    ('MATCH (x)-[r]->(y) RETURN r.w AS w, y.n AS n, x.n AS m ORDER BY m DESC, n LIMIT 2',
     [{'w': None, 'n': 'c', 'm': 'c'}, {'w': 2, 'n': 'c', 'm': 'b'}]),
    ('MATCH (x)-[rs*1..2]->(y) RETURN rs[0].w AS w, y.n AS n ORDER BY n DESC LIMIT 1',
     [{'w': 1, 'n': 'c'}]),
]


@pytest.mark.parametrize("query, expected", MATCH_CASES)
def test_match_projected_row_by_row(graph, query, expected):
    got = outcome(graph, query)
    assert got == expected
    assert got == outcome(graph, query.replace(" RETURN ", " WITH * SKIP 0 RETURN ", 1))


DEEP_KEY_SCRIPT = textwrap.dedent(
    """
    import sys, threading
    sys.path.insert(0, sys.argv[1])
    import tarn

    outcome = []

    def run():
        query = "UNWIND [1, 2] AS x RETURN x, count(*) AS c ORDER BY x" + " + 1" * 900
        outcome.append(sorted(row["x"] for row in tarn.Graph().execute(query).to_list()))

    threading.stack_size(int(sys.argv[2]))
    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    print(outcome)
    """
)


def test_a_deep_grouped_sort_key_on_a_small_thread_stack():
    # The key is rewritten over each group's values while the stack allows; past that it is
    # evaluated, whose guards end it, instead of the rewrite running out of stack.
    scale = 8 if "asan" in os.environ.get("LD_PRELOAD", "") else 1
    child = subprocess.run(
        [sys.executable, "-c", DEEP_KEY_SCRIPT, os.path.dirname(tarn.__file__),
         str(128 * 1024 * scale)],
        capture_output=True, text=True, timeout=120,
    )
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.strip() == "[[1, 2]]"
