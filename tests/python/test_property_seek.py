"""A node pattern's property value that is the same for every candidate of an input row
(parameters, outer variables, their property and index access, arithmetic over them) is looked
up in the equality index once per row. Each query is compared with the same query written so
that the value is evaluated for every candidate, as the plain scan does: wrapped in
`coalesce(...)`, which changes no value and no error."""
import os
import subprocess
import sys

import pytest

import tarn

SETUP = (
    "CREATE (:V {n: 'a', i: 1}), (:V {n: 'b', i: 1.0}), (:V {n: 'c', i: 2}), (:V {n: 'd'}), "
    "(:V {n: 'e', i: 0.0 / 0.0}), (:V {n: 'f', i: [1, 2]}), (:V {n: 'g', i: '1'}), "
    "(:V {n: 'h', i: true}), (:V {n: 'j', i: -0.0}), (:V {n: 'k', i: 0}), "
    "(:V {n: 'l', i: 9007199254740993}), (:V {n: 'm', i: 9007199254740992}), "
    "(:V {n: 'o', i: 2, t: 'x'}), (:W {n: 'w', i: 1}), (:S {n: 's', k: 2})"
)
RELATE = "MATCH (s:S), (v:V) CREATE (s)-[:R]->(v)"

VALUES = [1, 1.0, 2, None, float("nan"), [1, 2], [1.0, 2.0], [1, None], "1", True, 0, -0.0,
          9007199254740993, 9007199254740992, "missing", {"x": 1}, 2.5]
NUMBERS = [1, 1.0, 2, None, float("nan"), 0, -0.0, 9007199254740993, 9007199254740992, 2.5]
ROWS = [{"x": v} for v in VALUES] + [{}]


def outcome(g, query, params):
    """The rows of a query, as text so that NaN compares equal to itself, or its error."""
    try:
        return repr(g.execute(query, params).to_list())
    except RuntimeError as caught:
        return "error: " + str(caught)


@pytest.fixture(scope="module")
def graph():
    g = tarn.Graph()
    g.execute(SETUP)
    g.execute(RELATE)
    # A label that the store knows but no node carries.
    g.execute("CREATE (:Gone {i: 1})")
    g.execute("MATCH (x:Gone) DELETE x")
    return g


# Each query marks the row's value as ⟨v⟩; the shielded form writes coalesce(v).
SEEKS = [
    "UNWIND range(0, size($s) - 1) AS j MATCH (a:V {i: ⟨$s[j]⟩}) RETURN j, a.n AS n",
    "UNWIND $rows AS r MATCH (a:V {i: ⟨r.x⟩}) RETURN r, a.n AS n",
    "UNWIND $n AS v MATCH (a:V {i: ⟨v + 0⟩}) RETURN a.n AS n",
    "UNWIND $n AS v MATCH (a:V {i: ⟨v * 1⟩, t: 'x'}) RETURN a.n AS n",
    "UNWIND $n AS v MATCH (a:V {t: 'x', i: ⟨v * 1⟩}) RETURN a.n AS n",
    "UNWIND range(0, 3) AS j MATCH (a:V {i: ⟨$s[j..j + 2]⟩}) RETURN j, a.n AS n",
    "UNWIND range(1, 4) AS j MATCH (a:V {i: ⟨j % 3⟩}) RETURN j, a.n AS n",
    "UNWIND range(0, 4) AS j MATCH (a:V {i: ⟨j / 2.0⟩}) RETURN j, a.n AS n",
    "UNWIND $s AS v MATCH (a:V {i: ⟨CASE WHEN v IS NULL THEN 2 ELSE v END⟩}) RETURN a.n AS n",
    "UNWIND $s AS v MATCH (a:V {i: ⟨v IN [1, 2]⟩}) RETURN a.n AS n",
    "MATCH (s:S) MATCH (a:V {i: ⟨s.k - 1⟩}) RETURN a.n AS n",
    "MATCH (s:S) MATCH (a:V {i: ⟨-s.k + 4⟩}) RETURN a.n AS n",
    "MATCH (s:S) UNWIND [1, 2] AS v MATCH (a:V:W {i: ⟨v * 1⟩}) RETURN a.n AS n",
    # Not the start of its chain, and the second part of a pattern.
    "UNWIND $n AS v MATCH (:S)-[:R]->(a:V {i: ⟨v * 1⟩}) RETURN a.n AS n",
    "UNWIND $n AS v MATCH (x:S), (a:V {i: ⟨v * 1⟩}) RETURN x.n AS x, a.n AS n",
    "UNWIND $n AS v OPTIONAL MATCH (a:V {i: ⟨v * 1⟩}) RETURN v, a.n AS n",
    # Errors, and where no candidate exists to evaluate the value for.
    "UNWIND [2, 1, 0] AS v MATCH (a:V {i: ⟨2 / v⟩}) RETURN a.n AS n",
    "UNWIND $s AS v MATCH (a:V {i: ⟨v * 1⟩}) RETURN a.n AS n",
    "UNWIND [0] AS v MATCH (a:Gone {i: ⟨2 / v⟩}) RETURN a",
    "UNWIND [0] AS v MATCH (a:Never {i: ⟨2 / v⟩}) RETURN a",
    "UNWIND [1] AS v MATCH (a:V {i: ⟨$s['x']⟩}) RETURN a",
    "MATCH (a:V {i: ⟨a.i⟩}) RETURN a",
    "MATCH (x:S), (a:V {i: ⟨x.k⟩}) RETURN a",
    "MATCH (x:S)-[:R]->(a:V {i: ⟨x.k⟩}) RETURN a",
]


