"""Text functions of a stored property that a scan computes on the stored bytes (size, trim,
ltrim, rtrim, toUpper, toLower, left, substring, and these nested) and tests against a constant,
or matches against a constant regular expression, against the clause-by-clause interpreter
alone. The texts hold what the functions treat apart:
every kind of white space trim removes and some it keeps, letters whose case maps to several
(ß), the Turkish dotted and dotless i, a final sigma, combining marks, emoji, empty texts and
texts too long to sit inline; beside them, on another label, cells of every other kind, where
a function either fails at the first such row (toUpper(5)) or answers (size of a list). Each
predicate runs in the shapes a scan takes, with literals, parameters and brackets; the
columns, the rows in their order and the error text must be the interpreter's."""
import pytest

import tarn
from query_helpers import SCAN_SHAPES, filled_graph, switched_answer

LONG = "  Ada " + "x" * 300 + " "  # longer than a text stored inline, white space at both ends
LONG_WIDE = "ß" * 200  # inline as bytes would not fit it either; upper-cases to 400 letters
TEXTS = [
    "Ada", " Ada ", "\tAda\n", "\u00a0Ada\u3000", "\u2028Ada\u2029", "\u0085Ada\u202f",
    "\u200bAda", "\ufeffAda", "Ada\u180e", "  ", "", "ada berg", "ADA BERG", "straße", "STRASSE",
    "İstanbul", "ıi", "ΟΔΟΣ", "ὈΔΥΣΣΕΎΣ", "e\u0301", "\u0301e", "😀 Ada", "Ada 😀", "ǅ", "ﬁ",
    LONG, LONG_WIDE, "x\x00Ada", "@AZ[`az{ The quick brown fox jumps over the lazy dog",
]
OTHERS = [5, -1.5, True, [1, 2, 3], [], ["a"], None]


def fill(g):
    g.execute("UNWIND range(0, size($texts) - 1) AS i CREATE (:T {w: i, v: $texts[i]})",
              {"texts": TEXTS})
    g.execute("CREATE (:T {w: 100})")  # no v at all
    g.execute("UNWIND range(0, size($others) - 1) AS i CREATE (:M {w: i, v: $others[i]})",
              {"others": OTHERS})
    g.execute("CREATE (:M {w: 50, v: 'Ada'}), (:M {w: 51, v: date('2020-01-02')})")
    # Each node's properties on a relationship to itself too.
    g.execute("MATCH (a) CREATE (a)-[r:R]->(a) SET r = properties(a)")


PARAMS = {
    "t": "ADA", "s": "Ad", "len": 3, "none": None, "texts": ["ADA", "STRASSE", "", "Ada"],
    "sizes": [0, 3, 8], "count": 2, "lower": "i\u0307stanbul", "re": "Ada.*",
}

