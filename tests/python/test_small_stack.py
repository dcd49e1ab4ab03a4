"""Deep input on a thread with a small stack ends in the orderly error, never a crash.

The fixed depth limits are sized for ordinary stacks; a program may start threads with far less
(threading.stack_size), where only the stack-headroom checks stand between deep input and a
segfault. Each case runs in a child process so a crash fails the test instead of the run.
"""
import os
import subprocess
import sys
import textwrap

import pytest

SCRIPT = textwrap.dedent(
    """
    import sys, threading
    sys.path.insert(0, sys.argv[1])
    import tarn

    outcome = []
    graph = tarn.Graph()

    def run():
        deep = []
        for _ in range(900):
            deep = [deep]
        cases = [
            ("RETURN " + "(" * 110 + "1" + ")" * 110, None),
            ("RETURN " + "[" * 110 + "1" + "]" * 110, None),
            ("RETURN 1" + "+1" * 900, None),
            ("RETURN " + "NOT " * 900 + "true", None),
            ("RETURN $p", {"p": deep}),
            ("UNWIND [1, 2] AS x RETURN count(*)" + "+1" * 900, None),
            ("UNWIND [] AS x RETURN " + "NOT " * 900 + "count(*) = 0", None),
        ]
        for query, params in cases:
            try:
                graph.execute(query, params).to_list()
                outcome.append("ok")
            except (RuntimeError, TypeError) as error:
                outcome.append(type(error).__name__)

    threading.stack_size(int(sys.argv[2]))
    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    outcome.append(graph.execute("RETURN 1 AS one").to_list() == [{"one": 1}])
    print(outcome)
    """
)


# Sanitizer frames are several times larger; the same shapes need a proportionally larger stack.
_SCALE = 8 if "asan" in os.environ.get("LD_PRELOAD", "") else 1


@pytest.mark.parametrize("stack_kib", [128, 256, 512])
def test_deep_input_on_a_small_thread_stack_fails_cleanly(stack_kib):
    stack_bytes = stack_kib * 1024 * _SCALE
    module_dir = os.path.dirname(__import__("tarn").__file__)
    child = subprocess.run(
        [sys.executable, "-c", SCRIPT, module_dir, str(stack_bytes)],
        capture_output=True, text=True, timeout=120,
    )
    assert child.returncode == 0, child.stderr[-2000:]
    outcome = child.stdout.strip()
    # Every case either ran or raised, and the graph still answers afterwards.
    assert outcome.endswith("True]"), outcome
