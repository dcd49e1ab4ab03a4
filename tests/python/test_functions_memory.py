"""Function calls that ask for more memory than the process may have fail the query, not the
interpreter: each case runs in a child process whose address space is capped, below the
size bounds the functions check themselves."""
import os
import subprocess
import sys
import textwrap

import pytest

SCRIPT = textwrap.dedent(
    """
    import resource, sys
    sys.path.insert(0, sys.argv[1])
    import tarn

    graph = tarn.Graph()
    graph.execute("RETURN 1 AS warm").to_list()
    with open("/proc/self/statm") as statm:
        used = int(statm.read().split()[0]) * resource.getpagesize()
    cap = used + (512 << 20)
    resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
    outcome = []
    for query in sys.argv[2:]:
        try:
            graph.execute(query, {"s": "a" * 1000, "r": "b" * 990000}).to_list()
            outcome.append("ok")
        except (MemoryError, RuntimeError) as error:
            outcome.append("failed" if "memory" in str(error) or not str(error) else str(error))
    outcome.append(graph.execute("RETURN 1 AS one").to_list() == [{"one": 1}])
    print(outcome)
    """
)

QUERIES = [
    "RETURN size(range(1, 90000000)) AS n",          # 90 million elements: under the bound
    "RETURN size(replace($s, '', $r)) AS n",         # 990 MB of text: under the bound
    "UNWIND range(1, 30000000) AS x RETURN size(collect(x)) AS n",
    "RETURN size(split(replace($s, '', $r), '')) AS n",
]


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer runtime reserves more address space than any cap")
def test_exhausted_memory_fails_the_query_and_the_interpreter_goes_on():
    module_dir = os.path.dirname(__import__("tarn").__file__)
    child = subprocess.run([sys.executable, "-c", SCRIPT, module_dir, *QUERIES],
                           capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.strip() == str(["failed"] * len(QUERIES) + [True])
