"""A comparison of a stored property with a literal or parameter is decided on the stored bytes
when the variable is a node or relationship the search found. Every such comparison must give
what the general evaluation gives over the property's value: null for a null or absent side,
numbers compared across integer and float, NaN, texts by their bytes, mismatched types, values
stored boxed (lists, long texts), the `v.key` column read first, and errors unchanged. The
general evaluation is reached by testing the same expression after a `WITH ... SKIP 0`, where
the variable is a value in a row rather than a record of the search (a WITH that only passes
variables on would be folded into the MATCH)."""
import math

import pytest

import tarn

from query_helpers import FAILED

LONG = "z" * 60  # longer than a text stored inline
VALUES = [
    ("i1", "1"), ("i2", "2"), ("neg", "-3"), ("i16", "300"), ("i32", "70000"),
    ("max", "9223372036854775807"), ("min", "-9223372036854775807 - 1"),
    ("f", "2.5"), ("f2", "2.0"), ("nan", "0.0 / 0.0"), ("inf", "1.0 / 0.0"),
    ("b", "'b'"), ("upper", "'B'"), ("accent", "'\u00e9'"), ("empty", "''"),
    ("long", "'" + LONG + "'"), ("t", "true"), ("fa", "false"), ("list", "[1, 2]"),
    ("date", "date('2020-01-02')"), ("absent", None),
]
GRAPH = " ".join(
    f"CREATE (:P {{n: '{name}'{', v: ' + v if v else ''}}})-[:R {{n: '{name}'{', v: ' + v if v else ''}}}]->(:Q)"
    for name, v in VALUES)

PARAMS = {"int": 2, "big": 9223372036854775807, "float": 2.0, "half": 2.5,
          "nan": math.nan, "text": "b", "long": LONG, "flag": True, "none": None,
          "list": [1, 2]}
CONSTANTS = ["2", "-3", "$int", "$big", "2.0", "$float", "$half", "$nan", "'b'", "$text",
             "'\u00e9'", "$long", "true", "$flag", "null", "$none", "[1, 2]", "$list"]
OPERATORS = ["=", "<>", "<", "<=", ">", ">="]


def graph():
    g = tarn.Graph()
    g.execute(GRAPH)
    return g


def names(result):
    return [row["n"] for row in result.to_list()]


@pytest.fixture(scope="module")
def shared():
    return graph()


# Each operator with the property on either side, against every kind of constant: which nodes
# and relationships pass, and the comparison's own value (true, false or null) per record.
@pytest.mark.parametrize("op", OPERATORS)
@pytest.mark.parametrize("constant", CONSTANTS)
def test_comparison_matches_general_evaluation(shared, op, constant):
    for left, right in [("x.v", constant), (constant, "x.v")]:
        test = f"{left} {op} {right}"
        for pattern in ["(x:P)", "()-[x:R]->()"]:
            in_place = shared.execute(f"MATCH {pattern} WHERE {test} RETURN x.n AS n", PARAMS)
            general = shared.execute(f"MATCH {pattern} WITH x SKIP 0 WHERE {test} RETURN x.n AS n", PARAMS)
            assert names(in_place) == names(general), test
            value = shared.execute(f"MATCH {pattern} RETURN x.n AS n, {test} AS t", PARAMS)
            value_general = shared.execute(
                f"MATCH {pattern} WITH x SKIP 0 RETURN x.n AS n, {test} AS t", PARAMS)
            assert value.to_list() == value_general.to_list(), test


# The connectives over comparisons, three-valued, with nulls and short-circuits.
CONNECTIVES = [
    "x.v >= 1 AND x.v <= 300",
    "x.v > 1 OR x.v = 'b'",
    "x.v = 1 XOR x.v < 3",
    "NOT x.v < 2",
    "NOT (x.v < 2 AND x.n = 'i1')",
    "(x.v > 0 OR x.missing = 1) AND NOT x.v = 2",
    "x.missing = 1 OR x.v = 2",
    "NOT (x.missing = 1 OR x.v = 2)",
    "x.v < 2 XOR x.missing = 1",
    "x.v IS NULL OR x.v > 100",
    "(x.v = 2.0) IS NOT NULL AND x.v <> 2",
    "NOT (x.v > 1) IS NULL",
    "x.v > $int AND x.v < $big AND x.n <> 'i16'",
]


# Conjunctions of comparisons of one record, the shape a scan's WHERE most often has, decided
# leaf by leaf: a false leaf ends the test before a later one could fail, a null one does not.
CONNECTIVES += [
    "x.v >= $int AND x.v <= $big",
    "x.v >= 1 AND (x.v <= 300 AND x.v <> 2) AND x.n <> 'i16'",
    "x.v > 1 AND x.missing = 1",
    "x.missing = 1 AND x.v > 1",
    "x.v = 1 AND x.v = [1, 2]",
    "x.v = $long AND x.v > 'a'",
    "x.v > 0 AND x.v < $nan",
    "(x).v > 0 AND x.v < 3",
]


