"""Matches are made as the search finds them: a variable-length step makes the rows of each path
before it looks for the next, a LIMIT ends the search once it has its rows (unless a row after
them could have failed), and a count of unconnected pattern parts multiplies their counts.
A shortest-path part searches only between the ends the parts before it
bind. Each answer is the one the whole run gives."""
import json
import os
import random
import subprocess
import sys
import textwrap

import pytest

import tarn
from query_helpers import FAILED, query_error


def random_multigraph(seed):
    """Up to five nodes and seven relationships of two types, self-loops and parallel ones
    among them; `i` numbers the nodes in creation order."""
    rnd = random.Random(seed)
    g = tarn.Graph()
    n = rnd.randint(1, 5)
    g.execute("UNWIND range(0, $n - 1) AS i CREATE (:N {i: i})", {"n": n})
    for _ in range(rnd.randint(0, 7)):
        g.execute("MATCH (a {i: $a}), (b {i: $b}) CREATE (a)-[:" + rnd.choice("TU") + "]->(b)",
                  {"a": rnd.randrange(n), "b": rnd.randrange(n)})
    return g, n


ARROWS = {"out": ("-", "->"), "in": ("<-", "-"), "both": ("-", "-")}


def candidates(g, n, direction):
    """Per node, the relationships a step may take from it and the node each leads to, in the
    order the search tries them (the order a single hop gives its rows)."""
    left, right = ARROWS[direction]
    return {k: [(row["r"], row["y"]) for row in g.execute(
        "MATCH (x {i: $k})" + left + "[r]" + right + "(y) RETURN id(r) AS r, y.i AS y", {"k": k})]
        for k in range(n)}


def walks(cands, start, low, high, undirected):
    """The variable-length step's results from `start`: depth first, the last candidate
    first, no relationship twice; undirected, a walk whose reverse came first is dropped."""
    results = [(start, [])] if low == 0 else []
    stack = [(start, [])]
    while stack:
        node, rels = stack.pop()
        if len(rels) >= max(low, 1):
            results.append((node, rels))
        if high is None or len(rels) < high:
            stack.extend((other, rels + [r]) for r, other in cands[node] if r not in rels)
    if not undirected:
        return results
    seen, kept = set(), []
    for node, rels in results:
        key = (min(start, node), max(start, node), min(tuple(rels), tuple(reversed(rels))))
        if key not in seen:
            seen.add(key)
            kept.append((node, rels))
    return kept


BOUNDS = [("*", 1, None), ("*0..2", 0, 2), ("*2..3", 2, 3), ("*0..", 0, None)]


@pytest.mark.parametrize("direction", ARROWS)
@pytest.mark.parametrize("seed", range(30))
def test_variable_length_rows_come_in_search_order(seed, direction):
    g, n = random_multigraph(seed)
    cands = candidates(g, n, direction)
    out = candidates(g, n, "out")
    left, right = ARROWS[direction]
    for text, low, high in BOUNDS:
        step = left + "[r" + text + "]" + right
        for start in range(n):
            found = walks(cands, start, low, high, direction == "both")
            rows = g.execute("MATCH (a {i: $s})" + step + "(b) RETURN b.i AS b, "
                             "[x IN r | id(x)] AS r", {"s": start}).to_list()
            assert rows == [{"b": b, "r": r} for b, r in found]
            # A later step expands each path as it is found, never reusing its relationships.
            rows = g.execute("MATCH (a {i: $s})" + step + "(b)-[t]->(c) RETURN "
                             "[x IN r | id(x)] AS r, id(t) AS t", {"s": start}).to_list()
            assert rows == [{"r": r, "t": t} for b, r in found for t, _ in out[b] if t not in r]
            limited = g.execute("MATCH (a {i: $s})" + step + "(b) RETURN [x IN r | id(x)] AS r "
                                "SKIP 1 LIMIT 2", {"s": start}).to_list()
            assert limited == [{"r": r} for _, r in found[1:3]]


@pytest.fixture(scope="module")
def dense():
    """Four nodes, each with two relationships to every other one and a self-loop."""
    g = tarn.Graph()
    g.execute("UNWIND range(1, 4) AS i CREATE (:N {v: i})")
    g.execute("MATCH (a:N), (b:N) WHERE a <> b UNWIND [1, 2] AS w CREATE (a)-[:T {w: w}]->(b)")
    g.execute("MATCH (a:N) CREATE (a)-[:T {w: 0}]->(a)")
    return g


