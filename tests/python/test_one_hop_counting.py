"""Counts of a one-hop MATCH taken straight from each node's relationships: the counts, their
columns and errors agree with the same query run clause by clause, for every direction,
self-loops, nodes without relationships, far-end labels some nodes lack, and WHEREs that read
the relationship (or that the direct count cannot take, which run as before)."""
import pytest

import tarn
from query_helpers import graph_of, switched_answer
from test_match_counting import clause_by_clause, outcome

# a -R-> b -R-> c, c -R-> a, a -T-> c, self-loops on a (R) and c (R, T), b -R-> q (q is not P),
# one P without relationships, and w values of mixed kinds (one missing).
GRAPH = ("CREATE (a:P {n: 'a'}), (b:P {n: 'b'}), (c:P {n: 'c'}), (q:Q {n: 'q'}), (:P {n: 'z'}) "
         "CREATE (a)-[:R {w: 1}]->(b), (b)-[:R {w: 2}]->(c), (c)-[:R {w: 3.5}]->(a), "
         "(a)-[:T {w: 'x'}]->(c), (a)-[:R {w: 4}]->(a), (c)-[:R]->(c), (c)-[:T {w: 5}]->(c), "
         "(b)-[:R {w: 6}]->(q)")


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


CASES = [
    ("MATCH (x:P)-[:R]->(y:P) RETURN count(*) AS c", None, 5),
    ("MATCH (x:P)<-[:R]-(y:P) RETURN count(*) AS c", None, 5),
    # Undirected: each relationship from both ends, a self-loop once.
    ("MATCH (x:P)-[:R]-(y:P) RETURN count(*) AS c", None, 8),
    ("MATCH (x)-[r]-(y) RETURN count(r) AS c, count(*) AS d", None, 13),
    ("MATCH (x:P)-[r:R|T]->(y) RETURN count(y) AS c", None, 8),
    ("MATCH (x:Q)<-[r]-(y:P) RETURN count(*) AS c", None, 1),
    ("MATCH (x)-[r]->(y:Q) RETURN count(*) AS c", None, 1),
    ("MATCH (x:P)-[:Missing]->(y) RETURN count(*) AS c", None, 0),
    ("MATCH (x:P)-[]->(y:Missing) RETURN count(*) AS c", None, 0),
    ("MATCH (x:Missing)-[]->(y) RETURN count(*) AS c", None, 0),
    # A WHERE comparing one property of the relationship with a constant, either way round;
    # a missing key or another kind of value compares as null.
    ("MATCH (x)-[r]->(y) WHERE r.w >= 2 RETURN count(*) AS c", None, 5),
    ("MATCH (x)-[r:R]-(y:P) WHERE (3 > r.w) RETURN count(*) AS c", None, 4),
    ("MATCH (x)-[r]->(y) WHERE r.w = $w RETURN count(*) AS c", {"w": 3.5}, 1),
    ("MATCH (x)<-[r]-(y) WHERE r.w < 'y' RETURN count(*) AS c", None, 1),
    ("MATCH (x)-[r]->(y) WHERE r.missing <> 1 RETURN count(*) AS c", None, 0),
    ("MATCH (x)-[r]->(y) WHERE r.w <> null RETURN count(*) AS c", None, 0),
    # Shapes the direct count leaves to the matcher (a node named twice, a property map, ones
    # that fail), and a WHERE reading an end as well, decided on the ends' entries.
    ("MATCH (x)-[r]->(x) RETURN count(*) AS c", None, 3),
    ("MATCH (x {n: 'a'})-[r]->(y) RETURN count(*) AS c", None, 3),
    ("MATCH (x)-[r]->(y) WHERE r.w > 1 AND y.n = 'c' RETURN count(*) AS c", None, 2),
    ("MATCH (x)-[r]->(y) WHERE r.w = $missing RETURN count(*) AS c", None,
     "Variable not found: parameter $missing"),
    ("MATCH (x)-[r]->(y) WHERE r.w - 1 > 0 RETURN count(*) AS c", None,
     "Type error: Cannot subtract INTEGER from STRING"),
]