@pytest.mark.parametrize("query", SEEKS)
def test_seek_gives_what_the_scan_gives(graph, query):
    params = {"s": VALUES, "n": NUMBERS, "rows": ROWS}
    sought = query.replace("⟨", "").replace("⟩", "")
    scanned = query.replace("⟨", "coalesce(").replace("⟩", ")")
    assert outcome(graph, sought, params) == outcome(graph, scanned, params)


@pytest.mark.parametrize("value, names", [
    (1, ["a", "b"]), (1.0, ["a", "b"]), (0, ["j", "k"]), (-0.0, ["j", "k"]),
    (9007199254740993, ["l"]), (9007199254740992, ["m"]), ([1.0, 2.0], ["f"]),
    (None, ["d"]), (float("nan"), []), ("1", ["g"]), (True, ["h"]), ({"x": 1}, []),
])
def test_seek_finds_the_equal_values(graph, value, names):
    rows = graph.execute("UNWIND [0] AS j MATCH (a:V {i: $s[j]}) RETURN a.n AS n",
                         {"s": [value]}).to_list()
    assert [row["n"] for row in rows] == names
    # A null entry matches an absent property.
    rows = graph.execute("UNWIND [0] AS j MATCH (a:V) WITH a, j "
                         "WHERE a.i = $s[j] OR (a.i IS NULL AND $s[j] IS NULL) "
                         "RETURN a.n AS n", {"s": [value]}).to_list()
    assert [row["n"] for row in rows] == names


MERGES = [
    ("UNWIND $s AS v MERGE (m:M {k: ⟨v * 1⟩}) RETURN id(m) AS m", None),
    ("UNWIND $s AS v MERGE (m:M {k: ⟨v % 3⟩}) RETURN id(m) AS m", None),
    ("UNWIND $s AS v MERGE (m:M {k: ⟨v⟩}) RETURN id(m) AS m", None),
    ("UNWIND range(0, size($s) - 1) AS j MERGE (m:V {i: ⟨$s[j]⟩}) RETURN id(m) AS m", SETUP),
    ("UNWIND $s AS v MERGE (m:M {k: ⟨v + 0⟩, t: 1}) ON MATCH SET m.seen = v RETURN id(m) AS m",
     None),
    ("UNWIND $s AS v MATCH (x:S) MERGE (x)-[:R]->(m:V {i: ⟨v * 1⟩}) RETURN id(m) AS m", SETUP),
    ("UNWIND [2, 1, 0] AS v MERGE (m:M {k: ⟨2 / v⟩}) RETURN id(m) AS m", None),
    ("UNWIND [1, null] AS v MERGE (m:M {k: ⟨v⟩}) RETURN id(m) AS m", None),
]


@pytest.mark.parametrize("query, setup", MERGES)
def test_merge_seek_gives_what_the_scan_gives(query, setup):
    numbers = [1, 1.0, 2, 3, 4.0, -0.0, 0, float("nan"), float("nan"), 9007199254740993,
               9007199254740992, 2.5, 5, 6, 1]
    outcomes = []
    for form in (query.replace("⟨", "").replace("⟩", ""),
                 query.replace("⟨", "coalesce(").replace("⟩", ")")):
        g = tarn.Graph()
        if setup:
            g.execute(setup)
        result = outcome(g, form, {"s": numbers})
        store = outcome(g, "MATCH (n) RETURN id(n) AS id, labels(n) AS l, properties(n) AS p",
                        None)
        outcomes.append((result, store))
    assert outcomes[0] == outcomes[1]


SIZES_SCRIPT = """
import sys
sys.path.insert(0, sys.argv[1])
import tarn
tarn._set_reference_executor(False)  # the shortcut's cost is measured, in every build
g = tarn.Graph()
g.execute("UNWIND range(1, 100000) AS i CREATE (:V {i: i})")
s = list(range(1, 100001))
print(g.execute("UNWIND range(0, 99999) AS j MATCH (a:V {i: $s[j]}) RETURN count(a) AS c",
                {"s": s}).to_list())
print(g.execute("UNWIND range(1, 300000) AS i MERGE (m:M {k: i % 100000}) "
                "RETURN count(DISTINCT m) AS c").to_list())
"""


def test_seek_per_row_scales_to_many_rows():
    # A scan per row would take many minutes here; the seek a few seconds.
    module_dir = os.path.dirname(tarn.__file__)
    child = subprocess.run([sys.executable, "-c", SIZES_SCRIPT, module_dir],
                           capture_output=True, text=True, timeout=240)
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.split() == ["[{'c':", "100000}]", "[{'c':", "100000}]"]