# Queries whose rows the LIMIT ends early: each answer must be the slice of the whole answer.
LIMITED = [
    "MATCH p = (a:N {v: 1})-[*..4]->(b) RETURN p",
    "MATCH (a:N)-[r*1..3]-(b) WHERE a.v <> b.v AND NOT a.v = 3 "
    "RETURN a.v AS a, b.v AS b, size(r) AS n",
    "MATCH (a)-[r]->(b) WHERE r.w >= 1 RETURN a, r, b, type(r) AS t, labels(a) AS l",
    "MATCH (a:N)-[*2]->(b)-[s*1..2]-(c:N) RETURN a.v AS a, b.v AS b, c.v AS c, size(s) AS n",
    "UNWIND [2, 1] AS k MATCH (a {v: k})-[r*..2]->(b) RETURN k, b.v AS b, [x IN r | x.w] AS w",
    "MATCH (x:N {v: 4}) MATCH p = (x)-[*1..3]-(y) RETURN length(p) AS l, nodes(p)[1].v AS second",
]
WINDOWS = [(0, 1), (0, 3), (2, 2), (0, 0), (7, 5), (1000, 1)]


@pytest.mark.parametrize("query", LIMITED)
def test_a_limit_gives_the_first_rows_of_the_whole_answer(dense, query):
    whole = dense.execute(query).to_list()
    assert len(whole) > 12
    for skip, limit in WINDOWS:
        rows = dense.execute(query + " SKIP $s LIMIT $l", {"s": skip, "l": limit}).to_list()
        assert rows == whole[skip:skip + limit]


@pytest.fixture(scope="module")
def mixed():
    """A chain of three nodes whose last value is a text, so arithmetic on it fails."""
    g = tarn.Graph()
    g.execute("CREATE (:N {v: 1})-[:T {w: 1}]->(:N {v: 2})-[:T {w: 1}]->(:N {v: 'x'})")
    return g