@pytest.mark.parametrize("query,params,expected", CASES)
def test_one_hop_counts_agree_with_the_clause_by_clause_run(graph, query, params, expected):
    got = outcome(graph, query, params)
    assert got == outcome(graph, clause_by_clause(query), params)
    if isinstance(expected, str):
        assert got == ("error", "Query execution failed: " + expected)
    else:
        assert got[1][0]["c"] == expected


def test_a_missing_parameter_without_matches_is_no_error(graph):
    query = "MATCH (x:Q)-[r]->(y) WHERE r.w = $missing RETURN count(*) AS c"
    assert outcome(graph, query) == outcome(graph, clause_by_clause(query))


# Counts grouped by the start node (or its properties): groups in the order their first match
# is found, none for a node without matches, then ORDER BY, SKIP, LIMIT and DISTINCT.
GROUPED_CASES = [
    ("MATCH (x:P)<-[:R]-(y:P) RETURN x.n AS n, count(*) AS c",
     [{"n": "a", "c": 2}, {"n": "b", "c": 1}, {"n": "c", "c": 2}]),
    ("MATCH (x)-[r]-(y) RETURN count(r) AS c, x.n AS n ORDER BY c DESC, n LIMIT 2",
     [{"c": 5, "n": "c"}, {"c": 4, "n": "a"}]),
    ("MATCH (x:P)-[r]->(y:P) WHERE r.w >= 2 RETURN x.n AS n, count(*) AS c, count(y) AS d",
     [{"n": "a", "c": 1, "d": 1}, {"n": "b", "c": 1, "d": 1}, {"n": "c", "c": 2, "d": 2}]),
    ("MATCH (x)-[:T]->(y) RETURN x AS x, count(*) AS c", None),
    ("MATCH (x)-[r]->(y:P) RETURN DISTINCT x.missing AS m, count(*) AS c SKIP 0", None),
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, x.n AS n, count(*) AS c ORDER BY n DESC", None),
    # Sort keys naming a pattern variable see the first match, as the matcher's run gives it.
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c ORDER BY x.n DESC", None),
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c ORDER BY c DESC, y.n LIMIT 1", None),
    ("MATCH (x)-[r]->(y) RETURN x.n AS n, count(*) AS c ORDER BY n LIMIT $k", "error"),
]


@pytest.mark.parametrize("query,rows", GROUPED_CASES)
def test_grouped_one_hop_counts_agree_with_the_clause_by_clause_run(graph, query, rows):
    got = outcome(graph, query)
    assert got == outcome(graph, clause_by_clause(query))
    if rows == "error":
        assert got[0] == "error"
    elif rows is not None:
        assert got[1] == rows


def test_counts_after_deletions_agree_with_the_clause_by_clause_run():
    g = tarn.Graph()
    g.execute(GRAPH)
    g.execute("MATCH (:P {n: 'a'})-[r:R {w: 1}]->() DELETE r")
    g.execute("MATCH (b:P {n: 'b'}) DETACH DELETE b")
    g.execute("MATCH (c:P {n: 'c'}) CREATE (c)-[:R {w: 7}]->(:P {n: 'd'})")
    for query in ["MATCH (x)-[r]-(y) RETURN count(*) AS c",
                  "MATCH (x)-[r:R]->(y:P) WHERE r.w > 3 RETURN count(*) AS c",
                  "MATCH (x)<-[r]-(y) RETURN x.n AS n, count(r) AS c"]:
        assert outcome(g, query) == outcome(g, clause_by_clause(query))


