"""A statement that runs for seconds can be stopped: the signal handlers Python would run are run
while the statement works, and when one raises, the statement ends with that exception. The
graph keeps the changes made before the stop and stays usable."""
import os
import signal
import subprocess
import time

import pytest

import tarn


# Seconds from the alarm to the stop. Sanitizer builds run every step several times slower, and
# freeing what a stopped statement built takes as long again.
STOP_WITHIN = 5.0 if "asan" in os.environ.get("LD_PRELOAD", "") else 1.0


class Stop(Exception):
    pass


def _raise_stop(signum, frame):
    raise Stop()


@pytest.fixture
def alarm():
    """Starts a timer whose SIGALRM handler raises Stop; gives the time it should fire."""
    previous = signal.signal(signal.SIGALRM, _raise_stop)

    def start(delay):
        signal.setitimer(signal.ITIMER_REAL, delay)
        return time.monotonic() + delay

    yield start
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, previous)


def _nodes(graph, count):
    graph.execute("UNWIND range(0, $n - 1) AS i CREATE (:N {k: i})", {"n": count})


def _dense(graph, count, degree):
    """Each node has `degree` relationships to the nodes after it, round the circle."""
    _nodes(graph, count)
    graph.execute("MATCH (a:N), (b:N) WHERE 0 < (b.k - a.k + $n) % $n <= $d "
                  "CREATE (a)-[:R]->(b)", {"n": count, "d": degree})


def _circle(graph, count, offsets):
    """`count` nodes :N round a circle, each with a relationship to the node `offset` places on,
    for each offset."""
    _nodes(graph, count)
    for offset in offsets:
        graph.execute("MATCH (a:N) WITH collect(a) AS ns UNWIND range(0, size(ns) - 1) AS i "
                      "WITH ns[i] AS a, ns[(i + $o) % size(ns)] AS b CREATE (a)-[:R]->(b)",
                      {"o": offset})


# Three million creates from short lists, so that the time goes to creating, not to building one
# long list first; `i` numbers the creates in order.
FOREACH_CREATE = ("FOREACH (a IN range(0, 2999) | FOREACH (b IN range(1, 1000) | "
                  "CREATE (:M {i: a * 1000 + b})))")

def _three_labels(graph):
    """500,000 nodes :A:B:C {k}: the first seek of each label by k builds its index."""
    graph.execute("UNWIND range(0, 499999) AS i CREATE (:A:B:C {k: i})")


# Three seeks, each building the store's index over the label's nodes first.
THREE_SEEKS = "MATCH (a:A {k: 1}), (b:B {k: 2}), (c:C {k: 3}) RETURN a.k + b.k + c.k AS s"

# Each runs for many seconds uninterrupted; `setup` builds what it reads.
LONG = {
    "nested-scan": (lambda g: _nodes(g, 8000),
                    "MATCH (a:N) MATCH (b:N) WHERE a.k + b.k = -1 RETURN count(*) AS c"),
    "cartesian-join": (lambda g: _nodes(g, 4000),
                       "MATCH (a:N), (b:N) WHERE a.k - b.k = 4001 RETURN count(*) AS c"),
    "variable-length": (lambda g: _dense(g, 200, 20),
                        "MATCH (a:N)-[*4]->(b) WHERE b.k < 0 RETURN count(*) AS c"),
    "reduce": (lambda g: None,
               "RETURN reduce(s = 0, x IN range(1, 20000) | "
               "s + reduce(t = 0, y IN range(1, 20000) | t + y)) AS s"),
    "list-comprehension": (lambda g: None,
                           "RETURN size([x IN range(1, 20000) WHERE "
                           "any(y IN range(1, 20000) WHERE y = -x)]) AS n"),
    "unwind-create": (lambda g: None,
                      "UNWIND range(1, 3000) AS i UNWIND range(1, 3000) AS j CREATE (:M)"),
    "range": (lambda g: None, "RETURN size(range(1, 50000000)) AS n"),
    "sort": (lambda g: None,
             "UNWIND range(1, 3000000) AS x WITH x ORDER BY -x RETURN count(*) AS c"),
    "foreach-create": (lambda g: None, FOREACH_CREATE),
    # a search between every pair of nodes, each search a walk round the circle
    "shortest-path-pairs": (lambda g: _circle(g, 3000, [1]),
                            "MATCH p = shortestPath((a:N)-[*]->(b:N)) RETURN count(p) AS c"),
    "all-shortest-paths-pairs": (lambda g: _circle(g, 3000, [1]),
                                 "MATCH p = allShortestPaths((a:N)-[*]->(b:N)) "
                                 "RETURN count(p) AS c"),
    # the projection's compiled items do not evaluate through the evaluator
    "with-projection": (lambda g: None,
                        "UNWIND range(1, 3000000) AS x WITH x + 1 AS y RETURN count(*) AS c"),
    "distinct": (lambda g: None,
                 "UNWIND range(1, 3000000) AS x WITH DISTINCT x % 2000000 AS y "
                 "RETURN count(*) AS c"),
    "grouping": (lambda g: None,
                 "UNWIND range(1, 3000000) AS x WITH x % 1000000 AS k, count(*) AS c "
                 "ORDER BY c DESC, k LIMIT 1 RETURN k"),
    "order-by-limit": (lambda g: None,
                       "UNWIND range(1, 3000000) AS x WITH x ORDER BY -x LIMIT 2000000 "
                       "RETURN count(*) AS c"),
    "union": (lambda g: None,
              "UNWIND range(1, 2000000) AS x RETURN x UNION UNWIND range(1, 2000000) AS x RETURN x"),
}


