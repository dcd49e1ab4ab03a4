"""MATCH against a brute-force enumerator on small random graphs, compared as multisets.

The enumerator walks every way a chain can lie on the graph: single steps in either
direction, variable-length steps with their bounds, no relationship twice in one chain, an
undirected variable-length step keeping one of two walks over the same relationships in
opposite orders between the same ends, and a repeated variable closing a cycle.
"""
import collections
import random

import pytest

import tarn

TYPES = ["A", "B"]
LABELS = ["X", "Y"]


def random_graph(rng):
    nodes = [rng.choice(LABELS) for _ in range(rng.randint(1, 6))]
    rels = [(rng.randrange(len(nodes)), rng.randrange(len(nodes)), rng.choice(TYPES))
            for _ in range(rng.randint(0, 9))]
    return nodes, rels


def create_text(nodes, rels):
    parts = [f"(n{i}:{label})" for i, label in enumerate(nodes)]
    parts += [f"(n{s})-[:{t}]->(n{e})" for s, e, t in rels]
    return "CREATE " + ", ".join(parts)


def random_pattern(rng):
    steps = []
    for _ in range(rng.randint(1, 3)):
        direction = rng.choice(["out", "in", "both"])
        rel_type = rng.choice([None, None, "A", "B"])
        length = None
        if rng.random() < 0.4:
            low = rng.randint(0, 2)
            length = (low, rng.randint(max(low, 1), 3))
        label = rng.choice([None, None, None, "X", "Y"])
        steps.append((direction, rel_type, length, label))
    start_label = rng.choice([None, None, "X"])
    closes = rng.random() < 0.2
    return start_label, steps, closes


def pattern_text(pattern):
    start_label, steps, closes = pattern
    text = "(n0" + (f":{start_label}" if start_label else "") + ")"
    for i, (direction, rel_type, length, label) in enumerate(steps):
        inner = f"r{i}" + (f":{rel_type}" if rel_type else "")
        if length is not None:
            inner += f"*{length[0]}..{length[1]}"
        node_var = "n0" if closes and i == len(steps) - 1 else f"n{i + 1}"
        node = "(" + node_var + (f":{label}" if label else "") + ")"
        left, right = {"out": ("-", "->"), "in": ("<-", "-"), "both": ("-", "-")}[direction]
        text += f"{left}[{inner}]{right}{node}"
    return text


def return_text(pattern):
    _, steps, closes = pattern
    items = ["id(n0) AS n0"]
    for i, (direction, _, length, _) in enumerate(steps):
        if length is None:
            items.append(f"id(r{i}) AS r{i}")
        else:
            items.append(f"[x IN r{i} | id(x)] AS r{i}")
        if not (closes and i == len(steps) - 1):
            items.append(f"id(n{i + 1}) AS n{i + 1}")
    return "RETURN " + ", ".join(items)


def canonical(row, pattern):
    """Undirected variable-length lists are compared as sets: which of two reversed walks an
    input row keeps is the search's choice."""
    _, steps, _ = pattern
    out = []
    for key, value in sorted(row.items()):
        if key.startswith("r") and isinstance(value, list):
            step = steps[int(key[1:])]
            value = tuple(sorted(value)) if step[0] == "both" else tuple(value)
        out.append((key, value))
    return tuple(out)


def candidates(rels, node, direction):
    for rid, (s, e, t) in enumerate(rels, start=1):
        if direction in ("out", "both") and s == node:
            yield rid, e, t
        elif direction in ("in", "both") and e == node:
            yield rid, s, t


def enumerate_rows(nodes, rels, pattern):
    start_label, steps, closes = pattern
    rows = []

    def node_ok(node, label):
        return label is None or nodes[node] == label

    def trails(node, direction, rel_type, low, high, used):
        found = []

        def walk(current, path):
            if low <= len(path):
                found.append((list(path), current))
            if len(path) == high:
                return
            for rid, other, t in candidates(rels, current, direction):
                if rid in used or rid in path or (rel_type and t != rel_type):
                    continue
                path.append(rid)
                walk(other, path)
                path.pop()

        walk(node, [])
        return found

    def step(i, node, used, binding):
        if i == len(steps):
            rows.append(dict(binding))
            return
        direction, rel_type, length, label = steps[i]
        last = closes and i == len(steps) - 1
        if length is None:
            results = [([rid], other) for rid, other, t in candidates(rels, node, direction)
                       if rid not in used and (not rel_type or t == rel_type)]
        else:
            results = trails(node, direction, rel_type, length[0], length[1], used)
            if direction == "both":
                seen, kept = set(), []
                for path, end in results:
                    key = (min(node, end), max(node, end), min(tuple(path), tuple(reversed(path))))
                    if key not in seen:
                        seen.add(key)
                        kept.append((path, end))
                results = kept
        for path, end in results:
            if not node_ok(end, label) or (last and end != binding["n0"] - 1):
                continue
            extended = dict(binding)
            extended[f"r{i}"] = path[0] if length is None else path
            if not last:
                extended[f"n{i + 1}"] = end + 1
            step(i + 1, end, used | set(path), extended)

    for start in range(len(nodes)):
        if node_ok(start, start_label):
            step(0, start, frozenset(), {"n0": start + 1})
    return rows


def normalise(rows, pattern):
    return collections.Counter(canonical(row, pattern) for row in rows)


@pytest.mark.parametrize("seed", range(300))
def test_match_agrees_with_brute_force(seed):
    rng = random.Random(seed)
    nodes, rels = random_graph(rng)
    graph = tarn.Graph()
    graph.execute(create_text(nodes, rels))
    for _ in range(3):
        pattern = random_pattern(rng)
        query = f"MATCH {pattern_text(pattern)} {return_text(pattern)}"
        got = graph.execute(query).to_list()
        want = enumerate_rows(nodes, rels, pattern)
        assert normalise(got, pattern) == normalise(want, pattern), query


def test_dense_graph_terminates_with_every_trail():
    # Four nodes, every ordered pair joined: a long but finite unbounded search.
    nodes = ["X"] * 4
    rels = [(s, e, "A") for s in range(4) for e in range(4) if s != e]
    graph = tarn.Graph()
    graph.execute(create_text(nodes, rels))
    pattern = ("X", [("out", None, (1, len(rels)), None)], False)
    [row] = graph.execute("MATCH (n0) WHERE id(n0) = 1 MATCH (n0)-[*]->(m) "
                          "RETURN count(*) AS c").to_list()
    want = [r for r in enumerate_rows(nodes, rels, pattern) if r["n0"] == 1]
    assert row["c"] == len(want)
