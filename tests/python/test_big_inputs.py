"""Big inputs cost time linear in their size: property maps of many keys, texts built piece by
piece, long lines in a parse error, the size limits of what `+` builds, and long literals in the
query text.

The sizes are chosen so that a quadratic cost would take minutes where a linear one takes well
under a second; the time bounds are generous enough for a loaded machine."""
import json
import os
import subprocess
import sys
import textwrap
import time

import pytest

import tarn

KEYS = 200_000  # quadratic in this: minutes; linear: a fraction of a second
SLOW = 60.0  # seconds; what only a quadratic cost reaches, with room for a loaded machine
UNDER_ASAN = "asan" in os.environ.get("LD_PRELOAD", "")


def big_map(count, offset=0):
    return {f"k{i}": i + offset for i in range(count)}


def timed(function):
    start = time.monotonic()
    result = function()
    elapsed = time.monotonic() - start
    assert elapsed < SLOW, f"took {elapsed:.1f} s"
    return result


def error_of(query, params=None):
    with pytest.raises(RuntimeError) as info:
        tarn.Graph().execute(query, params).to_list()
    return str(info.value)


# ---- Property maps of many keys ----------------------------------------------------------------

# Each way of writing a whole map, on a node and on a relationship, then every way of reading
# it back: in full, one key, the keys.
WRITES = [
    ("create node", None, "CREATE (x:X $m)"),
    ("create relationship", None, "CREATE ()-[x:X $m]->()"),
    ("merge node", None, "MERGE (x:X $m)"),
    ("set += on node", "CREATE (:X)", "MATCH (x:X) SET x += $m"),
    ("set += on relationship", "CREATE ()-[:X]->()", "MATCH ()-[x:X]->() SET x += $m"),
    ("set = on node", "CREATE (:X {old: 1})", "MATCH (x:X) SET x = $m"),
]
READS = {
    "node": "MATCH (x:X) RETURN properties(x) AS p, x.k{last} AS v, size(keys(x)) AS n",
    "relationship": "MATCH ()-[x:X]->() RETURN properties(x) AS p, x.k{last} AS v, "
                    "size(keys(x)) AS n",
}


@pytest.mark.parametrize("name,setup,write", WRITES, ids=[w[0] for w in WRITES])
def test_a_map_of_many_keys_is_stored_and_read_back_whole_in_order(name, setup, write):
    g = tarn.Graph()
    if setup:
        g.execute(setup)
    m = big_map(KEYS)
    timed(lambda: g.execute(write, {"m": m}))
    read = READS["relationship" if "relationship" in name else "node"]
    rows = timed(lambda: g.execute(read.format(last=KEYS - 1)).to_list())
    assert len(rows) == 1
    assert list(rows[0]["p"].items()) == list(m.items())
    assert rows[0]["v"] == KEYS - 1 and rows[0]["n"] == KEYS


@pytest.mark.parametrize("target,setup", [
    ("(x:X)", "CREATE (:X $old)"),
    ("()-[x:X]->()", "CREATE ()-[:X $old]->()"),
])
def test_merging_a_big_map_replaces_in_place_and_appends_in_order(target, setup):
    # Half the keys are there already: they keep their places with the new values, the new
    # keys follow in the map's order, and the old keys the map lacks stay.
    g = tarn.Graph()
    old = {f"k{i}": -i for i in range(0, KEYS, 2)}
    old["kept"] = "yes"
    g.execute(setup, {"old": old})
    new = big_map(KEYS, offset=1)
    timed(lambda: g.execute(f"MATCH {target} SET x += $m", {"m": new}))
    expected = {key: new.get(key, value) for key, value in old.items()}
    expected.update(new)
    rows = g.execute(f"MATCH {target} RETURN properties(x) AS p").to_list()
    assert list(rows[0]["p"].items()) == list(expected.items())


def test_removing_from_a_big_map_keeps_the_others_in_order():
    g = tarn.Graph()
    m = big_map(KEYS)
    g.execute("CREATE (:X $m)", {"m": m})
    timed(lambda: g.execute(f"MATCH (x:X) REMOVE x.k0, x.k{KEYS // 2}, x.k{KEYS - 1}"))
    del m["k0"], m[f"k{KEYS // 2}"], m[f"k{KEYS - 1}"]
    rows = g.execute("MATCH (x:X) RETURN properties(x) AS p").to_list()
    assert list(rows[0]["p"].items()) == list(m.items())


def test_a_parameter_map_of_many_keys_is_read_by_key():
    m = big_map(KEYS)
    rows = timed(lambda: tarn.Graph().execute(
        f"RETURN $m.k{KEYS - 1} AS v, size(keys($m)) AS n, $m.missing AS none", {"m": m}
    ).to_list())
    assert rows == [{"v": KEYS - 1, "n": KEYS, "none": None}]


# ---- Texts built piece by piece -----------------------------------------------------------------

def test_a_text_built_by_reduce_grows_in_linear_time():
    rows = timed(lambda: tarn.Graph().execute(
        "RETURN reduce(s = '', x IN range(1, 200000) | s + 'xxxxxxxxxx') AS s"
    ).to_list())
    assert rows == [{"s": "x" * 2_000_000}]


