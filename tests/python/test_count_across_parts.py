"""Counts over a MATCH of parts that share no variable, under a WHERE whose conjuncts join them
(count-across-parts): each part's matches are found once and the joining conjuncts decided over
their stored entries. Every query must give the interpreter's count or error text; the fixture
puts Integers beside nulls, missing keys, Floats, a NaN, texts and a boolean in the compared
properties, so the sorted count of Integers has to step aside exactly where they would show.
The same counts written as consecutive MATCH clauses take the same road."""
import pytest

import tarn
from query_helpers import switched_answer

SETUP = (
    "UNWIND range(0, 11) AS i CREATE (:P {id: i, age: i % 3, g: i % 2})",
    "CREATE (:P {id: null, age: 1}), (:P {age: 1}), (:P {id: 4.5, age: 1}), "
    "(:P {id: 0.0 / 0.0, age: 2}), (:P {id: 'seven', age: 2}), (:P {id: true, age: 0})",
    "CREATE (:Q {id: 3, age: 1}), (:Q {id: 9, age: 1}), (:Q {id: 5.0, age: 1}), (:Q {age: 1}), "
    "(:Q {id: 'seven', age: 2})",
    "MATCH (a:P {id: 1}), (b:Q {id: 3}) CREATE (a)-[:R {w: 2}]->(b)",
    "MATCH (a:P {id: 2}), (b:Q {id: 9}) CREATE (a)-[:R {w: 7}]->(b), (a)-[:R {w: 1}]->(b)",
)

# Persons with an Integer id only (ids 0..11, the age i % 3) give hand-counted pairs.
INTEGERS_ONLY = (
    "UNWIND range(0, 11) AS i CREATE (:P {id: i, age: i % 3})",
)


def make_graph(setup=SETUP):
    g = tarn.Graph()
    for statement in setup:
        g.execute(statement)
    return g


PARAMS = {"age": 1, "nan": float("nan"), "x": 4, "t": "seven"}

QUERIES = [
    # One Integer order across two parts, each way round, brackets, literal or parameter.
    "MATCH (a:P), (b:P) WHERE a.age = $age AND b.age = $age AND a.id < b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.age = 1 AND b.age = 1 AND a.id > b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE (a.age = $age) AND ((b.age = $age) AND (b.id < a.id)) "
    "RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.id <= b.id AND a.g = 0 RETURN count(*) AS n, count(b) AS m",
    "MATCH (a:P), (b:P) WHERE a.id >= b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.id <> b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.age = b.age RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WITH a, b WHERE a.age = $age AND b.age = $age AND a.id < b.id "
    "RETURN count(*) AS n",
    # The compared values of mixed kinds: Floats against Integers, texts, NaN, booleans.
    "MATCH (a:P), (b:Q) WHERE a.id < b.id RETURN count(*) AS n",
    "MATCH (a:Q), (b:P) WHERE a.id = b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.age = 2 AND b.age = 2 AND a.id <> b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id > b.id OR b.id IS NULL RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id = $t AND b.id >= a.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.id < b.id AND b.id < $nan RETURN count(*) AS n",
    # Labels on one side only, a part that is a chain, a conjunct of two joins.
    "MATCH (a:P), (b) WHERE a.age = $age AND a.id < b.id RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(x), (b:Q) WHERE r.w > 1 AND x.id < b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id < b.id AND a.age <> b.age RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id + 1 < b.id * 2 RETURN count(*) AS n",
    # Three parts: chained orders, one part left out of the join, all three in one conjunct.
    "MATCH (a:P), (b:P), (c:P) WHERE a.age = 0 AND b.age = 0 AND c.age = 0 AND a.id < b.id "
    "AND b.id < c.id RETURN count(*) AS n",
    "MATCH (a:P), (b:Q), (c:P) WHERE a.id < b.id AND c.g = 1 RETURN count(*) AS n",
    "MATCH (a:P), (b:P), (c:Q) WHERE a.id + b.id = c.id RETURN count(*) AS n",
    # An empty part, and a join no pair passes.
    "MATCH (a:P), (b:Missing) WHERE a.id < b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:P) WHERE a.id < b.id AND a.age > 9 RETURN count(*) AS n",
    # Near misses left to the clause loop: conjuncts that may fail, a map that may, a DISTINCT.
    "MATCH (a:P), (b:Q) WHERE a.id / b.age > 1 RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id < b.id AND toInteger(b.id) > 1 RETURN count(*) AS n",
    "MATCH (a:P), (b:Q {id: 1 / 0}) WHERE a.id < b.id RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id < $missing RETURN count(*) AS n",
    "MATCH (a:P), (b:Q) WHERE a.id < b.id RETURN count(DISTINCT a) AS n",
]


