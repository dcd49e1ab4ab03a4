"""MATCH ... WHERE: the WHERE is tested on each match as the search finds it, with variables,
parameters and stored properties read without building the match's row; results, row order and
errors, including which error wins, are those of testing every collected row."""
import os
import subprocess
import sys
import textwrap

import pytest

import tarn

from query_helpers import FAILED

# a -R-> b -R-> c, a -T-> c, a self-loop on c and one unlabelled node.
GRAPH = ("CREATE (a:P {n: 'a', v: 1})-[:R {w: 1}]->(b:P {n: 'b', v: 2})-[:R {w: 2}]->"
         "(c:P {n: 'c', v: 'x'}), (a)-[:T]->(c), (c)-[:L]->(c), ()")

CASES = [
    # The compiled shapes: connectives, comparisons, arithmetic, signs, null tests, IN,
    # string and regular-expression tests, parameters, each failing as the evaluator fails.
    ('MATCH (x:P) WHERE x.v >= 1 AND x.v <= 2 RETURN x.n AS n',
     ['n'], [{'n': 'a'}, {'n': 'b'}]),
    ("MATCH (x:P) WHERE x.v > 1 OR x.n = 'a' RETURN x.n AS n",
     ['n'], [{'n': 'a'}, {'n': 'b'}]),
    ("MATCH (x:P) WHERE NOT x.v = 1 XOR x.n STARTS WITH 'b' RETURN x.n AS n",
     ['n'], [{'n': 'c'}]),
    ('MATCH (x:P) WHERE x.v + 1 = 3 RETURN x.n AS n',
     ['n'], [{'n': 'b'}]),
    ('MATCH (x:P) WHERE x.v * 2 = 2 RETURN x.n AS n',
     "error", 'Type error: Cannot multiply STRING and INTEGER'),
    ('MATCH (x:P) WHERE x.missing IS NULL AND x.v IS NOT NULL RETURN x.n AS n',
     ['n'], [{'n': 'a'}, {'n': 'b'}, {'n': 'c'}]),
    ("MATCH (x:P) WHERE x.v IN [2, 'x'] RETURN x.n AS n",
     ['n'], [{'n': 'b'}, {'n': 'c'}]),
    ('MATCH (x:P) WHERE -x.v = -1 RETURN x.n AS n',
     "error", 'Type error: Cannot negate STRING'),
    ("MATCH (x:P) WHERE x.n =~ '[ab]' RETURN x.n AS n",
     ['n'], [{'n': 'a'}, {'n': 'b'}]),
    ('MATCH (x:P) WHERE x.v = $v RETURN x.n AS n',
     ['n'], [{'n': 'b'}]),
    ('MATCH (x:P) WHERE x.v = $missing RETURN x.n AS n',
     "error", 'Variable not found: parameter $missing'),
    # Shapes left to the general evaluator beside compiled ones, relationships read in the
    # store, variable-length lists and paths, hidden columns.
    ('MATCH (x:P) WHERE size(x.n) = 1 AND x.v > 1 RETURN x.n AS n',
     ['n'], [{'n': 'b'}]),
    ('MATCH (x)-[r]->(y) WHERE r.w = 2 RETURN x.n AS x, y.n AS y',
     ['x', 'y'], [{'x': 'b', 'y': 'c'}]),
    ("MATCH (x)-[r]->(y) WHERE r.w IS NULL AND y.n = 'c' RETURN x.n AS x, type(r) AS t",
     ['x', 't'], [{'x': 'a', 't': 'T'}, {'x': 'c', 't': 'L'}]),
    ('MATCH (x)-[r]->(y) WHERE x.v < y.v RETURN x.n AS x, y.n AS y',
     ['x', 'y'], [{'x': 'a', 'y': 'b'}]),
    ("MATCH (x {n: 'a'})-[rs*]->(y) WHERE size(rs) > 1 RETURN y.n AS y",
     ['y'], [{'y': 'c'}, {'y': 'c'}, {'y': 'c'}]),
    ("MATCH (x {n: 'a'})-[rs*]->(y) WHERE rs.w = 1 RETURN y.n AS y",
     "error", "Type error: Cannot access property 'w' on type LIST"),
    ("MATCH p = (x {n: 'a'})-[*1..2]->(y) WHERE length(p) = 2 RETURN y.n AS y",
     ['y'], [{'y': 'c'}, {'y': 'c'}]),
    ("MATCH (x)-[r]->(y) WHERE `__last_node__` = y AND x.n = 'a' RETURN y.n AS y",
     ['y'], [{'y': 'c'}, {'y': 'b'}]),
    # Which error wins: a WHERE error on an early match, the search's error on a later one of
    # the same input row, and a WHERE error of an earlier input row over both.
    ('MATCH (x:P) WHERE x.v - 1 > 0 RETURN x.n AS n',
     "error", 'Type error: Cannot subtract INTEGER from STRING'),
    ('MATCH (x:P) WHERE x.v.k IS NULL RETURN x.n AS n',
     "error", "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (x {n: 'a'})-[rs*0..1 {w: 'a' - 1}]->(y) WHERE x.v.k = 1 RETURN y.n AS y",
     "error", 'Type error: Cannot subtract INTEGER from STRING'),
    ("UNWIND [1, 'a'] AS i MATCH (x {n: 'a'})-[rs*0..1 {w: 1 - i}]->(y) WHERE x.v.k = 1 RETURN y.n AS y",
     "error", "Type error: Cannot access property 'k' on type INTEGER"),
    ("UNWIND [1, 'a'] AS i MATCH (x {n: 'a'})-[rs*0..1 {w: 1 - i}]->(y) WHERE y.v - 1 > 0 RETURN y.n AS y",
     "error", 'Type error: Cannot subtract STRING from INTEGER'),
    # A column an unaliased `v.key` projection would make is read before the store, and a
    # node or relationship the query deleted fails as a value even though the store lacks it.
    ('UNWIND [1, 2] AS i MATCH (x:P) WHERE x.v = i RETURN i, x.n AS n',
     ['i', 'n'], [{'i': 1, 'n': 'a'}, {'i': 2, 'n': 'b'}]),
    ('MATCH (x:P) WITH x, x.v + 100 AS `x.v` MATCH (x)-->(y) WHERE x.v > 100 RETURN x.n AS x, y.n AS y',
     ['x', 'y'], [{'x': 'a', 'y': 'c'}, {'x': 'a', 'y': 'b'}, {'x': 'b', 'y': 'c'}]),
    ('WITH 5 AS `y.v` MATCH (x)-->(y) WHERE y.v = 5 RETURN x.n AS x, y.n AS y',
     ['x', 'y'], [{'x': 'a', 'y': 'c'}, {'x': 'a', 'y': 'b'}, {'x': 'b', 'y': 'c'}, {'x': 'c', 'y': 'c'}]),
    ("MATCH (a:P {n: 'c'}) DETACH DELETE a WITH a MATCH (b:P) WHERE b.v = a.v RETURN b.n AS n",
     "error", 'Node not found: 3'),
    ("MATCH (a:P {n: 'c'}) DETACH DELETE a WITH a MATCH (b:P) WHERE b.v = 1 OR a.v = 1 RETURN b.n AS n",
     "error", 'Node not found: 3'),
    # A start node bound before the MATCH is the row's copy; nodes the search finds are the
    # store's; OPTIONAL MATCH pads when nothing passes.
    ("MATCH (a:P {n: 'a'}) SET a.v = 10 WITH a MATCH (a)-->(b) WHERE a.v = 10 RETURN b.n AS n",
     ['n'], [{'n': 'c'}, {'n': 'b'}]),
    ("MATCH (a:P {n: 'a'}) SET a.v = 10 WITH a MATCH (b)<--(a) WHERE a.v = 10 RETURN b.n AS n",
     ['n'], [{'n': 'b'}, {'n': 'c'}]),
    ("MATCH (a:P {n: 'a'}) MATCH (a)-->(b) WHERE b.v = 2 SET b.v = 20 RETURN a.n AS a, b.v AS v",
     ['a', 'v'], [{'a': 'a', 'v': 20}]),
    ('OPTIONAL MATCH (x:P) WHERE x.v = 99 RETURN x',
     ['x'], [{'x': None}]),
    ('MATCH (a:P) OPTIONAL MATCH (a)-[r]->(b) WHERE b.v = 2 RETURN a.n AS a, b.n AS b, r.w AS w',
     ['a', 'b', 'w'], [{'a': 'a', 'b': 'b', 'w': 1}, {'a': 'b', 'b': None, 'w': None}, {'a': 'c', 'b': None, 'w': None}]),
    ('MATCH (a:P) OPTIONAL MATCH (a)-[r]->(b) WHERE r.w > 5 RETURN a.n AS a, b AS b',
     ['a', 'b'], [{'a': 'a', 'b': None}, {'a': 'b', 'b': None}, {'a': 'c', 'b': None}]),
    # Nesting deeper than compiled, the other pattern forms and clauses after the MATCH.
    ("MATCH (x:P) WHERE " + "(" * 100 + "x.v = 1" + ")" * 100 + " RETURN x.n AS n",
     ['n'], [{'n': 'a'}]),
    ("MATCH (x:P) WHERE " + "NOT " * 300 + "x.v = 1 RETURN x.n AS n",
     ['n'], [{'n': 'a'}]),
    ("MATCH (x:P) WHERE " + "(" * 100 + "x.v - 1 > 0" + ")" * 100 + " RETURN x.n AS n",
     "error", "Type error: Cannot subtract INTEGER from STRING"),
    ("MATCH (x:P) WHERE " + "(" * 100 + "x.v = 1 OR size(x.n) > 0" + ")" * 100 + " RETURN x.n AS n",
     ['n'], [{'n': 'a'}, {'n': 'b'}, {'n': 'c'}]),
    ("MATCH (x:P) WHERE " + "NOT " * 500 + "(x.v - 1 > 0) RETURN x.n AS n",
     "error", "Type error: Cannot subtract INTEGER from STRING"),
    ("MATCH (x:P) WHERE x.v = 1 " + "AND x.v = 1 " * 300 + "RETURN x.n AS n",
     ['n'], [{'n': 'a'}]),
    ("MATCH (x:P) WHERE x.v = 1 " + "OR x.v = 2 " * 300 + "RETURN x.n AS n",
     ['n'], [{'n': 'a'}, {'n': 'b'}]),
    # Labels every node carries pass untested, so the earlier clauses that make that so, or
    # no longer so, must count.
    ("MATCH (n) WHERE n.n IS NULL DELETE n WITH count(*) AS gone "
     "MATCH (x)-[r]->(y:P) WHERE r.w > 0 RETURN y.n AS y",
     ['y'], [{'y': 'b'}, {'y': 'c'}]),
    ("MATCH (n) WHERE n.n IS NULL DELETE n WITH count(*) AS gone MATCH (c:P {n: 'c'}) "
     "REMOVE c:P WITH count(*) AS x MATCH (a)-->(b:P) RETURN a.n AS a, b.n AS b",
     ['a', 'b'], [{'a': 'a', 'b': 'b'}]),
    ("MATCH (n) WHERE n.n IS NULL DELETE n WITH count(*) AS gone "
     "MATCH (a:P)-[*1..2]->(b:P) RETURN count(*) AS c",
     ['c'], [{'c': 7}]),
    ('MATCH (x:P) WHERE [y IN [x.v] WHERE y > 1] <> [] RETURN x.n AS n',
     ['n'], [{'n': 'b'}]),
    ("MATCH (x:P) WHERE x.n + x.v = 'b2' RETURN x.n AS n",
     ['n'], []),
    ('MATCH (x:P) WHERE x:P AND x.v = 2 RETURN x.n AS n',
     ['n'], [{'n': 'b'}]),
    ('MATCH (x:P) WHERE EXISTS { (x)-[:R]->(:P {v: 2}) } RETURN x.n AS n',
     ['n'], [{'n': 'a'}]),
    ('MATCH (x:P), (y:P) WHERE x.v = y.v RETURN x.n AS x, y.n AS y',
     ['x', 'y'], [{'x': 'a', 'y': 'a'}, {'x': 'b', 'y': 'b'}, {'x': 'c', 'y': 'c'}]),
    ('MATCH (x:P) WHERE x.v = 1 WITH x MATCH (x)-[r]->(y) WHERE r.w >= x.v RETURN y.n AS y',
     ['y'], [{'y': 'b'}]),
    ("MATCH (x:P)-[r]->(y) WHERE r = r AND x = x AND y.n <> 'q' RETURN count(*) AS c, collect(y.n) AS ys",
     ['c', 'ys'], [{'c': 4, 'ys': ['c', 'b', 'c', 'c']}]),
    ('MATCH (x:P) WHERE x.v = 2 DETACH DELETE x RETURN count(*) AS c',
     ['c'], [{'c': 1}]),
    ('MATCH (x:P)-[r:R]->(y) WHERE r.w = 1 DELETE r WITH x, r MATCH (x)-[s]->(z) WHERE r.w = 1 RETURN z.n AS z',
     "error", 'Relationship not found: 1'),
]


