#!/usr/bin/env python3
"""Runs the workload on tarn and on the peer (one thread) at each N and prints one table.

    python3 compare.py --module-path DIR --node-path DIR [--n 10000,100000] [--out DIR]
                       [--only q1,q2] [--passes P] [--budget S] [--timeout S]

--module-path: the folder holding tarn.abi3.so. --node-path: the node_modules folder the peer
package was installed into. Each runner runs as its own process; its peak RSS comes from the
kernel's accounting of that child. A runner that fails, crashes or runs past --timeout does not
stop the others: its missing queries are reported as failing rows, with the reason.

Per query: tarn's median, the peer's, their ratio (tarn / peer), whether the rows agree (by
digest: a time counts only where they do) and the issue's target ratio. Below each table: the
load times, the graph's own memory (RSS after the load minus RSS before it) and peak RSS.
"""
import argparse
import math
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bench_common as bc  # noqa: E402

# Target ratios (tarn median / peer median) by query; no query may exceed 1.0.
ANCHORED = ("point_lookup", "one_hop_neighbors", "two_hop_distinct", "var_path_1_3",
            "shortest_path")
WHOLE_GRAPH = ("topk_filter", "top_in_degree", "full_scan_agg", "rel_prop_filter")
BULK = ("bulk_create_unwind", "bulk_rel_unwind", "merge_upsert", "detach_delete")


def target_of(name):
    if name in ANCHORED:
        return 0.05
    if name in WHOLE_GRAPH or name in BULK:
        return 0.5
    return 1.0


def run_child(label, argv, out_path, env, timeout_s):
    """Runs one runner; -> (status text, peak RSS in MB or nan, wall seconds)."""
    start = time.monotonic()
    with open(out_path, "w") as out:
        child = subprocess.Popen(argv, cwd=HERE, stdout=out, stderr=subprocess.PIPE, env=env,
                                 text=True)
        deadline = start + timeout_s
        status = None
        while status is None:
            pid, raw, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                status = raw
                break
            if time.monotonic() > deadline:
                child.kill()
                _, raw, usage = os.wait4(child.pid, 0)
                status = "timeout"
                break
            time.sleep(0.2)
        child.returncode = 0  # reaped above; keep Popen from waiting again
        stderr = child.stderr.read()
    wall = time.monotonic() - start
    peak_mb = usage.ru_maxrss / 1024.0
    if status == "timeout":
        text = "killed after %.0f s (timeout)" % timeout_s
    elif os.WIFSIGNALED(status):
        text = "died of signal %s" % signal.Signals(os.WTERMSIG(status)).name
    elif os.WEXITSTATUS(status) != 0:
        text = "exited with status %d" % os.WEXITSTATUS(status)
    else:
        text = "ok"
    if text != "ok":
        tail = stderr.strip().splitlines()[-3:]
        sys.stderr.write("%s: runner %s%s\n" % (label, text, "".join("\n  " + l for l in tail)))
    return text, peak_mb, wall


def read_result(path):
    """-> ({query: (median_s, ops, rows, digest)}, {comment key: value}, failure comments)."""
    lines, meta, failures = {}, {}, {}
    try:
        f = open(path)
    except OSError:
        return lines, meta, failures
    with f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("#"):
                words = line[1:].split(None, 1)
                if not words:
                    continue
                key = words[0]
                rest = words[1] if len(words) > 1 else ""
                if key.startswith("rss_"):
                    try:
                        meta[key] = float(rest.split()[0])
                    except (ValueError, IndexError):
                        pass
                elif rest.startswith("failed:"):
                    failures[key] = rest[len("failed:"):].strip()
                continue
            parts = line.split("\t")
            if len(parts) != 5:
                continue  # a line cut short by a runner that died
            name, median_s, ops, rows, dig = parts
            try:
                lines[name] = (float(median_s), int(ops), int(rows), dig)
            except ValueError:
                continue
    return lines, meta, failures


def seconds_text(s):
    if s is None or (isinstance(s, float) and math.isnan(s)):
        return "-"
    if s >= 1.0:
        return "%.2f s" % s
    if s >= 1e-3:
        return "%.2f ms" % (s * 1e3)
    return "%.1f µs" % (s * 1e6)


def agreement(name, mine, peer, why):
    if mine is None:
        return "failed"
    if mine[3] == "error":
        return "failed"
    if peer is None or peer[3] == "error":
        return "no peer rows"
    if mine[3] == "-" or peer[3] == "-":
        return "-"
    if mine[2:] == peer[2:]:
        return "yes"
    return "NO" + (" (%s)" % why if why else "")


