"""Predicates a scan decides on the stored properties where they lie (STARTS WITH, ENDS WITH,
CONTAINS, IN over a list literal or parameter, IS [NOT] NULL, comparisons, and AND / OR / XOR /
NOT over them) against the clause-by-clause interpreter alone, over one small graph whose
property mixes every kind: Integers beside the Floats they equal or round to, NaN, -0.0,
texts that are prefixes of each other, a text too long to sit inline, Booleans, a list, a
date, and missing properties. Each predicate runs in the shapes a scan takes (counted, rows,
top-k, grouped, after a WITH, without a label, as a projected value), written with literals,
parameters and brackets; the columns, the rows in their order and the error text must be the
interpreter's."""
import math

import pytest

import tarn
from query_helpers import switched_answer

LONG = "Ada " + "x" * 60  # longer than a text stored inline
BIG = 2 ** 53 + 1  # rounds to 2^53 as a float
ROWS = [
    {"n": "i1", "v": 1, "w": 1}, {"n": "i2", "v": 2, "w": 2}, {"n": "big", "v": BIG, "w": 3},
    {"n": "neg", "v": -7, "w": 4}, {"n": "f1", "v": 1.0, "w": 5}, {"n": "f25", "v": 2.5, "w": 6},
    {"n": "fbig", "v": float(2 ** 53), "w": 7}, {"n": "nan", "v": math.nan, "w": 8},
    {"n": "negzero", "v": -0.0, "w": 9}, {"n": "zero", "v": 0, "w": 10},
    {"n": "ada", "v": "Ada", "w": 11}, {"n": "adaberg", "v": "Ada Berg", "w": 12},
    {"n": "berg", "v": "Berg", "w": 13}, {"n": "empty", "v": "", "w": 14},
    {"n": "long", "v": LONG, "w": 15}, {"n": "yes", "v": True, "w": 16},
    {"n": "no", "v": False, "w": 17}, {"n": "list", "v": [1, 2], "w": 18},
    {"n": "absent", "w": 19}, {"n": "absent2"},
]
SETUP = [
    "UNWIND $rows AS r CREATE (p:P {n: r.n, w: r.w}) SET p.v = r.v",
    "MATCH (p:P {n: 'adaberg'}) SET p.d = date('2020-01-02')",
    "CREATE (:Q {n: 'q', v: 'Ada'})",
]
PARAMS = {
    "s": "Ad", "e": "erg", "t": "Ada", "long": LONG, "none": None, "int": 2, "nan": math.nan,
    "list": [1, "Ada", None, [1, 2], BIG], "ints": list(range(0, 40, 3)), "floats": [1.0, 2.5],
    "texts": ["Ada", "Berg", LONG, ""], "empty": [], "mixed": [True, 0.0, "x"],
    # More texts than a small table holds, one repeated: the table grows and keeps each once.
    "many": ["t%d" % i for i in range(40)] + ["Berg", LONG, "Berg"],
}

PREDICATES = [
    # string predicates, the constant on either side and of every kind
    "p.v STARTS WITH 'Ad'", "p.v STARTS WITH $s", "(p.v ENDS WITH $e)", "p.v ENDS WITH 'Berg'",
    "p.v CONTAINS ''", "p.v CONTAINS 'da B'", "p.v CONTAINS $long", "p.v STARTS WITH $long",
    "'Ada Berg' STARTS WITH p.v", "$t ENDS WITH p.v", "p.v STARTS WITH 1",
    "p.v STARTS WITH null", "p.v ENDS WITH $none", "p.missing CONTAINS 'a'",
    # a regular expression fails on the first stored value that is no text
    "p.v =~ 'Ad.*'", "(p.missing =~ $s)", "p.w > 10 AND p.v =~ '.*erg'",
    # equality on a text
    "p.v = 'Ada'", "p.v = $t", "p.v <> $long", "p.v >= 'Ada'",
    # IN over literals and parameters, mixed kinds
    "p.v IN [1, 2.5, 'Ada']", "p.v IN [1.0]", "p.v IN [2.0, null]", "p.v IN []",
    "p.v IN null", "p.v IN $list", "p.v IN [[1, 2]]", "p.v IN [$nan]", "p.v IN [0.0]",
    "p.v IN [-0.0, 'x']", "p.v IN [true]", "p.v IN $ints", "p.v IN $floats", "p.v IN $texts",
    "p.v IN $empty", "p.v IN $mixed", "p.v IN $none", "p.v IN [9007199254740992.0]",
    "p.v IN [9007199254740993]", "p.v IN [(1), [2][0], $int]", "p.w IN [p.w]",
    "p.v IN 'Ada Berg'", "p.v IN [[1, 2], [3]]", "p.missing IN [1, null]",
    # null tests
    "p.v IS NULL", "p.v IS NOT NULL", "p.missing IS NULL", "(p.d IS NOT NULL)",
    # connectives over them
    "p.v IS NULL OR p.v STARTS WITH 'A'", "NOT p.v IN [1, 2]", "p.v IN [1, 2] XOR p.w > 1",
    "(p.v STARTS WITH 'A') AND (p.w IN $ints)", "p.v IS NOT NULL AND p.w < $int",
    "NOT (p.v = 'Ada' OR p.v IN $floats)", "p.w IN [1, 2, 3] OR p.v ENDS WITH $e",
    "(p.v > 1 AND p.v < 3) OR p.v CONTAINS 'e'", "p.v IN $list AND p.w IN $ints",
    "p.w > 0 AND p.v IN $list AND NOT p.v IS NULL",
]

