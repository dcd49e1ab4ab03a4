"""The same read written differently gives the same answer: brackets around a comparison, a
parameter in place of a literal, a negated constant, and a WITH between MATCH and RETURN that
only passes variables on, filters them, or renames and aggregates them. Each group lists
spellings that must give the same columns, rows in the same order, or the same error text as
the first spelling run through the clause-by-clause interpreter alone; the last of each is also
written to run clause by clause over collected rows (`WITH * SKIP 0` or a `WITH ... SKIP 0` is
never folded into its MATCH nor fed from it).

Two graphs: one where every value a fast road reads is an Integer, so the roads answer, and one
with floats, texts, nulls and missing properties mixed in, so they hand the query back."""
import pytest

import tarn
from query_helpers import graph_of

CLEAN = [
    "UNWIND range(1, 30) AS i "
    "CREATE (p:Person {id: i, age: 18 + (i * 7) % 40, name: 'n' + toString(i % 4)}) "
    "WITH collect(p) AS people UNWIND range(0, 59) AS j "
    "WITH j, people[j % 30] AS a, people[(j * 11 + 3) % 30] AS b "
    "CREATE (a)-[:KNOWS {since: 1990 + j % 35}]->(b)",
]
MIXED = CLEAN + [
    "CREATE (:Person {id: 31, age: 33.5, name: 'f'}), (:Person {id: 32, age: 'x'}), "
    "(:Person {id: 33, age: null, name: 'n1'}), (:Person {id: 34, name: 'n2'})",
    "MATCH (a:Person {id: 31}), (b:Person {id: 1}) "
    "CREATE (a)-[:KNOWS {since: 2020.5}]->(b), (b)-[:KNOWS {since: 'old'}]->(a), (a)-[:KNOWS]->(a)",
]
PARAMS = {"lo": 30, "hi": 40, "m": 4, "y": 2010, "neg": -5, "zero": 0, "list": [30, 31],
          "text": "n1", "lowest": -2 ** 63, "f": 33.5}

