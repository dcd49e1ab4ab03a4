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

# Target ratios (tarn median / peer median) by query: a read that does not start from one node
# is held to 0.5 whether it is listed here or not.
ANCHORED = ("point_lookup", "one_hop_neighbors", "two_hop_distinct", "var_path_1_3",
            "shortest_path", "one_hop_undirected", "one_hop_exists_back", "unwind_point_lookups",
            "two_hop_count",
            "two_hop_where_vars", "three_hop_rel_order", "var_path_far_filter", "var_path_all_rels",
            "optional_with_count_one", "collect_size_one", "unwind_then_hop",
            "exists_inner_where_one", "pattern_comprehension_one", "second_match_shared",
            "shortest_path_where", "two_hop_count_literal", "one_hop_where_brackets",
            "one_hop_with_match", "two_hop_undirected_distinct", "triangle_one",
            "collect_unwind_hop", "var_path_rels_none_far_filter", "var_path_all_rels_grouped",
            "var_path_from_sought_end", "one_hop_rows_from_sought_end", "two_hop_sought_middle",
            "two_hop_back_distinct", "two_hop_where_middle")
WHOLE_GRAPH = ("topk_filter", "top_in_degree", "full_scan_agg", "rel_prop_filter",
               "full_scan_agg_param", "topk_filter_brackets", "topk_filter_with",
               "top_in_degree_with", "rel_prop_filter_or")
BULK = ("bulk_create_unwind", "bulk_rel_unwind", "merge_upsert", "detach_delete")


# The other targets, reported beside the figures they judge.
LOAD_TARGET_S = 2.0        # loading 100,000 persons and their KNOWS through the direct calls
LOAD_TARGET_N = 100000
OWN_MEMORY_SHARE = 0.5     # the graph's own memory, against the peer's
QUERY_200_TARGET_S = 30e-6  # one 200-character query that touches one node, end to end


def target_of(name):
    """-> (target ratio, which target it is)."""
    if name in ANCHORED:
        return 0.05, "from one node"
    if name in WHOLE_GRAPH:
        return 0.5, "whole graph"
    if name in BULK:
        return 0.5, "bulk write"
    return 0.5, "whole graph"


def met_text(value, limit):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    return "met" if value <= limit else "NOT met"


def run_child(label, argv, out_path, env, timeout_s):
    """Runs one runner; -> (status text, peak RSS in MB or nan, wall seconds, CPU seconds,
    (1-minute load average at its start, at its end))."""
    load_start = os.getloadavg()[0]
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
    load_end = os.getloadavg()[0]
    peak_mb = usage.ru_maxrss / 1024.0
    cpu = usage.ru_utime + usage.ru_stime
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
    return text, peak_mb, wall, cpu, (load_start, load_end)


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


def machine_lines(runs):
    """Rows that say how busy the machine was while each runner ran. The tarn runner has one
    thread: its CPU time short of its wall time is time it waited for a CPU, and its medians
    include that wait (most of all for queries longer than a scheduler slice, a few ms), so
    figures of a busy run are compared with a quiet one only through interleaved runs."""
    def share(run):
        return "%.2f" % (run[3] / run[2]) if run[2] > 0 else "-"

    def loads(run):
        return "%.1f → %.1f" % run[4]
    tarn_run, peer_run = runs
    return ["| runner CPU time ÷ wall time | %s | %s | | |" % (share(tarn_run), share(peer_run)),
            "| load average (1 min) at the runner's start → end | %s | %s | | |"
            % (loads(tarn_run), loads(peer_run))]