def test_many_groups_keep_their_order_and_counts():
    # Enough groups to grow the group table several times; keys repeat (i % 7) and differ.
    g = tarn.Graph()
    g.execute("UNWIND range(0, 299) AS i CREATE (:N {i: i, m: i % 7})")
    g.execute("MATCH (a:N), (b:N) WHERE b.i = (a.i * 7 + 3) % 300 OR b.i = a.i - 1 "
              "CREATE (a)-[:E]->(b)")
    for query in ["MATCH (x:N)-[:E]-(y) RETURN x.i AS i, count(*) AS c",
                  "MATCH (x:N)<-[:E]-(y:N) RETURN x.m AS m, x AS x, count(y) AS c",
                  "MATCH (x)-[e:E]->(y) RETURN x.m AS m, count(e) AS c ORDER BY c DESC, m"]:
        assert outcome(g, query) == outcome(g, clause_by_clause(query))


# Counts taken from the list lengths (no WHERE, every relationship of a passing type, every
# node with the far labels) and the groups an ORDER BY ... LIMIT keeps chosen before any row
# is made: ties keep the order groups are first seen in, and keys the selection cannot order
# totally, sort keys it cannot read from a column, DISTINCT and bad windows go the long way.
# Counts per start node: p1 3, p2 3, p3 1, p4 2, p5 3 (a self-loop among them), p6 none;
# the keys mix integers with a missing one and a text.
DEGREE_GRAPH = (
    "CREATE (p1:P {k: 10}), (p2:P {k: 20}), (p3:P {k: 30}), (p4:P), (p5:P {k: 'x'}), "
    "(p6:P {k: 60}) "
    "CREATE (p2)-[:R]->(p1), (p3)-[:R]->(p1), (p4)-[:R]->(p1), (p1)-[:R]->(p2), "
    "(p3)-[:R]->(p2), (p5)-[:R]->(p2), (p1)-[:R]->(p3), (p1)-[:R]->(p4), (p2)-[:R]->(p4), "
    "(p5)-[:R]->(p5), (p3)-[:R]->(p5), (p4)-[:R]->(p5)")
IN_DEGREE = "MATCH (f:P)<-[:R]-(:P) RETURN f.k AS k, count(*) AS c "


@pytest.fixture(scope="module")
def degree_graph():
    g = tarn.Graph()
    g.execute(DEGREE_GRAPH)
    return g


DEGREE_CASES = [
    # Texts sort before numbers.
    (IN_DEGREE + "ORDER BY c DESC, k LIMIT 3",
     [{"k": "x", "c": 3}, {"k": 10, "c": 3}, {"k": 20, "c": 3}]),
    # Ties: the groups first seen first.
    (IN_DEGREE + "ORDER BY c DESC LIMIT 2", [{"k": 10, "c": 3}, {"k": 20, "c": 3}]),
    (IN_DEGREE + "ORDER BY c LIMIT 2", [{"k": 30, "c": 1}, {"k": None, "c": 2}]),
    (IN_DEGREE + "ORDER BY k DESC LIMIT 2", [{"k": None, "c": 2}, {"k": 30, "c": 1}]),
    (IN_DEGREE + "ORDER BY c DESC, k DESC SKIP 1 LIMIT 2",
     [{"k": 10, "c": 3}, {"k": "x", "c": 3}]),
    (IN_DEGREE + "ORDER BY count(*), k DESC LIMIT 1", [{"k": 30, "c": 1}]),
    ("MATCH (f:P)<-[:R]-(:P) RETURN count(*) AS c, f.k AS c2 ORDER BY c2 LIMIT 2",
     [{"c": 3, "c2": "x"}, {"c": 3, "c2": 10}]),
    (IN_DEGREE + "ORDER BY c DESC LIMIT 0", []),
    (IN_DEGREE + "ORDER BY c DESC LIMIT 100", None),
    (IN_DEGREE + "ORDER BY c DESC SKIP 4", None),
    (IN_DEGREE + "ORDER BY c DESC SKIP 10 LIMIT 1", []),
    # Sort keys evaluated over the row, DISTINCT and windows that fail.
    (IN_DEGREE + "ORDER BY -c, k LIMIT 2", None),
    (IN_DEGREE + "ORDER BY c + 0 DESC LIMIT 1", None),
    ("MATCH (f:P)<-[:R]-(:P) RETURN DISTINCT f.k AS k, count(*) AS c ORDER BY c DESC LIMIT 2",
     None),
    (IN_DEGREE + "ORDER BY c DESC LIMIT -1", "LIMIT requires a non-negative integer"),
    (IN_DEGREE + "ORDER BY c DESC LIMIT 1.5", "LIMIT requires an integer value, not a float"),
    (IN_DEGREE + "ORDER BY c DESC SKIP -2 LIMIT 1", "SKIP requires a non-negative integer"),
    # Outgoing lists, undirected ones (walked), and a far label some nodes lack (walked).
    ("MATCH (f:P)-[:R]->(:P) RETURN f.k AS k, count(*) AS c ORDER BY c DESC, k LIMIT 2",
     [{"k": 10, "c": 3}, {"k": 30, "c": 3}]),
    ("MATCH (f:P)-[:R]-(:P) RETURN f.k AS k, count(*) AS c ORDER BY c DESC, k LIMIT 2", None),
    ("MATCH (f)<-[:R]-(:Q) RETURN f.k AS k, count(*) AS c", []),
    ("MATCH (f:P)<-[r]-() RETURN f AS f, count(r) AS c ORDER BY c DESC LIMIT 2", None),
    ("MATCH (f:P)<-[r]-() RETURN count(*) AS c", [{"c": 12}]),
    ("MATCH ()-[r:R]->() RETURN count(r) AS c", [{"c": 12}]),
]