PREDICATES = [
    # the case mappings, against every kind of constant
    "toUpper(p.v) STARTS WITH 'ADA'", "toUpper(p.v) = $t", "toUpper(p.v) = 'STRASSE'",
    "toLower(p.v) = $lower", "toLower(p.v) = 'ıi'", "toLower(p.v) ENDS WITH 'ς'",
    "toLower(p.v) = 'ὀδυσσεύς'", "toUpper(p.v) IN $texts", "toLower(p.v) < 'b'",
    "toUpper(p.v) CONTAINS 'SS'", "toUpper(p.v) = 'Ǆ'", "toUpper(p.v) = 'FI'",
    "toUpper(p.v) = null", "toUpper(p.v) STARTS WITH 1", "toUpper(p.v) IS NULL",
    "(toLower(p.v) IS NOT NULL)", "'ADA' = toUpper(p.v)", "$t STARTS WITH toUpper(p.v)",
    "TOUPPER(p.v) = 'ADA'", "toUpper(p.v) > 'STRASSE'", "toUpper(p.v) ENDS WITH 'LAZY DOG'",
    "toUpper(p.v) STARTS WITH '@AZ[`AZ{'", "toLower(p.v) STARTS WITH '@az[`az{ the'",
    # the trims: what they take away and what they keep
    "trim(p.v) = 'Ada'", "ltrim(p.v) = 'Ada '", "rtrim(p.v) = ' Ada'", "trim(p.v) = ''",
    "trim(p.v) ENDS WITH 'x'", "trim(p.v) STARTS WITH 'Ada'", "ltrim(p.v) STARTS WITH 'A'",
    "rtrim(p.v) ENDS WITH 'a'", "trim(p.v) IN $texts", "trim(p.v) <> 'Ada'",
    # size: characters, not bytes; of a list too
    "size(p.v) > 3", "size(p.v) = $len", "size(p.v) IN $sizes", "size(p.v) IS NULL",
    "size(p.v) = 0", "size(p.v) >= 300", "size(p.v) > $none", "2 = size(p.v)",
    "size(p.v) = 1.0", "size(p.v) = 'x'",
    # left and substring with counts of every sign and past the end
    "left(p.v, 3) = 'Ada'", "left(p.v, $count) = 'Ad'", "left(p.v, 0) = ''", "left(p.v, -2) = ''",
    "left(p.v, 100) = p.v", "substring(p.v, 1) = 'da'", "substring(p.v, 1, 2) = 'da'",
    "substring(p.v, 10, 2) = ''", "substring(p.v, -1, 2) = 'Ad'", "substring(p.v, 0, -1) = ''",
    "substring(p.v, 1, 1) = '\u0301'", "left(p.v, 1) = '😀'", "substring(p.v, 2, $none) = ''",
    # nested, and functions of functions the scan does not compute
    "toUpper(trim(p.v)) = 'ADA'", "trim(toLower(p.v)) STARTS WITH 'ada'",
    "size(trim(p.v)) = 3", "size(toUpper(p.v)) = 7", "left(trim(p.v), 2) = 'Ad'",
    "toUpper(left(p.v, 2)) = 'AD'", "reverse(p.v) = 'adA'", "toUpper(p.v + 'x') = 'ADAX'",
    "toUpper(toString(size(p.v))) = '3'",
    # connectives over them and over plain leaves
    "toUpper(p.v) STARTS WITH 'A' OR p.w > 20", "p.w < 3 AND size(p.v) > 2",
    "NOT trim(p.v) = 'Ada'", "(size(p.v) > 2) XOR toLower(p.v) CONTAINS 'a'",
    "p.w > 200 AND toUpper(p.v) = 'ADA'", "p.w < 200 OR toUpper(p.v) = 'ADA'",
    "toUpper(p.v) = 'ADA' AND p.w > 200", "trim(p.v) = 'Ada' AND trim(p.v) <> ' Ada '",
    # regular expressions over the text and over functions of it; an invalid pattern fails
    "p.v =~ 'A.*'", "p.v =~ '(?i)ada'", "toLower(p.v) =~ 'straße|ada'", "NOT p.v =~ $re",
    "p.v =~ '^.$'", "p.v =~ '😀.*'", "trim(p.v) =~ $re AND p.w < 10", "p.v =~ '('",
    "p.v =~ null", "p.v =~ $none", "p.v =~ 5",
]



@pytest.fixture(scope="module")
def graph():
    return filled_graph(fill)


def answer(g, query, reference):
    return switched_answer(lambda: g, query, PARAMS, reference)


@pytest.mark.parametrize("label", ["T", "M"])
@pytest.mark.parametrize("shape", SCAN_SHAPES)
@pytest.mark.parametrize("predicate", PREDICATES)
def test_text_function_gives_the_interpreters_answer(graph, predicate, shape, label):
    query = shape.format(c=predicate, l=label)
    assert answer(graph, query, False) == answer(graph, query, True), query


# What the functions find outright, so a fault both runs share shows too.
KNOWN = [
    ("trim(p.v) = 'Ada'", [0, 1, 2, 3, 4, 5]),
    ("ltrim(p.v) = 'Ada '", [1]),
    ("trim(p.v) = ''", [9, 10]),
    ("toUpper(p.v) = 'STRASSE'", [13, 14]),
    ("toLower(p.v) = $lower", [15]),
    ("toLower(p.v) = '\u03bf\u03b4\u03bf\u03c2'", [17]),
    ("toUpper(p.v) = 'ADA BERG'", [11, 12]),
    ("size(p.v) = 2", [9, 16, 19, 20]),
    ("size(p.v) = 1", [23, 24]),
    ("size(p.v) = 200", [26]),
    ("size(toUpper(p.v)) = 400", [26]),
    ("left(p.v, 1) = '😀'", [21]),
    ("substring(p.v, 1, 1) = '\u0301'", [19]),
    ("toUpper(p.v) IS NULL", [100]),
]


