"""Nested queries on small stacks end in a result or the orderly nesting error, never a signal.

Every recursive pass (parser, builder, evaluator, subqueries, pattern comprehensions, Python
conversions) measures the stack it runs on at every level. Each form below is nested at several
depths and run on threads with small stacks and on a main thread whose stack limit is lowered;
each run is a child process, so a crash fails its case instead of the whole run. The smallest
depths must give their results on every stack: a small stack shortens the nesting it admits,
it does not refuse ordinary queries.
"""
import json
import os
import re
import resource
import subprocess
import sys
import textwrap

import pytest

SCRIPT = textwrap.dedent(
    """
    import json, sys, threading
    sys.path.insert(0, sys.argv[1])
    import tarn

    table, stack_bytes = json.loads(sys.argv[2]), int(sys.argv[3])

    def nest(template, seed, depth):
        for _ in range(depth):
            seed = template.replace("@", seed)
        return seed

    def deep_list(depth):
        value = 1
        for _ in range(depth):
            value = [value]
        return value

    def deep_map(depth):
        value = 1
        for _ in range(depth):
            value = {"a": value}
        return value

    # form: depth -> (query, parameters, the value of column c)
    FORMS = {
        "exists": lambda d: (
            "RETURN " + nest("EXISTS { MATCH (x) WHERE @ RETURN x }", "true", d), None, True),
        "exists pattern": lambda d: (
            "MATCH (x) RETURN " + nest("EXISTS { (x)-->(y) WHERE @ }", "true", d), None, True),
        "case": lambda d: ("RETURN " + nest("CASE WHEN true THEN @ END", "1", d), None, 1),
        "list comprehension": lambda d: ("RETURN " + nest("[x IN @ | x]", "[1]", d), None, [1]),
        "pattern comprehension": lambda d: (
            "RETURN " + nest("[(x)-->(y) WHERE true | @]", "1", d), None, deep_list(d)),
        "reduce": lambda d: ("RETURN " + nest("reduce(s = @, x IN [1] | s + x)", "0", d), None, d),
        "list": lambda d: ("RETURN " + nest("[@]", "1", d), None, deep_list(d)),
        "map": lambda d: ("RETURN " + nest("{a: @}", "1", d), None, deep_map(d)),
        "brackets": lambda d: ("RETURN " + nest("(@)", "1", d), None, 1),
        "property chain": lambda d: ("RETURN " + nest("{a: @}", "1", d) + ".a" * d, None, 1),
        "index chain": lambda d: ("RETURN " + nest("[@]", "1", d) + "[0]" * d, None, 1),
        "function calls": lambda d: ("RETURN " + nest("abs(@)", "-1", d), None, 1),
        "additions": lambda d: ("RETURN 1" + " + 1" * d, None, d + 1),
        "negations": lambda d: ("RETURN " + "NOT " * d + "true", None, d % 2 == 0),
        "list parameter": lambda d: ("RETURN $p", {"p": deep_list(d)}, deep_list(d)),
        "map parameter": lambda d: ("RETURN $p", {"p": deep_map(d)}, deep_map(d)),
    }

    # The orderly errors of nesting too deep for the limits or for the stack.
    NESTING_ERRORS = (
        "call limit reached",
        "expression nested too deeply to evaluate",
        "nested too deeply for this thread's stack",
        "nested deeper than 1000 levels",
    )

    def run():
        graph = tarn.Graph()
        graph.execute("CREATE (a)-[:R]->(a)")
        for form, depths in table:
            for depth in depths:
                # Written first, so that a crash shows the case it happened in.
                print(form, depth, end=" ", flush=True)
                query, parameters, expected = FORMS[form](depth)
                try:
                    rows = graph.execute(query + " AS c", parameters).to_list()
                    outcome = "ok" if rows == [{"c": expected}] else "wrong: " + repr(rows)[:200]
                except (RuntimeError, TypeError) as error:
                    text = str(error)
                    known = any(nesting in text for nesting in NESTING_ERRORS)
                    outcome = "too deep" if known else "error: " + text[:300]
                print(outcome, flush=True)
        assert graph.execute("RETURN 1 AS one").to_list() == [{"one": 1}]
        print("usable", flush=True)

    if stack_bytes:
        threading.stack_size(stack_bytes)
        thread = threading.Thread(target=run)
        thread.start()
        thread.join()
    else:
        run()
    """
)

