"""Counts of one hop grouped by its far node (or the far node's properties), counted from the
adjacency in match order: columns, rows in their order and errors agree with the
clause-by-clause run, groups coming in the order of their first matches (the start scan's
order, then each start's list newest first), which a stable sort shows on ties and a RETURN
without ORDER BY shows directly."""
import pytest

import tarn
from query_helpers import switched_answer


def far_graph():
    """Far nodes with and without labels, ids that tie (1 and 1.0, and 2 twice), a node without
    an id, an unlabelled start, a self-loop, parallel relationships, a relationship of another
    type, and a node deleted with its relationships before a later one took its slot."""
    g = tarn.Graph()
    g.execute("CREATE (:P {id: 5, name: 'gone'})")
    g.execute("CREATE (a:P {id: 1, name: 'a'}), (b:P {id: 2, name: 'b'}), "
              "(c:P {id: 1.0, name: 'c'}), (d {id: 3, name: 'd'}), (e:P {name: 'e'}), "
              "(q:Q {id: 2, name: 'q'}), (:P {id: 7, name: 'alone'})")
    g.execute("MATCH (x:P {name: 'gone'}), (a:P {name: 'a'}) "
              "CREATE (x)-[:KNOWS {w: 1}]->(a), (a)-[:KNOWS {w: 1}]->(x)")
    g.execute("MATCH (x:P {name: 'gone'}) DETACH DELETE x")
    g.execute("MATCH (a {name: 'a'}), (b {name: 'b'}), (c {name: 'c'}), (d {name: 'd'}), "
              "(e {name: 'e'}), (q {name: 'q'}) "
              "CREATE (a)-[:KNOWS {w: 1}]->(b), (b)-[:KNOWS {w: 2}]->(c), "
              "(c)-[:KNOWS {w: 3}]->(a), (a)-[:KNOWS {w: 4}]->(a), (a)-[:KNOWS {w: 5}]->(b), "
              "(d)-[:KNOWS {w: 6}]->(a), (d)-[:KNOWS {w: 'x'}]->(e), (q)-[:KNOWS {w: 7}]->(b), "
              "(e)-[:KNOWS {w: 8}]->(c), (a)-[:L]->(c), (b)-[:KNOWS {w: 9}]->(q)")
    g.execute("CREATE (:P {id: 8, name: 'late'})")
    return g


def many_graph():
    """Sixty people, three relationships each, far nodes met in an order unlike the scan's."""
    g = tarn.Graph()
    g.execute("UNWIND range(0, 59) AS i CREATE (:P {id: i % 45, name: 'p' + toString(i)})")
    g.execute("MATCH (a:P), (b:P) WHERE b.name IN ['p' + toString((a.id * 7 + 3) % 60), "
              "'p' + toString((a.id * 13 + 5) % 60), 'p' + toString(59 - a.id)] "
              "CREATE (a)-[:KNOWS {w: a.id % 4}]->(b)")
    return g


