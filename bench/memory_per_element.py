#!/usr/bin/env python3
"""Memory per node and per relationship, measured as RSS growth of a fresh process.

    python3 bench/memory_per_element.py --module-path build/python [--nodes N] [--relationships M]

Each case runs in its own child process: RSS is read, the elements are created through
create_node / create_relationship (ids are not kept, so nothing but the graph grows), RSS is
read again and the growth divided by the number of elements. The node case with properties
uses three small ones (id integer, name short text, age integer); the relationship case one
integer. Relationships run between the nodes of a graph of 100,000 nodes without properties,
whose own growth is measured first and subtracted.
"""
import argparse
import os
import subprocess
import sys

CASES = {
    "node, no properties": "nodes_plain",
    "node, 3 small properties": "nodes_props",
    "relationship, no properties": "rels_plain",
    "relationship, 1 integer property": "rels_props",
}


def rss_bytes():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS")


def child(kind, count, base_nodes):
    import tarn
    g = tarn.Graph()
    labels = ["Person"]
    if kind.startswith("rels"):
        for _ in range(base_nodes):
            g.create_node(labels, {})
    before = rss_bytes()
    if kind == "nodes_plain":
        for _ in range(count):
            g.create_node(labels, {})
    elif kind == "nodes_props":
        for i in range(count):
            g.create_node(labels, {"id": i, "name": "P%d" % i, "age": 18 + i % 60})
    elif kind == "rels_plain":
        for i in range(count):
            g.create_relationship(1 + i % base_nodes, 1 + (i * 7919) % base_nodes, "KNOWS", {})
    else:
        for i in range(count):
            g.create_relationship(1 + i % base_nodes, 1 + (i * 7919) % base_nodes, "KNOWS",
                                  {"since": 1990 + i % 35})
    after = rss_bytes()
    print((after - before) / count)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--module-path", required=True)
    ap.add_argument("--nodes", type=int, default=100_000)
    ap.add_argument("--relationships", type=int, default=1_000_000)
    ap.add_argument("--base-nodes", type=int, default=100_000)
    ap.add_argument("--child", help=argparse.SUPPRESS)
    a = ap.parse_args()
    sys.path.insert(0, os.path.abspath(a.module_path))
    if a.child:
        count = a.nodes if a.child.startswith("nodes") else a.relationships
        child(a.child, count, a.base_nodes)
        return
    print("| element | bytes each (RSS growth) | elements |")
    print("|---|---|---|")
    for label, kind in CASES.items():
        count = a.nodes if kind.startswith("nodes") else a.relationships
        out = subprocess.run([sys.executable, __file__, "--module-path", a.module_path,
                              "--nodes", str(a.nodes), "--relationships", str(a.relationships),
                              "--base-nodes", str(a.base_nodes), "--child", kind],
                             capture_output=True, text=True, check=True).stdout
        print("| %s | %.0f | %d |" % (label, float(out), count))


if __name__ == "__main__":
    main()