def _stops_soon(graph, query, alarm, delay=0.2):
    before = graph.node_count()
    fires = alarm(delay)
    with pytest.raises(Stop):
        graph.execute(query)
    # Checked many times a second: the stop comes soon after the handler could first run.
    assert time.monotonic() - fires < STOP_WITHIN
    assert graph.execute("RETURN 1 AS one").to_list() == [{"one": 1}]
    assert graph.node_count() >= before


@pytest.mark.parametrize("case", LONG)
def test_a_raising_handler_stops_the_statement(alarm, case):
    setup, query = LONG[case]
    graph = tarn.Graph()
    setup(graph)
    _stops_soon(graph, query, alarm)
    graph.execute("CREATE (:After)")
    assert graph.execute("MATCH (n:After) RETURN count(n) AS c").to_list() == [{"c": 1}]


@pytest.fixture(scope="module")
def big_circle():
    """200,000 nodes round a circle, each with relationships to the 1st, 7th and 31st node on:
    one search by depth over it steps through millions of list entries. Built once; the
    statements stopped over it only read."""
    graph = tarn.Graph()
    _circle(graph, 200000, [1, 7, 31])
    return graph


# One search each, seconds long, over the big circle: a path from 0 to 1 of at least two
# relationships lies past the distance, so the search goes depth by depth over (node, depth).
ONE_LONG_SEARCH = {
    "shortest-path": "MATCH (a:N {k: 0}), (b:N {k: 1}) "
                     "MATCH p = shortestPath((a)-[*2..]->(b)) RETURN length(p) AS l",
    "all-shortest-paths": "MATCH (a:N {k: 0}), (b:N {k: 1}) "
                          "MATCH p = allShortestPaths((a)-[*2..]->(b)) RETURN count(p) AS c",
}


@pytest.mark.parametrize("case", ONE_LONG_SEARCH)
def test_a_raising_handler_stops_one_long_search(alarm, big_circle, case):
    _stops_soon(big_circle, ONE_LONG_SEARCH[case], alarm)
    assert big_circle.execute("MATCH (a:N {k: 0})-[:R]->(b) RETURN count(b) AS c"
                              ).to_list() == [{"c": 3}]


def test_a_stopped_index_build_leaves_seeks_right(alarm, fast_paths):
    # Only the seek builds an index; the interpreter alone tests the label's nodes one by one.
    graph = tarn.Graph()
    _three_labels(graph)
    _stops_soon(graph, THREE_SEEKS, alarm)
    # No half-built index answers a later seek: each is built again, whole.
    assert graph.execute(THREE_SEEKS).to_list() == [{"s": 6}]
    graph.execute("MATCH (a:A {k: 7}) SET a.k = -7")
    assert graph.execute("MATCH (a:A {k: -7}) RETURN count(a) AS c").to_list() == [{"c": 1}]
    assert graph.execute("MATCH (a:B {k: 7}) RETURN count(a) AS c").to_list() == [{"c": 0}]


def test_changes_made_before_the_stop_stay(alarm):
    graph = tarn.Graph()
    alarm(0.3)
    with pytest.raises(Stop):
        graph.execute(FOREACH_CREATE)
    made = graph.node_count()
    assert 0 < made < 3000000
    assert graph.execute("MATCH (m:M) RETURN count(m) AS c, min(m.i) AS low, max(m.i) AS high"
                         ).to_list() == [{"c": made, "low": 1, "high": made}]


def test_ctrl_c_raises_keyboard_interrupt():
    graph = tarn.Graph()
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    # Sent from outside: no thread of this process runs Python code while the statement holds
    # the interpreter lock.
    sender = subprocess.Popen(["sh", "-c", f"sleep 0.3; kill -INT {os.getpid()}"])
    try:
        with pytest.raises(KeyboardInterrupt):
            graph.execute(LONG["reduce"][1])
    finally:
        sender.wait()
        signal.signal(signal.SIGINT, previous)
    assert graph.execute("RETURN 2 AS two").to_list() == [{"two": 2}]


def test_a_handler_that_returns_lets_the_statement_finish():
    graph = tarn.Graph()
    ran_at = []
    previous = signal.signal(signal.SIGALRM, lambda signum, frame: ran_at.append(time.monotonic()))
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.01, 0.01)
        rows = graph.execute("RETURN reduce(s = 0, x IN range(1, 3000) | "
                             "s + reduce(t = 0, y IN range(1, 1000) | t + y)) AS s").to_list()
        ended = time.monotonic()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert rows == [{"s": 3000 * 500500}]
    # The handler ran while the statement was still working, not only once it had returned.
    assert ran_at and min(ran_at) < ended - 0.005