# Nestings the grammar parses level by level, and those it parses flat (only later passes nest).
NESTED_TEXT_FORMS = [
    "exists", "exists pattern", "case", "list comprehension", "pattern comprehension", "reduce",
    "list", "map", "brackets", "property chain", "index chain", "function calls",
]
FLAT_TEXT_FORMS = ["additions", "negations", "list parameter", "map parameter"]
NESTED_TEXT_DEPTHS = [1, 4, 16, 32, 40, 44, 48, 64, 100, 200]
FLAT_TEXT_DEPTHS = [1, 10, 50, 100, 200, 400, 700, 990, 1200]
# Depths every stack below must admit.
ALWAYS_ADMITTED = 4

# Sanitizer frames are several times larger; the same shapes need a proportionally larger stack.
_SCALE = 8 if "asan" in os.environ.get("LD_PRELOAD", "") else 1

# (how the stack is made small, its size in KiB): a thread started with that stack size, or the
# main thread under that stack limit; 0 is the main thread as the test runner has it.
STACKS = [("thread", 128), ("thread", 256), ("thread", 512), ("main", 300), ("main", 0)]


TABLE = [(form, NESTED_TEXT_DEPTHS) for form in NESTED_TEXT_FORMS] + [
    (form, FLAT_TEXT_DEPTHS) for form in FLAT_TEXT_FORMS
]


def run_table(where, kib):
    """Runs every form of TABLE at its depths in one child; {form: {depth: outcome}}."""
    module_dir = os.path.dirname(__import__("tarn").__file__)
    stack_bytes = kib * 1024 * _SCALE

    def lower_stack_limit():
        if where == "main" and stack_bytes:
            hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
            resource.setrlimit(resource.RLIMIT_STACK, (stack_bytes, hard))

    thread_stack = stack_bytes if where == "thread" else 0
    child = subprocess.run(
        [sys.executable, "-c", SCRIPT, module_dir, json.dumps(TABLE), str(thread_stack)],
        capture_output=True, text=True, timeout=600, preexec_fn=lower_stack_limit,
    )
    tail = child.stdout[-3000:] + child.stderr[-2000:]
    assert child.returncode == 0, f"exit status {child.returncode}, its output ends in the case that ended it:\n{tail}"
    lines = child.stdout.splitlines()
    assert lines[-1] == "usable", tail
    outcomes = {}
    for line in lines[:-1]:
        form, depth, outcome = re.fullmatch(r"(.+?) (\d+) (ok|too deep|wrong: .*|error: .*)", line).groups()
        outcomes.setdefault(form, {})[int(depth)] = outcome
    return outcomes


@pytest.mark.parametrize("where,kib", STACKS, ids=[f"{w}-{k}KiB" if k else w for w, k in STACKS])
def test_nesting_ends_in_a_result_or_the_nesting_error(where, kib):
    outcomes = run_table(where, kib)
    assert sorted(outcomes) == sorted(form for form, _ in TABLE)
    for form, depths in TABLE:
        by_depth = outcomes[form]
        assert sorted(by_depth) == depths, form
        for depth, outcome in by_depth.items():
            assert outcome in ("ok", "too deep"), (form, depth, outcome)
            if depth <= ALWAYS_ADMITTED:
                assert outcome == "ok", (form, depth, outcome)
        # Once the stack or a limit refuses a depth, it refuses every greater one.
        refused = [depth for depth in depths if by_depth[depth] == "too deep"]
        if refused:
            assert all(by_depth[depth] == "too deep" for depth in depths if depth > refused[0]), (
                form, by_depth)