def table_for(n, workload, tarn, peer, tarn_status, peer_status, peaks, runs):
    t_lines, t_meta, t_fail = tarn
    p_lines, p_meta, p_fail = peer
    names = [q["name"] for q in workload["queries"]]
    cycle_names = [s["name"] for s in workload["cycle"]["steps"]] + [workload["cycle"]["check"]["name"]]
    names += cycle_names
    why_of = {q["name"]: (q.get("differs_why") or {}).get("tarn") for q in workload["queries"]}
    out = []
    out.append("### N = %d" % n)
    out.append("")
    out.append("| query | tarn | peer (1 thread) | ratio | target | target met | rows agree |")
    out.append("|---|---|---|---|---|---|---|")
    for name in names:
        mine, theirs = t_lines.get(name), p_lines.get(name)
        ok = agreement(name, mine, theirs, why_of.get(name))
        ratio, ratio_value = "-", None
        if mine and theirs and mine[0] > 0 and theirs[0] > 0 and ok in ("yes", "-"):
            if not (math.isnan(mine[0]) or math.isnan(theirs[0])):
                ratio_value = mine[0] / theirs[0]
                ratio = "%.3f" % ratio_value
        if name == workload["cycle"]["check"]["name"]:
            target, met = "-", "-"
        else:
            limit, which = target_of(name)
            target = "≤ %.2g (%s)" % (limit, which)
            met = met_text(ratio_value, limit)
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
        out.append("| `%s` | %s | %s | %s | %s | %s | %s |" % (name, tarn_text, peer_text, ratio,
                                                               target, met, ok))
    out.append("")

    def load_total(lines, prefix):
        parts = [v[0] for k, v in lines.items() if k.startswith(prefix)]
        return sum(parts) if parts else None

    def own_mb(meta):
        if "rss_after_load_mb" in meta and "rss_before_load_mb" in meta:
            return meta["rss_after_load_mb"] - meta["rss_before_load_mb"]
        return None

    out.append("| | tarn | peer (1 thread) | target | target met |")
    out.append("|---|---|---|---|---|")
    t_load = ", ".join("%s %s" % (k, seconds_text(v[0])) for k, v in t_lines.items()
                       if k.startswith("load_")) or "-"
    p_load = ", ".join("%s %s" % (k, seconds_text(v[0])) for k, v in p_lines.items()
                       if k.startswith("load_")) or "-"
    out.append("| load | %s | %s | | |" % (t_load, p_load))
    t_total, p_total = load_total(t_lines, "load_"), load_total(p_lines, "load_")
    load_target, load_met = "-", "-"
    if n == LOAD_TARGET_N:
        load_target = "tarn < %.0f s" % LOAD_TARGET_S
        load_met = met_text(t_total, LOAD_TARGET_S)
    out.append("| load total | %s | %s | %s | %s |" % (seconds_text(t_total), seconds_text(p_total),
                                                      load_target, load_met))
    t_own, p_own = own_mb(t_meta), own_mb(p_meta)
    fmt = lambda v: "-" if v is None else "%.1f MB" % v
    own_met = "-"
    if t_own is not None and p_own is not None:
        own_met = met_text(t_own, OWN_MEMORY_SHARE * p_own)
    out.append("| graph's own memory (RSS after load − before) | %s | %s | tarn ≤ %.2g × peer | %s |"
               % (fmt(t_own), fmt(p_own), OWN_MEMORY_SHARE, own_met))
    out.append("| RSS at the end | %s | %s | | |" % (fmt(t_meta.get("rss_end_mb")),
                                                    fmt(p_meta.get("rss_end_mb"))))
    out.append("| peak RSS (whole process) | %s | %s | | |" % (fmt(peaks[0]), fmt(peaks[1])))
    out.append("| runner | %s | %s | | |" % (tarn_status, peer_status))
    out += machine_lines(runs)
    out.append("")
    # Scans whose workload entry names a cost per node: tarn's median over the node count.
    per_node = [q for q in workload["queries"] if "per_node_target_ns" in q]
    if per_node:
        out.append("| query | tarn per node | target | target met |")
        out.append("|---|---|---|---|")
        for q in per_node:
            mine = t_lines.get(q["name"])
            cost = mine[0] / n * 1e9 if mine and mine[0] > 0 else None
            out.append("| `%s` | %s | ≤ %g ns | %s |" % (
                q["name"], "-" if cost is None else "%.1f ns" % cost, q["per_node_target_ns"],
                met_text(cost, q["per_node_target_ns"])))
        out.append("")
    return out