@pytest.mark.parametrize("predicate,expected", KNOWN)
def test_known_matches(graph, predicate, expected):
    rows = graph.execute(f"MATCH (p:T) WHERE {predicate} RETURN p.w AS w ORDER BY w",
                         PARAMS).to_list()
    assert [row["w"] for row in rows] == expected


# The first cell a function cannot take fails the statement with the function's own error;
# a leaf decided before it spares it, as it spares the interpreter.
ERRORS = [
    ("MATCH (p:M) WHERE toUpper(p.v) = 'ADA' RETURN count(*) AS c",
     "Type error: toUpper() requires a string, got INTEGER"),
    ("MATCH (p:M) WHERE p.w > 0 AND trim(p.v) = 'Ada' RETURN p.w AS w",
     "Type error: trim() requires a string, got FLOAT"),
    ("MATCH (p:M) WHERE size(p.v) > 0 RETURN count(*) AS c",
     "Type error: size() requires a list or string, got INTEGER"),
]


@pytest.mark.parametrize("query,message", ERRORS)
def test_a_cell_of_another_kind_fails_as_the_function_does(graph, query, message):
    for reference in (False, True):
        assert answer(graph, query, reference) == ("error", "Query execution failed: " + message)


def test_a_decided_leaf_spares_the_failing_cells(graph):
    query = "MATCH (p:M) WHERE p.w = 50 AND toUpper(p.v) = 'ADA' RETURN p.w AS w"
    assert graph.execute(query).to_list() == [{"w": 50}]
    query = "MATCH (p:M) WHERE size(p.v) = 3 RETURN p.w AS w"
    assert answer(graph, query, False) == answer(graph, query, True)


# Texts that all differ, and texts that repeat (each then decided once per scan), over
# several runs of nodes, and writes between scans that change kinds, lengths and white space:
# each scan after each write against the interpreter alone over a graph with the same history.
WRITES = [
    "MATCH (p:N) WHERE p.w % 7 = 0 SET p.v = ' ' + p.v + '\u3000'",
    "MATCH (p:N) WHERE p.w % 11 = 0 SET p.v = toUpper(p.v) + 'ß'",
    "MATCH (p:N) WHERE p.w % 13 = 0 REMOVE p.v",
    "MATCH (p:N) WHERE p.w % 19 = 0 SET p.v = $long + toString(p.w)",
    "MATCH (p:N) WHERE p.w % 23 = 0 DETACH DELETE p",
    "UNWIND range(1, 300) AS i CREATE (:N {w: 1000 + i, v: 'name ' + toString(i)})",
    "MATCH (p:N) WHERE p.w % 17 = 0 SET p.v = [p.w]",
]
WRITTEN_SCANS = [
    "MATCH (p:N) WHERE toUpper(p.v) STARTS WITH 'NAME 1' RETURN count(*) AS c",
    "MATCH (p:N) WHERE trim(p.v) = 'name 140' OR size(p.v) > 40 RETURN p.w AS w ORDER BY w",
    "MATCH (p:N) WHERE size(p.v) = 8 RETURN count(*) AS c",
    "MATCH (p:N) WITH p WHERE toLower(p.v) ENDS WITH '7ss' RETURN p.w AS w ORDER BY w",
    "MATCH (p:N) WHERE p.v =~ 'name 1[0-4]' OR toUpper(p.v) =~ '.*SS$' RETURN count(*) AS c",
]


@pytest.mark.parametrize("text", ["toString(i)", "toString(i % 150)"])
def test_scans_after_writes(text):
    def history(upto):
        def make():
            g = tarn.Graph()
            g.execute("UNWIND range(0, 900) AS i CREATE (:N {w: i, v: 'name ' + %s})" % text)
            for write in WRITES[:upto]:
                g.execute(write, {"long": LONG})
            return g
        return make

    for upto in range(len(WRITES) + 1):
        for query in WRITTEN_SCANS:
            assert switched_answer(history(upto), query) == \
                switched_answer(history(upto), query, reference=True), (upto, query)
