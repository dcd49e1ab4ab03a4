"""A first grouping WITH whose node or relationship column nothing after it reads keeps that
record by its id alone, its value never made: the rows, their order, the columns and the errors
are the clause-by-clause run's, whether a later clause reads the column (by name, through `*`,
a property or a function of it) or not, and a group of a record stays apart from a group of
null or of another kind."""
import pytest

import tarn
from query_helpers import switched_answer


def people():
    """People with zero, one and several friends (parallel relationships, a self-loop), a friend
    of another label, a text among the integers that a later sum fails on, and a deleted person
    whose slot a later one took."""
    g = tarn.Graph()
    g.execute("CREATE (:P {id: 9, name: 'gone'})")
    g.execute("MATCH (x:P {id: 9}) DETACH DELETE x")
    g.execute("UNWIND range(0, 11) AS i CREATE (:P {id: i, name: 'p' + toString(i % 5)})")
    g.execute("CREATE (:Q {id: 'q', name: 'q'})")
    g.execute("MATCH (a:P), (b:P) WHERE b.id = (a.id * 5 + 1) % 12 AND a.id % 4 <> 3 "
              "CREATE (a)-[:KNOWS {w: a.id}]->(b)")
    g.execute("MATCH (a:P), (b:P) WHERE b.id = (a.id + 3) % 12 AND a.id % 3 = 0 "
              "CREATE (a)-[:KNOWS {w: a.id}]->(b), (a)-[:KNOWS {w: 'x'}]->(b)")
    g.execute("MATCH (a:P {id: 2}), (q:Q) CREATE (a)-[:KNOWS {w: 2}]->(a), (a)-[:KNOWS]->(q)")
    return g


OPTIONAL = "MATCH (p:P) OPTIONAL MATCH (p)-[r:KNOWS]->(f) "
OPTIONAL_WHERE = "MATCH (p:P) OPTIONAL MATCH (p)-[r:KNOWS]->(f) WHERE r.w > 1 "
TWO_HOPS = "MATCH (p:P) OPTIONAL MATCH (p)-[:KNOWS]->(m)-[r:KNOWS]->(f) "
CHAIN = "MATCH (p:P)-[r:KNOWS]->(m)-[:KNOWS]->(f) "

# Each WITH over each first road; the later clauses read the column or do not.
WITHS = [
    "WITH p, count(f) AS deg RETURN deg, count(*) AS persons ORDER BY deg",
    "WITH p, count(f) AS deg RETURN deg, count(*) AS persons ORDER BY deg LIMIT 2",
    "WITH p, count(f) AS deg WHERE deg > 0 RETURN collect(deg) AS degs",
    "WITH p AS who, count(*) AS n WITH n ORDER BY n DESC RETURN n",
    "WITH f, count(*) AS n RETURN n, count(*) AS groups ORDER BY n",
    "WITH r, count(*) AS n RETURN n, count(*) AS groups ORDER BY n",
    "WITH p, f, count(*) AS n RETURN sum(n) AS s, count(*) AS groups",
    "WITH p, f, count(*) AS n WITH f, sum(n) AS s RETURN s ORDER BY s",
    # Read later: by name, through `*`, a property, a function.
    "WITH p, count(f) AS deg RETURN p, deg ORDER BY p.id",
    "WITH p, count(f) AS deg RETURN * ORDER BY deg, p.id",
    "WITH p, count(f) AS deg RETURN p.name AS name, sum(deg) AS s ORDER BY name",
    "WITH f, count(*) AS n RETURN id(f) IS NULL AS none, labels(f) AS l, n ORDER BY n, l",
    "WITH r, count(*) AS n RETURN type(r) AS t, r.w AS w, n ORDER BY w, n",
    "WITH f, count(*) AS n WITH f AS g, n RETURN g.name AS name, n ORDER BY name, n",
    "WITH p, count(f) AS deg ORDER BY p.name, deg LIMIT 4 RETURN deg",
    # Errors after the WITH come as the interpreter's.
    "WITH p, count(f) AS deg RETURN deg / 0 AS x",
    "WITH f, count(*) AS n RETURN sum(n) + f.w AS x",
    "WITH p, collect(r.w) AS ws RETURN reduce(s = 0, w IN ws | s + w) AS total",
]

# Near misses: DISTINCT, later clauses that may read anything.
OTHERS = [
    "WITH DISTINCT p, count(f) AS deg RETURN deg ORDER BY deg",
    "WITH p, count(f) AS deg UNWIND [deg] AS d RETURN d, count(*) AS n ORDER BY d",
    "WITH p, count(f) AS deg MATCH (p)-[:KNOWS]->(x) RETURN deg, count(x) AS n ORDER BY deg",
    "WITH p, count(f) AS deg RETURN deg, [(p)-[:KNOWS]->(x) | x.id] AS xs ORDER BY deg, xs",
]


@pytest.mark.parametrize("first", [OPTIONAL, OPTIONAL_WHERE, TWO_HOPS, CHAIN])
@pytest.mark.parametrize("rest", WITHS + OTHERS)
def test_an_unread_record_column_gives_the_interpreters_answer(first, rest):
    query = first + rest
    assert switched_answer(people, query) == switched_answer(people, query, reference=True)


def test_a_group_of_a_kept_record_stays_apart_from_null_and_other_kinds():
    # The starts without a friend make one group of a null f, apart from every friend's group.
    g = people()
    rows = g.execute(OPTIONAL + "WITH f, count(*) AS n RETURN n ORDER BY n").to_list()
    reference = switched_answer(people, OPTIONAL + "WITH f, count(*) AS n RETURN n ORDER BY n",
                                reference=True)
    assert repr(rows) == reference[1]
    friendless = g.execute("MATCH (p:P) WHERE NOT (p)-[:KNOWS]->() RETURN count(*) AS c")[0]["c"]
    friends = g.execute("MATCH (:P)-[:KNOWS]->(f) RETURN count(DISTINCT f) AS c")[0]["c"]
    assert friendless > 0
    assert len(rows) == friends + 1