def growth_table(ns, medians):
    """tarn's median at the largest N over the smallest, per query: scans and aggregations
    should grow with N (about the ratio of the sizes), traversals from one node stay flat."""
    lo, hi = min(ns), max(ns)
    out = ["### tarn's growth from N = %d to N = %d (size ratio %g)" % (lo, hi, hi / lo), "",
           "| query | tarn at %d | tarn at %d | growth | expected |" % (lo, hi), "|---|---|---|---|---|"]
    for name in ANCHORED + WHOLE_GRAPH:
        a, b = medians.get((lo, name)), medians.get((hi, name))
        growth = "-"
        if a and b and not (math.isnan(a) or math.isnan(b)):
            growth = "%.2f" % (b / a)
        expected = "flat (about 1)" if name in ANCHORED else "linear (about %g)" % (hi / lo)
        out.append("| `%s` | %s | %s | %s | %s |" % (name, seconds_text(a), seconds_text(b), growth,
                                                    expected))
    out.append("")
    return out


def latency_lines(module_path, n, timeout_s):
    """Runs bench/query_latency.py; -> table rows for its queries, the target beside the
    200-character one."""
    script = os.path.join(HERE, "..", "query_latency.py")
    try:
        done = subprocess.run([sys.executable, script, "--module-path", module_path, "--n", str(n),
                               "--calls", "5000"], capture_output=True, text=True,
                              timeout=timeout_s)
    except subprocess.TimeoutExpired:
        return ["| query latency | killed after %.0f s (timeout) | | |" % timeout_s]
    if done.returncode != 0:
        tail = (done.stderr.strip().splitlines() or ["?"])[-1]
        return ["| query latency | failed: %s | | |" % tail.replace("|", "/")]
    rows = []
    for line in done.stdout.splitlines()[1:]:
        parts = line.split()
        if len(parts) != 4:
            continue
        name, chars, median_us = parts[0], int(parts[1]), float(parts[2])
        target, met = "-", "-"
        if name.startswith("query_200"):
            target = "< %.0f µs" % (QUERY_200_TARGET_S * 1e6)
            met = met_text(median_us * 1e-6, QUERY_200_TARGET_S)
        rows.append("| `%s` (%d characters) | %.1f µs | %s | %s |" % (name, chars, median_us, target,
                                                                     met))
    return rows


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
    ns = [int(x) for x in a.n.split(",")]
    medians = {}
    for n in ns:
        tarn_out = os.path.join(a.out, "tarn-n%d.tsv" % n)
        peer_out = os.path.join(a.out, "peer-t1-n%d.tsv" % n)
        sys.stderr.write("== N=%d: tarn\n" % n)
        tarn_run = run_child("tarn", [sys.executable, "bench_tarn.py", "--n", str(n),
                                      "--module-path", module_path] + extra,
                             tarn_out, env, a.timeout)
        sys.stderr.write("== N=%d: peer\n" % n)
        peer_run = run_child("peer", ["node", "bench_kuzu.js", "--n", str(n),
                                      "--threads", "1"] + extra,
                             peer_out, env, a.timeout)
        tarn_result = read_result(tarn_out)
        for name, line in tarn_result[0].items():
            medians[(n, name)] = line[0]
        report += table_for(n, workload, tarn_result, read_result(peer_out),
                            tarn_run[0], peer_run[0], (tarn_run[1], peer_run[1]),
                            (tarn_run, peer_run))
        if not a.only:
            sys.stderr.write("== N=%d: tarn query latency\n" % n)
            report += ["| per call, end to end from Python, one row read (tarn) | median | target |"
                       " target met |", "|---|---|---|---|"]
            report += latency_lines(module_path, n, a.timeout)
            report.append("")
    if len(ns) > 1 and not a.only:
        report += growth_table(ns, medians)
    text = "\n".join(report)
    print(text)
    with open(os.path.join(a.out, "summary.md"), "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    main()
