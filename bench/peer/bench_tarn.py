#!/usr/bin/env python3
"""Runs workload.json against the tarn module, in process, through Graph.execute.

    python3 bench_tarn.py --n 10000 --module-path DIR [--load direct|unwind]
                          [--data DIR] [--workload FILE] [--only q1,q2] [--passes P] [--budget S]

--module-path is the folder that holds tarn.abi3.so (the build output); it is put first
on sys.path and the module must be imported from there, so an installed copy elsewhere
is never timed by mistake.
--load direct (default): persons with Graph.create_node, relationships with
  Graph.create_relationship, mapping person ids to the returned node ids.
--load unwind: the workload's UNWIND $rows statements in batches, the same text kuzu
  runs with --load unwind. Without a property index each relationship row's two
  MATCH ... {id: ...} are label scans, so this step costs rows x N node visits:
  about 2e9 at N=10,000, hours at N=100,000. Use it at N=10,000 only, and expect it slow.
Every op is one execute(query, params) call whose rows are all read as dicts
(list(result)); result lines as described in bench_common.py. A query that raises is
reported as a comment and a line with digest 'error' (check_equal.py counts it as DIFFERS),
and the run goes on.
"""
import argparse
import os
import sys
import time

import bench_common as bc
import gen_graph

MODULE_FILE = "tarn.abi3.so"


def import_tarn(module_path):
    folder = os.path.abspath(module_path)
    so = os.path.join(folder, MODULE_FILE)
    if not os.path.isfile(so):
        sys.exit("bench_tarn.py: no %s in %s: build the module first and pass its build folder as "
                 "--module-path" % (MODULE_FILE, folder))
    sys.path.insert(0, folder)
    try:
        import tarn
    except Exception as e:  # a broken build can fail with SystemError as well as ImportError
        sys.exit("bench_tarn.py: %s is there but does not import: %s: %s" % (so, type(e).__name__, e))
    got = os.path.abspath(getattr(tarn, "__file__", "") or "")
    if os.path.dirname(got) != folder:
        sys.exit("bench_tarn.py: imported tarn from %s, not from %s" % (got, folder))
    return tarn


def load_direct(g, persons, knows):
    t0 = time.perf_counter()
    node_of = {}
    for pid, name, age in persons:
        node_of[pid] = g.create_node(["Person"], {"id": pid, "name": name, "age": age})
    bc.emit("load_direct_persons", time.perf_counter() - t0, 1, len(persons), "-")
    t0 = time.perf_counter()
    for src, dst, since in knows:
        g.create_relationship(node_of[src], node_of[dst], "KNOWS", {"since": since})
    bc.emit("load_direct_knows", time.perf_counter() - t0, 1, len(knows), "-")


def load_unwind(g, persons, knows, load):
    b = load["batch"]
    steps = (
        ("load_unwind_persons", load["persons"], [{"id": i, "name": n, "age": a} for i, n, a in persons]),
        ("load_unwind_knows", load["knows"], [{"src": s, "dst": d, "since": y} for s, d, y in knows]),
    )
    for name, cypher, rows in steps:
        t0 = time.perf_counter()
        for i in range(0, len(rows), b):
            g.execute(cypher, {"rows": rows[i:i + b]})
        bc.emit(name, time.perf_counter() - t0, 1, len(rows), "-")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--n", type=int, required=True)
    ap.add_argument("--module-path", required=True, help="folder holding %s" % MODULE_FILE)
    ap.add_argument("--load", choices=("direct", "unwind"), default="direct")
    ap.add_argument("--data", help="data directory (default: <tmp>/tarn-bench/n<N>)")
    ap.add_argument("--workload", default=None, help="workload file (default: workload.json beside this file)")
    ap.add_argument("--only", help="comma-separated query names; 'cycle' selects the write cycle")
    ap.add_argument("--passes", type=int)
    ap.add_argument("--budget", type=float)
    a = ap.parse_args()

    tarn = import_tarn(a.module_path)
    w = bc.load_workload(a.workload)
    if a.n < w["requires_n_at_least"]:
        sys.exit("N must be at least %d" % w["requires_n_at_least"])
    timing = dict(w["timing"])
    if a.passes:
        timing["passes"] = a.passes
    if a.budget:
        timing["budget_s"] = a.budget
    only = set(a.only.split(",")) if a.only else None

    persons, knows = gen_graph.load_or_generate(a.n, a.data, w["graph"])
    bc.comment("engine tarn %s (module %s), python %s, %d cores"
               % (getattr(tarn, "__version__", "?"), MODULE_FILE, sys.version.split()[0], os.cpu_count()))
    bc.comment("n %d load %s" % (a.n, a.load))

    bc.comment("rss_before_load_mb %.1f" % bc.rss_mb())
    g = tarn.Graph()
    if a.load == "direct":
        load_direct(g, persons, knows)
    else:
        load_unwind(g, persons, knows, w["load"])
    if (g.node_count(), g.edge_count()) != (len(persons), len(knows)):
        sys.exit("bench_tarn.py: after the load the graph has %d nodes and %d relationships, expected %d and %d"
                 % (g.node_count(), g.edge_count(), len(persons), len(knows)))
    bc.comment("rss_after_load_mb %.1f" % bc.rss_mb())

    def run(cypher, cols):
        def op(params):
            return [[row.get(c) for c, _ in cols] for row in list(g.execute(cypher, params))]
        return op

    for q in w["queries"]:
        if only and q["name"] not in only:
            continue
        cypher = (q.get("dialect") or {}).get("tarn", q["cypher"])
        if cypher != q["cypher"]:
            bc.comment("%s runs the tarn dialect form: %s" % (q["name"], cypher))
        try:
            bc.time_query(run(cypher, q["columns"]), q["name"], q["columns"], q["params"], timing)
        except Exception as e:  # one failing query must not lose the others' figures
            bc.comment("%s failed: %s: %s" % (q["name"], type(e).__name__, e))
            bc.emit(q["name"], float("nan"), 0, 0, "error")

    if not only or "cycle" in only:
        def step_runner(step, params):
            g.execute(step["cypher"], params)

        def check_runner():
            chk = w["cycle"]["check"]
            return [[row.get(c) for c, _ in chk["columns"]] for row in g.execute(chk["cypher"])]

        try:
            bc.run_cycle(step_runner, check_runner, w, persons)
        except Exception as e:
            bc.comment("cycle failed: %s: %s" % (type(e).__name__, e))
            bc.emit(w["cycle"]["check"]["name"], float("nan"), 0, 0, "error")
    bc.comment("rss_end_mb %.1f" % bc.rss_mb())


if __name__ == "__main__":
    main()
