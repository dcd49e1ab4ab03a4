"""A WHERE conjunct `v.k = e` (or `e = v.k`), v a labelled start node of the pattern and e a value
the MATCH does not bind, finds v's candidates in the equality index instead of a walk of the
label for every input row; v a labelled later node of a chain, the starts are those that reach
the nodes found. Each query's answer, with the graph it leaves, is compared with the
interpreter's alone."""
import pytest

import tarn
from query_helpers import switched_answer

SETUP = (
    "CREATE (:V {n: 'a', i: 1}), (:V {n: 'b', i: 1.0}), (:V {n: 'c', i: 2}), (:V {n: 'd'}), "
    "(:V {n: 'e', i: 0.0 / 0.0}), (:V {n: 'f', i: [1, 2]}), (:V {n: 'g', i: '1'}), "
    "(:V {n: 'h', i: true}), (:V {n: 'j', i: -0.0}), (:V {n: 'k', i: 0}), "
    "(:V {n: 'l', i: 9007199254740993}), (:V {n: 'm', i: 9007199254740992}), "
    "(:V {n: 'o', i: 2, x: 5}), (:V {n: 'p', i: [1, null]}), (:V {n: 'q', i: 1, x: 4}), "
    "(:V {n: 'r', x: 7}), (:W {n: 'w', i: 1}), (:S {n: 's', k: 2})"
)


def make_graph():
    g = tarn.Graph()
    g.execute(SETUP)
    g.execute("MATCH (s:S), (v:V) WHERE v.n < 'g' CREATE (s)-[:R {w: 1}]->(v)")
    # A label the store knows but no node carries.
    g.execute("CREATE (:Gone {i: 1})")
    g.execute("MATCH (x:Gone) DELETE x")
    return g


VALUES = [1, 1.0, 2, None, float("nan"), [1, 2], [1.0, 2.0], [1, None], "1", True, 0, -0.0,
          9007199254740993, 9007199254740992, {"x": 1}, 2.5]
PARAMS = {
    "s": VALUES,
    "rows": [{"x": v} for v in VALUES] + [{}],
    "pairs": [{"src": 1, "dst": 2}, {"src": 2.0, "dst": "1"}, {"src": None, "dst": 1},
              {"src": 0, "dst": -0.0}, {"src": 3, "dst": 1}, {"dst": 2}],
    "one": 1,
}

