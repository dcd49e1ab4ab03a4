"""Running out of memory fails the call, never the process, and the graph works afterwards. Each
case runs in a child process whose address space is capped."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

pytestmark = pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                                reason="the sanitizer runtime reserves more address space than any cap")

PRELUDE = textwrap.dedent(
    """
    import ctypes, json, resource, sys, threading
    sys.path.insert(0, sys.argv[1])
    import tarn

    def used_bytes():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * resource.getpagesize()

    def cap_at(limit):
        resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))

    def uncap():
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

    def outcome(call):
        try:
            call()
            return "ok"
        except MemoryError:
            return "out of memory"
        except RuntimeError as error:
            return "out of memory" if str(error).endswith("out of memory") else str(error)
    """
)

# The allocator is drained to its last small block before the call, so that the call's first
# allocation fails and with it the first exception this thread ever throws.
FIRST_FAILURE = PRELUDE + textwrap.dedent(
    """
    libc = ctypes.CDLL(None)
    libc.malloc.restype = ctypes.c_void_p
    libc.malloc.argtypes = [ctypes.c_size_t]
    graph = tarn.Graph()
    cap_mb, where, call = int(sys.argv[2]), sys.argv[3], sys.argv[4]
    calls = {
        "execute": lambda: graph.execute("UNWIND range(1, 1000) AS i CREATE (:B {k: i})"),
        "create_node": lambda: [graph.create_node(["B"], {"k": i}) for i in range(1000)],
    }
    seen = []

    def run():
        cap_at(used_bytes() + (cap_mb << 20))
        for size in (1 << 16, 4096, 256, 16):
            while libc.malloc(size):
                pass
        seen.append(outcome(calls[call]))
        uncap()

    if where == "thread":
        thread = threading.Thread(target=run)
        thread.start()
        thread.join()
    else:
        run()
    graph.create_node(["After"], {"k": 1})
    after = graph.execute("MATCH (n:After) RETURN count(n) AS c").to_list()
    print(json.dumps({"call": seen[0], "after": after}))
    """
)


@pytest.mark.parametrize("cap_mb", [16, 64, 256])
@pytest.mark.parametrize("where", ["main", "thread"])
@pytest.mark.parametrize("call", ["execute", "create_node"])
def test_the_first_allocation_failure_of_a_thread_is_clean(cap_mb, where, call):
    module_dir = os.path.dirname(__import__("tarn").__file__)
    child = subprocess.run([sys.executable, "-c", FIRST_FAILURE, module_dir, str(cap_mb), where, call],
                           capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, (child.returncode, child.stderr[-2000:])
    report = json.loads(child.stdout)
    assert report["call"] in ("out of memory", "ok"), report
    assert report["after"] == [{"c": 1}]


# Statements whose intermediate rows or values outgrow a 1 GB address space.
EXPLODING = PRELUDE + textwrap.dedent(
    """
    graph = tarn.Graph()
    graph.execute("UNWIND range(1, 1000) AS i CREATE (:N {k: i})")
    # 24 diamonds in a row: 2^24 shortest paths from the first node to the last.
    graph.execute("CREATE (:S {k: 0})")
    graph.execute("UNWIND range(1, 24) AS i CREATE (:S {k: i})")
    graph.execute("MATCH (a:S), (b:S) WHERE b.k = a.k + 1 "
                  "CREATE (a)-[:T]->(:Mid)-[:T]->(b), (a)-[:T]->(:Mid)-[:T]->(b)")
    nodes = graph.node_count()
    cap_at(used_bytes() + (1 << 30))
    seen = [outcome(lambda: graph.execute(query).to_list()) for query in sys.argv[2:]]
    uncap()
    seen.append(graph.node_count() == nodes)
    seen.append(graph.execute("MATCH (n:N) RETURN count(n) AS c").to_list() == [{"c": 1000}])
    print(seen)
    """
)

EXPLODING_QUERIES = [
    "MATCH (a:N), (b:N), (c:N), (d:N), (e:N) RETURN a.k + b.k + c.k + d.k + e.k AS s",
    "MATCH (a:S {k: 0}), (b:S {k: 24}) MATCH p = allShortestPaths((a)-[*]->(b)) RETURN p",
    "RETURN size(reduce(l = [1], x IN range(1, 27) | l + l)) AS n",
]


def test_exploding_statements_fail_cleanly_and_the_graph_goes_on():
    module_dir = os.path.dirname(__import__("tarn").__file__)
    child = subprocess.run([sys.executable, "-c", EXPLODING, module_dir, *EXPLODING_QUERIES],
                           capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, (child.returncode, child.stderr[-2000:])
    assert child.stdout.strip() == str(["out of memory"] * len(EXPLODING_QUERIES) + [True, True])
