"""A chain with a node an earlier clause binds, and a start it does not bind, is matched from
the nodes that can reach the bound one; its rows must still come as the walk of the start's
label would find them, start by start, each start's relationships in the store's order. The graph makes that walk differ from every other order: labels added in shuffled
order and removed, nodes deleted so their slots are reused, several relationships between one
pair, self-loops, two types."""
import random

import pytest

import tarn
from query_helpers import graph_of


def build():
    rng = random.Random(7)
    g = graph_of(["UNWIND range(1, 40) AS i CREATE (:N {id: i})"])
    order = list(range(1, 41))
    rng.shuffle(order)
    for i in order[:28]:
        g.execute("MATCH (n:N {id: $i}) SET n:L", {"i": i})
    for i in order[:12:3]:
        g.execute("MATCH (n:N {id: $i}) SET n:M", {"i": i})
    g.execute("MATCH (n:N) WHERE n.id IN [3, 9, 17] DETACH DELETE n")
    g.execute("MATCH (n:N) WHERE n.id IN [4, 21] REMOVE n:L")
    g.execute("UNWIND range(41, 45) AS i CREATE (:N:L {id: i})")
    ids = [i for i in range(1, 46) if i not in (3, 9, 17)]
    w = 0
    for _ in range(260):
        a, b = rng.choice(ids), rng.choice(ids)
        if rng.random() < 0.05:
            b = a
        w += 1
        g.execute("MATCH (a:N {id: $a}), (b:N {id: $b}) CREATE (a)-[:" + rng.choice("TU") +
                  " {w: $w}]->(b)", {"a": a, "b": b, "w": w})
    return g, ids


@pytest.fixture(scope="module")
def graph():
    return build()


CHAINS = [
    "(b:L)-[:T]->(a)",
    "(b:L)<-[:T]-(a)",
    "(b)-[]-(a)",
    "(b:L:M)-[]->(a)",
    "(b:M:L)<-[:T|U]-(a)",
    "(b:N)-[:U]-(a)",
    "(b:Nobody)-[]->(a)",
    "(b:L)-[:T]->()<-[:U]-(a)",
    "(b)-[:T*1..2]->(a)",
    "(b:L)<-[:T*0..2]-(a)",
    "(b:L)-[:U*2..3]-(a)",
    "(b:L)-[:T]->(a)-[:U]->(c)",
    "(b)-[:T]->()-[:T*0..1]->(a)<-[:U]-(c)",
]


def rows(graph, query, ids, reference):
    previous = tarn._set_reference_executor(reference)
    try:
        return graph.execute(query, {"xs": ids}).to_list()
    finally:
        tarn._set_reference_executor(previous)


@pytest.mark.parametrize("chain", CHAINS)
def test_rows_come_in_the_walk_order_of_the_start(graph, chain):
    g, ids = graph
    shown = "RETURN x, b.id AS b, [q IN relationships(p) | q.w] AS w"
    # The far node unbound: the start's walk, each start's relationships in order.
    walked = rows(g, "UNWIND $xs AS x MATCH p = " + chain + " WHERE a.id = x " + shown, ids,
                  True)
    assert walked or "Nobody" in chain
    for query in ("UNWIND $xs AS x MATCH (a:N {id: x}) MATCH p = " + chain + " " + shown,
                  "UNWIND $xs AS x MATCH (a:N) WHERE a.id = x WITH x, a MATCH p = " + chain +
                  " " + shown):
        for reference in (True, False):
            assert rows(g, query, ids, reference) == walked, (query, reference)


@pytest.mark.parametrize("chain", CHAINS)
def test_a_where_equality_on_a_later_node_keeps_the_walk_order(graph, chain):
    # Labelled, the far node is sought by the WHERE and the starts walked back from it.
    g, ids = graph
    sought = chain.replace("(a)", "(a:N)")
    for where in ("WHERE a.id = x", "WHERE (x = a.id) AND b.id <> 0"):
        query = ("UNWIND $xs AS x MATCH p = " + sought + " " + where +
                 " RETURN x, b.id AS b, [q IN relationships(p) | q.w] AS w")
        assert rows(g, query, ids, False) == rows(g, query, ids, True), query


