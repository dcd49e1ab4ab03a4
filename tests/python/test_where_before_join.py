"""A MATCH's WHERE conjunct that reads the nodes of one pattern part alone narrows that part's
rows before the parts are joined, when no part of the WHERE can fail. Each query is compared
with the same query whose marked conditions ⟨c⟩ are written coalesce(c), which changes no value
and no error but keeps the WHERE whole, tested on the joined rows."""
import os
import subprocess
import sys

import pytest

import tarn

SETUP = (
    "CREATE (a0:A {n: 'a0', x: 1}), (a1:A {n: 'a1', x: 2}), (a2:A {n: 'a2'}), "
    "(a3:A {n: 'a3', x: 0.0 / 0.0}), (a4:A {n: 'a4', x: [1, 2]}), (a5:A {n: 'a5', x: 1.0}), "
    "(b0:B {n: 'b0', x: 1}), (b1:B {n: 'b1', x: 'p'}), (b2:B {n: 'b2'}), (b3:B {n: 'b3', x: 2}), "
    "(a0)-[:R {w: 1}]->(b0), (a0)-[:R {w: 2}]->(b3), (a1)-[:R]->(b1), (b0)-[:R]->(a5)"
)

QUERIES = [
    "MATCH (a:A), (b:B) WHERE ⟨id(a) = 0⟩ AND ⟨id(b) = 7⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨ID(a) = 1⟩ AND ⟨b.x = 1⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.x = 1⟩ AND ⟨b.x IS NULL⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (⟨a.x = 1 OR a.x IS NULL⟩) AND ⟨NOT b.x <> 'p'⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE (⟨a.x = [1, 2] XOR a.x = 2⟩) AND ⟨b.x = $p⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.x = $nan⟩ AND ⟨b = b⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.x = 1⟩ AND ⟨a.x = b.x⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨$p = 1⟩ AND ⟨b.x = 2⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨$p = 2⟩ AND ⟨b.x = 2⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨null⟩ AND ⟨b.x = 2⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B), (c:A) WHERE ⟨a.x = 2⟩ AND ⟨c.x = 1⟩ AND ⟨b.n = 'b3'⟩ "
    "RETURN a.n, b.n, c.n",
    # Orderings, text predicates, labels and the functions that read a node cannot fail either.
    "MATCH (a:A), (b:B) WHERE ⟨a.x < 2⟩ AND ⟨b.x >= 'a'⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.n STARTS WITH 'a1'⟩ AND ⟨b.x > a.x⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a:B OR a.x <= 1.0⟩ AND ⟨'x' IN keys(b)⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨size(labels(a)) = 1⟩ AND ⟨b.n ENDS WITH '3'⟩ RETURN a.n, b.n",
    # Chains, shared nodes, relationship variables (never moved).
    "MATCH (a:A)-[r:R]->(c), (b:B) WHERE ⟨c.x = 2⟩ AND ⟨id(b) <> 6⟩ RETURN a.n, c.n, b.n",
    "MATCH (a:A)-[:R]->(c), (c)-[:R]->(d) WHERE ⟨d.x = 1.0⟩ RETURN a.n, c.n, d.n",
    "MATCH (a:A)-[r:R]->(c), (b:B) WHERE ⟨r.w = 1⟩ AND ⟨b.x = 2⟩ RETURN a.n, c.n, b.n",
    "MATCH (a:A)-[r*1..2]->(c), (b:B) WHERE ⟨c.x = 1⟩ AND ⟨b.x = 2⟩ RETURN a.n, c.n, b.n",
    # Names the input row binds already.
    "MATCH (a:A {n: 'a1'}) MATCH (a), (b:B) WHERE ⟨a.x = 2⟩ AND ⟨b.x = 'p'⟩ RETURN a.n, b.n",
    "WITH 1 AS a MATCH (a), (b:B) WHERE ⟨a = 1⟩ AND ⟨b.x = 1⟩ RETURN b.n",
    "UNWIND [1, 2] AS k MATCH (a:A), (b:B) WHERE ⟨a.x = 2⟩ AND ⟨b.x = k⟩ RETURN k, a.n, b.n",
    # Errors, from conditions that can fail and from a missing parameter.
    "MATCH (a:A), (b:B) WHERE ⟨a.x = 1⟩ AND b.x / 0 = 1 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE a.n / 0 = 1 AND ⟨b.x = 1⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.x = 2⟩ AND b.x + 1 > 2 RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.x = $missing⟩ AND ⟨b.x = 1⟩ RETURN a.n, b.n",
    "MATCH (a:A), (b:B) WHERE ⟨a.x = 7⟩ AND ⟨b.x = 1⟩ AND q.x = 1 RETURN a.n",
    # Not narrowed: OPTIONAL MATCH.
    "OPTIONAL MATCH (a:A), (b:B) WHERE ⟨a.x = 2⟩ AND ⟨b.x = 1⟩ RETURN a.n, b.n",
    "OPTIONAL MATCH (a:A), (b:B) WHERE ⟨a.x = 7⟩ AND ⟨b.x = 1⟩ RETURN a.n, b.n",
]


def outcome(query):
    g = tarn.Graph()
    g.execute(SETUP)
    try:
        rows = repr(g.execute(query, {"p": 1, "nan": float("nan")}).to_list())
    except RuntimeError as caught:
        rows = "error: " + str(caught)
    store = g.execute("MATCH (x)-[r]->(y) RETURN x.n, type(r), y.n").to_list()
    return rows, store


@pytest.mark.parametrize("query", QUERIES + [
    q.replace(" RETURN", " CREATE (a)-[:T]->(b) RETURN") for q in QUERIES[:4]
])
def test_narrowed_parts_give_what_the_whole_where_gives(query):
    narrowed = query.replace("⟨", "").replace("⟩", "")
    whole = query.replace("⟨", "coalesce(").replace("⟩", ")")
    assert outcome(narrowed) == outcome(whole)


PRODUCT_SCRIPT = """
import resource, sys
sys.path.insert(0, sys.argv[1])
import tarn
tarn._set_reference_executor(False)  # the shortcut's cost is measured, in every build
g = tarn.Graph()
g.execute("UNWIND range(1, 5000) AS i CREATE (:N {i: i})")
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
g.execute("MATCH (a), (b) WHERE id(a) = 5 AND id(b) = 7 CREATE (a)-[:R]->(b)")
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
print(g.execute("MATCH (a)-[:R]->(b) RETURN id(a) AS a, id(b) AS b").to_list(), grown)
"""


def test_unconnected_parts_are_narrowed_before_the_product():
    # The 5,000 x 5,000 product would take gigabytes; narrowed, each part has one row.
    module_dir = os.path.dirname(tarn.__file__)
    child = subprocess.run([sys.executable, "-c", PRODUCT_SCRIPT, module_dir],
                           capture_output=True, text=True, timeout=240)
    assert child.returncode == 0, child.stderr[-2000:]
    rows, grown_kib = child.stdout.rsplit(" ", 1)
    assert rows == "[{'a': 5, 'b': 7}]"
    assert int(grown_kib) < 256 * 1024
