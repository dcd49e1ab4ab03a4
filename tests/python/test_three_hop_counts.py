"""Counts of a chain of three directed hops, met in the middle without the matcher: the three
relationships of a match stay pairwise distinct, so self-loops (a second relationship that is
a loop, or a loop walked as the first and third), 2-cycles walked there and back, and parallel
relationships count as the interpreter counts them, in every mix of directions, with types,
labels on every node, WHERE conjuncts on the ends and the middle nodes over Integers beside
Floats, NaN, texts and missing keys, and slots freed by deletions."""

import pytest

from query_helpers import graph_of, switched_answer, random_hop_graph

# Tiny graphs whose counts are worked out by hand, all of `(a)-->(b)-->(c)-->(d)`.
HAND_COUNTED = [
    # One loop cannot be three distinct relationships; three loops are 3! orders.
    (["CREATE (a)-[:R]->(a)"], 0),
    (["CREATE (a)-[:R]->(a), (a)-[:R]->(a), (a)-[:R]->(a)"], 6),
    # A 2-cycle has only two relationships; with the forward one doubled, a walks r1, back, r2
    # (either order); b cannot come back twice.
    (["CREATE (a)-[:R]->(b), (b)-[:R]->(a)"], 0),
    (["CREATE (a)-[:R]->(b), (a)-[:R]->(b), (b)-[:R]->(a)"], 2),
    # A plain path of three, and a loop in the middle of two hops: a->b, b->b, b->c.
    (["CREATE (a)-[:R]->(b)-[:R]->(c)-[:R]->(d)"], 1),
    (["CREATE (a)-[:R]->(b)-[:R]->(b)-[:R]->(c)"], 1),
    # A triangle goes round from each of its three nodes.
    (["CREATE (a)-[:R]->(b)-[:R]->(c)-[:R]->(a)"], 3),
    # A loop at the start, then two hops: a->a, a->b, b->c, and a->b, b->c only once.
    (["CREATE (a)-[:R]->(a), (a)-[:R]->(b)-[:R]->(c)"], 1),
]


@pytest.mark.parametrize("setup,expected", HAND_COUNTED)
def test_hand_counted_chains(setup, expected):
    query = "MATCH (a)-->(b)-->(c)-->(d) RETURN count(*) AS n"
    assert switched_answer(lambda: graph_of(setup), query) == (["n"], repr([{"n": expected}]))
    assert switched_answer(lambda: graph_of(setup), query, reference=True) == (
        ["n"], repr([{"n": expected}]))


# a, c and e have self-loops (c two, of two types); a -> b twice, b -> a back; q is no P; ages
# of several kinds, NaN among them.
GRAPH = [
    "CREATE (a:P {id: 1, age: 30}), (b:P {id: 2, age: 40}), (c:P {id: 3, age: 30.0}), "
    "(d:P {id: 4, age: 'x'}), (e:P {id: 5}), (f:P {id: 6, age: 40}), (q:Q {id: 7, age: 30}), "
    "(g:P:Q {id: 8, age: 0.0 / 0.0}) "
    "CREATE (a)-[:R]->(b), (a)-[:R]->(b), (a)-[:R]->(a), (b)-[:R]->(c), (c)-[:R]->(a), "
    "(c)-[:R]->(c), (c)-[:T]->(c), (d)-[:R]->(a), (e)-[:R]->(f), (f)-[:R]->(b), (b)-[:R]->(q), "
    "(q)-[:R]->(f), (a)-[:T]->(f), (f)-[:R]->(a), (b)-[:R]->(a), (e)-[:T]->(e), (q)-[:T]->(b), "
    "(g)-[:R]->(a), (b)-[:R]->(g), (g)-[:R]->(g)",
]
WITH_HOLES = GRAPH + [
    "MATCH (x:P {id: 4}) DETACH DELETE x",
    "MATCH (:P {id: 2})-[r:R]->(:P {id: 3}) DELETE r",
    "MATCH (x:P {id: 6}), (y:P {id: 3}) CREATE (x)-[:R]->(y), (y)-[:R]->(x), (y)-[:R]->(x)",
]


def random_graph(seed):
    """Ten nodes of two labels and four relationships each on average, of two types, loops and
    parallel relationships among them, some deleted."""
    return random_hop_graph(seed, 10, 40, loop_share=0.15)