REDUCED_TEXTS = [
    ("reduce(s = '', x IN ['a', 'b', 'c'] | s + x)", "abc"),
    ("reduce(s = 'a', x IN range(1, 3) | s + s)", "aaaaaaaa"),  # the right shares the left
    ("reduce(s = '', x IN range(1, 3) | s + toString(x) + '-')", "1-2-3-"),
    # A right operand that is no text gives what `+` gives: null, a list, and then onwards.
    ("reduce(s = 'a', x IN [1] | s + x)", None),
    ("reduce(s = 'a', x IN [null, 'b'] | s + x)", None),
    ("reduce(s = 'a', x IN [[1], ['b']] | s + x)", ["a", 1, "b"]),
    ("reduce(s = 'a', x IN [1.5] | s + x)", None),
    # The element hides an accumulator of the same name.
    ("reduce(s = 'a', s IN ['b', 'c'] | s + s)", "cc"),
    # A text the accumulator starts from is not changed by the growth.
    ("[t IN ['a'] | [reduce(s = t, x IN ['b', 'c'] | s + x), t]]", [["abc", "a"]]),
]


@pytest.mark.parametrize("expression,expected", REDUCED_TEXTS, ids=[r[0] for r in REDUCED_TEXTS])
def test_texts_built_by_reduce_are_those_plus_gives(expression, expected):
    assert tarn.Graph().execute(f"RETURN {expression} AS x").to_list() == [{"x": expected}]


def test_a_text_held_elsewhere_is_not_changed_by_growing_the_accumulator():
    rows = tarn.Graph().execute(
        "WITH 'ab' AS t "
        "RETURN reduce(s = t, x IN ['c', 'd'] | s + x) AS grown, t AS kept"
    ).to_list()
    assert rows == [{"grown": "abcd", "kept": "ab"}]


# ---- Rows multiplied by UNWIND ------------------------------------------------------------------

# Each input row of an UNWIND adds its elements' rows; many input rows, each with few elements,
# must not cost the square of the row count (a list carried in every row included).
UNWOUND = [
    ("UNWIND range(1, $n) AS i UNWIND [i, -i] AS j RETURN count(*) AS c, sum(j) AS s",
     {"c": 2 * KEYS, "s": 0}),
    ("WITH range(1, $n) AS ns UNWIND ns AS i UNWIND range(1, 2) AS j "
     "RETURN count(*) AS c, sum(size(ns)) AS s", {"c": 2 * KEYS, "s": 2 * KEYS * KEYS}),
]


@pytest.mark.parametrize("query,expected", UNWOUND)
def test_rows_unwound_from_many_rows_cost_linear_time(query, expected):
    rows = timed(lambda: tarn.Graph().execute(query, {"n": KEYS}).to_list())
    assert rows == [expected]


# ---- The size limits of `+` --------------------------------------------------------------------

# A text of 500,000,001 bytes built inside the query: twice it is past the limit of
# 1,000,000,000 bytes, and refused before anything is copied.
HALF_TEXT = "replace($a, 'a', $b)"
HALF_PARAMS = {"a": "a" * 1000 + "b", "b": "x" * 500_000}
TEXT_LIMIT = (
    "Query execution failed: Invalid argument: text concatenation would build a text of 1000000002 bytes, "
    "more than the limit of 1000000000"
)


@pytest.mark.parametrize("query", [
    f"WITH {HALF_TEXT} AS s RETURN size(s + s) AS n",
    f"RETURN size(reduce(t = {HALF_TEXT}, x IN [1] | t + t)) AS n",
], ids=["plus", "reduce"])
def test_joining_texts_past_the_text_limit_is_refused(query):
    assert error_of(query, HALF_PARAMS) == TEXT_LIMIT


# ---- Parse errors on long lines ----------------------------------------------------------------

AROUND = 150  # characters shown on each side of the position in a long line


def parse_error(query):
    message = error_of(query)
    prefix = "Query execution failed: Parse error: "
    assert message.startswith(prefix), message
    return message[len(prefix):]


def expected_error(line_number, column, shown, caret_column, message):
    number = str(line_number)
    blank = " " * len(number)
    return "\n".join([
        f"{blank}--> {number}:{column}",
        f"{blank} |",
        f"{number} | {shown}",
        f"{blank} | " + " " * (caret_column - 1) + "^---",
        f"{blank} |",
        f"{blank} = {message}",
    ])


def test_a_parse_error_on_a_long_line_shows_a_window_around_the_position():
    # The fault stands after a long run of the same list: the window shows 150 characters on
    # each side, and an ellipsis where the line goes on.
    head = "RETURN [" + "1, " * 100_000
    query = head + "?" + ", 2" * 100_000 + "] AS x"
    column = len(head) + 1
    shown = "…" + head[-AROUND:] + query[len(head):len(head) + AROUND] + "…"
    assert parse_error(query) == expected_error(
        1, column, shown, AROUND + 2, "expected not_expression"
    )


