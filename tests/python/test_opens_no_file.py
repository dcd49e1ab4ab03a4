"""The module opens no file: not at import, not for a query, on the main thread or any other.

The check is the kernel's: a child process forbids itself every system call that opens a file
(a seccomp filter that ends the process on one) and then runs queries that reach every pass
which measures its stack (parsing, building, evaluating, matching, converting both ways), the
first on each thread. Python code that opens files (imports) runs before the filter.
"""
import ctypes
import os
import platform
import signal
import subprocess
import sys
import textwrap

import pytest

# Per machine: the audit architecture and the numbers of open, creat, openat and openat2.
_SYSCALLS = {
    "x86_64": (0xC000003E, [2, 85, 257, 437]),
    "aarch64": (0xC00000B7, [56, 437]),
}

SCRIPT = textwrap.dedent(
    """
    import ctypes, struct, sys, threading
    sys.path.insert(0, sys.argv[1])
    arch, numbers = int(sys.argv[2]), [int(n) for n in sys.argv[3].split(",")]
    import tarn

    # A classic BPF program over struct seccomp_data: the call's number at offset 0, the
    # architecture at 4. Any other architecture, or any of the numbers, ends the process.
    LOAD, JUMP_EQ, RETURN = 0x20, 0x15, 0x06
    KILL_PROCESS, ALLOW = 0x80000000, 0x7FFF0000
    program = [(LOAD, 0, 0, 4), (JUMP_EQ, 1, 0, arch), (RETURN, 0, 0, KILL_PROCESS), (LOAD, 0, 0, 0)]
    for index, number in enumerate(numbers):
        program.append((JUMP_EQ, len(numbers) - index, 0, number))
    program += [(RETURN, 0, 0, ALLOW), (RETURN, 0, 0, KILL_PROCESS)]
    code = b"".join(struct.pack("HBBI", *instruction) for instruction in program)
    buffer = ctypes.create_string_buffer(code)

    class Program(ctypes.Structure):
        _fields_ = [("length", ctypes.c_ushort), ("filter", ctypes.c_void_p)]

    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2
    fprog = Program(len(program), ctypes.addressof(buffer))
    assert libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0, ctypes.get_errno()
    assert libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.byref(fprog), 0, 0) == 0

    QUERIES = [
        ("CREATE (a:A {v: 1})-[:R]->(b:B {v: [1, {k: 2}]})", None),
        ("MATCH (a)-[*1..2]->(b) WHERE a.v = 1 RETURN b.v AS v", None),
        ("RETURN [x IN range(1, 3) WHERE x > 1 | {x: x}] AS xs, $p AS p", {"p": [[1], {"q": [2]}]}),
        ("RETURN EXISTS { MATCH (n:A) WHERE n.v = 1 } AS e, [(a)-->(b) | b.v] AS vs", None),
        ("RETURN " + "(" * 30 + "1" + ")" * 30 + " AS deep", None),
    ]

    def run(where):
        graph = tarn.Graph()
        for query, parameters in QUERIES:
            graph.execute(query, parameters).to_list()
        print(where, "ran", flush=True)

    run("main thread")
    thread = threading.Thread(target=run, args=("other thread",))
    thread.start()
    thread.join()
    """
)


def test_queries_open_no_file_on_any_thread():
    machine = platform.machine()
    if machine not in _SYSCALLS:
        pytest.skip(f"system call numbers of {machine} are not listed here")
    arch, numbers = _SYSCALLS[machine]
    module_dir = os.path.dirname(__import__("tarn").__file__)
    child = subprocess.run(
        [sys.executable, "-c", SCRIPT, module_dir, str(arch), ",".join(map(str, numbers))],
        capture_output=True, text=True, timeout=120,
    )
    assert child.returncode != -signal.SIGSYS, "a query opened a file:\n" + child.stdout
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.split("\n")[:2] == ["main thread ran", "other thread ran"]