# The same counts written as consecutive MATCH clauses (merge-unconnected-matches joins them
# into one MATCH of their parts), and a LIMIT over such clauses, whose rows show the join's
# order; near misses that stay as written: a WHERE that may fail before an empty clause, an
# equality join, a clause whose pattern reuses a name, a varying call.
SEQUENTIAL_QUERIES = [
    "MATCH (a:P) MATCH (b:P) WHERE a.age = $age AND b.age = $age AND a.id < b.id "
    "RETURN count(*) AS n",
    "MATCH (a:P) WHERE a.age = $age MATCH (b:P) WHERE b.age = $age AND a.id < b.id "
    "RETURN count(*) AS n",
    "MATCH (a:P) WITH a MATCH (b:Q) WHERE a.id < b.id RETURN count(*) AS n, count(a) AS m",
    "MATCH (a:P) WHERE a.g = 1 MATCH (b:Q) MATCH (c:P) WHERE c.id > b.id RETURN count(*) AS n",
    "MATCH (a:P)-[r:R]->(x) MATCH (c:P)-[s:R]->(y) RETURN count(*) AS n",
    "MATCH (a:P) MATCH (b:Missing) RETURN count(*) AS n",
    "MATCH (a:P) MATCH (b:Q) RETURN a.id AS x, b.id AS y LIMIT 7",
    "MATCH (a:P) WHERE a.age = 2 MATCH (b:Q) RETURN a.id AS x, b.id AS y LIMIT 4",
    "MATCH (a:P) WHERE a.id / 0 > 1 MATCH (b:Missing) RETURN count(*) AS n",
    "MATCH (a:P) MATCH (b:Q) WHERE b.id = a.id RETURN count(*) AS n",
    "MATCH (a:P) MATCH (a)-[:R]->(b) RETURN count(*) AS n",
    "MATCH (a:P) WHERE rand() < 2 MATCH (b:Q) WHERE a.id < b.id RETURN count(*) AS n",
]


@pytest.mark.parametrize("query", QUERIES + SEQUENTIAL_QUERIES)
def test_counts_across_parts_agree_with_the_interpreter(query):
    fast = switched_answer(make_graph, query, PARAMS)
    assert fast == switched_answer(make_graph, query, PARAMS, reference=True)


@pytest.mark.parametrize(
    "query, expected",
    [
        # Ages 0, 1, 2 hold ids {0,3,6,9}, {1,4,7,10}, {2,5,8,11}: four of one age, 6 pairs.
        ("MATCH (a:P), (b:P) WHERE a.age = 1 AND b.age = 1 AND a.id < b.id RETURN count(*) AS n",
         6),
        ("MATCH (a:P), (b:P) WHERE b.age = 1 AND a.age = 1 AND b.id <= a.id RETURN count(*) AS n",
         10),
        ("MATCH (a:P), (b:P) WHERE a.id < b.id RETURN count(*) AS n", 66),
        ("MATCH (a:P), (b:P) WHERE a.id = b.id RETURN count(*) AS n", 12),
        ("MATCH (a:P), (b:P) WHERE a.age <> b.age RETURN count(*) AS n", 96),
        # ids 0..11 in increasing triples: C(12, 3).
        ("MATCH (a:P), (b:P), (c:P) WHERE a.id < b.id AND b.id < c.id RETURN count(*) AS n", 220),
        # A pair per age times every person of the third part.
        ("MATCH (a:P), (b:P), (c:P) WHERE a.age = 0 AND b.age = 0 AND a.id < b.id "
         "RETURN count(*) AS n", 72),
    ],
)
def test_counts_across_parts_by_hand(query, expected):
    g = make_graph(INTEGERS_ONLY)
    assert g.execute(query).to_list() == [{"n": expected}]