# Errors: after a leaf that passes, from an IN over no list, and what a false leaf spares.
ERRORS = [
    "p.v STARTS WITH 'Ad' AND p.v.x = 1", "p.v IN [1] OR p.v.x = 1", "p.v IN 5",
    "p.w IN $ints AND p.v IN $int", "p.v IN [1] AND p.w.x = 1", "p.v IS NULL AND p.w.x = 1",
    "p.v STARTS WITH $missing",
]

SHAPES = [
    "MATCH (p:P) WHERE {c} RETURN count(*) AS c",
    "MATCH (p:P) WHERE {c} RETURN p.n AS n",
    "MATCH (p:P) WITH p WHERE {c} RETURN p.n AS n, p.w AS w ORDER BY w DESC LIMIT 3",
    "MATCH (p:P) WHERE {c} RETURN p.w % 3 AS k, count(*) AS c, sum(p.w) AS s",
    "MATCH (p) WHERE ({c}) RETURN count(p) AS c",
    "MATCH (p:P) RETURN p.n AS n, {c} AS t",
]


@pytest.fixture(scope="module")
def graph():
    previous = tarn._set_reference_executor(False)
    try:
        g = tarn.Graph()
        g.execute(SETUP[0], {"rows": ROWS})
        for statement in SETUP[1:]:
            g.execute(statement)
    finally:
        tarn._set_reference_executor(previous)
    return g


def answer(g, query, reference):
    return switched_answer(lambda: g, query, PARAMS, reference)


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("predicate", PREDICATES + ERRORS)
def test_scan_predicate_gives_the_interpreters_answer(graph, predicate, shape):
    query = shape.format(c=predicate)
    assert answer(graph, query, False) == answer(graph, query, True), query


# What the predicates find outright, so a fault shared by both runs shows too.
KNOWN = [
    ("p.v STARTS WITH $s", ["ada", "adaberg", "long"]),
    ("p.v ENDS WITH 'Berg'", ["adaberg", "berg"]),
    ("'Ada Berg' STARTS WITH p.v", ["ada", "adaberg", "empty"]),
    ("p.v IN [1.0]", ["i1", "f1"]),
    ("p.v IN [9007199254740992.0]", ["big", "fbig"]),
    ("p.v IN [9007199254740993]", ["big", "fbig"]),
    ("p.v IN [0.0]", ["negzero", "zero"]),
    ("p.v IN $list", ["i1", "big", "f1", "fbig", "ada", "list"]),
    ("p.v IN $texts", ["ada", "berg", "empty", "long"]),
    ("p.v IN $many", ["berg", "long"]),
    ("p.v STARTS WITH '' AND NOT p.v IN $many", ["ada", "adaberg", "empty"]),
    ("p.v IS NULL", ["absent", "absent2"]),
    ("NOT p.v IN [1, 2]", ["big", "neg", "f25", "fbig", "nan", "negzero", "zero", "ada",
                           "adaberg", "berg", "empty", "long", "yes", "no", "list"]),
]


@pytest.mark.parametrize("predicate,expected", KNOWN)
def test_known_matches(graph, predicate, expected):
    rows = graph.execute(f"MATCH (p:P) WHERE {predicate} RETURN p.n AS n", PARAMS).to_list()
    assert [row["n"] for row in rows] == expected


# CONTAINS over texts and parts of every length, the part at the start, at the end, after a
# false start, across bytes that are not ASCII or are NUL, and in texts on either side of the
# length past which the library's search takes over; evaluated, projected from a stored text
# and decided in a scan, all three must find it.
CONTAINS_CASES = [
    ("Ada Berg", "an", False), ("Ada Berg", "Ad", True), ("Ada Berg", "rg", True),
    ("Ada Berg", "a B", True), ("Ada Berg", "Ada Berg", True), ("Ada Berg", "Ada Bergs", False),
    ("Ada Berg", "g", True), ("Ada Berg", "z", False), ("Ada", "", True), ("", "", True),
    ("", "a", False), ("aaab", "aab", True), ("abab", "abb", False), ("ab", "ba", False),
    ("a\x00b\x00c", "\x00c", True), ("a\x00b", "\x00c", False),
    ("é日本語", "本語", True), ("é日本語", "語本", False),
    ("x" * 63 + "ab", "ab", True), ("x" * 63 + "ab", "xb", False), ("x" * 64 + "ab", "ab", True),
    ("ab" * 40, "ba" * 39 + "b", True), ("ab" * 40, "ba" * 40, False),
]