def table_for(n, workload, tarn, peer, tarn_status, peer_status, peaks):
    t_lines, t_meta, t_fail = tarn
    p_lines, p_meta, p_fail = peer
    names = [q["name"] for q in workload["queries"]]
    cycle_names = [s["name"] for s in workload["cycle"]["steps"]] + [workload["cycle"]["check"]["name"]]
    names += cycle_names
    why_of = {q["name"]: (q.get("differs_why") or {}).get("tarn") for q in workload["queries"]}
    out = []
    out.append("### N = %d" % n)
    out.append("")
    out.append("| query | tarn | peer (1 thread) | ratio | target | rows agree |")
    out.append("|---|---|---|---|---|---|")
    for name in names:
        mine, theirs = t_lines.get(name), p_lines.get(name)
        ok = agreement(name, mine, theirs, why_of.get(name))
        ratio = "-"
        if mine and theirs and mine[0] > 0 and theirs[0] > 0 and ok in ("yes", "-"):
            if not (math.isnan(mine[0]) or math.isnan(theirs[0])):
                ratio = "%.3f" % (mine[0] / theirs[0])
        target = "-" if name == workload["cycle"]["check"]["name"] else "≤ %.2g" % target_of(name)
        tarn_text = seconds_text(mine[0]) if mine else "-"
        if ok == "failed":
            reason = t_fail.get(name) or (t_fail.get("cycle") if name in cycle_names else None)
            if not reason:
                reason = "runner " + tarn_status if tarn_status != "ok" else "not run"
            reason = reason.replace("RuntimeError: Query execution failed: ", "")
            tarn_text = "failed: " + reason[:100].replace("|", "/")
        peer_text = seconds_text(theirs[0]) if theirs and theirs[1] > 0 else "-"
        if mine and mine[1] == 0 and ok != "failed":
            tarn_text = "-"  # a check line: rows only, no time
        out.append("| `%s` | %s | %s | %s | %s | %s |" % (name, tarn_text, peer_text, ratio, target,
                                                          ok))
    out.append("")

    def load_total(lines, prefix):
        parts = [v[0] for k, v in lines.items() if k.startswith(prefix)]
        return sum(parts) if parts else None

    def own_mb(meta):
        if "rss_after_load_mb" in meta and "rss_before_load_mb" in meta:
            return meta["rss_after_load_mb"] - meta["rss_before_load_mb"]
        return None

    out.append("| | tarn | peer (1 thread) |")
    out.append("|---|---|---|")
    t_load = ", ".join("%s %s" % (k, seconds_text(v[0])) for k, v in t_lines.items()
                       if k.startswith("load_")) or "-"
    p_load = ", ".join("%s %s" % (k, seconds_text(v[0])) for k, v in p_lines.items()
                       if k.startswith("load_")) or "-"
    out.append("| load | %s | %s |" % (t_load, p_load))
    t_total, p_total = load_total(t_lines, "load_"), load_total(p_lines, "load_")
    out.append("| load total | %s | %s |" % (seconds_text(t_total), seconds_text(p_total)))
    t_own, p_own = own_mb(t_meta), own_mb(p_meta)
    fmt = lambda v: "-" if v is None else "%.1f MB" % v
    out.append("| graph's own memory (RSS after load − before) | %s | %s |" % (fmt(t_own), fmt(p_own)))
    out.append("| RSS at the end | %s | %s |" % (fmt(t_meta.get("rss_end_mb")),
                                                fmt(p_meta.get("rss_end_mb"))))
    out.append("| peak RSS (whole process) | %s | %s |" % (fmt(peaks[0]), fmt(peaks[1])))
    out.append("| runner | %s | %s |" % (tarn_status, peer_status))
    out.append("")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--module-path", required=True)
    ap.add_argument("--node-path", required=True)
    ap.add_argument("--n", default="10000,100000")
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "build", "bench-results"))
    ap.add_argument("--only")
    ap.add_argument("--passes", type=int)
    ap.add_argument("--budget", type=float)
    ap.add_argument("--timeout", type=float, default=1800.0, help="seconds per runner")
    a = ap.parse_args()

    workload = bc.load_workload(None)
    os.makedirs(a.out, exist_ok=True)
    extra = []
    for flag, value in (("--only", a.only), ("--passes", a.passes), ("--budget", a.budget)):
        if value is not None:
            extra += [flag, str(value)]
    env = dict(os.environ, NODE_PATH=os.path.abspath(a.node_path))
    module_path = os.path.abspath(a.module_path)
    report = ["## tarn against the peer: %d cores, one thread each" % os.cpu_count(), ""]
    for n in [int(x) for x in a.n.split(",")]:
        tarn_out = os.path.join(a.out, "tarn-n%d.tsv" % n)
        peer_out = os.path.join(a.out, "peer-t1-n%d.tsv" % n)
        sys.stderr.write("== N=%d: tarn\n" % n)
        t_status, t_peak, _ = run_child("tarn", [sys.executable, "bench_tarn.py", "--n", str(n),
                                                 "--module-path", module_path] + extra,
                                        tarn_out, env, a.timeout)
        sys.stderr.write("== N=%d: peer\n" % n)
        p_status, p_peak, _ = run_child("peer", ["node", "bench_kuzu.js", "--n", str(n),
                                                 "--threads", "1"] + extra,
                                        peer_out, env, a.timeout)
        report += table_for(n, workload, read_result(tarn_out), read_result(peer_out),
                            t_status, p_status, (t_peak, p_peak))
    text = "\n".join(report)
    print(text)
    with open(os.path.join(a.out, "summary.md"), "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    main()
