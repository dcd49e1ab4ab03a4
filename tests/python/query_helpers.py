"""Running one expression or query and reading its value or the exact text of its error, shared
by the test files that compare results in tables."""
import math
import random

import pytest

import tarn

# Every failed query's message starts with this; tables of error texts leave it out.
FAILED = "Query execution failed: "


def graph_of(statements, params=None):
    """A fresh graph after running each of `statements` (with `params`) on it in turn."""
    g = tarn.Graph()
    for statement in statements:
        g.execute(statement, params)
    return g


def value(expression, params=None, graph=None):
    """The value of `RETURN expression AS v` on a fresh graph (or the given one)."""
    return (graph or tarn.Graph()).execute("RETURN " + expression + " AS v", params)[0]["v"]


def query_error(query, params=None, graph=None):
    """The whole error message of a query that must fail."""
    with pytest.raises(RuntimeError) as caught:
        (graph or tarn.Graph()).execute(query, params)
    return str(caught.value)


def full_error(expression, params=None, graph=None):
    """The whole error message of `RETURN expression AS v`, which must fail."""
    return query_error("RETURN " + expression + " AS v", params, graph)


def error(expression, graph=None):
    """The error message of `RETURN expression AS v` after the common failure prefix."""
    return full_error(expression, graph=graph).removeprefix(FAILED)


def duration_fields(expression):
    """The stored fields of the duration an expression returns."""
    d = value(expression)
    return (d["months"], d["days"], d["seconds"], d["nanoseconds"])


def switched_answer(make_graph, query, params=None, reference=False):
    """What the graph `make_graph()` gives answers to `query`, graph and query both run through
    the interpreter alone when `reference`: the columns and the rows' text, or ("error", its
    text). Tables compare the two runs' answers."""
    previous = tarn._set_reference_executor(reference)
    try:
        g = make_graph()
        try:
            result = g.execute(query, params)
            return result.columns, repr(result.to_list())
        except RuntimeError as caught:
            return "error", str(caught)
    finally:
        tarn._set_reference_executor(previous)


def same(got, expected):
    """Equal in kind and value all the way down: 1 is not 1.0, NaN is NaN, -0.0 is not 0.0,
    and dict keys keep their order."""
    if type(got) is not type(expected):
        return False
    if isinstance(expected, float):
        if math.isnan(expected):
            return math.isnan(got)
        return got == expected and math.copysign(1.0, got) == math.copysign(1.0, expected)
    if isinstance(expected, list):
        return len(got) == len(expected) and all(map(same, got, expected))
    if isinstance(expected, dict):
        return list(got) == list(expected) and all(same(got[k], expected[k]) for k in expected)
    return got == expected


# The shapes a scan's WHERE over `p` of label {l} takes, each predicate {c} tried in all: a
# count, rows in order, after a WITH with a LIMIT, grouped, the label as a conjunct, the
# predicate as a value, over a relationship's cells, in an OPTIONAL MATCH.
SCAN_SHAPES = [
    "MATCH (p:{l}) WHERE {c} RETURN count(*) AS c",
    "MATCH (p:{l}) WHERE {c} RETURN p.w AS w ORDER BY w",
    "MATCH (p:{l}) WITH p WHERE {c} RETURN p.w AS w ORDER BY w DESC LIMIT 3",
    "MATCH (p:{l}) WHERE ({c}) RETURN p.w % 3 AS k, count(*) AS c",
    "MATCH (p) WHERE {c} AND p:{l} RETURN count(p) AS c",
    "MATCH (p:{l}) RETURN p.w AS w, {c} AS t",
    "MATCH (:{l})-[p:R]->() WHERE {c} RETURN count(*) AS c",
    "MATCH (a:{l}) OPTIONAL MATCH (a)-[:R]->(p) WHERE {c} RETURN a.w AS a, p.w AS w",
]


def filled_graph(fill):
    """A graph `fill(g)` filled, built the same way whichever executor the suite runs."""
    previous = tarn._set_reference_executor(False)
    try:
        g = tarn.Graph()
        fill(g)
    finally:
        tarn._set_reference_executor(previous)
    return g


def random_hop_graph(seed, nodes, relationships, loop_share=0.0):
    """Statements making `nodes` nodes of label P (every fourth also Q) and `relationships`
    random ones of types R and T among them, a share `loop_share` of them loops, parallel ones
    too; then one node and three relationships deleted."""
    rng = random.Random(seed)
    statements = [f"UNWIND range(0, {nodes - 1}) AS i CREATE (:P {{id: i, age: 30 + i % 3}})",
                  "MATCH (n:P) WHERE n.id % 4 = 0 SET n:Q"]
    for _ in range(relationships):
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if loop_share and rng.random() < loop_share:
            b = a
        kind = rng.choice("RRT")
        statements.append(f"MATCH (a:P {{id: {a}}}), (b:P {{id: {b}}}) CREATE (a)-[:{kind}]->(b)")
    statements.append("MATCH (n:P {id: 5}) DETACH DELETE n")
    statements.append("MATCH ()-[r]->() WITH r LIMIT 3 DELETE r")
    return statements