QUERIES = [
    # The four shapes grouped by the far node.
    "MATCH (a:P)-[:KNOWS]->(f) WITH f, count(*) AS c "
    "RETURN count(*) AS groups, max(c) AS most, sum(c) AS total",
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f, f.id AS id, count(*) AS c ORDER BY c DESC, id ASC LIMIT 10",
    # Bracketed sort keys and items name the same columns the first-groups selection reads.
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f, f.id AS id, count(*) AS c ORDER BY (c) DESC, (id) LIMIT 3",
    "MATCH (a:P)-[:KNOWS]->(f) RETURN (f.id) AS id, count(*) AS c ORDER BY (count(*)) DESC, "
    "f.id LIMIT 3",
    "MATCH (f:P)<-[:KNOWS]-(a) RETURN f.id AS id, count(*) AS c ORDER BY (c) DESC, (f.id) LIMIT 2",
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a:P)-[:KNOWS]->(f:P) WITH f, count(a) AS c RETURN f.id AS id, c ORDER BY id",
    # Without ORDER BY the groups come in the order of their first matches.
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c",
    "MATCH (a)-[:KNOWS]->(f) RETURN f, count(*) AS c",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.name AS name, f, count(f) AS c, count(*) AS d",
    "MATCH (:P)-[:KNOWS]->(f) RETURN f.name AS name, count(*) AS c",
    "MATCH (a:P)-[:KNOWS]->(f:P) WITH f, count(*) AS c RETURN f.name AS name, c",
    # Ties in the sort show the order of first matches.
    "MATCH (a)-[:KNOWS]->(f) RETURN f.name AS name, count(*) AS c ORDER BY c DESC",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id DESC",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, f, count(*) AS c ORDER BY c, id SKIP 1 LIMIT 3",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY c LIMIT 2",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.id AS id, c ORDER BY c DESC LIMIT 3",
    # Every group ordered before any row is made: the window cuts the ordered groups.
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id SKIP 2",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.name AS name, count(*) AS c ORDER BY c DESC, name SKIP 1",
    "MATCH (a)-[:KNOWS]->(f) RETURN count(*) AS c, f.id AS id ORDER BY c SKIP 100",
    "MATCH (f:P)<-[:KNOWS]-(a) RETURN f.id AS id, count(*) AS c ORDER BY id DESC SKIP 3",
    "MATCH (f:P)<-[:KNOWS]-(a) RETURN f.id AS id, f.name AS n, count(*) AS c ORDER BY id, n DESC",
    # Other directions, types, far labels and keys.
    "MATCH (a:P)<-[:KNOWS]-(f) RETURN f.name AS name, count(*) AS c",
    "MATCH (a:P)-[:KNOWS]-(f) RETURN f.name AS name, count(*) AS c",
    "MATCH (a)-[:KNOWS|L]->(f:P) RETURN f, count(*) AS c",
    "MATCH (a)-[r]->(f:Q) RETURN f.name AS name, count(r) AS c",
    "MATCH (a:P)-[:KNOWS]->(f:Missing) RETURN f, count(*) AS c",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.missing AS m, count(*) AS c",
    "MATCH (a)-[:KNOWS]->(f) RETURN DISTINCT f.id AS id, count(*) AS c",
    # A WHERE on the relationship, tested in match order; one that fails on a text.
    "MATCH (a)-[r:KNOWS]->(f) WHERE r.w > 2 RETURN f.name AS name, count(*) AS c",
    "MATCH (a)-[r:KNOWS]->(f) WHERE r.w - 1 > 0 RETURN f.name AS name, count(*) AS c",
    # A node column nothing after the WITH reads is never made; one read later is.
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c WHERE c > 1 RETURN collect(c) AS cs",
    "MATCH (a)-[:KNOWS]->(f) WITH f AS g, count(*) AS c WITH c ORDER BY c DESC RETURN c",
    "MATCH (a:P)-[:KNOWS]->(f) WITH a, count(*) AS c RETURN sum(c) AS s, collect(c) AS cs",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN c, f IS NULL AS gone",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c WITH c AS f RETURN f",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN *",
    "MATCH (a)-[:KNOWS]->(f) WITH DISTINCT f, count(*) AS c RETURN c",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c MATCH (f)-[:KNOWS]->(x) RETURN c, x.name AS x",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c UNWIND [c] AS u RETURN collect(u) AS us",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c ORDER BY f.name RETURN c",
    # A RETURN after the grouping WITH reads a sorted property from the WITH's hidden column.
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.id, c ORDER BY f.id",
    "MATCH (a)-[:KNOWS]->(f) WITH f AS g, count(*) AS c RETURN g.id AS id, c ORDER BY g.id DESC",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.name AS n, f.id AS id, c "
    "ORDER BY id LIMIT 3",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN (f.id) AS id, c ORDER BY f.id, c",
    "MATCH (p:P) WITH p, count(*) AS c RETURN p.id AS id, c ORDER BY id",
    # The hidden key reads the node the column holds, not a pattern variable of its name.
    "MATCH (a:P)-[:KNOWS]->(f) WITH f AS a, count(*) AS c RETURN a.name AS n, c ORDER BY a.name",
    # Near misses that the far node's counts do not take: grouped by both ends, a far node
    # named twice, a bound count of the start of a variable-length step.
    "MATCH (a)-[:KNOWS]->(f) RETURN a.name AS s, f.name AS t, count(*) AS c",
    "MATCH (f)-[:KNOWS]->(f) RETURN f.name AS name, count(*) AS c",
    "MATCH (a)-[:KNOWS*1..2]->(f) RETURN f.name AS name, count(*) AS c",
]


@pytest.mark.parametrize("make_graph", [far_graph, many_graph])
@pytest.mark.parametrize("query", QUERIES)
def test_far_node_counts_give_the_interpreters_answer(make_graph, query):
    assert switched_answer(make_graph, query) == switched_answer(make_graph, query, reference=True)


def test_groups_come_in_the_order_of_their_first_matches():
    # a's list newest first meets b, a (its self-loop), b again; then b's meets q, c.
    rows = far_graph().execute("MATCH (a:P)-[:KNOWS]->(f) RETURN f.name AS name, count(*) AS c")
    assert [(r["name"], r["c"]) for r in rows] == [("b", 2), ("a", 2), ("q", 1), ("c", 2)]


