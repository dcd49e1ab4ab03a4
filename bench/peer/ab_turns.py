#!/usr/bin/env python3
"""Times workload queries on two sides that take turns, so a busy machine slows both alike.

    python3 ab_turns.py --a DIR [--b DIR] --only q1,q2 [--n N] [--b-after-earlier]
                        [--processes K] [--rounds R] [--reps P]

--a, --b: the folders holding the two tarn.abi3.so builds compared (--b defaults to --a).
--b-after-earlier: side B first runs every workload query before the first one named, as
  bench_tarn.py runs them, so B measures the queries in the state a whole run leaves and A in
  the state of a fresh load.
Each side is K processes, each loading its own graph; the parent asks the processes one at a
time, in an order reversed every round, to run each query P times. Per query: the median of
each side's per-round medians, wall time and CPU time of the runner's one thread, and their
ratio B / A. CPU time leaves out the time a process waited for a CPU; both move when the
machine's cores are shared, which is why only the two sides measured in turns are compared.
"""
import argparse
import io
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bench_common as bc  # noqa: E402


def worker(a):
    import bench_tarn
    import gen_graph
    tarn = bench_tarn.import_tarn(a.module_path)
    workload = bc.load_workload(None)
    queries = {q["name"]: q for q in workload["queries"]}
    order = [q["name"] for q in workload["queries"]]
    names = a.only.split(",")
    persons, knows = gen_graph.load_or_generate(a.n, None, workload["graph"])
    g = tarn.Graph()
    bench_tarn.load_direct(g, persons, knows)  # its result lines go before "ready"

    def run(name, params):  # as bench_tarn.py runs a query: every row read as a dict
        q = queries[name]
        cypher = (q.get("dialect") or {}).get("tarn", q["cypher"])
        return [[row.get(c) for c, _ in q["columns"]] for row in list(g.execute(cypher, params))]

    if a.after_earlier:
        for name in order[:min(order.index(n) for n in names)]:
            q = queries[name]
            bc.time_query(lambda p, name=name: run(name, p), name, q["columns"], q["params"],
                          workload["timing"], out=io.StringIO())
    for name in names:
        run(name, queries[name]["params"][0])
    print("ready", flush=True)
    for _ in sys.stdin:
        fields = []
        for name in names:
            params = queries[name]["params"]
            walls, cpus = [], []
            for k in range(a.reps):
                c0, t0 = time.thread_time(), time.perf_counter()
                run(name, params[k % len(params)])
                walls.append(time.perf_counter() - t0)
                cpus.append(time.thread_time() - c0)
            fields.append("%s %.9f %.9f" % (name, statistics.median(walls),
                                            statistics.median(cpus)))
        print(" ".join(fields), flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--a")
    ap.add_argument("--b")
    ap.add_argument("--only", required=True)
    ap.add_argument("--n", type=int, default=100000)
    ap.add_argument("--b-after-earlier", action="store_true")
    ap.add_argument("--processes", type=int, default=2)
    ap.add_argument("--rounds", type=int, default=6)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--module-path", help=argparse.SUPPRESS)
    ap.add_argument("--after-earlier", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.worker:
        worker(a)
        return
    if not a.a:
        ap.error("--a is required")

    def spawn(module_path, after_earlier):
        argv = [sys.executable, os.path.abspath(__file__), "--worker", "--module-path",
                os.path.abspath(module_path), "--only", a.only, "--n", str(a.n),
                "--reps", str(a.reps)] + (["--after-earlier"] if after_earlier else [])
        return subprocess.Popen(argv, cwd=HERE, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)

    sides = []
    for _ in range(a.processes):
        sides.append(("A", spawn(a.a, False)))
        sides.append(("B", spawn(a.b or a.a, a.b_after_earlier)))
    for _, child in sides:
        line = "-"
        while line and line.strip() != "ready":
            line = child.stdout.readline()
        if not line:
            for _, other in sides:
                other.kill()
            sys.exit("ab_turns.py: a worker ended before it was ready")
    got = {"A": {}, "B": {}}
    for r in range(a.rounds):
        for side, child in (sides if r % 2 == 0 else sides[::-1]):
            child.stdin.write("go\n")
            child.stdin.flush()
            fields = child.stdout.readline().split()
            for i in range(0, len(fields), 3):
                got[side].setdefault(fields[i], []).append((float(fields[i + 1]),
                                                            float(fields[i + 2])))
    for _, child in sides:
        child.stdin.close()
        child.wait()

    def median(side, name, which):
        return statistics.median(x[which] for x in got[side][name])

    print("| query | wall A | wall B | B / A | CPU A | CPU B | B / A |")
    print("|---|---|---|---|---|---|---|")
    for name in a.only.split(","):
        wa, wb = median("A", name, 0), median("B", name, 0)
        ca, cb = median("A", name, 1), median("B", name, 1)
        print("| `%s` | %.3f ms | %.3f ms | %.2f | %.3f ms | %.3f ms | %.2f |"
              % (name, wa * 1e3, wb * 1e3, wb / wa, ca * 1e3, cb * 1e3, cb / ca))


if __name__ == "__main__":
    main()