GROUPS = [
    # Brackets and parameters in a scan's WHERE, sort keys and items.
    ("MATCH (p:Person) WHERE p.age >= 30 AND p.age <= 40 "
     "RETURN p.id AS id, p.name AS name ORDER BY p.age DESC, id LIMIT 5",
     "MATCH (p:Person) WHERE (p.age >= $lo) AND (p.age <= $hi) "
     "RETURN p.id AS id, p.name AS name ORDER BY (p.age) DESC, (id) LIMIT 5",
     "MATCH (p:Person) WHERE ((p).age >= $lo AND ($hi >= p.age)) "
     "RETURN (p.id) AS id, p.name AS name ORDER BY p.age DESC, id LIMIT 5",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age >= 30 AND p.age <= 40 "
     "RETURN p.id AS id, p.name AS name ORDER BY p.age DESC, id LIMIT 5"),
    # Bracketed items that the sort keys name, over a scan with no WHERE.
    ("MATCH (p:Person) RETURN p.name AS name, p.id AS id ORDER BY name, id LIMIT 4",
     "MATCH (p:Person) RETURN (p.name) AS name, ((p.id)) AS id ORDER BY name, id LIMIT 4",
     "MATCH (p:Person) RETURN (p).name AS name, (p.id) AS id ORDER BY (name), id LIMIT $m",
     "MATCH (p:Person) WITH * SKIP 0 RETURN p.name AS name, p.id AS id ORDER BY name, id LIMIT 4"),
    # An aggregate in brackets, over an optional hop, a far node's groups and a label scan.
    ("MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age > 30 "
     "RETURN count(f) AS found, count(*) AS rows, max(f.age) AS oldest",
     "MATCH (p:Person) OPTIONAL MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age > $lo "
     "RETURN (count(f)) AS found, ((count(*))) AS rows, (max((f.age))) AS oldest",
     "MATCH (p:Person) WITH * SKIP 0 OPTIONAL MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age > 30 "
     "RETURN count(f) AS found, count(*) AS rows, max(f.age) AS oldest"),
    ("MATCH (a:Person)-[:KNOWS]->(f) RETURN f.age AS age, count(*) AS c ORDER BY age",
     "MATCH (a:Person)-[:KNOWS]->(f) RETURN (f.age) AS age, (count(*)) AS c ORDER BY age",
     "MATCH (a:Person)-[:KNOWS]->(f) WITH * SKIP 0 RETURN f.age AS age, count(*) AS c ORDER BY age"),
    ("MATCH (p:Person) RETURN p.age % 4 AS k, count(*) AS c, sum(p.id) AS s ORDER BY k",
     "MATCH (p:Person) RETURN (p.age % $m) AS k, (count(*)) AS c, (sum(p.id)) AS s ORDER BY k",
     "MATCH (p:Person) WITH * SKIP 0 RETURN p.age % 4 AS k, count(*) AS c, sum(p.id) AS s ORDER BY k"),
    ("MATCH (p:Person) WHERE p.age > -5 AND p.age <> 33 RETURN p.id AS id ORDER BY id DESC LIMIT 4",
     "MATCH (p:Person) WHERE p.age > $neg AND p.age <> -(-33) RETURN p.id AS id ORDER BY id DESC LIMIT 4",
     "MATCH (p:Person) WHERE p.age > -(5) AND NOT p.age = 33 RETURN p.id AS id ORDER BY id DESC LIMIT 4",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age > -5 AND p.age <> 33 "
     "RETURN p.id AS id ORDER BY id DESC LIMIT 4"),
    ("MATCH (p:Person) WHERE p.age > -9223372036854775808 RETURN count(*) AS n",
     "MATCH (p:Person) WHERE p.age > $lowest RETURN count(*) AS n",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age > $lowest RETURN count(*) AS n"),
    # The lowest Integer negated wraps round, whichever way it is written.
    ("MATCH (p:Person) WHERE p.age > -$lowest RETURN count(*) AS n",
     "MATCH (p:Person) WHERE (p.age > -($lowest)) RETURN count(*) AS n",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age > -$lowest RETURN count(*) AS n"),
    ("MATCH (p:Person) WHERE p.age = 33.5 OR p.name = 'n1' RETURN p.id AS id ORDER BY id",
     "MATCH (p:Person) WHERE (p.age = $f) OR (p.name = $text) RETURN p.id AS id ORDER BY id",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age = 33.5 OR p.name = 'n1' RETURN p.id AS id ORDER BY id"),
    ("MATCH (p:Person) WHERE p.age = [30, 31] RETURN count(*) AS n",
     "MATCH (p:Person) WHERE p.age = $list RETURN count(*) AS n",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age = $list RETURN count(*) AS n"),
    ("MATCH (p:Person) WHERE p.age > $missing RETURN count(*) AS n",
     "MATCH (p:Person) WHERE (p.age > $missing) RETURN count(*) AS n",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age > $missing RETURN count(*) AS n"),
    # A truth value compared with a Boolean is that truth value, or its negation; null stays.
    ("MATCH (p:Person) WHERE p.age > 30 RETURN count(*) AS n",
     "MATCH (p:Person) WHERE (p.age > 30) = true RETURN count(*) AS n",
     "MATCH (p:Person) WHERE false <> (p.age > $lo) RETURN count(*) AS n",
     "MATCH (p:Person) WITH * SKIP 0 WHERE (p.age > 30) = true RETURN count(*) AS n"),
    ("MATCH (p:Person) RETURN p.id AS id, (p.age > 30) = false AS a, true <> (p.age IS NULL) AS b, "
     "(p.name STARTS WITH 'n') = (p.age < 40) AS c, p.age = true AS d ORDER BY id",
     "MATCH (p:Person) WITH * SKIP 0 RETURN p.id AS id, (p.age > 30) = false AS a, "
     "true <> (p.age IS NULL) AS b, (p.name STARTS WITH 'n') = (p.age < 40) AS c, "
     "p.age = true AS d ORDER BY id"),
    ("MATCH (p:Person) WHERE (p.age + 'a' > 'b') = true RETURN p.id AS v",
     "MATCH (p:Person) WITH * SKIP 0 WHERE (p.age + 'a' > 'b') = true RETURN p.id AS v"),
    # Grouped integer keys and aggregates.
    ("MATCH (p:Person) RETURN p.id % 4 AS g, count(*) AS n, sum(p.age) AS s, avg(p.age) AS a ORDER BY g",
     "MATCH (p:Person) RETURN p.id % $m AS g, count(*) AS n, sum(p.age) AS s, avg(p.age) AS a ORDER BY g",
     "MATCH (p:Person) RETURN (p.id % (4)) AS g, (count(*)) AS n, sum((p.age)) AS s, "
     "avg(p.age) AS a ORDER BY g",
     "MATCH (p:Person) WITH * SKIP 0 "
     "RETURN p.id % 4 AS g, count(*) AS n, sum(p.age) AS s, avg(p.age) AS a ORDER BY g"),
    ("MATCH (p:Person) WHERE p.age > 30 RETURN p.id % 0 AS g, count(*) AS n",
     "MATCH (p:Person) WHERE p.age > $lo RETURN p.id % $zero AS g, count(*) AS n",
     "MATCH (p:Person) WITH * SKIP 0 WHERE p.age > 30 RETURN p.id % 0 AS g, count(*) AS n"),
    ("MATCH (p:Person) RETURN p.age * 2 AS g, max(p.id - 1) AS top",
     "MATCH (p:Person) RETURN p.age * ($m - 2) AS g, max(p.id - (1)) AS top",
     "MATCH (p:Person) WITH * SKIP 0 RETURN p.age * 2 AS g, max(p.id - 1) AS top"),
    # A relationship property counted from the adjacency.
    ("MATCH (:Person)-[r:KNOWS]->(:Person) WHERE r.since >= 2010 RETURN count(*) AS n",
     "MATCH (:Person)-[r:KNOWS]->(:Person) WHERE (r.since >= $y) RETURN count(*) AS n",
     "MATCH (:Person)-[r:KNOWS]->(:Person) WHERE ($y <= (r).since) RETURN count(*) AS n",
     "MATCH (:Person)-[r:KNOWS]->(:Person) WITH * SKIP 0 WHERE r.since >= 2010 RETURN count(*) AS n"),
    ("MATCH (a:Person)<-[r:KNOWS]-(:Person) WHERE r.since < 2000 RETURN a.id AS id, count(*) AS n "
     "ORDER BY n DESC, id LIMIT 3",
     "MATCH (a:Person)<-[r:KNOWS]-(:Person) WHERE (r.since < -(-2000)) "
     "RETURN (a.id) AS id, (count(*)) AS n ORDER BY n DESC, id LIMIT 3",
     "MATCH (a:Person)<-[r:KNOWS]-(:Person) WITH * SKIP 0 WHERE r.since < 2000 "
     "RETURN a.id AS id, count(*) AS n ORDER BY n DESC, id LIMIT 3"),
    # A WITH that passes variables on, filtered or not.
    ("MATCH (p:Person) WHERE p.age > 30 RETURN p.name AS name ORDER BY p.age, p.id LIMIT 6",
     "MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p.name AS name ORDER BY p.age, p.id LIMIT 6",
     "MATCH (p:Person) WITH * WHERE p.age > 30 RETURN p.name AS name ORDER BY p.age, p.id LIMIT 6",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.age > 30 "
     "RETURN p.name AS name ORDER BY p.age, p.id LIMIT 6"),
    ("MATCH (p:Person) WHERE p.age > $lo RETURN p.name AS name, count(*) AS n ORDER BY name",
     "MATCH (p:Person) WITH p WHERE p.age > $lo RETURN p.name AS name, count(*) AS n ORDER BY name",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.age > $lo "
     "RETURN p.name AS name, count(*) AS n ORDER BY name"),
    ("MATCH (a:Person)-[r:KNOWS]->(b:Person) WHERE r.since > 2015 "
     "RETURN a.id AS a, b.id AS b ORDER BY a, b",
     "MATCH (a:Person)-[r:KNOWS]->(b:Person) WITH b, a WHERE r.since > 2015 "
     "RETURN a.id AS a, b.id AS b ORDER BY a, b",
     "MATCH (a:Person)-[r:KNOWS]->(b:Person) WITH b, a SKIP 0 WHERE r.since > 2015 "
     "RETURN a.id AS a, b.id AS b ORDER BY a, b"),
    # The rows the WITH passes on keep their duplicates.
    ("MATCH (a:Person)-[:KNOWS]->(b:Person) RETURN a.name AS name ORDER BY name",
     "MATCH (a:Person)-[:KNOWS]->(b:Person) WITH a RETURN a.name AS name ORDER BY name",
     "MATCH (a:Person)-[:KNOWS]->(b:Person) WITH a SKIP 0 RETURN a.name AS name ORDER BY name"),
    # Errors: a dropped variable, the WITH's WHERE failing, an item failing after it.
    ("MATCH (a:Person)-[r:KNOWS]->(b) WITH a RETURN b.id AS id",
     "MATCH (a:Person)-[r:KNOWS]->(b) WITH a SKIP 0 RETURN b.id AS id"),
    ("MATCH (a:Person)-[r:KNOWS]->(b) WITH a WHERE r.since / 0 > 1 RETURN a.id AS id",
     "MATCH (a:Person)-[r:KNOWS]->(b) WITH a, r SKIP 0 WHERE r.since / 0 > 1 RETURN a.id AS id"),
    ("MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p.id / (p.age - p.age) AS v",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.age > 30 RETURN p.id / (p.age - p.age) AS v"),
    ("MATCH (p:Person) WITH p WHERE p.age + 'a' > 'b' RETURN p.id AS v",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.age + 'a' > 'b' RETURN p.id AS v"),
    # Comprehensions, EXISTS and pattern predicates after a WITH that passes variables on: their
    # patterns join what the row binds, so one naming a variable the WITH dropped matches it
    # afresh (or fails where it reads it), while one binding the name itself hides it.
    ("MATCH (p:Person) WHERE p.age > 30 RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f:Person) WHERE f.age < 40 | f.id]) AS n ORDER BY n DESC, id LIMIT 5",
     "MATCH (p:Person) WITH p WHERE p.age > $lo RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f:Person) WHERE (f.age < $hi) | f.id]) AS n ORDER BY n DESC, id LIMIT 5",
     "MATCH (p:Person) WITH * WHERE p.age > 30 RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f:Person) WHERE f.age < 40 | f.id]) AS n ORDER BY n DESC, id LIMIT 5",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.age > 30 RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f:Person) WHERE f.age < 40 | f.id]) AS n ORDER BY n DESC, id LIMIT 5"),
    ("MATCH (p:Person)-[:KNOWS]->(f) WITH p RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f) | f.id]) AS n ORDER BY id, n",
     "MATCH (p:Person)-[:KNOWS]->(f) WITH p SKIP 0 RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f) | f.id]) AS n ORDER BY id, n"),
    ("MATCH (p:Person)-[:KNOWS]->(f) WITH p RETURN [(p)-->(g) WHERE g.age < f.age | g.id] AS l",
     "MATCH (p:Person)-[:KNOWS]->(f) WITH p SKIP 0 "
     "RETURN [(p)-->(g) WHERE g.age < f.age | g.id] AS l"),
    ("MATCH (p:Person) WHERE EXISTS { MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age < p.age } "
     "RETURN p.id AS id, EXISTS { (p)<-[:KNOWS]-(:Person) } AS e ORDER BY id",
     "MATCH (p:Person) WITH p WHERE EXISTS { MATCH (p)-[:KNOWS]->(f:Person) WHERE f.age < p.age } "
     "RETURN p.id AS id, EXISTS { (p)<-[:KNOWS]-(:Person) } AS e ORDER BY id",
     "MATCH (p:Person) WITH p SKIP 0 WHERE EXISTS { MATCH (p)-[:KNOWS]->(f:Person) "
     "WHERE f.age < p.age } RETURN p.id AS id, EXISTS { (p)<-[:KNOWS]-(:Person) } AS e ORDER BY id"),
    ("MATCH (p:Person)-[:KNOWS]->(f) WITH p RETURN p.id AS id, EXISTS { MATCH (p)<--(f) } AS e, "
     "(p)<--(f) AS t ORDER BY id",
     "MATCH (p:Person)-[:KNOWS]->(f) WITH p SKIP 0 RETURN p.id AS id, "
     "EXISTS { MATCH (p)<--(f) } AS e, (p)<--(f) AS t ORDER BY id"),
    ("MATCH (p:Person)-[:KNOWS]->(x) WITH p RETURN p.id AS id, "
     "[x IN [p.age, p.id] WHERE x > 30 | x * 2] AS l, reduce(s = 0, x IN [(p)-->(g) | g.id] | s + x) AS t, "
     "any(x IN [(p)-->(g) | g] WHERE x.age > 50) AS old, [(p)-->(g) | [(g)-->(x) | x.id]] AS far "
     "ORDER BY id",
     "MATCH (p:Person)-[:KNOWS]->(x) WITH p SKIP 0 RETURN p.id AS id, "
     "[x IN [p.age, p.id] WHERE x > 30 | x * 2] AS l, reduce(s = 0, x IN [(p)-->(g) | g.id] | s + x) AS t, "
     "any(x IN [(p)-->(g) | g] WHERE x.age > 50) AS old, [(p)-->(g) | [(g)-->(x) | x.id]] AS far "
     "ORDER BY id"),
    ("MATCH (p:Person)-[:KNOWS]->(x) WITH p RETURN [y IN [p.age] | x] AS l",
     "MATCH (p:Person)-[:KNOWS]->(x) WITH p SKIP 0 RETURN [y IN [p.age] | x] AS l"),
    ("MATCH (p:Person)-[:KNOWS]->(x) WITH p MATCH (p)-[:KNOWS]->(q) WHERE NOT (q)-->(p) "
     "RETURN count(*) AS c",
     "MATCH (p:Person)-[:KNOWS]->(x) WITH p SKIP 0 MATCH (p)-[:KNOWS]->(q) WHERE NOT (q)-->(p) "
     "RETURN count(*) AS c"),
    ("MATCH (p:Person)-[:KNOWS]->(x) WITH p MATCH (p)-[:KNOWS]->(q) WHERE NOT (q)-->(x) "
     "RETURN count(*) AS c",
     "MATCH (p:Person)-[:KNOWS]->(x) WITH p SKIP 0 MATCH (p)-[:KNOWS]->(q) WHERE NOT (q)-->(x) "
     "RETURN count(*) AS c"),
    # The scope: SKIP and LIMIT, and grouped sort keys over no row, read the WITH's first row.
    ("MATCH (p:Person) WITH p WHERE p.id > 2 RETURN p.id AS id ORDER BY id LIMIT p.id",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.id > 2 RETURN p.id AS id ORDER BY id LIMIT p.id"),
    ("MATCH (p:Person) WITH p WHERE p.id > 90 RETURN count(*) AS n ORDER BY p.id",
     "MATCH (p:Person) WITH p SKIP 0 WHERE p.id > 90 RETURN count(*) AS n ORDER BY p.id"),
    # A MATCH of one node, then a MATCH of a chain starting at it: rows start-major in each
    # start's relationship order, groups in first-seen order, a path, labels on both.
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) RETURN a.id AS a, b.id AS b",
     "MATCH (a:Person)-[:KNOWS]->(b) WHERE a.age > 30 RETURN a.id AS a, b.id AS b",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) "
     "RETURN a.id AS a, b.id AS b"),
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) WHERE b.age < 40 "
     "RETURN b.name AS name, count(*) AS c, collect(a.id) AS l",
     "MATCH (a:Person) WHERE a.age > $lo MATCH (a)-[:KNOWS]->(b) WHERE (b.age < $hi) "
     "RETURN b.name AS name, count(*) AS c, collect(a.id) AS l",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) WHERE b.age < 40 "
     "RETURN b.name AS name, count(*) AS c, collect(a.id) AS l"),
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) WITH b "
     "RETURN b.age AS age, count(*) AS c ORDER BY age",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) WITH b SKIP 0 "
     "RETURN b.age AS age, count(*) AS c ORDER BY age"),
    # A hop counted far node by far node, a WHERE of either end, written from either end.
    ("MATCH (a:Person)<-[:KNOWS]-(b:Person) WHERE a.age > 30 RETURN count(*) AS c",
     "MATCH (b:Person)-[:KNOWS]->(a:Person) WHERE a.age > $lo RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)<-[:KNOWS]-(b:Person) WHERE a.age > 30 "
     "RETURN count(*) AS c"),
    ("MATCH (a:Person)-[:KNOWS]->(b) WHERE a.name STARTS WITH 'n1' OR a.age IS NULL "
     "RETURN count(*) AS c",
     "MATCH (b)<-[:KNOWS]-(a:Person) WHERE (a.name STARTS WITH $text) OR (a.age IS NULL) "
     "RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b) "
     "WHERE a.name STARTS WITH 'n1' OR a.age IS NULL RETURN count(*) AS c"),
    # A chain counted from the node a map or an equality seeks, written from either end.
    ("MATCH (a:Person {id: 1})-[:KNOWS*1..3]->(b) RETURN count(*) AS n, count(DISTINCT b) AS d",
     "MATCH (b)<-[:KNOWS*1..3]-(a:Person {id: 1}) RETURN count(*) AS n, count(DISTINCT b) AS d",
     "MATCH (b)<-[:KNOWS*1..3]-(a:Person) WHERE a.id = $m - 3 "
     "RETURN count(*) AS n, count(DISTINCT b) AS d",
     "MATCH (b) WITH * SKIP 0 MATCH (b)<-[:KNOWS*1..3]-(a:Person {id: 1}) "
     "RETURN count(*) AS n, count(DISTINCT b) AS d"),
    ("MATCH (c)<-[:KNOWS]-(b)<-[:KNOWS]-(a:Person {id: 31}) RETURN count(c.age) AS n",
     "MATCH (a:Person {id: 31})-[:KNOWS]->(b)-[:KNOWS]->(c) RETURN count(c.age) AS n",
     "MATCH (c) WITH * SKIP 0 MATCH (c)<-[:KNOWS]-(b)<-[:KNOWS]-(a:Person {id: 31}) "
     "RETURN count(c.age) AS n"),
    # A WHERE equality on a later node, spelled every way: its nodes found, the starts that
    # reach them walked in the start's label order; counted, or as rows with or without a sort.
    ("MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 RETURN count(*) AS n",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = $m RETURN count(*) AS n",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE 4 = a.id RETURN count(*) AS n",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE ((a.id) = ($m)) RETURN count(*) AS n",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 WITH a, b, c "
     "RETURN count(*) AS n",
     "MATCH (b) WITH * SKIP 0 MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 "
     "RETURN count(*) AS n"),
    ("MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 RETURN b.id AS b, c.id AS c",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE $m = a.id RETURN b.id AS b, c.id AS c",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE (a.id = 4) "
     "RETURN (b.id) AS b, c.id AS c",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = $m WITH a, b, c "
     "RETURN b.id AS b, c.id AS c",
     "MATCH (b) WITH * SKIP 0 MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 "
     "RETURN b.id AS b, c.id AS c"),
    ("MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 "
     "RETURN b.id AS b, c.id AS c ORDER BY c DESC, b",
     "MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = $m WITH a, b, c "
     "RETURN b.id AS b, c.id AS c ORDER BY c DESC, b",
     "MATCH (b) WITH * SKIP 0 MATCH (b)<-[:KNOWS]-(a:Person)-[:KNOWS]->(c) WHERE a.id = 4 "
     "RETURN b.id AS b, c.id AS c ORDER BY c DESC, b"),
    # The middle node of two hops between labelled nodes, by a value found once, many times
    # (a text), as a float, or never.
    ("MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.id = 4 RETURN count(*) AS n",
     "MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE ($m = b.id) RETURN count(*) AS n",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) "
     "WHERE b.id = 4 RETURN count(*) AS n"),
    ("MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.id = 4 RETURN a.id AS a, c.id AS c",
     "MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.id = $m "
     "RETURN a.id AS a, c.id AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) "
     "WHERE b.id = 4 RETURN a.id AS a, c.id AS c"),
    ("MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.name = 'n1' AND c.age > 30 "
     "RETURN a.id AS a, c.id AS c",
     "MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.name = $text AND c.age > $lo "
     "RETURN a.id AS a, c.id AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) "
     "WHERE b.name = 'n1' AND c.age > 30 RETURN a.id AS a, c.id AS c"),
    ("MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.age = 33.5 "
     "RETURN count(*) AS n",
     "MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.age = $f RETURN count(*) AS n",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) "
     "WHERE b.age = 33.5 RETURN count(*) AS n"),
    ("MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.id = 99 RETURN a.id AS a",
     "MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.id = null RETURN a.id AS a",
     "MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) WHERE b.id = 0.0 / 0.0 "
     "RETURN a.id AS a",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b:Person)-[:KNOWS]->(c) "
     "WHERE b.id = 99 RETURN a.id AS a"),
    # Rows of a chain whose later node a map seeks: the starts that reach the nodes found, in
    # the order the walk of the start's label meets them; several nodes found, or none.
    ("MATCH (b)<-[r:KNOWS]-(a:Person {name: 'n1'}) RETURN b.id AS b, r.since AS s, a.id AS a",
     "MATCH (b) WITH * SKIP 0 MATCH (b)<-[r:KNOWS]-(a:Person {name: 'n1'}) "
     "RETURN b.id AS b, r.since AS s, a.id AS a"),
    ("MATCH (b)-[:KNOWS*1..2]->(c)<-[:KNOWS]-(a:Person {id: $m}) RETURN b.id AS b, c.id AS c",
     "MATCH (b) WITH * SKIP 0 MATCH (b)-[:KNOWS*1..2]->(c)<-[:KNOWS]-(a:Person {id: $m}) "
     "RETURN b.id AS b, c.id AS c"),
    ("MATCH (b:Person)<-[:KNOWS]-(a:Person {id: 31})-[:KNOWS]->(c) RETURN b.id AS b, c.id AS c",
     "MATCH (b:Person) WITH * SKIP 0 MATCH (b)<-[:KNOWS]-(a:Person {id: 31})-[:KNOWS]->(c) "
     "RETURN b.id AS b, c.id AS c"),
    ("MATCH (b)<-[:KNOWS]-(a:Person {id: 99}) RETURN b.id AS b",
     "MATCH (b) WITH * SKIP 0 MATCH (b)<-[:KNOWS]-(a:Person {id: 99}) RETURN b.id AS b"),
    # Two hops counted from whichever end is tested alone, written either way round.
    ("MATCH (a:Person)-[:KNOWS]->(b:Person)-[:KNOWS]->(c:Person) WHERE a.age > 30 "
     "AND b.age <> c.age RETURN count(*) AS n",
     "MATCH (c:Person)<-[:KNOWS]-(b:Person)<-[:KNOWS]-(a:Person) WHERE (a.age > $lo) "
     "AND b.age <> c.age RETURN count(*) AS n",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (c:Person)<-[:KNOWS]-(b:Person)<-[:KNOWS]-(a) "
     "WHERE a.age > 30 AND b.age <> c.age RETURN count(*) AS n"),
    ("MATCH (a)-[:KNOWS*2]->(c:Person) WHERE c.name STARTS WITH 'n1' RETURN count(*) AS n",
     "MATCH (c:Person)<-[:KNOWS*2]-(a) WHERE c.name STARTS WITH $text RETURN count(*) AS n",
     "MATCH (c:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS*2]->(c) WHERE c.name STARTS WITH 'n1' "
     "RETURN count(*) AS n"),
    # A lone node part of the MATCH and a chain through it: one chain with its labels and map.
    ("MATCH (a:Person), (b:Person)-[:KNOWS]->(a) WHERE a.age > 30 RETURN count(*) AS c",
     "MATCH (b:Person)-[:KNOWS]->(a:Person) WHERE a.age > $lo RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (b:Person)-[:KNOWS]->(a) WHERE a.age > 30 "
     "RETURN count(*) AS c"),
    ("MATCH (a:Person), (a)-[:KNOWS]->(b) RETURN b.age AS age, count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b) RETURN b.age AS age, count(*) AS c"),
    ("MATCH (a:Person), (b)-[:KNOWS]->(a) RETURN b.age AS age, count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (b)-[:KNOWS]->(a) RETURN b.age AS age, count(*) AS c"),
    ("MATCH (b)-[:KNOWS]->(a), (a:Person) RETURN a.name AS name, count(*) AS c",
     "MATCH (b)-[:KNOWS]->(a) WITH * SKIP 0 MATCH (a:Person) RETURN a.name AS name, count(*) AS c"),
    ("MATCH (a:Person {id: $m}), (a)-[:KNOWS]->(b)<-[:KNOWS]-(c) RETURN count(*) AS c",
     "MATCH (a:Person {id: $m}) WITH * SKIP 0 MATCH (a)-[:KNOWS]->(b)<-[:KNOWS]-(c) "
     "RETURN count(*) AS c"),
    ("MATCH (a:Person), (b)-[:KNOWS]->(a) WHERE a.age / 0 > 1 RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (b)-[:KNOWS]->(a) WHERE a.age / 0 > 1 "
     "RETURN count(*) AS c"),
    ("MATCH (a:Person {id: $m}) MATCH p = (a:Person)-[:KNOWS]->()<-[:KNOWS]-(c:Person) "
     "RETURN length(p) AS n, c.id AS c, [x IN nodes(p) | x.id] AS ids LIMIT 7",
     "MATCH (a:Person {id: $m}) WITH * SKIP 0 MATCH p = (a:Person)-[:KNOWS]->()<-[:KNOWS]-(c:Person) "
     "RETURN length(p) AS n, c.id AS c, [x IN nodes(p) | x.id] AS ids LIMIT 7"),
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) WITH b, count(*) AS c "
     "RETURN b.id AS id, c ORDER BY c DESC, id LIMIT 4",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (a)-[:KNOWS]->(b) WITH b, count(*) AS c "
     "RETURN b.id AS id, c ORDER BY c DESC, id LIMIT 4"),
    ("MATCH (a:Person) WHERE a.age - 1 > 30 MATCH (a)-[:KNOWS]->(b) WHERE b.id / 0 > 1 "
     "RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age - 1 > 30 MATCH (a)-[:KNOWS]->(b) "
     "WHERE b.id / 0 > 1 RETURN count(*) AS c"),
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (b:Person)-[:KNOWS]->(a) RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (b:Person)-[:KNOWS]->(a) "
     "RETURN count(*) AS c"),
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (b)-[:KNOWS]->(a) RETURN b.id AS b, count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (b)-[:KNOWS]->(a) "
     "RETURN b.id AS b, count(*) AS c"),
    ("MATCH (a:Person) WHERE a.age > 30 MATCH (a)<-[:KNOWS*1..2]-(b) RETURN count(*) AS c",
     "MATCH (a:Person)<-[:KNOWS*1..2]-(b) WHERE (a.age > $lo) RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 WHERE a.age > 30 MATCH (a)<-[:KNOWS*1..2]-(b) "
     "RETURN count(*) AS c"),
    ("MATCH (a:Person)<-[:KNOWS*1..2]-(b) WHERE a.age + 'x' > 'a' RETURN count(*) AS c",
     "MATCH (a:Person) WITH * SKIP 0 MATCH (a)<-[:KNOWS*1..2]-(b) WHERE a.age + 'x' > 'a' "
     "RETURN count(*) AS c"),
    # A WITH that renames or aggregates: its rows made as a RETURN's would be.
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c "
     "RETURN f.id AS id, c AS followers ORDER BY followers DESC, id LIMIT 5",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "RETURN f.id AS id, c AS followers ORDER BY followers DESC, id LIMIT 5"),
    # The RETURN's sort and window taken by the grouping WITH: aliases, properties of the
    # grouped node (ties in group order), nodes as sort keys, SKIP, and what must stay.
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c "
     "RETURN f AS node, c ORDER BY node.age, c DESC, node.name SKIP 2 LIMIT $m",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "RETURN f AS node, c ORDER BY node.age, c DESC, node.name SKIP 2 LIMIT $m"),
    ("MATCH (f:Person)-[:KNOWS]->(:Person) WITH f, count(*) AS c, sum(f.age) AS s "
     "RETURN f.name AS name, s, c ORDER BY f DESC, name LIMIT 3",
     "MATCH (f:Person)-[:KNOWS]->(:Person) WITH f, count(*) AS c, sum(f.age) AS s SKIP 0 "
     "RETURN f.name AS name, s, c ORDER BY f DESC, name LIMIT 3"),
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c RETURN c.x AS x ORDER BY c LIMIT 1",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "RETURN c.x AS x ORDER BY c LIMIT 1"),
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c RETURN c ORDER BY c LIMIT -1",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "RETURN c ORDER BY c LIMIT -1"),
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c WHERE size([(f)-->() | 1]) >= c "
     "RETURN f.id AS id, c ORDER BY id",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "WHERE size([(f)-->() | 1]) >= c RETURN f.id AS id, c ORDER BY id"),
    ("MATCH (f:Person)<-[:KNOWS]-(a:Person) WITH f, count(*) AS c WHERE size([(f)-->(a) | 1]) >= c "
     "RETURN f.id AS id, c ORDER BY id",
     "MATCH (f:Person)<-[:KNOWS]-(a:Person) WITH f, count(*) AS c SKIP 0 "
     "WHERE size([(f)-->(a) | 1]) >= c RETURN f.id AS id, c ORDER BY id"),
    # Columns read only inside comprehensions: through the pattern, the WHERE, or not at all.
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c, sum(f.age) AS s "
     "RETURN f.id AS id, size([(f)-->(x) WHERE x.age > c * 10 | x.id]) AS n ORDER BY id",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c, sum(f.age) AS s SKIP 0 "
     "RETURN f.id AS id, size([(f)-->(x) WHERE x.age > c * 10 | x.id]) AS n ORDER BY id"),
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c "
     "RETURN [x IN range(1, c) | [(y:Person {id: x})-->() | y.age]] AS ages ORDER BY ages",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "RETURN [x IN range(1, c) | [(y:Person {id: x})-->() | y.age]] AS ages ORDER BY ages"),
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, sum(f.age) AS s RETURN f.id AS id "
     "ORDER BY s DESC, id LIMIT 3",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, sum(f.age) AS s SKIP 0 RETURN f.id AS id "
     "ORDER BY s DESC, id LIMIT 3"),
    ("MATCH (f:Nobody)<-[:KNOWS]-(:Person) WITH f, count(*) AS c RETURN f.id AS id ORDER BY c",
     "MATCH (f:Nobody)<-[:KNOWS]-(:Person) WITH f, count(*) AS c SKIP 0 "
     "RETURN f.id AS id ORDER BY c"),
    # A grouping WITH's own sort key on a property of a grouped node, mixed types and ties.
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c ORDER BY c DESC, f.age, f.id "
     "LIMIT 6 RETURN f.name AS name, c",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c ORDER BY c DESC, (f).age, (f.id) "
     "LIMIT $m + 2 RETURN f.name AS name, c",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f, count(*) AS c "
     "RETURN f.name AS name, c ORDER BY c DESC, f.age, f.id LIMIT 6"),
    ("MATCH (f:Person)-[:KNOWS]->(x) WITH f, x, count(*) AS c ORDER BY x.age DESC, f.name SKIP 3 "
     "RETURN f.id AS a, x.id AS b, c",
     "MATCH (f:Person)-[:KNOWS]->(x) WITH * SKIP 0 WITH f, x, count(*) AS c "
     "ORDER BY x.age DESC, f.name SKIP 3 RETURN f.id AS a, x.id AS b, c"),
    # Grouping by the node is not grouping by its name.
    ("MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.name AS name, c ORDER BY c DESC, name",
     "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c SKIP 0 "
     "RETURN f.name AS name, c ORDER BY c DESC, name"),
    ("MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f.name AS name, count(*) AS c WHERE c > 5 "
     "RETURN name, c ORDER BY name",
     "MATCH (f:Person)<-[:KNOWS]-(:Person) WITH f.name AS name, count(*) AS c SKIP 0 WHERE c > 5 "
     "RETURN name, c ORDER BY name"),
    ("MATCH (p:Person) WITH p.id % 3 AS g, sum(p.age) AS s RETURN *",
     "MATCH (p:Person) WITH p.id % 3 AS g, sum(p.age) AS s SKIP 0 RETURN *"),
    ("MATCH (p:Person) WITH p.age AS age, p.id AS id ORDER BY age DESC, id LIMIT 4 RETURN *",
     "MATCH (p:Person) WITH * SKIP 0 WITH p.age AS age, p.id AS id ORDER BY age DESC, id LIMIT 4 "
     "RETURN *"),
    # A renaming WITH before comprehensions, EXISTS and pattern predicates: a pattern's column
    # joins the node it holds; a name bound inside hides a column, or would capture the
    # variable a column holds; a pattern naming a variable the WITH dropped matches afresh.
    ("MATCH (p:Person) WHERE p.age > 30 RETURN p.id AS id, "
     "size([(p)-[:KNOWS]->(f:Person) WHERE f.age < p.age | f.id]) AS n ORDER BY n DESC, id LIMIT 5",
     "MATCH (p:Person) WITH p AS q WHERE q.age > $lo RETURN q.id AS id, "
     "size([(q)-[:KNOWS]->(f:Person) WHERE f.age < q.age | f.id]) AS n ORDER BY n DESC, id LIMIT 5",
     "MATCH (p:Person) WITH p AS q SKIP 0 WHERE q.age > 30 RETURN q.id AS id, "
     "size([(q)-[:KNOWS]->(f:Person) WHERE f.age < q.age | f.id]) AS n ORDER BY n DESC, id LIMIT 5"),
    ("MATCH (p:Person) WITH p AS q, p.age AS age RETURN q.id AS id, "
     "[(q)-->(f) WHERE f.age < age | f.id] AS l, EXISTS { MATCH (q)<--(x) WHERE x.age > age } AS e, "
     "(q)-->(:Person {age: age}) AS t, [age IN [1, 2] | [(q)-->(g) | g.id + age]] AS m ORDER BY id",
     "MATCH (p:Person) WITH p AS q, p.age AS age SKIP 0 RETURN q.id AS id, "
     "[(q)-->(f) WHERE f.age < age | f.id] AS l, EXISTS { MATCH (q)<--(x) WHERE x.age > age } AS e, "
     "(q)-->(:Person {age: age}) AS t, [age IN [1, 2] | [(q)-->(g) | g.id + age]] AS m ORDER BY id"),
    ("MATCH (p:Person) WITH p AS q, p.age AS a RETURN q.id AS id, [p IN [1] | [(q)-->() | p]] AS l, "
     "[(q)-->(p) | p.id + a] AS m ORDER BY id",
     "MATCH (p:Person) WITH p AS q, p.age AS a SKIP 0 RETURN q.id AS id, "
     "[p IN [1] | [(q)-->() | p]] AS l, [(q)-->(p) | p.id + a] AS m ORDER BY id"),
    ("MATCH (p:Person)-->(x) WITH p AS q RETURN q.id AS id, size([(q)-->(x) | 1]) AS n ORDER BY id, n",
     "MATCH (p:Person)-->(x) WITH p AS q SKIP 0 RETURN q.id AS id, size([(q)-->(x) | 1]) AS n "
     "ORDER BY id, n"),
    ("MATCH (p:Person) WITH p AS q WHERE q.age > 30 RETURN q.id AS id ORDER BY id",
     "MATCH (p:Person) WITH p AS q SKIP 0 WHERE q.age > 30 RETURN q.id AS id ORDER BY id"),
    ("MATCH (p:Person) WITH p.age AS age, count(*) AS c WHERE p.age > 3 RETURN age",
     "MATCH (p:Person) WITH p.age AS age, count(*) AS c SKIP 0 WHERE p.age > 3 RETURN age"),
    ("MATCH (p:Person {id: 999}) WITH p.age AS age LIMIT 0 RETURN count(*) AS n",
     "MATCH (p:Person {id: 999}) WITH p.age AS age SKIP 0 LIMIT 0 RETURN count(*) AS n"),
]


def outcome(graph, query, reference=False):
    previous = tarn._set_reference_executor(reference)
    try:
        result = graph.execute(query, PARAMS)
        # As text, so that a NaN equals itself.
        return ("rows", list(result.columns), repr(result.to_list()))
    except RuntimeError as error:
        return ("error", str(error))
    finally:
        tarn._set_reference_executor(previous)


@pytest.fixture(scope="module", params=["clean", "mixed"])
def graph(request):
    return graph_of(CLEAN if request.param == "clean" else MIXED)


@pytest.mark.parametrize("group", GROUPS, ids=lambda group: group[0][:70])
def test_every_spelling_gives_the_same_answer(graph, group):
    # The interpreter alone (every shortcut stepping aside) defines the answer.
    reference = outcome(graph, group[0], reference=True)
    for query in group:
        assert outcome(graph, query) == reference, query