# A node most of the starts reach: the walk back from it gives up, and the label is walked;
# nodes reached by few starts each.
HUB = [
    "MATCH (x)<-[:T]-(p:P)-[:T]->(h:H) WHERE h.k = 1 RETURN p.i AS p, x.k AS x",
    "MATCH (p:P)-[:T]->(h:H)<-[:T]-(q) WHERE h.k = 1 RETURN count(*) AS n",
    "MATCH (p:P)-[:T]->(h:H)-[:T]->(x) WHERE h.k = $k RETURN count(*) AS n",
    "MATCH (p:P)-[:T]->(h:H)-[:T]->(x) WHERE h.k = 1 RETURN p.i AS p, x.k AS x",
    "MATCH (q)-[:T]->(h:H)<-[:T]-(p) WHERE h.k = 2 RETURN q.k AS q, p.i AS p",
    "MATCH (p:P)-[:T]->(x:H)<-[:T]-(q:P)-[:T]->(h:H) WHERE x.k = 1 AND h.k = 2 "
    "RETURN count(*) AS n",
    "MATCH (p:P)-[:T]->(x:H)<-[:T]-(q:P)-[:T]->(h:H) WHERE x.k = 2 RETURN count(*) AS n",
]


@pytest.mark.parametrize("query", HUB)
def test_a_node_most_starts_reach_gives_the_walk(query):
    def answer(reference):
        previous = tarn._set_reference_executor(reference)
        try:
            g = graph_of([
                "CREATE (:H {k: 1})-[:T]->(:H {k: 2})",
                "MATCH (h:H {k: 1}) UNWIND range(1, 300) AS i "
                "CREATE (p:P {i: (i * 37) % 300})-[:T]->(h) "
                "FOREACH (j IN CASE WHEN i % 7 = 0 THEN [1] ELSE [] END | "
                "CREATE (p)-[:T]->(:H {k: 2}))",
                "MATCH (p:P) WHERE p.i % 5 = 0 DETACH DELETE p",
                "UNWIND range(1, 20) AS i CREATE (:P {i: 1000 + i})",
            ])
            return g.execute(query, {"k": 1}).to_list()
        finally:
            tarn._set_reference_executor(previous)

    assert answer(False) == answer(True)


def test_a_deleted_far_node_starts_nothing():
    fresh = tarn.Graph()
    fresh.execute("CREATE (:L)-[:T]->(:N {id: 1})")
    assert fresh.execute("MATCH (a:N) DETACH DELETE a WITH a MATCH (b:L)-[:T]->(a) "
                         "RETURN count(*) AS c").to_list() == [{"c": 0}]


# The parts of one MATCH joined by a node: a later part is matched once per joined row with the
# row's nodes bound; rows, their order and errors must be the whole parts' join.
JOINED = [
    "MATCH (a:N {id: 5}), (b:L)-[r:T]->(a) RETURN b.id AS b, r.w AS w",
    "MATCH (a:N {id: 5}), (a)-[r]-(b), (b)-[s:U]->(c:L) RETURN b.id AS b, r.w AS r, s.w AS s, c.id AS c",
    "MATCH (a:N) WHERE a.id < 8 MATCH (x:M), (a)-[r:T]->(b)<-[s]-(x) RETURN a.id AS a, x.id AS x, r.w AS r",
    "MATCH (a:N {id: 6}), (c:L), (b)-[r]->(a)<-[s]-(c) RETURN b.id AS b, c.id AS c, r.w AS r, s.w AS s",
    "MATCH (a:N {id: 6}), (a)-[r]->(b), (b)-[r]->(c) RETURN count(*) AS n",
    "MATCH (a:N {id: 6}), (b)-[:T*1..2]->(a) RETURN b.id AS b",
    "MATCH (a:N {id: 6}), p = (b)-[:T]->(a) RETURN b.id AS b, length(p) AS l",
    "MATCH (a:N {id: 6}), (b:Nobody)-[:T]->(a), (c {w: 1 / 0}) RETURN count(*) AS n",
    "MATCH (a:N {id: 6}), (b:Nobody)-[:T]->(a), (c) RETURN count(*) AS n",
    "MATCH (a:N {id: 6}) OPTIONAL MATCH (a), (b:L)-[:U]->(a) RETURN b.id AS b",
]


@pytest.mark.parametrize("query", JOINED)
def test_parts_joined_by_a_node_give_the_join(graph, query):
    g, _ = graph

    def answer(reference):
        try:
            return rows(g, query, [], reference)
        except RuntimeError as caught:
            return str(caught)

    assert answer(False) == answer(True)