# A row past the LIMIT whose evaluation fails fails the query, as it does without the LIMIT.
LATE_ERRORS = [
    ("MATCH (a:N) RETURN -a.v AS x LIMIT 1", "Type error: Cannot negate STRING"),
    ("MATCH (a:N) RETURN -a.v AS x SKIP 1 LIMIT 1", "Type error: Cannot negate STRING"),
    # Rows SKIP drops are dropped unseen only where no item of theirs can fail.
    ("MATCH (a:N) RETURN a, -a.v AS x SKIP 3 LIMIT 1", "Type error: Cannot negate STRING"),
    ("MATCH (a:N) RETURN a.v AS v, -a.v AS x SKIP 5", "Type error: Cannot negate STRING"),
    ("MATCH (a:N) WHERE a.v - 1 >= 0 RETURN a.v AS x LIMIT 1",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("MATCH p = (a:N)-[*]->(b) RETURN length(p) - b.v AS x LIMIT 1",
     "Type error: Cannot subtract STRING from INTEGER"),
    ("MATCH (a:N)-[r]->(b) RETURN r.w - b.v AS x LIMIT 1",
     "Type error: Cannot subtract STRING from INTEGER"),
    # The property map of a later input row's pattern fails.
    ("UNWIND [-1, 'x'] AS k MATCH (a:N {v: -k}) RETURN a.v AS x LIMIT 1",
     "Type error: Cannot negate STRING"),
    ("UNWIND [1, 'x'] AS k MATCH (a:N)-[*1..2 {w: -k + 2}]->(b) RETURN b.v AS x LIMIT 1",
     "Type error: Cannot negate STRING"),
    # The search's own failure comes before that of a step after it, whichever it met first.
    ("WITH 'x' AS k MATCH (a:N {v: 1})-[*0..1 {w: -k}]->(b)-[{w: k - 1}]->(c) RETURN c LIMIT 1",
     "Type error: Cannot negate STRING"),
    ("MATCH (a:N) RETURN a LIMIT -1", "Invalid argument: LIMIT requires a non-negative integer"),
    ("MATCH (a:N)-[*]-(b) RETURN a SKIP 1.5 LIMIT 1",
     "Invalid argument: SKIP requires an integer value, not a float"),
]


@pytest.mark.parametrize("query, message", LATE_ERRORS)
def test_a_limit_hides_no_error_of_a_later_row(mixed, query, message):
    assert query_error(query, graph=mixed) == FAILED + message


@pytest.fixture(scope="module")
def parts():
    g = tarn.Graph()
    g.execute("UNWIND range(1, 7) AS i CREATE (:X {i: i})")
    g.execute("UNWIND range(1, 5) AS i CREATE (:Y {i: i})")
    g.execute("MATCH (a:X), (b:Y) WHERE a.i % 3 = b.i % 2 CREATE (a)-[:R]->(b)")
    g.execute("MATCH (a:Y), (b:Y) WHERE a.i < b.i CREATE (a)-[:S]->(b)")
    return g


# Counts of several pattern parts, each equal to the number of rows the same MATCH gives.
PRODUCTS = [
    "MATCH (a:X), (b:Y) RETURN ITEMS",
    "MATCH (a:X), (b:Y), (c) RETURN ITEMS",
    "MATCH (a:X)-[r]->(b), (c:Y) RETURN ITEMS",
    "MATCH p = (a:X)-->(:Y), q = (:Y)-[:S*]->(c) RETURN ITEMS",
    "MATCH (a:X {i: 2}), (b:Y)-[:S*2]->(c), (d:X) RETURN ITEMS",
    "MATCH (a:X), (b:Nothing) RETURN ITEMS",
    "MATCH (a:X), (a)-->(b) RETURN ITEMS",
    "MATCH (a:X)-->(b), (c)-->(b) RETURN ITEMS",
]


@pytest.mark.parametrize("query", PRODUCTS)
def test_a_count_of_unconnected_parts_is_their_product(parts, query):
    rows = len(parts.execute(query.replace("ITEMS", "1 AS one")).to_list())
    assert parts.execute(query.replace("ITEMS", "count(*) AS c, count(a) AS d")).to_list() == [
        {"c": rows, "d": rows}]


# Rows of several pattern parts under a LIMIT: each answer the slice of the whole answer.
LIMITED_PRODUCTS = [
    "MATCH (a:X), (b:Y) RETURN a.i AS a, b.i AS b",
    "MATCH (a:X)-[r]->(b), (c:Y), (d:X {i: 3}) RETURN a.i AS a, id(r) AS r, c.i AS c, d",
    "MATCH p = (a:Y)-[:S*]->(b), (c:X) RETURN length(p) AS l, c.i AS c",
    "MATCH (a:Y), (b:X), (c:Y) WITH a, b, c LIMIT 9 RETURN a.i AS a, b.i AS b, c.i AS c",
]


@pytest.mark.parametrize("query", LIMITED_PRODUCTS)
def test_a_limit_over_unconnected_parts_gives_the_first_joined_rows(parts, query):
    whole = parts.execute(query).to_list()
    for skip, limit in WINDOWS:
        rows = parts.execute(query + " SKIP $s LIMIT $l", {"s": skip, "l": limit}).to_list()
        assert rows == whole[skip:skip + limit]
    assert parts.execute("MATCH (a:X), (b:Nothing) RETURN a LIMIT 1").to_list() == []


# The parts are matched in text order, and an empty one ends the match.
PRODUCT_ERRORS = [
    ("MATCH (a:X), (b:Y {i: -'x'}) RETURN count(*) AS c", "Type error: Cannot negate STRING"),
    ("MATCH (a:X {i: 'x' - 1}), (b:Y {i: -'x'}) RETURN count(*) AS c",
     "Type error: Cannot subtract INTEGER from STRING"),
    ("MATCH (a:X), (b:Y {i: -'x'}) RETURN a LIMIT 1", "Type error: Cannot negate STRING"),
    ("MATCH (a:X), (b:Y) RETURN a.i - b.i AS d, -toString(b.i) AS e LIMIT 1",
     "Type error: Cannot negate STRING"),
]


@pytest.mark.parametrize("query, message", PRODUCT_ERRORS)
def test_a_count_of_unconnected_parts_fails_as_their_match(parts, query, message):
    assert query_error(query, graph=parts) == FAILED + message


def test_an_empty_part_ends_the_count_before_a_failing_one(parts):
    assert parts.execute("MATCH (a:Nothing), (b:Y {i: -'x'}) RETURN count(*) AS c").to_list() == [
        {"c": 0}]


# A shortest-path part after the parts that bind its ends: its rows are the paths between the
# bound ends, the same as when a second MATCH searches from each row of the first.
SHORTEST_AFTER_PARTS = [
    ("MATCH (a {i: 0}), (b {i: 3}), p = shortestPath((a)-[*]-(b))",
     "RETURN [n IN nodes(p) | n.i] AS ns"),
    ("MATCH (a:N), (b:N), p = allShortestPaths((a)-[*]->(b))",
     "RETURN a.i AS a, b.i AS b, [r IN relationships(p) | id(r)] AS rs"),
    ("MATCH (a:N), (b:N), p = shortestPath((a)-[:T*2..]-(b))",
     "RETURN a.i AS a, b.i AS b, length(p) AS l"),
    ("MATCH (a {i: 1}), p = shortestPath((a)<-[*..2]-(b))", "RETURN b.i AS b, length(p) AS l"),
    ("MATCH (b {i: 2}), p = allShortestPaths((a:N)-[*]-(b))", "RETURN a.i AS a, length(p) AS l"),
    ("MATCH (a:N), (b:N), p = shortestPath((a:L)-[* {w: 1}]-(b {i: 2}))",
     "RETURN a.i AS a, b.i AS b, length(p) AS l"),
    ("MATCH (a:N)-[r]->(c), (b:N), p = shortestPath((a)-[*]-(b))",
     "RETURN id(r) AS r, b.i AS b, length(p) AS l"),
    ("MATCH (a:N), (b:N), p = shortestPath((a)-[*]-(b)) WHERE a.i = 0 AND b.i > 1",
     "RETURN a.i AS a, b.i AS b, length(p) AS l"),
]


@pytest.mark.parametrize("match, projection", SHORTEST_AFTER_PARTS)
@pytest.mark.parametrize("seed", range(12))
def test_a_shortest_path_part_searches_between_the_ends_it_joins(seed, match, projection):
    g, n = random_multigraph(seed)
    g.execute("MATCH (a) WHERE a.i % 2 = 0 SET a:L")
    g.execute("MATCH ()-[r]->() WHERE id(r) % 3 = 0 SET r.w = 1")
    one_clause = match + " " + projection
    # The same parts, the shortest paths found by a second MATCH from each of their rows.
    parts, _, rest = match.partition(", p = ")
    path, _, where = rest.partition(" WHERE ")
    two_clauses = (parts + (" WHERE " + where if where else "") + " MATCH p = " + path + " " +
                   projection)
    assert g.execute(one_clause).to_list() == g.execute(two_clauses).to_list()


def test_a_shortest_path_part_fails_as_its_search_does():
    g = tarn.Graph()
    g.execute("CREATE (:N {i: 0})-[:T {w: 1}]->(:N {i: 1})")
    assert query_error("MATCH (a {i: 0}), (b {i: 1}), p = shortestPath((a)-[* {w: -'x'}]-(b)) "
                       "RETURN p", graph=g) == FAILED + "Type error: Cannot negate STRING"


# Each query's matches or joined rows would take gigabytes if they were kept; under an
# address space of 128 MB more than the graph's, each answers.
BOUNDED = textwrap.dedent(
    """
    import json, resource, sys
    sys.path.insert(0, sys.argv[1])
    import tarn
    tarn._set_reference_executor(False)  # the shortcuts' memory is measured, in every build

    def used_bytes():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * resource.getpagesize()

    g = tarn.Graph()
    # 400 nodes of 20 outgoing relationships each: 64 million walks of four relationships.
    g.execute("UNWIND range(0, 399) AS i CREATE (:N {i: i})")
    g.execute("MATCH (a:N) UNWIND range(1, 20) AS j MATCH (b:N {i: (a.i * 7 + j * 13) % 400}) "
              "CREATE (a)-[:T]->(b)")
    g.execute("UNWIND range(1, 3000) AS i CREATE (:X), (:Y)")
    resource.setrlimit(resource.RLIMIT_AS, (used_bytes() + (128 << 20), resource.RLIM_INFINITY))
    answers = [g.execute(query).to_list() for query in sys.argv[2:]]
    print(json.dumps(answers))
    """
)


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer runtime reserves more address space than any cap")
def test_matches_are_counted_and_limited_in_bounded_memory():
    module_dir = os.path.dirname(tarn.__file__)
    queries = [
        "MATCH (a:N)-[*4]->(b) RETURN count(*) AS c",
        "MATCH (a:N)-[r1]->()-[r2]->()-[r3]->()-[r4]->(b) RETURN count(*) AS c",
        "MATCH p = (a)-[*]->(b) RETURN length(p) AS l LIMIT 3",
        "MATCH (a:X), (b:Y) RETURN count(*) AS c",
        "MATCH (a {i: 1}), (b {i: 2}), p = shortestPath((a)-[*]-(b)) RETURN length(p) AS l",
        "MATCH (a {i: 1}), (b {i: 2}) MATCH p = shortestPath((a)-[*]-(b)) RETURN length(p) AS l",
        "MATCH (a:X), (b:Y) RETURN id(a) AS a, id(b) AS b LIMIT 2",
        "MATCH (a:X) WITH a LIMIT 1 MATCH (b:Y) RETURN id(a) AS a, id(b) AS b LIMIT 2",
    ]
    child = subprocess.run([sys.executable, "-c", BOUNDED, module_dir, *queries],
                           capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    (walks4, hops4, limited, product, shortest, shortest_per_row, limited_product,
     nested_product) = json.loads(child.stdout)
    assert walks4 == hops4 and walks4[0]["c"] > 60_000_000
    assert limited == [{"l": 1}, {"l": 2}, {"l": 3}]
    assert product == [{"c": 9_000_000}]
    assert shortest == shortest_per_row and len(shortest) == 1
    assert limited_product == nested_product and len(limited_product) == 2


# Leaves and forms of the expressions a LIMIT may skip for rows past it: the ones it takes as
# unable to fail. Over a match whose properties hold every kind of value, none may fail.
SAFE_LEAVES = ["1", "2.5", "'a'", "null", "true", "[1, 'b']", "{k: 1}", "$p", "a", "r", "b", "p",
               "rs", "a.k", "r.k", "b.k", "b.j", "id(a)", "id(r)", "labels(b)", "type(r)",
               "keys(a)", "properties(r)", "startNode(r)", "endNode(r)", "length(p)", "nodes(p)",
               "relationships(p)", "size(rs)", "a:L", "b:L:M"]
SAFE_FORMS = ["{} = {}", "{} <> {}", "{} < {}", "{} <= {}", "{} > {}", "{} >= {}", "{} AND {}",
              "{} OR {}", "{} XOR {}", "NOT {}", "{} IS NULL", "{} IS NOT NULL",
              "{} STARTS WITH {}", "{} ENDS WITH {}", "{} CONTAINS {}", "[{}, {}]", "{{k: {}}}"]


def safe_expression(rnd, depth):
    if depth == 0 or rnd.random() < 0.3:
        return rnd.choice(SAFE_LEAVES)
    form = rnd.choice(SAFE_FORMS)
    # Bracketed, so that no operator's precedence makes the text ungrammatical.
    return "(" + form.format(*(safe_expression(rnd, depth - 1)
                              for _ in range(form.count("{}")))) + ")"


@pytest.fixture(scope="module")
def kinds():
    """Chains whose properties hold a value of each kind, `j` missing from some."""
    g = tarn.Graph()
    values = ["1", "-0.0", "'a'", "''", "true", "[1, 'x']", "[]", "date('2020-01-01')",
              "duration('P1D')", "localtime('12:00')", "[date('2021-02-03')]"]
    for i, value in enumerate(values):
        other = values[(i * 5 + 3) % len(values)]
        g.execute("CREATE (:L {k: " + value + "})-[:T {k: " + other + "}]->(:M {k: " + other +
                  (", j: " + value if i % 2 else "") + "})-[:T]->(:L)-[:T {k: " + value + "}]->()")
    return g


@pytest.mark.parametrize("seed", range(40))
def test_what_a_limit_may_skip_cannot_fail(kinds, seed):
    rnd = random.Random(seed)
    expressions = [safe_expression(rnd, 4) for _ in range(25)]
    query = ("MATCH p = (a)-[r]->(b)-[rs*1..2]->(c) RETURN " +
             ", ".join(e + " AS v" + str(i) for i, e in enumerate(expressions)))
    assert len(kinds.execute(query, {"p": [1, {"x": "y"}]}).to_list()) > 10
