"""Integer arithmetic with constants over a stored property (`p.v % 10 = 0`, `3 - p.v > 1`,
`size(p.v) % 2 = 1`) that a scan computes on the stored Integer and tests against a constant,
against the clause-by-clause interpreter alone. The integers hold what the operators treat
apart: both signs (a remainder takes the left operand's), the ends of the 64-bit range (where
+, -, * and / by -1 wrap), zero; beside them, on another label, cells of every other kind,
where the arithmetic joins texts, computes in floats, gives null, or fails at the first such
row. Each predicate runs in the shapes a scan takes (over a relationship's cells too), with
literals, parameters and brackets; the columns, the rows in their order and the error text
must be the interpreter's."""
import pytest

from query_helpers import SCAN_SHAPES, filled_graph, switched_answer

BIG = 2**63 - 1
INTEGERS = [0, 1, 2, 3, 7, 10, 11, 20, 99, 100, -1, -3, -7, -10, -11, BIG, -BIG - 1, BIG - 5,
            -BIG + 4, 2**40 + 10]
OTHERS = [2.5, -10.0, "10", "ab", True, [1, 2], [], None, "x" * 40]


def fill(g):
    g.execute("UNWIND range(0, size($v) - 1) AS i CREATE (:I {w: i, v: $v[i]})", {"v": INTEGERS})
    g.execute("CREATE (:I {w: 100})")  # no v at all
    g.execute("UNWIND range(0, size($v) - 1) AS i CREATE (:M {w: i, v: $v[i]})", {"v": OTHERS})
    g.execute("UNWIND range(0, 5) AS i CREATE (:M {w: 50 + i, v: i * 10})")
    # Each node's properties on a relationship to itself too.
    g.execute("MATCH (a) CREATE (a)-[r:R]->(a) SET r = properties(a)")


PARAMS = {"ten": 10, "zero": 0, "none": None, "r": [0, 1], "one": 1}

PREDICATES = [
    # each operator, the constant on either side
    "p.v % 10 = 0", "p.v % $ten = 1", "p.v % 3 = -1", "p.v % -3 = 1", "10 % p.v = 0",
    "p.v / 10 = 1", "p.v / -1 < 0", "100 / p.v > 5", "p.v + 1 > 10", "1 + p.v <= 0",
    "p.v - 3 = 4", "3 - p.v > 0", "p.v * 2 = 20", "-2 * p.v < 0", "p.v * 3 > 0",
    # zero divisors give null; wrapping at the ends of the range
    "p.v % 0 = 0", "(p.v / $zero) IS NULL", "(p.v % 0) IS NULL", "p.v % 0 IS NULL", "p.v + 1 < 0", "p.v - 1 > 0",
    "p.v * 2 = -2", "p.v / -1 = p.v",
    # other kinds of constant beside the arithmetic, other tests of it
    "p.v % 10 = 0.0", "p.v / 2 = 1.5", "p.v % 10 = 'a'", "p.v % 10 = $none",
    "p.v % 10 IN $r", "p.v % 10 IN [0, 1.0, 'x']", "(p.v % 10) IS NOT NULL", "p.v + $none = 1",
    "p.v * 2.5 > 2", "p.v % 10 STARTS WITH '1'",
    # nested, in brackets, over a size, and shapes it leaves to the evaluator
    "(p.v % 10) * 2 = 2", "((p.v + 1)) % 3 = 0", "p.v % 10 % 3 = 1", "size(p.v) % 2 = 0",
    "size(p.v) * 2 = 4", "p.v % p.w = 0", "p.v ^ 2 > 10", "toUpper(p.v % 10) = 'X'",
    # connectives over them and over plain leaves
    "p.v < 3 OR p.v % 10 = 0", "p.w > 2 AND p.v % 2 = 1", "NOT p.v % 2 = 0",
    "(p.v % 2 = 0) XOR p.w > 4", "p.w > 1000 AND p.v % 10 = 0",
]



@pytest.fixture(scope="module")
def graph():
    return filled_graph(fill)


def answer(g, query, reference):
    return switched_answer(lambda: g, query, PARAMS, reference)


@pytest.mark.parametrize("label", ["I", "M"])
@pytest.mark.parametrize("shape", SCAN_SHAPES)
@pytest.mark.parametrize("predicate", PREDICATES)
def test_arithmetic_gives_the_interpreters_answer(graph, predicate, shape, label):
    query = shape.format(c=predicate, l=label)
    assert answer(graph, query, False) == answer(graph, query, True), query


# What the arithmetic finds outright, so a fault both runs share shows too.
KNOWN = [
    ("p.v % 10 = 0", [0, 5, 7, 9, 13]),
    ("p.v % 3 = -1", [10, 12, 13]),
    ("p.v + 1 < 0", [11, 12, 13, 14, 15, 16, 18]),
    ("p.v / -1 = p.v", [0, 16]),
    ("(p.v % 0) IS NULL", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                         100]),
]


@pytest.mark.parametrize("predicate,expected", KNOWN)
def test_known_matches(graph, predicate, expected):
    rows = graph.execute(f"MATCH (p:I) WHERE {predicate} RETURN p.w AS w ORDER BY w",
                         PARAMS).to_list()
    assert [row["w"] for row in rows] == expected