@pytest.mark.parametrize("query,rows", DEGREE_CASES)
def test_counts_from_list_lengths_agree_with_the_clause_by_clause_run(degree_graph, query, rows):
    got = outcome(degree_graph, query, {"n": 2})
    assert got == outcome(degree_graph, clause_by_clause(query), {"n": 2})
    if isinstance(rows, str):
        assert got == ("error", "Query execution failed: Invalid argument: " + rows)
    elif rows is not None:
        assert got[1] == rows


def test_keys_that_order_only_by_the_full_sort_keep_its_answer():
    # Integers past 2^53 beside floats do not order totally: every group is sorted.
    g = tarn.Graph()
    g.execute("UNWIND range(1, 6) AS i CREATE (:P {i: i})")
    g.execute("MATCH (a:P {i: 1}), (b:P {i: 2}) SET a.k = 9007199254740993, b.k = 9007199254740992.0")
    g.execute("MATCH (a:P), (b:P) WHERE b.i <= a.i CREATE (a)-[:R]->(b)")
    for query in [IN_DEGREE + "ORDER BY k DESC LIMIT 2",
                  IN_DEGREE + "ORDER BY k, c LIMIT 3",
                  IN_DEGREE + "ORDER BY c LIMIT 2"]:
        assert outcome(g, query) == outcome(g, clause_by_clause(query))


def test_list_lengths_follow_the_types_left_after_deletions():
    # Once the last T is gone, every relationship is an R: the lengths count R alone.
    g = tarn.Graph()
    g.execute(DEGREE_GRAPH)
    g.execute("MATCH (a:P {k: 10}), (b:P {k: 20}) CREATE (a)-[:T]->(b), (b)-[:T]->(a)")
    queries = [IN_DEGREE + "ORDER BY c DESC, k LIMIT 2",
               "MATCH (f:P)-[:R]->(:P) RETURN f.k AS k, count(*) AS c",
               "MATCH ()-[r:R]->() RETURN count(r) AS c",
               "MATCH ()<-[r:T]-() RETURN count(*) AS c"]
    for _ in range(2):
        for query in queries:
            assert outcome(g, query) == outcome(g, clause_by_clause(query))
        g.execute("MATCH ()-[t:T]->() DELETE t")
    g.execute("MATCH (p:P {k: 20}) DETACH DELETE p")
    for query in queries:
        assert outcome(g, query) == outcome(g, clause_by_clause(query))


