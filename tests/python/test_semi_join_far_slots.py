"""A one-hop pattern predicate or EXISTS body scanned over many starts decides its far node's
own conditions (labels, property map, the WHERE's conjuncts of the far node alone) once per
node, then tests each entry's bit and what is left on the relationship. The answers must be
the interpreter's: far values that are null, NaN, floats equal to the Integer, texts and
booleans; nodes of several labels and of none; self-loops; deleted nodes leaving holes."""
import math

import pytest

import tarn
from query_helpers import filled_graph, switched_answer

AGES = [30, 24, None, math.nan, 30.0, '30', True, 17, 29.5, -1, 2 ** 40, 30]
SINCES = [2021, 2019, None, 2020.5, '2022', 2030, math.nan, 1990, 2024]


def fill(g):
    ids = []
    for i in range(120):
        labels = [['Person'], ['Person', 'Admin'], ['Other'], []][i % 4 if i % 9 else 1]
        props = {'id': i}
        age = AGES[i % len(AGES)]
        if age is not None:
            props['age'] = age
        ids.append(g.create_node(labels, props))
    for i in range(120):
        for k in range(i % 5):
            j = (i * 7 + k * 13) % 120
            props = {}
            since = SINCES[(i + k) % len(SINCES)]
            if since is not None:
                props['since'] = since
            g.create_relationship(ids[i], ids[j], 'KNOWS' if k % 4 else 'LIKES', props)
        if i % 10 == 3:
            g.create_relationship(ids[i], ids[i], 'KNOWS', {'since': 2023})
    g.execute('MATCH (n) WHERE n.id % 17 = 5 DETACH DELETE n')


def make_graph():
    return filled_graph(fill)


FAR_MAP = [
    'MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Person {age: 30}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Person {age: $age}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE ((p)-[:KNOWS]->(:Person {age: (30)})) RETURN count(*) AS n',
    'MATCH (p:Person) WITH p WHERE (p)-[:KNOWS]->(:Person {age: 30}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE NOT (p)-[:KNOWS]->(:Person {age: 30}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE p.id > 20 AND (p)-[:KNOWS]->(:Person {age: 30}) '
    'RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE p.id < 40 OR (p)-[:KNOWS|LIKES]-(:Admin {age: 30}) '
    'RETURN p.id AS id ORDER BY id',
    "MATCH (p) WHERE (p)<-[:KNOWS]-(:Person {age: '30'}) RETURN count(*) AS n",
    'MATCH (p) WHERE (p)-[:KNOWS]-(:Person:Admin {age: true}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE (p)-[:KNOWS]->({age: 30}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE (p)-[:KNOWS {since: 2023}]->(:Person {age: 30}) '
    'RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[:KNOWS]->(:Person {age: 30}) } '
    'RETURN count(*) AS n',
    'MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Missing {age: 30}) RETURN count(*) AS n',
    'MATCH (p:Person) WHERE (p)-[:KNOWS]->(:Person {missing: 30}) RETURN count(*) AS n',
]

FAR_WHERE = [
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE r.since > $year AND f.age < $age } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE (r.since > 2020) AND (f.age < 25) } RETURN count(*) AS n',
    'MATCH (p:Person) WITH p WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE r.since > $year AND f.age < $age } RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE NOT EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE f.age < $age AND r.since > $year } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE p.id % 2 = 0 AND EXISTS { MATCH (p)-[r:KNOWS]->(f) '
    'WHERE f.age < $age AND f.age > 0 AND r.since <= 2024 } RETURN count(*) AS n',
    'MATCH (p) WHERE EXISTS { MATCH (p)-[r:KNOWS]-(f:Person) '
    'WHERE f.age < p.age AND f.age >= 18 } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age = 30 } '
    'RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[:KNOWS]->(f) WHERE f.age IS NULL } '
    'RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)<-[r:KNOWS]-(f:Admin) '
    'WHERE f.age <> 30 AND r.since IS NOT NULL } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE f.age < $age OR r.since > $year } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE $flag AND f.age < $age } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) '
    'WHERE f.age < $age AND f.missing IS NULL AND r.since > $year } RETURN count(*) AS n',
    # Few far nodes pass: the starts are marked from the far side, the relationship's
    # conjuncts and map tested there.
    'MATCH (p) WHERE EXISTS { MATCH (p)-[r:KNOWS]->(f:Person) WHERE f.age = 17 AND r.since > $year } '
    'RETURN p.id AS id ORDER BY id',
    'MATCH (p) WHERE EXISTS { MATCH (p)<-[r:KNOWS]-(f) WHERE f.age IN [24, 17] AND r.since IS NULL } '
    'RETURN p.id AS id ORDER BY id',
    'MATCH (p) WHERE EXISTS { MATCH (p)-[r]-(f:Person) WHERE r.since >= 2021 AND f.age > 2 ^ 30 } '
    'RETURN p.id AS id ORDER BY id',
    # The pattern form of EXISTS, with and without a WHERE, its far node bound or its own.
    'MATCH (p) WHERE EXISTS { (p)-[r]-(f:Person) WHERE r.since >= 2021 AND f.age > 2 ^ 30 } '
    'RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE EXISTS { (p)-[:KNOWS]->(:Person {age: $age}) } RETURN count(*) AS n',
    'MATCH (p:Person) WHERE NOT EXISTS { (p)<-[:KNOWS]-(f) WHERE f.age IS NULL } '
    'RETURN count(*) AS n',
    'MATCH (p), (q:Admin) WHERE EXISTS { (p)-[:KNOWS]->(q) } RETURN p.id AS p, q.id AS q '
    'ORDER BY p, q',
    'MATCH (p:Person) WHERE EXISTS { (p)-[:KNOWS]-(p) } RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE (p)-[:KNOWS|LIKES {since: 2019}]-(:Person {age: 24}) '
    'RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE NOT (p)-[:KNOWS {since: 2021}]->({age: 30}) RETURN count(*) AS n',
]