@pytest.mark.parametrize("test", CONNECTIVES)
def test_connectives_match_general_evaluation(shared, test):
    for pattern in ["(x:P)", "()-[x:R]->()"]:
        in_place = shared.execute(f"MATCH {pattern} WHERE {test} RETURN x.n AS n", PARAMS)
        general = shared.execute(f"MATCH {pattern} WITH x SKIP 0 WHERE {test} RETURN x.n AS n", PARAMS)
        assert names(in_place) == names(general), test
        value = shared.execute(f"MATCH {pattern} RETURN x.n AS n, {test} AS t", PARAMS)
        value_general = shared.execute(f"MATCH {pattern} WITH x SKIP 0 RETURN x.n AS n, {test} AS t", PARAMS)
        assert value.to_list() == value_general.to_list(), test


# Where the result is known outright: the cases the byte comparison decides itself.
KNOWN = [
    ("x.v >= 1 AND x.v <= 300", ["i1", "i2", "i16", "f", "f2"]),
    ("x.v > 70000", ["max", "inf"]),
    ("x.v < -3", ["min"]),
    ("-3 >= x.v", ["neg", "min"]),
    ("x.v = 2", ["i2", "f2"]),
    ("x.v <> 2", ["i1", "neg", "i16", "i32", "max", "min", "f", "nan", "inf", "b", "upper",
                  "accent", "empty", "long", "t", "fa", "list", "date"]),
    ("x.v >= 'b'", ["b", "accent", "long"]),
    ("x.v < 'b'", ["upper", "empty"]),
    ("'b' > x.v", ["upper", "empty"]),
    ("x.v = $long", ["long"]),
    ("x.v > $long", ["accent"]),
    ("x.v = true", ["t"]),
    ("x.v < true", ["fa"]),
    ("x.v = [1, 2]", ["list"]),
    ("x.v = $nan", []),
    ("x.v >= $nan", []),
    ("x.v = null", []),
    ("NOT x.v = null", []),
    ("(x.v < 1) IS NULL", ["b", "upper", "accent", "empty", "long", "t", "fa", "list", "date",
                           "absent"]),
]


@pytest.mark.parametrize("test,expected", KNOWN)
def test_known_results(shared, test, expected):
    assert names(shared.execute(f"MATCH (x:P) WHERE {test} RETURN x.n AS n", PARAMS)) == expected


# The comparison gives way to what the general path reads or reports: a column named like the
# unaliased projection, a node the query deleted, a key no record has, a missing parameter,
# errors of the other operand after a passing comparison, and deep nesting.
SPECIAL = [
    ("WITH 5 AS `x.v` MATCH (x:P) WHERE x.v = 5 RETURN count(*) AS c", [{"c": len(VALUES)}]),
    ("WITH 5 AS `x.v` MATCH (x:P) WHERE 5 > x.v RETURN count(*) AS c", [{"c": 0}]),
    ("MATCH (x:P) WHERE x.never = 1 OR x.never IS NULL RETURN count(*) AS c", [{"c": len(VALUES)}]),
    ("MATCH (x:P) WHERE x.v = $missing RETURN x.n AS n",
     "Variable not found: parameter $missing"),
    ("MATCH (x:P) WHERE x.v = 2 AND x.v.k = 1 RETURN x.n AS n",
     "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (x:P) WHERE x.v = 'nothing' AND x.v.k = 1 RETURN x.n AS n", []),
    ("MATCH (x:P) WHERE x.v = null AND x.v.k = 1 RETURN x.n AS n",
     "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (a:P {n: 'i2'}) DETACH DELETE a WITH a MATCH (b:P) WHERE b.v = 1 OR a.v = 1 "
     "RETURN b.n AS n", "Node not found: 3"),
    ("MATCH (x:P) WHERE " + "NOT " * 300 + "x.v = 1 RETURN x.n AS n", [{"n": "i1"}]),
    ("MATCH (x:P) WHERE " + "NOT " * 301 + "x.v = 1 RETURN count(*) AS c",
     [{"c": len(VALUES) - 2}]),
    ("MATCH (x:P) WHERE " + "(" * 60 + "x.v = 1" + ")" * 60 + " RETURN x.n AS n", [{"n": "i1"}]),
    ("MATCH (x:P) WHERE x.v = 1 " + "AND x.v < 2 " * 200 + "RETURN x.n AS n", [{"n": "i1"}]),
    ("MATCH (x:P) WHERE x.v = 'b' AND x.v.k = 1 RETURN x.n AS n",
     "Type error: Cannot access property 'k' on type STRING"),
    ("MATCH (x:P) WHERE x.v > 1 AND x.v < 3 AND x.v.k IS NULL RETURN x.n AS n",
     "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (x:P) WHERE x.missing = 1 AND x.v < 3 AND x.v.k IS NULL RETURN x.n AS n",
     "Type error: Cannot access property 'k' on type INTEGER"),
    ("MATCH (x:P) WHERE x.v < 3 AND x.missing = 1 AND x.n = 'q' AND x.v.k IS NULL "
     "RETURN x.n AS n", []),
    ("MATCH (x:P) WHERE x.v >= 300 AND x.v <= 70000 RETURN x.n AS n",
     [{"n": "i16"}, {"n": "i32"}]),
    ("WITH 1 AS `x.v` MATCH (x:P) WHERE x.v >= 1 AND x.v <= 1 RETURN count(*) AS c",
     [{"c": len(VALUES)}]),
    ("WITH 1 AS `x.n` MATCH (x:P) WHERE x.v >= 1 AND x.n = 1 RETURN count(*) AS c",
     [{"c": 8}]),
]