def test_relationship_property_tests_in_slot_order_agree_with_tests_of_the_value():
    # Stored values of every width and kind (long texts and lists are held boxed), against
    # constants of every kind, each operator, either side, each direction, with and without a
    # type test; self-loops count once undirected. The property is compared after it is
    # read into a variable there, as a value.
    g = tarn.Graph()
    g.execute("CREATE (:P {n: 1}), (:P {n: 2})")
    values = ["1", "-200", "70000", "5000000000", "1.0", "2.5", "0.0 / 0.0", "true", "false",
              "'a'", "'b'", "'" + "z" * 60 + "'", "[1, 2]", "null", "date('2020-01-01')"]
    for i, value in enumerate(values):
        ends = "(a)-[:R {w: %s}]->(b)" if i % 3 else "(a)-[:R {w: %s}]->(a)"
        g.execute("MATCH (a:P {n: 1}), (b:P {n: 2}) CREATE " + ends % value)
    g.execute("MATCH (a:P {n: 1}), (b:P {n: 2}) CREATE (b)-[:T {w: 1}]->(a), (a)-[:R]->(b)")
    constants = [1, 1.0, 2, -200.5, float("nan"), True, "a", "z" * 60, [1, 2], None]
    for op in ["=", "<>", "<", "<=", ">", ">="]:
        for pattern in ["(x)-[r:R]->(y)", "(x)<-[r:R]-(y)", "(x)-[r:R]-(y)", "(x)-[r]->(y)"]:
            for where in ["r.w %s $c" % op, "$c %s r.w" % op]:
                query = "MATCH %s WHERE %s RETURN count(*) AS c" % (pattern, where)
                read_first = "MATCH %s WITH r, r.w AS w WHERE %s RETURN count(*) AS c" % (
                    pattern, where.replace("r.w", "w"))
                for constant in constants:
                    params = {"c": constant}
                    assert outcome(g, query, params) == outcome(g, read_first, params), (
                        query, constant)


def test_connectives_of_relationship_property_tests_agree_with_tests_of_the_value():
    # AND, OR, XOR and NOT over comparisons of one or two keys, against values of every kind
    # (boxed ones, nulls and missing keys among them), counted alone and grouped by the start
    # node; the right side is left unread where the left decides, as the evaluator leaves it.
    g = tarn.Graph()
    g.execute("CREATE (:P {n: 1}), (:P {n: 2})")
    values = ["1", "5", "2.5", "0.0 / 0.0", "true", "'a'", "'" + "z" * 60 + "'", "[1, 2]", "null",
              "date('2020-01-01')"]
    for i, value in enumerate(values):
        ends = "(a)-[:R {w: %s, v: %d}]->(b)" if i % 3 else "(a)-[:R {w: %s, v: %d}]->(a)"
        g.execute("MATCH (a:P {n: 1}), (b:P {n: 2}) CREATE " + ends % (value, i))
    g.execute("MATCH (a:P {n: 1}), (b:P {n: 2}) CREATE (b)-[:R {v: 3}]->(a)")
    wheres = ["r.w > $c OR r.w < 2", "(r.w = $c) OR (r.v >= 5)", "r.w <> $c AND NOT r.v = 2",
              "r.w > $c XOR r.v < 4", "NOT (r.w >= $c AND r.w <= 5)", "r.v < 3 OR r.w = $c",
              "(r.v > 7 XOR r.w < $c) AND r.missing IS NULL OR r.v = 1", "NOT r.w = $c",
              "r.w < $c AND r.v > 2 OR r.w >= $c AND r.v < 8"]
    for where in wheres:
        for pattern in ["(x)-[r:R]->(y)", "(x)<-[r:R]-(y)", "(x)-[r:R]-(y)"]:
            for ret in ["count(*) AS c", "x.n AS n, count(*) AS c"]:
                query = "MATCH %s WHERE %s RETURN %s" % (pattern, where, ret)
                read_first = "MATCH %s WITH x, r, r.w AS w, r.v AS v WHERE %s RETURN %s" % (
                    pattern, where.replace("r.w", "w").replace("r.v", "v"), ret)
                for constant in [2, 2.5, "a", None, [1, 2]]:
                    params = {"c": constant}
                    assert outcome(g, query, params) == outcome(g, read_first, params), (
                        query, constant)



