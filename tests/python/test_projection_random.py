"""Random MATCH ... RETURN projections against the same query run clause by clause.

A MATCH of one chain then RETURN is projected row by row as the matcher finds each match
(with a bounded selection for ORDER BY ... LIMIT, and groups accumulating as rows arrive); a
`WITH * SKIP 0` in between makes the query run clause by clause over collected rows instead (a
bare `WITH *` would be folded into the MATCH). Rows,
their order and the error (which one wins included) must agree, over data made to mix kinds,
nulls and failing operands.
"""
import random

import pytest

import tarn

NODES = ("UNWIND range(0, 29) AS i CREATE (:P {id: i, w: i % 3, v: CASE WHEN i % 7 = 0 THEN 'x' "
         "WHEN i % 11 = 0 THEN null WHEN i % 13 = 0 THEN [i] ELSE i % 5 END})")
RELATIONSHIPS = ("MATCH (a:P), (b:P) WHERE (a.id * 7 + b.id) % 9 = 0 "
                 "CREATE (a)-[:R {s: a.id % 4, t: CASE WHEN b.id % 6 = 0 THEN 'q' ELSE b.id END}]->(b)")

PATTERNS = ["(a:P)", "(a:P)-[r:R]->(b:P)", "(a)<-[r]-(b)", "(a)-[r]-(b)", "p = (a)-[rs*1..2]->(b)"]
START = ["a.id", "a.v", "a.w", "a.id % 3", "a.v + 1", "a.w * 2 - a.id", "(a.w)", "a.nope",
         "toString(a.w)", "a"]
STEP = ["r.s", "r.t", "b.id", "b.v", "r.s + b.w", "b.id % 4", "b"]
PATH = ["b.id", "size(rs)", "length(p)", "rs[0].s"]
AGGREGATES = ["count(*)", "count(a)", "sum(X)", "avg(X)", "min(X)", "max(X)", "collect(X)",
              "count(DISTINCT X)", "percentileDisc(X, 0.5)", "count(*) + 1"]
WHERES = ["", "WHERE a.w > 0", "WHERE a.v > 1", "WHERE a.id % 2 = 0 AND a.w < 2",
          "WHERE a.v.k IS NULL", "WHERE a.id > 3 OR a.v = 'x'"]


def random_query(rng):
    pattern = rng.choice(PATTERNS)
    pool = START + (PATH if pattern.startswith("p =") else STEP if "b" in pattern else [])
    items = [f"{rng.choice(pool)} AS c{i}" for i in range(rng.randint(1, 3))]
    if rng.random() < 0.5:
        items += [f"{rng.choice(AGGREGATES).replace('X', rng.choice(pool))} AS g{i}"
                  for i in range(rng.randint(1, 2))]
    query = f"MATCH {pattern} {rng.choice(WHERES)} RETURN "
    query += ("DISTINCT " if rng.random() < 0.15 else "") + ", ".join(items)
    if rng.random() < 0.8:
        names = [item.split(" AS ")[1] for item in items] + pool[:4]
        query += " ORDER BY " + ", ".join(rng.choice(names) + rng.choice(["", " DESC"])
                                          for _ in range(rng.randint(1, 2)))
    if rng.random() < 0.3:
        query += f" SKIP {rng.randint(0, 3)}"
    if rng.random() < 0.8:
        query += f" LIMIT {rng.randint(0, 6)}"
    return query


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(NODES)
    g.execute(RELATIONSHIPS)
    return g


def outcome(g, query):
    try:
        return repr(g.execute(query).to_list())
    except RuntimeError as error:
        return str(error)


@pytest.mark.parametrize("seed", range(4))
def test_streamed_projection_agrees_with_the_clause_by_clause_run(graph, seed):
    rng = random.Random(seed)
    for _ in range(150):
        query = random_query(rng)
        assert outcome(graph, query) == outcome(graph, query.replace(" RETURN ", " WITH * SKIP 0 RETURN ", 1)), query