QUERIES = [
    # The spellings, with values of every kind: 1 and 1.0 alike, a text apart from an integer,
    # null and NaN equal to nothing, lists element by element, a missing property.
    "UNWIND range(0, size($s) - 1) AS j MATCH (a:V) WHERE a.i = $s[j] RETURN j, a.n AS n",
    "UNWIND range(0, size($s) - 1) AS j MATCH (a:V) WHERE $s[j] = a.i RETURN j, a.n AS n",
    "UNWIND $s AS v MATCH (a:V) WHERE ((a.i)) = (v) RETURN v, a.n AS n",
    "UNWIND $s AS v MATCH (a:V) WHERE a.i = v RETURN count(*) AS c",
    "UNWIND $rows AS r MATCH (a:V) WHERE (a.i = r.x) AND a.x > 3 RETURN r, a.n AS n",
    "UNWIND $rows AS r MATCH (a:V) WHERE a.x > 3 AND r.x = a.i RETURN r, a.n AS n",
    "UNWIND $s AS v OPTIONAL MATCH (a:V) WHERE a.i = v RETURN v, a.n AS n",
    # A row whose value fails after a row whose seek found nothing: the failing row takes no
    # seek, so the label's walk meets the error, as it does without the index.
    "UNWIND [0, 'x'] AS j OPTIONAL MATCH (a:V) WHERE a.i = [99][j] RETURN j, a.n AS n",
    "UNWIND [0, 'x'] AS j MATCH (a:V) WHERE a.i = [99][j] RETURN j, a.n AS n",
    "UNWIND $s AS v WITH v MATCH (a:V) WHERE a.i = v RETURN v, a.n AS n",
    "UNWIND $s AS v WITH v, 1 AS w MATCH (a:V) WHERE a.i = v RETURN v, a.n AS n ORDER BY n",
    "UNWIND $s AS v MATCH (a:V)<-[r:R {w: 1}]-(s:S) WHERE a.i = v RETURN v, a.n AS n, s.n AS s",
    "UNWIND $s AS v OPTIONAL MATCH (a:V)<-[:R]-(s:S) WHERE a.i = v RETURN v, a.n AS n",
    "UNWIND $s AS v MATCH (a:V {n: 'b'}) WHERE a.i = v RETURN v, a.n AS n",
    "UNWIND $s AS v MATCH (a:V) WHERE a.i = v AND a.i = 1 RETURN v, a.n AS n",
    "UNWIND $s AS v MATCH (a:V:W) WHERE a.i = v RETURN v, a.n AS n",
    "MATCH (s:S) MATCH (a:V) WHERE a.i = s.k RETURN a.n AS n",
    "MATCH (s:S) UNWIND [1, 2] AS v MATCH (a:V) WHERE a.i = v * s.k / 2 RETURN v, a.n AS n",
    "MATCH (a:V) WHERE a.i = $one RETURN a.n AS n",
    "MATCH (a:V) WHERE a.i = $one RETURN count(*) AS c",
    "MATCH (a:V) WHERE a.i = $one RETURN a.x AS x, count(*) AS c",
    "MATCH (a:V) WHERE $one = a.i WITH a.n AS n RETURN n",
    # Several parts: the bulk load of relationships, each end sought.
    "UNWIND $pairs AS r MATCH (a:V), (b:V) WHERE a.i = r.src AND b.i = r.dst "
    "CREATE (a)-[:T]->(b) RETURN a.n AS a, b.n AS b",
    "UNWIND $pairs AS r MATCH (a:V), (b:V) WHERE a.i = r.src AND b.i = r.dst AND a <> b "
    "RETURN a.n AS a, b.n AS b",
    "UNWIND $pairs AS r MATCH (a:V), (s:S) WHERE a.i = r.src RETURN a.n AS a, s.n AS s",
    "UNWIND $pairs AS r OPTIONAL MATCH (a:V), (b:V) WHERE a.i = r.src AND b.i = r.dst "
    "RETURN a.n AS a, b.n AS b",
    # The index kept by writes after its first seek: the moved node keeps its place in the
    # label's order.
    "UNWIND [1] AS q MATCH (a:V) WHERE a.i = q WITH count(*) AS x "
    "MATCH (c:V {n: 'c'}) SET c.i = 1 WITH count(*) AS y "
    "UNWIND [1, 1.0] AS j MATCH (a:V) WHERE a.i = j RETURN j, a.n AS n",
    "UNWIND [1, 2] AS q MATCH (a:V) WHERE a.i = q SET a.i = q + 1 RETURN q, a.n AS n, a.i AS i",
    # A start the input row binds is tested as it is.
    "MATCH (a:V {n: 'c'}) MATCH (a:V) WHERE a.i = 2 RETURN a.n AS n",
    "MATCH (a:V {n: 'c'}) UNWIND [1, 2] AS v MATCH (a), (b:V) WHERE a.i = v AND b.i = v "
    "RETURN v, a.n AS a, b.n AS b",
    # Errors: a failing value, where the label has nodes and where it has none; a value a
    # false conjunct keeps from being evaluated; a failing conjunct or property map beside the
    # seek, which fails on a node whose property is missing.
    "UNWIND [{k: 1}, {k: 2}, 3] AS v MATCH (a:V) WHERE a.i = v.k RETURN v, a.n AS n",
    "UNWIND [3] AS v MATCH (a:Gone) WHERE a.i = v.k RETURN a",
    "UNWIND [3] AS v MATCH (a:Never) WHERE a.i = v.k RETURN a",
    "UNWIND [1] AS v MATCH (a:V) WHERE a.i = $s['x'] RETURN a",
    "UNWIND [3] AS v MATCH (a:V) WHERE a.n = 'zz' AND a.i = v.k RETURN a",
    "UNWIND [3] AS v MATCH (a:V) WHERE a.i = v.k AND a.n = 'zz' RETURN a",
    "UNWIND [3] AS v MATCH (a:V) WHERE a.i = v AND (a.x).y = 1 RETURN v, a.n AS n",
    "UNWIND [3] AS v MATCH (a:V) WHERE a.i = 3 AND (a.x).y = 1 RETURN v, a.n AS n",
    "UNWIND [1, 3] AS v MATCH (a:V) WHERE a.i = v AND v.k = 1 RETURN v, a.n AS n",
    "UNWIND [3] AS v MATCH (a:V)-[:R {w: v.k}]-(b) WHERE a.i = 5 RETURN a",
    "UNWIND $pairs AS r MATCH (a:V), (b:V) WHERE a.i = r.src AND b.i = r.dst.x RETURN a.n",
    "UNWIND [{k: 1}, 'x'] AS r MATCH (a:V), (b:V) WHERE a.i = 2 AND b.i = r.k RETURN a.n",
    "UNWIND [{k: 1}, 'x'] AS r MATCH (a:V), (b:V) WHERE a.i = 3 AND b.i = r.k RETURN a.n",
    "MATCH (a:V) WHERE a.i = $missing RETURN a",
    # A later node of a chain sought: its value of every kind, a row that fails, an optional
    # match, and errors of a conjunct or map beside it.
    "UNWIND $s AS v MATCH (s:S)-[r:R]->(a:V) WHERE a.i = v RETURN v, a.n AS n, r.w AS w",
    "UNWIND $s AS v MATCH (s)-[:R]->(a:V)-[:T*0..1]->(b) WHERE v = a.i RETURN v, a.n AS n, b.n",
    "UNWIND $s AS v MATCH (s)-[:R]->(a:V) WHERE a.i = v RETURN count(*) AS c",
    "UNWIND $s AS v MATCH ()-[:R]->(a:V:W) WHERE a.i = v RETURN v, a.n AS n",
    "UNWIND $s AS v OPTIONAL MATCH (s:S)-[:R]->(a:V) WHERE a.i = v RETURN v, a.n AS n",
    "UNWIND $pairs AS r MATCH (s)-[:R]->(a:V), (b:V) WHERE a.i = r.src AND b.i = r.dst "
    "RETURN a.n AS a, b.n AS b",
    "UNWIND [{k: 1}, {k: 2}, 3] AS v MATCH (s:S)-[:R]->(a:V) WHERE a.i = v.k RETURN v, a.n AS n",
    "UNWIND [0, 'x'] AS j MATCH (s)-[:R]->(a:V) WHERE a.i = [1][j] RETURN j, a.n AS n",
    "UNWIND [3] AS v MATCH (s)-[:R*0..1]->(a:V) WHERE a.i = 2 AND (a.x).y = 1 RETURN a.n AS n",
    "UNWIND [3] AS v MATCH (s)-[:R*0..1]->(a:V) WHERE a.i = 3 AND (a.x).y = 1 RETURN a.n AS n",
    "UNWIND [3] AS v MATCH (s:S)-[:R {w: v.k}]->(a:V) WHERE a.i = 99 RETURN a.n AS n",
    "UNWIND [3] AS v MATCH (s:S)-[:R]->(a:V)-[*0..1]-(b {w: v.k}) WHERE a.i = 99 RETURN a.n AS n",
    "MATCH (a:V {n: 'c'}) MATCH (s:S)-[:R]->(a:V) WHERE a.i = 2 RETURN a.n AS n",
    "MATCH (s:S)-[:R]->(a:V) WHERE a.i = 1 SET a.i = 5 WITH count(*) AS x "
    "MATCH (s:S)-[:R]->(a:V) WHERE a.i = 5 RETURN a.n AS n",
    # Not sought: the value reads the pattern or may change per candidate.
    "MATCH (a:V) WHERE a.i = a.i RETURN a.n AS n",
    "UNWIND [1] AS v MATCH (a:V)<-[:R]-(s:S) WHERE a.i = s.k / 2 RETURN a.n AS n",
    "UNWIND [1, 2] AS v MATCH (a:V) WHERE a.i = v OR a.i IS NULL RETURN v, a.n AS n",
]