@pytest.mark.parametrize("text,part,expected", CONTAINS_CASES)
def test_contains_finds_the_part_wherever_it_lies(text, part, expected):
    g = tarn.Graph()
    g.execute("CREATE (:P {v: $t})", {"t": text})
    params = {"t": text, "p": part}
    answers = [
        g.execute("RETURN $t CONTAINS $p AS c", params).to_list(),
        g.execute("MATCH (p:P) RETURN p.v CONTAINS $p AS c", params).to_list(),
        g.execute("MATCH (p:P) WHERE p.v CONTAINS $p RETURN count(*) AS c", params).to_list(),
    ]
    assert answers == [[{"c": expected}], [{"c": expected}], [{"c": int(expected)}]]


# A write between two runs of one statement text is seen: the scan reads the store as it is.
def test_scan_reads_the_store_as_it_is_now():
    g = tarn.Graph()
    g.execute(SETUP[0], {"rows": ROWS})
    query = "MATCH (p:P) WHERE p.v STARTS WITH 'Ad' OR p.v IN [3] RETURN p.n AS n"
    assert [r["n"] for r in g.execute(query, PARAMS).to_list()] == ["ada", "adaberg", "long"]
    g.execute("MATCH (p:P {n: 'berg'}) SET p.v = 'Adam'")
    g.execute("MATCH (p:P {n: 'ada'}) SET p.v = 3")
    assert [r["n"] for r in g.execute(query, PARAMS).to_list()] == ["ada", "adaberg", "berg",
                                                                   "long"]


# Writes between scans over a graph of several runs of nodes: every way a node's entries change
# (a new kind, a Float, a long text, a list, removal, a whole new map, nodes deleted, made anew
# in freed slots and past them, a label taken away and given), each scan after each write
# against the interpreter alone over a graph with the same history.
MANY = [{"w": i, "v": [i % 50, i / 4, "Ada %d" % i, i % 2 == 0, None, LONG + str(i), [i],
                       math.nan][i % 8]} for i in range(700)]
WRITES = [
    "MATCH (p:P) WHERE p.w % 4 = 1 SET p:R",
    "MATCH (p:P) WHERE p.w % 7 = 0 SET p.v = toString(p.w)",
    "MATCH (p:P) WHERE p.w % 11 = 0 SET p.v = p.w * 0.5",
    "MATCH (p:P) WHERE p.w % 13 = 0 REMOVE p.v",
    "MATCH (p:P) WHERE p.w % 17 = 0 DETACH DELETE p",
    "UNWIND range(1, 300) AS i CREATE (:P {w: 1000 + i, v: i % 40})",
    "MATCH (p:P) WHERE p.w % 5 = 0 REMOVE p:P",
    "MATCH (p) WHERE p.w % 10 = 5 SET p:P, p.v = 'Berg'",
    "MATCH (p:P) WHERE p.w % 3 = 0 SET p = {w: p.w, v: [p.w]}",
    "MATCH (p:P) WHERE p.w % 19 = 0 SET p += {v: $long + toString(p.w), u: 1}",
    "MATCH (p:P) WHERE p.w % 23 = 0 SET p.v = null, p.w = -p.w",
]
WRITTEN_SCANS = [
    "MATCH (p:P) WHERE p.v > 10 AND p.v <= 30 RETURN count(*) AS c",
    "MATCH (p:P) WHERE p.v IN $ints OR p.v STARTS WITH 'Ada 1' RETURN count(*) AS c",
    "MATCH (p:P) WHERE p.v IS NOT NULL AND p.w < 500 RETURN count(*) AS c",
    "MATCH (p:P) WITH p WHERE p.v CONTAINS 'erg' RETURN count(*) AS c",
    "MATCH (p) WHERE NOT p.v IN $floats XOR p.w IN $ints RETURN count(*) AS c",
    "MATCH (p:P) WHERE p.v >= 2.5 RETURN p.w AS w",
    "MATCH (p:P) WHERE p.v < 20 RETURN p.w AS w LIMIT 300",
    "MATCH (p:P:R) WHERE p.v <= 25 OR p.v ENDS WITH '7' RETURN count(*) AS c",
    "MATCH (p:P) WHERE p.v IN [1] OR p.v.x = 1 RETURN count(*) AS c",
]


def test_scans_between_writes_give_the_interpreters_answers():
    def graph_in(reference):
        previous = tarn._set_reference_executor(reference)
        try:
            g = tarn.Graph()
            g.execute("UNWIND $rows AS r CREATE (p:P {w: r.w}) SET p.v = r.v", {"rows": MANY})
            g.execute("CREATE (:Q {w: 2000, v: 5})")
            return g
        finally:
            tarn._set_reference_executor(previous)

    fast, reference = graph_in(False), graph_in(True)
    for write in [None] + WRITES:
        for g, switched in ((fast, False), (reference, True)):
            if write is not None:
                switched_answer(lambda: g, write, PARAMS, switched)
        for query in WRITTEN_SCANS:
            assert answer(fast, query, False) == answer(reference, query, True), (write, query)