def every_node_starts_graph(tied):
    """Every node a :P and every relationship a KNOWS, so each far node's count may be read from
    its list's length: far nodes met first in an order unlike the store's, keys of mixed kinds
    (integers, a float, texts, a missing id), a self-loop, parallel relationships, a deleted
    relationship and a node deleted with its relationships before a later one took its slot.
    When `tied`, a far node's id 1.0 sorts equal to another's 1 and its first match comes
    before that one's, so the sort shows the order of first matches."""
    def make():
        g = tarn.Graph()
        g.execute("CREATE (:P {id: 50, name: 'gone'})")
        g.execute("CREATE (:P {id: 1, name: 'a'}), (:P {id: 'x', name: 'b'}), "
                  "(:P {id: 3, name: 'c'}), (:P {name: 'd'}), (:P {id: 2.5, name: 'e'}), "
                  "(:P {id: 'b', name: 'f'}), (:P {id: 9, name: 'alone'})")
        g.execute("MATCH (x {name: 'gone'}), (a {name: 'a'}) CREATE (x)-[:KNOWS]->(a), "
                  "(a)-[:KNOWS]->(x)")
        g.execute("MATCH (x {name: 'gone'}) DETACH DELETE x")
        g.execute("CREATE (:P {id: %s, name: 'late'})" % ("1.0" if tied else "4"))
        g.execute("MATCH (a {name: 'a'}), (b {name: 'b'}), (c {name: 'c'}), (d {name: 'd'}), "
                  "(e {name: 'e'}), (f {name: 'f'}), (l {name: 'late'}) "
                  "CREATE (a)-[:KNOWS]->(b), (a)-[:KNOWS]->(a), (a)-[:KNOWS]->(c), "
                  "(a)-[:KNOWS]->(l), (b)-[:KNOWS]->(a), (b)-[:KNOWS]->(a), (c)-[:KNOWS]->(d), "
                  "(d)-[:KNOWS]->(e), (e)-[:KNOWS]->(f), (f)-[:KNOWS]->(l), (l)-[:KNOWS]->(c), "
                  "(l)-[:KNOWS {gone: true}]->(b)")
        g.execute("MATCH ()-[r:KNOWS {gone: true}]->() DELETE r")
        return g
    return make


LENGTH_QUERIES = [
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id DESC",
    "MATCH (a)-[:KNOWS]->(f:P) RETURN (f.id) AS id, count(*) AS c ORDER BY (id) SKIP 2",
    "MATCH (f)<-[:KNOWS]-(a:P) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a:P)<-[:KNOWS]-(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a:P)-[:KNOWS]->(f:P) WITH f, count(a) AS c RETURN f.id AS id, c ORDER BY id",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.name AS n, c ORDER BY n DESC",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, f.name AS n, count(*) AS c ORDER BY c, id",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.name AS n, count(*) AS c ORDER BY c DESC, n",
    # Sort keys that tie some groups, and a sort on the node itself: the order of first matches.
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY c",
    "MATCH (a)-[:KNOWS]->(f) RETURN f, count(*) AS c ORDER BY f",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.id % 2 AS k, c ORDER BY k",
    # Under a LIMIT: a tie inside the rows kept, across the cut, or none.
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id LIMIT 3",
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id LIMIT 4",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id DESC SKIP 1 LIMIT 2",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.name AS n, count(*) AS c ORDER BY c DESC, n LIMIT 2",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY c DESC LIMIT 1",
    "MATCH (a)-[:KNOWS]->(f) WITH f, count(*) AS c ORDER BY c DESC LIMIT 2 RETURN f.name AS n, c",
    "MATCH (a)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id LIMIT 100",
]


@pytest.mark.parametrize("tied", [False, True])
@pytest.mark.parametrize("query", LENGTH_QUERIES)
def test_far_node_counts_from_lengths_give_the_interpreters_answer(tied, query):
    make_graph = every_node_starts_graph(tied)
    assert switched_answer(make_graph, query) == switched_answer(make_graph, query, reference=True)


@pytest.mark.parametrize("query", [
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id",
    "MATCH (a:P)-[:KNOWS]->(f) WITH f, count(*) AS c RETURN f.id AS id, c ORDER BY id",
    "MATCH (a:P)-[:KNOWS]->(f) RETURN f.id AS id, count(*) AS c ORDER BY id LIMIT 4",
])
def test_a_tie_in_the_sort_keeps_the_order_of_first_matches(query):
    # a's list newest first meets 'late' (1.0) before a itself (1); texts sort first.
    rows = every_node_starts_graph(True)().execute(query).to_list()
    assert [(r["id"], r["c"]) for r in rows][2:4] == [(1.0, 2), (1, 3)]
    assert [type(r["id"]) for r in rows][2:4] == [float, int]