@pytest.mark.parametrize("query,columns,rows", CASES)
def test_match_where(query, columns, rows):
    graph = tarn.Graph()
    graph.execute(GRAPH)
    if columns == "error":
        with pytest.raises(RuntimeError) as caught:
            graph.execute(query, {"v": 2})
        assert str(caught.value) == FAILED + rows
        return
    result = graph.execute(query, {"v": 2})
    assert (result.columns, result.to_list()) == (columns, rows)


# A property read on a variable gives the column an unaliased `v.key` projection made, when
# any binding layer holds that exact name: a row, a comprehension variable, an outer row.
PROJECTED_COLUMNS = [
    ("WITH {a: 1} AS x, 5 AS `x.a` RETURN x.a AS v", 5),
    ("WITH {a: 1} AS x RETURN [`x.a` IN [7] | x.a] AS v", [7]),
    ("WITH {a: 1} AS x RETURN [`x.b` IN [7] | x.a] AS v", [1]),
    ("WITH {a: 1} AS x, 3 AS `x.a` RETURN [y IN [1] | x.a + y] AS v", [4]),
    ("WITH {a: 1} AS x, 3 AS `x.ab` RETURN x.a AS v", 1),
    ("WITH {ab: 1} AS x, 3 AS `x.a` RETURN x.ab AS v", 1),
    ("WITH {a: 1} AS x, 3 AS `y.a` RETURN x.a AS v", 1),
    ("CREATE (n {a: 1}) WITH n, 9 AS `n.a` MATCH (m) WHERE m.a = n.a RETURN count(*) AS v", 0),
]