@pytest.mark.parametrize('query', FAR_MAP + FAR_WHERE)
@pytest.mark.parametrize('params', [{'age': 25, 'year': 2020, 'flag': True},
                                    {'age': 30, 'year': 1990, 'flag': False},
                                    {'age': 30.5, 'year': None, 'flag': None}])
def test_far_node_bits_agree_with_the_interpreter(query, params):
    fast = switched_answer(make_graph, query, params)
    reference = switched_answer(make_graph, query, params, reference=True)
    assert fast == reference


def small_graph(g):
    """Hand-sized: each start reaches far nodes whose age only a map or comparison of the
    exact kind matches."""
    a = g.create_node(['Person'], {'id': 1, 'age': 30})
    b = g.create_node(['Person'], {'id': 2, 'age': 30.0})
    c = g.create_node(['Person', 'Admin'], {'id': 3, 'age': math.nan})
    d = g.create_node(['Other'], {'id': 4, 'age': 30})
    e = g.create_node(['Person'], {'id': 5})
    f = g.create_node(['Person'], {'id': 6, 'age': '30'})
    g.create_relationship(a, a, 'KNOWS', {'since': 2021})  # its own far node
    g.create_relationship(b, a, 'KNOWS', {'since': 2019})
    g.create_relationship(c, b, 'KNOWS', {'since': 2022})
    g.create_relationship(d, c, 'KNOWS', {'since': 2023})
    g.create_relationship(e, d, 'KNOWS', {'since': 2024})
    g.create_relationship(f, e, 'KNOWS', {'since': 2025})
    g.create_relationship(e, f, 'KNOWS', {})


HAND = [
    # {age: 30} matches the Integer and the equal Float, not NaN, a text or an absent key.
    ('MATCH (p) WHERE (p)-[:KNOWS]->(:Person {age: 30}) RETURN p.id AS id ORDER BY id',
     [1, 2, 3]),
    ('MATCH (p) WHERE (p)-[:KNOWS]->({age: 30}) RETURN p.id AS id ORDER BY id', [1, 2, 3, 5]),
    ('MATCH (p) WHERE (p)-[:KNOWS]->(:Admin {age: 30}) RETURN p.id AS id ORDER BY id', []),
    ('MATCH (p) WHERE NOT (p)-[:KNOWS]->(:Person {age: 30}) RETURN p.id AS id ORDER BY id',
     [4, 5, 6]),
    # NaN < 31 is false, a text or an absent age gives null: neither passes.
    ('MATCH (p) WHERE EXISTS { MATCH (p)-[r]->(f:Person) WHERE r.since > 2020 AND f.age < 31 } '
     'RETURN p.id AS id ORDER BY id', [1, 3]),
    ('MATCH (p) WHERE EXISTS { MATCH (p)-[r]->(f) WHERE r.since >= 2019 AND f.age = 30 } '
     'RETURN p.id AS id ORDER BY id', [1, 2, 3, 5]),
    ('MATCH (p) WHERE EXISTS { MATCH (p)-[r]->(f) WHERE f.age IS NULL AND r.since IS NULL } '
     'RETURN p.id AS id ORDER BY id', []),
    ('MATCH (p) WHERE EXISTS { MATCH (p)-[r]->(f) WHERE f.age IS NULL AND r.since > 0 } '
     'RETURN p.id AS id ORDER BY id', [6]),
    ('MATCH (p) WHERE EXISTS { MATCH (p)-[r]->(f) WHERE f.age = f.age AND r.since > 2020 } '
     'RETURN p.id AS id ORDER BY id', [1, 3, 5]),
]


@pytest.mark.parametrize('query, ids', HAND)
def test_far_node_bits_hand_answers(query, ids):
    g = filled_graph(small_graph)
    assert [row['id'] for row in g.execute(query).to_list()] == ids


# A hop written from an anonymous node to the row's is decided from the row's node, turned
# round: labels and maps on the anonymous node, undirected hops and self-loops, counts of a
# comprehension, and an EXISTS body naming a node the row does not bind.
TURNED = [
    'MATCH (p:Person) WHERE NOT ()-[:KNOWS]->(p) RETURN count(*) AS n',
    'MATCH (p) WHERE (:Person {age: 30})-[:KNOWS]->(p) RETURN p.id AS id ORDER BY id',
    'MATCH (p) WHERE (:Admin)<-[:KNOWS|LIKES]-(p) RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE ({age: $age})-[]-(p) AND p.id > 10 RETURN p.id AS id ORDER BY id',
    'MATCH (p:Person) WHERE EXISTS { MATCH (:Person)-[:KNOWS {since: 2023}]->(p) } '
    'RETURN count(*) AS n',
    'MATCH (p:Person) WHERE EXISTS { MATCH ()-[:KNOWS]->(p) WHERE p.age < $age } '
    'RETURN count(*) AS n',
    'MATCH (p:Person) RETURN p.id AS id, size([(:Person)-[:KNOWS]-(p) | 1]) AS n ORDER BY id',
    'MATCH (p:Person) WHERE EXISTS { MATCH ()-[:KNOWS]->(q) } RETURN count(*) AS n',
]


@pytest.mark.parametrize('query', TURNED)
@pytest.mark.parametrize('params', [{'age': 25}, {'age': 30.5}])
def test_hops_written_towards_the_row_agree_with_the_interpreter(query, params):
    fast = switched_answer(make_graph, query, params)
    reference = switched_answer(make_graph, query, params, reference=True)
    assert fast == reference