def test_a_parse_error_of_a_fifty_megabyte_line_is_small():
    query = "RETURN '" + "x" * 50_000_000 + "' +"
    message = parse_error(query)
    assert len(message) < 1000
    assert message.startswith(" --> 1:50000012\n")


@pytest.mark.parametrize("line", [
    "'" + "é" * 998 + "' ? " + "é" * 500,  # characters, not bytes, are counted and cut
    "1 ? " + "y" * 1000,                    # cut at the end only
    "'" + "y" * 998 + "' ?",                # cut at the start only
], ids=["both ends", "end", "start"])
def test_a_long_line_is_cut_at_whole_characters(line):
    position = line.index("?")
    start = max(0, position - AROUND)
    end = min(len(line), position + AROUND)
    shown = ("…" if start else "") + line[start:end] + ("…" if end < len(line) else "")
    caret = position - start + 1 + (1 if start else 0)
    error = parse_error("RETURN 1 +\n" + line).split("\n")
    assert error[0] == f" --> 2:{position + 1}"
    assert error[2] == "2 | " + shown
    assert error[3] == "  | " + " " * (caret - 1) + "^---"


@pytest.mark.parametrize("length,cut", [(2 * AROUND + 3, False), (2 * AROUND + 4, True)])
def test_a_line_of_about_three_hundred_characters_is_shown_whole(length, cut):
    line = "RETURN 1 " + "+" * (length - 9)
    assert len(line) == length
    shown = parse_error(line).split("\n")[2]
    assert shown == "1 | " + ("…" + line[-AROUND:] if cut else line)


# ---- Long query texts ---------------------------------------------------------------------------

# Each query is built in a child process, whose address space is then capped a little above what
# it uses: parsing and building a long text must cost a small constant per element.
LONG_TEXT_SCRIPT = textwrap.dedent(
    """
    import json, resource, sys, time
    sys.path.insert(0, sys.argv[1])
    import tarn

    graph = tarn.Graph()
    graph.execute("RETURN 1 AS warm").to_list()
    query = eval(sys.argv[2])
    with open("/proc/self/statm") as statm:
        used = int(statm.read().split()[0]) * resource.getpagesize()
    cap = used + (int(sys.argv[3]) << 20)
    resource.setrlimit(resource.RLIMIT_AS, (cap, resource.RLIM_INFINITY))
    start = time.monotonic()
    try:
        outcome = graph.execute(query).to_list()
    except (MemoryError, RuntimeError) as error:
        outcome = str(error)[:2000]
    elapsed = time.monotonic() - start
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    print(json.dumps([outcome, elapsed, graph.execute("RETURN 1 AS one").to_list()]))
    """
)

ELEMENTS = 1_250_000  # of eight bytes each: a text of 10 MB
LONG_TEXTS = [
    # name, query (as Python source), cap in MB, what it gives
    ("integers", "'RETURN size([' + ','.join(['1234567'] * %d) + ']) AS n'" % ELEMENTS, 200,
     [{"n": ELEMENTS}]),
    ("integers with blanks",
     "'RETURN [' + ', '.join(map(str, range(%d))) + '][-1] AS n'" % ELEMENTS, 200,
     [{"n": ELEMENTS - 1}]),
    ("texts", "'RETURN size([' + ','.join([\"'abcde'\"] * %d) + ']) AS n'" % ELEMENTS, 200,
     [{"n": ELEMENTS}]),
    ("lists", "'RETURN size([' + ','.join(['[1]'] * %d) + ']) AS n'" % ELEMENTS, 400,
     [{"n": ELEMENTS}]),
    ("maps", "'RETURN size([' + ','.join(['{a: 1}'] * %d) + ']) AS n'" % (ELEMENTS // 2), 400,
     [{"n": ELEMENTS // 2}]),
]


def run_long_text(query_source, cap_mb):
    module_dir = os.path.dirname(tarn.__file__)
    child = subprocess.run(
        [sys.executable, "-c", LONG_TEXT_SCRIPT, module_dir, query_source, str(cap_mb)],
        capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    outcome, elapsed, after = json.loads(child.stdout)
    assert after == [{"one": 1}]
    assert elapsed < SLOW, f"took {elapsed:.1f} s"
    return outcome


@pytest.mark.skipif(UNDER_ASAN, reason="the sanitizer runtime reserves more address space than any cap")
@pytest.mark.parametrize("name,query,cap_mb,expected", LONG_TEXTS, ids=[t[0] for t in LONG_TEXTS])
def test_a_long_literal_parses_and_builds_in_little_memory(name, query, cap_mb, expected):
    assert run_long_text(query, cap_mb) == expected


@pytest.mark.skipif(UNDER_ASAN, reason="the sanitizer runtime reserves more address space than any cap")
def test_a_fifty_megabyte_line_with_a_fault_at_its_end_reports_it():
    # The list never closes: the parse reads all of it before it fails.
    outcome = run_long_text("'RETURN [' + '1234567,' * 6_250_000 + '] AS n'", 300)
    shown = "…" + ("1234567," * 19)[-AROUND:] + "] AS n"
    assert outcome == "Query execution failed: Parse error: " + expected_error(
        1, 50_000_009, shown, AROUND + 2, "expected not_expression")
