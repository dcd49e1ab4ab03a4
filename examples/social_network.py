"""tarn at its real job: load a small social network in batches, then ask it questions.

A few thousand generated people and their friendships go in through `UNWIND $rows` batches;
then friends-of-friends, a shortest path, a grouped count and a date filter, each printed
with the time it took.
"""
import random
import time

import tarn

PEOPLE = 3000
FRIENDS_EACH = 6
BATCH = 1000
CITIES = ["Oslo", "Lima", "Pune", "Kyiv", "Quito", "Perth"]


def timed(label, graph, query, params=None):
    start = time.perf_counter()
    rows = graph.execute(query, params).to_list()
    elapsed_ms = (time.perf_counter() - start) * 1000
    print(f"-- {label} ({elapsed_ms:.2f} ms)")
    for row in rows:
        print("  ", row)
    return rows


def batches(rows):
    for start in range(0, len(rows), BATCH):
        yield rows[start:start + BATCH]


rng = random.Random(2026)  # the same network on every run
people = [
    {
        "id": i,
        "name": f"person-{i}",
        "city": rng.choice(CITIES),
        "born": f"{rng.randint(1950, 2005)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
    }
    for i in range(PEOPLE)
]
friendships = [
    {"src": i, "dst": rng.randrange(PEOPLE), "since": rng.randint(2000, 2025)}
    for i in range(PEOPLE)
    for _ in range(FRIENDS_EACH)
]

g = tarn.Graph()
start = time.perf_counter()
for rows in batches(people):
    g.execute(
        "UNWIND $rows AS r "
        "CREATE (:Person {id: r.id, name: r.name, city: r.city, born: date(r.born)})",
        {"rows": rows},
    )
for rows in batches(friendships):
    g.execute(
        "UNWIND $rows AS r "
        "MATCH (a:Person {id: r.src}), (b:Person {id: r.dst}) "
        "CREATE (a)-[:KNOWS {since: r.since}]->(b)",
        {"rows": rows},
    )
print(f"loaded {g} in {(time.perf_counter() - start) * 1000:.0f} ms")

timed(
    "friends of friends of person 7 (not already friends), the five with most shared friends",
    g,
    "MATCH (me:Person {id: $id})-[:KNOWS]->(friend)-[:KNOWS]->(fof:Person) "
    "WHERE fof <> me AND NOT (me)-[:KNOWS]->(fof) "
    "RETURN fof.name AS name, count(DISTINCT friend) AS shared "
    "ORDER BY shared DESC, name LIMIT 5",
    {"id": 7},
)

timed(
    "shortest chain of friendships from person 1 to person 2999",
    g,
    "MATCH (a:Person {id: $from}), (b:Person {id: $to}) "
    "MATCH p = shortestPath((a)-[:KNOWS*]->(b)) "
    "RETURN length(p) AS hops, [n IN nodes(p) | n.id] AS chain",
    {"from": 1, "to": 2999},
)

timed(
    "people and friendships per city",
    g,
    "MATCH (p:Person) OPTIONAL MATCH (p)-[k:KNOWS]->() "
    "RETURN p.city AS city, count(DISTINCT p) AS people, count(k) AS friendships "
    "ORDER BY city",
)

timed(
    "born in the 2000s, oldest first",
    g,
    "MATCH (p:Person) WHERE p.born >= date('2000-01-01') "
    "RETURN p.name AS name, p.born AS born ORDER BY born, name LIMIT 5",
)
