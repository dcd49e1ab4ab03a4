#!/usr/bin/env python3
"""Per-call cost of short queries that touch one node, end to end from Python.

    python3 bench/query_latency.py --module-path build/python [--n 100000] [--calls 20000]

Loads N persons (id, name, age) through Graph.create_node, then times Graph.execute on each
query below, every call reading its one row as a dict: parse, build, execute and conversion
included. Prints the median and the 10th percentile per call in microseconds (a median of
single calls, so a busy machine shows in the spread rather than in the figure).
"""
import argparse
import os
import statistics
import sys
import time

# One anchor ({id: $id}) and about 200 characters of filters and projections.
QUERY_200 = ("MATCH (p:Person {id: $id}) WHERE p.age >= $lo AND p.age <= $hi "
             "AND p.name STARTS WITH 'Person' "
             "RETURN p.id AS id, p.name AS name, p.age AS age, p.age + 1 AS next_age, "
             "toUpper(p.name) AS shout_name")
# name, text of the k-th call, parameters of a call on person i. The `unseen` form gives every
# call a text of its own (a different literal), so parsing and building are paid on each call.
QUERIES = (
    ("return_1", lambda k: "RETURN 1 AS one", lambda i: {}),
    ("point_lookup", lambda k: "MATCH (p:Person {id: $id}) RETURN p.name AS name",
     lambda i: {"id": i}),
    ("query_200", lambda k: QUERY_200, lambda i: {"id": i, "lo": 0, "hi": 200}),
    ("query_200_unseen", lambda k: QUERY_200.replace("p.age + 1", "p.age + %d" % (100000 + k)),
     lambda i: {"id": i, "lo": 0, "hi": 200}),
)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--module-path", required=True)
    ap.add_argument("--n", type=int, default=100000)
    ap.add_argument("--calls", type=int, default=20000)
    ap.add_argument("--only", help="comma-separated query names")
    a = ap.parse_args()
    sys.path.insert(0, os.path.abspath(a.module_path))
    import tarn

    g = tarn.Graph()
    for i in range(a.n):
        g.create_node(["Person"], {"id": i, "name": "Person %d" % i, "age": 18 + i % 63})
    only = set(a.only.split(",")) if a.only else None
    print("%-16s %6s %10s %10s" % ("query", "chars", "median_us", "p10_us"))
    for name, text_of, params in QUERIES:
        if only and name not in only:
            continue
        ids = [(i * 7919) % a.n for i in range(a.calls)]
        for i in ids[:1000]:  # warm-up
            list(g.execute(text_of(0), params(i)))
        times = []
        clock = time.perf_counter
        for k, i in enumerate(ids):
            text, p = text_of(k), params(i)
            t0 = clock()
            rows = list(g.execute(text, p))
            times.append(clock() - t0)
            if len(rows) != 1:
                sys.exit("%s: expected one row for id %d, got %d" % (name, i, len(rows)))
        times.sort()
        print("%-16s %6d %10.1f %10.1f" % (name, len(text_of(0)), statistics.median(times) * 1e6,
                                           times[len(times) // 10] * 1e6))


if __name__ == "__main__":
    main()