@pytest.mark.parametrize("query", QUERIES)
def test_where_seek_gives_the_reference_answer(query):
    def run(reference):
        graph = make_graph()
        answer = switched_answer(lambda: graph, query, PARAMS, reference)
        store = graph.execute("MATCH (x) OPTIONAL MATCH (x)-[r]->(y) "
                              "RETURN x.n, x.i, type(r), y.n").to_list()
        return answer, repr(store)

    assert run(False) == run(True)


def test_where_seek_takes_many_rows_over_many_nodes():
    # A walk of the label per row would test 400 million nodes for each query; the seeks
    # finish in a fraction of a second.
    previous = tarn._set_reference_executor(False)  # the shortcut is what is run, in every build
    try:
        g = tarn.Graph()
        g.execute("UNWIND range(0, 19999) AS i CREATE (:V {i: i})")
        s = list(range(20000))
        rows = g.execute("UNWIND range(0, 19999) AS j MATCH (a:V) WHERE a.i = $s[j] "
                         "RETURN count(*) AS c", {"s": s}).to_list()
        assert rows == [{"c": 20000}]
        pairs = [{"src": i, "dst": (i * 7) % 20000} for i in range(20000)]
        g.execute("UNWIND $rows AS r MATCH (a:V), (b:V) WHERE a.i = r.src AND b.i = r.dst "
                  "CREATE (a)-[:R]->(b)", {"rows": pairs})
        rows = g.execute("MATCH (a:V)-[:R]->(b:V) WHERE b.i = a.i * 7 % 20000 "
                         "RETURN count(*) AS c").to_list()
        assert rows == [{"c": 20000}]
    finally:
        tarn._set_reference_executor(previous)