# IN over constant lists, IS [NOT] NULL and the text predicates of the relationship's
# properties, alone and joined, against values of every kind (boxed texts and lists, NaN, a
# missing key), counted alone, by the start node and by the far node, each direction.
MIXED_VALUES = ["1", "5", "2.5", "0.0 / 0.0", "true", "'a'", "'ab'", "'" + "z" * 60 + "'",
                "[1, 2]", "null", "date('2020-01-01')"]


def mixed_value_graph():
    statements = ["CREATE (:P {n: 1}), (:P {n: 2})"]
    for i, value in enumerate(MIXED_VALUES):
        ends = "(a)-[:R {w: %s, v: %d}]->(b)" if i % 3 else "(a)-[:R {w: %s, v: %d}]->(a)"
        statements.append("MATCH (a:P {n: 1}), (b:P {n: 2}) CREATE " + ends % (value, i))
    statements.append("MATCH (a:P {n: 1}), (b:P {n: 2}) CREATE (b)-[:R {v: 3}]->(a)")
    return graph_of(statements)


@pytest.mark.parametrize("where", [
    "r.w IN $c", "r.w IN [1, 2.5, 'a', null]", "NOT r.w IN [1, 5]", "r.w IS NULL",
    "r.w IS NOT NULL AND r.v > 2", "r.w STARTS WITH 'a'", "r.w ENDS WITH $c",
    "(r.w CONTAINS 'z') OR r.v IN [1, 3]", "r.w IN [[1, 2], 5] XOR r.v >= 4",
    "r.missing IN $c OR r.w >= 2",
    # A negated constant is a constant; negating a list or a text fails when it is reached.
    "r.v > -$c OR r.w = -2.5", "r.w < -(-6)",
])
def test_membership_null_and_text_tests_of_relationship_properties_agree_with_the_reference(where):
    for pattern in ["(x)-[r:R]->(y)", "(x)<-[r:R]-(y)", "(x)-[r:R]-(y)", "(x:P)-[r]->(y:P)"]:
        for ret in ["count(*) AS c", "x.n AS n, count(*) AS c", "y.n AS n, count(r) AS c"]:
            query = "MATCH %s WHERE %s RETURN %s" % (pattern, where, ret)
            for constant in [[1, 5], [[1, 2], "a"], "b", None]:
                params = {"c": constant}
                assert switched_answer(mixed_value_graph, query, params) == switched_answer(
                    mixed_value_graph, query, params, reference=True), (query, constant)


def mixed_value_graph_with_hole():
    """mixed_value_graph with one relationship deleted: a slot that holds no relationship."""
    g = mixed_value_graph()
    g.execute("MATCH ()-[r:R {v: 4}]->() DELETE r")
    return g


def mixed_value_graph_refilled():
    """The hole filled again by a relationship made after it, with a missing `w`."""
    g = mixed_value_graph_with_hole()
    g.execute("MATCH (a:P {n: 2}) CREATE (a)-[:R {v: 40}]->(a)")
    return g


@pytest.mark.parametrize("make_graph", [mixed_value_graph_with_hole, mixed_value_graph_refilled])
@pytest.mark.parametrize("where", [
    "r.w IS NULL", "r.v >= 4", "r.v >= $c", "NOT r.v < 4 OR r.w IS NULL", "r.w > 1",
    "r.w - 1 > 0",
])
def test_relationship_property_counts_over_freed_slots_agree_with_the_reference(make_graph, where):
    for pattern in ["(x)-[r:R]->(y)", "(x:P)<-[r]-(y:P)", "(x)-[r:R]-(y)"]:
        query = "MATCH %s WHERE %s RETURN count(*) AS c" % (pattern, where)
        params = {"c": 4}
        assert switched_answer(make_graph, query, params) == switched_answer(
            make_graph, query, params, reference=True), query