@pytest.mark.parametrize("query,expected", SPECIAL)
def test_gives_way_to_general_path(query, expected):
    g = graph()
    if isinstance(expected, str):
        with pytest.raises(RuntimeError) as caught:
            g.execute(query, PARAMS)
        assert str(caught.value) == FAILED + expected
        return
    assert g.execute(query, PARAMS).to_list() == expected


# Writes between statements are seen: an entry changed in place, one that changed type, one
# removed, and a key first used after the statement was seen.
def test_reads_the_store_as_it_is_now():
    g = graph()
    query = "MATCH (x:P) WHERE x.v = 2 OR x.w > 1 RETURN x.n AS n"
    assert names(g.execute(query)) == ["i2", "f2"]
    g.execute("MATCH (x:P {n: 'i1'}) SET x.v = 2")
    g.execute("MATCH (x:P {n: 'i2'}) SET x.v = 'two'")
    g.execute("MATCH (x:P {n: 'f2'}) REMOVE x.v")
    g.execute("MATCH (x:P {n: 'b'}) SET x.w = 5")
    assert names(g.execute(query)) == ["i1", "b"]
    g.execute("MATCH (x:P {n: 'b'}) SET x.v = 2, x.w = 0")
    assert names(g.execute(query)) == ["i1", "b"]


# A scan's top rows: the WHERE tested on each node's entries, the sort keys' items read from
# the store, the other items only for rows that are kept; ties keep the scan order, mixed key
# types fall back to the full sort. The same query over the rows after a `WITH * SKIP 0` reads
# nothing in place.
TOP_ROWS = [
    "MATCH (x:P) WHERE x.v >= -3 AND x.v <= 70000 RETURN x.n AS n, x.v AS v ORDER BY v DESC, n LIMIT 4",
    "MATCH (x:P) WHERE x.v >= 1 RETURN x.n AS n, x.v AS v ORDER BY v LIMIT 3",
    "MATCH (x:P) RETURN x.n AS n, x.v AS v ORDER BY v LIMIT 6",
    "MATCH (x:P) RETURN x.n AS n, x.v AS v ORDER BY v DESC LIMIT 6",
    "MATCH (x:P) WHERE x.v < 3 RETURN x.v AS v, x.n AS n ORDER BY v SKIP 1 LIMIT 3",
    "MATCH (x:P) RETURN x.v AS v, x.n AS n ORDER BY x.v LIMIT 4",
    "MATCH (x:P) RETURN x.v AS v, x.missing AS m, x.n AS n ORDER BY m, v LIMIT 4",
    "MATCH ()-[x:R]->() WHERE x.v > 0 AND x.v < 100 RETURN x.n AS n, x.v AS v ORDER BY v DESC LIMIT 3",
    "MATCH (p:P)-[:R]->(x) WHERE x.v IS NULL AND p.v > 1 RETURN p.n AS n, p.v AS v ORDER BY v LIMIT 3",
    "MATCH (x:P) WHERE x.v > 0 RETURN (x).v AS v, x.n AS n ORDER BY v DESC LIMIT 2",
]


@pytest.mark.parametrize("query", TOP_ROWS)
def test_top_rows_match_general_evaluation(shared, query):
    pattern_end = query.index(" WHERE") if " WHERE" in query else query.index(" RETURN")
    general = query[:pattern_end] + " WITH * SKIP 0" + query[pattern_end:]
    # Compared as text, so that a NaN equals itself.
    assert repr(shared.execute(query, PARAMS).to_list()) == repr(
        shared.execute(general, PARAMS).to_list())


# Top rows whose items would read a column named like the unaliased projection, or a start
# node an earlier clause bound (its row's copy, not the store's record).
TOP_ROWS_SPECIAL = [
    ("WITH 7 AS `x.n` MATCH (x:P) WHERE x.v >= 1 AND x.v <= 2 RETURN x.n AS n, x.v AS v "
     "ORDER BY v DESC LIMIT 2", [{"n": 7, "v": 2}, {"n": 7, "v": 2.0}]),
    ("MATCH (x:P {n: 'i1'}) SET x.v = 5 WITH x MATCH (x)-[:R]->() WHERE x.v = 5 "
     "RETURN x.n AS n, x.v AS v ORDER BY v LIMIT 1", [{"n": "i1", "v": 5}]),
    ("MATCH (x:P) WHERE x.v >= 300 AND x.v <= 70000 RETURN x.n AS n ORDER BY x.v DESC LIMIT 5",
     [{"n": "i32"}, {"n": "i16"}]),
]


@pytest.mark.parametrize("query,rows", TOP_ROWS_SPECIAL)
def test_top_rows_read_what_the_general_path_reads(query, rows):
    assert graph().execute(query, PARAMS).to_list() == rows
