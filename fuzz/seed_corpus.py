#!/usr/bin/env python3
"""Seeds the fuzz corpus with the query texts of the test tables.

Every string literal in the Python tests that begins like a statement becomes one file of
<out>/seed; a fuzzer starts from these rather than from nothing.
Usage: seed_corpus.py TESTS_DIR OUT_DIR
"""
import ast
import hashlib
import pathlib
import re
import sys

STATEMENT_START = re.compile(
    r"\s*(MATCH|OPTIONAL|RETURN|CREATE|MERGE|UNWIND|WITH|CALL|FOREACH|DELETE|DETACH|SET|REMOVE|DROP|EXPLAIN|PROFILE)\b",
    re.IGNORECASE)


# Tests whose queries are built to exhaust memory run them in a child with capped address space,
# and those built to run for seconds are stopped there by an alarm; as seeds, without the cap or
# the alarm, they only spend the fuzzer's time and memory limits on one input.
def exhausts_limits(text):
    return "RLIMIT_AS" in text or "setitimer" in text


def queries(tests_dir):
    for path in sorted(pathlib.Path(tests_dir).rglob("*.py")):
        try:
            text = path.read_text(encoding="utf-8")
            tree = ast.parse(text)
        except (SyntaxError, UnicodeDecodeError):
            continue
        if exhausts_limits(text):
            continue
        for node in ast.walk(tree):
            if isinstance(node, ast.Constant) and isinstance(node.value, str):
                if STATEMENT_START.match(node.value) and len(node.value) < 4096:
                    yield node.value


def main():
    tests_dir, out_dir = sys.argv[1], pathlib.Path(sys.argv[2]) / "seed"
    out_dir.mkdir(parents=True, exist_ok=True)
    count = 0
    for query in set(queries(tests_dir)):
        data = query.encode("utf-8", "surrogatepass")
        (out_dir / hashlib.sha1(data).hexdigest()).write_bytes(data)
        count += 1
    print(f"seed corpus: {count} queries in {out_dir}")


if __name__ == "__main__":
    main()