# Every mix of the three hops' directions, untyped and typed.
DIRECTIONS = [
    f"MATCH (a){first}(b){second}(c){third}(d) RETURN count(*) AS n"
    for first in ("-->", "<--") for second in ("-->", "<--") for third in ("-->", "<--")
] + [
    f"MATCH (a:P){first}(b){second}(c:P){third}(d) RETURN count(*) AS n"
    for first, second, third in [("-[:R]->", "<-[:R|T]-", "-[:R]->"),
                                 ("<-[:T]-", "-[:R]->", "<-[:R|T]-"),
                                 ("-[:R]->", "-[:T]->", "-[:R]->"),
                                 ("-[:R|T]->", "-[:R|T]->", "<-[:T]-")]
]
COUNTS = [
    # Labels on the middle nodes, a type no relationship has, a label no node has.
    "MATCH (a:P)-[:R]->(b:Q)-[:R]->(c)-[:R]->(d:P) RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)-[:R]->(c:Q)-[:R]->(d) RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b)-[:Missing]->(c)-[:R]->(d) RETURN count(*) AS n",
    "MATCH (a)-[:R]->(b:Missing)-[:R]->(c)-[:R]->(d) RETURN count(*) AS n",
    "MATCH ()-[r1]->()-[r2]->()-[r3]->() RETURN count(*) AS n, count(r3) AS m",
    # WHERE over the ends: an Integer equal to a Float, NaN and null equal to nothing, a text.
    "MATCH (a:P)-[:R]->(b:P)-[:R]->(c:P)-[:R]->(d:P) WHERE a.age = 30 AND d.age = 30 "
    "RETURN count(*) AS n",
    "MATCH (a:P)-->(b)-->(c)-->(d:P) WHERE a.age = 30.0 AND d.age = 40 RETURN count(*) AS n",
    "MATCH (a:P)-->(b)-->(c)-->(d:P) WHERE a.age = 0.0 / 0.0 RETURN count(*) AS n",
    "MATCH (a:P)-->(b)-->(c)-->(d:P) WHERE d.age = null RETURN count(*) AS n",
    "MATCH (a:P)-->(b)<--(c)-->(d) WHERE 'x' = a.age OR a.age IS NULL RETURN count(*) AS n",
    "MATCH (a)-->(b)-->(c)-->(d:P) WHERE d.age = 'x' AND b.id > 1 RETURN count(*) AS n",
    "MATCH (a:Missing)-->(b)-->(c)-->(d) WHERE a.age = 30 RETURN count(*) AS n",
    "MATCH (a)-->(b)-->(c)-->(d) WHERE a.age >= 30 AND d.age < 40 RETURN count(*) AS n",
    # WHERE over the middle nodes, and one of constants alone.
    "MATCH (a)-->(b)-->(c)-->(d) WHERE b.age = 40 AND c.id <> 2 RETURN count(*) AS n",
    "MATCH (a:P)-->(b)-->(c)<--(d) WHERE b.age IN [40, 30.0] AND c.age IS NOT NULL "
    "RETURN count(*) AS n",
    "MATCH (a)-->(b)-->(c)-->(d) WHERE a.id > 0 AND true AND d.id < 8 RETURN count(*) AS n",
    # The count as a WITH's rows.
    "MATCH (a:P)-->(b)-->(c)<--(d) WHERE d.age <> 40 WITH count(*) AS n RETURN n + 1 AS m",
]
# Shapes left to the matcher: a conjunct across two nodes, one that can fail, a node named
# twice, an undirected hop, a relationship read, a variable-length hop.
LEFT_TO_THE_MATCHER = [
    "MATCH (a)-->(b)-->(c)-->(d) WHERE a.age < d.age RETURN count(*) AS n",
    "MATCH (a)-->(b)-->(c)-->(d) WHERE a.age - 1 < 30 RETURN count(*) AS n",
    "MATCH (a)-->(b)-->(c)-->(a) RETURN count(*) AS n",
    "MATCH (a)-->(b)-->(a)-->(d) RETURN count(*) AS n",
    "MATCH (a)-->(b)--(c)-->(d) RETURN count(*) AS n",
    "MATCH (a)-[r]->(b)-->(c)-->(d) WHERE type(r) = 'R' RETURN count(*) AS n",
    "MATCH (a)-->(b)-[*1..2]->(c)-->(d) RETURN count(*) AS n",
]


@pytest.mark.parametrize(
    "setup", [GRAPH, WITH_HOLES, random_graph(1), random_graph(2), random_graph(3)],
    ids=["whole", "holes", "random1", "random2", "random3"])
@pytest.mark.parametrize("query", DIRECTIONS + COUNTS + LEFT_TO_THE_MATCHER)
def test_three_hop_counts_agree_with_the_reference(setup, query):
    fast = switched_answer(lambda: graph_of(setup), query)
    assert fast == switched_answer(lambda: graph_of(setup), query, reference=True)


def test_failing_where_gives_the_error():
    got = switched_answer(lambda: graph_of(GRAPH), LEFT_TO_THE_MATCHER[1])
    assert got == switched_answer(lambda: graph_of(GRAPH), LEFT_TO_THE_MATCHER[1], reference=True)
    assert got[0] == "error" and "subtract" in got[1]


# One count in several surface forms: brackets, a parameter for the literal, a pass-through
# WITH, the chain written the other way round.
SURFACE_FORMS = [
    "MATCH (a:P)-[:R]->(b)-[:R]->(c)-[:R]->(d:P) WHERE a.age = 30 AND d.age = 30 "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c)-[:R]->(d:P) WHERE ((a.age = $age) AND (d.age = $age)) "
    "RETURN count(*) AS n",
    "MATCH (a:P)-[:R]->(b)-[:R]->(c)-[:R]->(d:P) WITH a, b, c, d "
    "WHERE a.age = $age AND d.age = $age RETURN count(*) AS n",
    "MATCH (d:P)<-[:R]-(c)<-[:R]-(b)<-[:R]-(a:P) WHERE $age = d.age AND a.age = 30 "
    "RETURN count(*) AS n",
]


@pytest.mark.parametrize("setup", [GRAPH, WITH_HOLES, random_graph(4)],
                         ids=["whole", "holes", "random4"])
def test_surface_forms_give_one_count(setup):
    answers = [switched_answer(lambda: graph_of(setup), query, {"age": 30})
               for query in SURFACE_FORMS]
    reference = switched_answer(lambda: graph_of(setup), SURFACE_FORMS[0], reference=True)
    assert answers == [reference] * len(SURFACE_FORMS)