@pytest.mark.parametrize("query,expected", PROJECTED_COLUMNS)
def test_projected_column_read_first(query, expected):
    assert tarn.Graph().execute(query).to_list() == [{"v": expected}]


# A WHERE nested deeper than is compiled, tested per match on a thread with a small stack,
# ends in the orderly error or a result, never a crash. Run in a child so a crash fails here.
SMALL_STACK_SCRIPT = textwrap.dedent(
    """
    import sys, threading
    sys.path.insert(0, sys.argv[1])
    import tarn

    outcome = []
    graph = tarn.Graph()
    graph.execute("UNWIND range(1, 20) AS i CREATE (:P {v: i})")

    def run():
        for query in ["MATCH (x:P) WHERE " + "NOT " * 900 + "x.v = 1 RETURN x.v AS v",
                      "MATCH (x:P) WHERE " + "(" * 100 + "x.v = 1" + ")" * 100 + " RETURN x.v AS v",
                      "MATCH (x:P) WHERE x.v" + " + 1" * 900 + " > 0 RETURN count(*) AS c",
                      "MATCH (x:P) WHERE x.v" + " + 1" * 900 + " > 0 RETURN x.v AS v",
                      "MATCH (x:P) RETURN x.v" + " + 1" * 900 + " AS v ORDER BY v"]:
            try:
                graph.execute(query).to_list()
                outcome.append("ok")
            except RuntimeError as error:
                outcome.append(str(error)[:60])

    threading.stack_size(int(sys.argv[2]))
    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    outcome.append(graph.execute("MATCH (x:P) WHERE x.v = 3 RETURN x.v AS v").to_list())
    print(outcome)
    """
)


@pytest.mark.parametrize("stack_kib", [128, 512])
def test_deep_where_on_a_small_thread_stack(stack_kib):
    scale = 8 if "asan" in os.environ.get("LD_PRELOAD", "") else 1
    module_dir = os.path.dirname(tarn.__file__)
    child = subprocess.run(
        [sys.executable, "-c", SMALL_STACK_SCRIPT, module_dir, str(stack_kib * 1024 * scale)],
        capture_output=True, text=True, timeout=120,
    )
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.strip().endswith("[{'v': 3}]]"), child.stdout
