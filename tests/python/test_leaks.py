"""No reference or memory leaks across many execute calls and row reads."""
import gc
import os
import sys

import pytest

import tarn


def _rss_kib():
    with open("/proc/self/statm") as statm:
        pages = int(statm.read().split()[1])
    import resource
    return pages * resource.getpagesize() // 1024


def test_arguments_are_not_kept_or_leaked():
    g = tarn.Graph()
    key_text = "k" + str(12345)
    value = 10 ** 12 + 7
    labels = ["Person"]
    properties = {key_text: value}
    before = [sys.getrefcount(o) for o in (key_text, value, labels, properties)]
    for _ in range(1000):
        g.create_node(labels, properties)
        g.execute("RETURN $v AS v", {"v": value})
    assert [sys.getrefcount(o) for o in (key_text, value, labels, properties)] == before


def test_texts_a_graph_remembers_are_let_go_with_it():
    # An interned text is the object a graph's remembered type, label and key texts hold.
    name = sys.intern("Remembered" + str(7))
    before = sys.getrefcount(name)
    for _ in range(50):
        g = tarn.Graph()
        g.create_node([name], {name: 1})
        g.create_relationship(1, 1, name, {name: 2})
        g.clear()
        g.create_node([name], {name: 3})
        del g
    assert sys.getrefcount(name) == before


# The sanitizer's allocator keeps freed memory in quarantine, so RSS says nothing there.
@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="RSS is not flat under ASan")
def test_rss_stays_flat_over_100000_calls():
    g = tarn.Graph()
    query = "UNWIND [1, 2] AS x RETURN x, $p AS p, {k: [x, 'text'], f: 1.5} AS m"

    def loop(count):
        for i in range(count):
            result = g.execute(query, {"p": [i, "s", {"d": None}]})
            for row in result:
                row["m"]["k"]
            result[1]
            result.to_list()

    loop(20000)
    gc.collect()
    start = _rss_kib()
    loop(100000)
    gc.collect()
    assert _rss_kib() - start < 4096


def test_objects_a_result_shares_between_rows_are_released_with_it():
    # A result hands the same str objects to every row: its column names as keys, recurring
    # map keys and labels, a column's repeated text. Reading rows must leave their counts
    # where they were, and freeing the result must let go of its own references.
    g = tarn.Graph()
    for i in range(3):
        g.create_node(["Label" + "x" * 5], {"key" + "y" * 5: "value" + "z" * 5})
    wide = ", ".join(f"n.{'key' + 'y' * 5} AS c{i}" for i in range(8))
    query = f"MATCH (n) RETURN n AS node, n.{'key' + 'y' * 5} AS `column name`, {wide}"
    result = g.execute(query)
    first = result[0]
    column_key = next(iter(first))
    text = first["column name"]
    node = first["node"]
    label = node["labels"][0]
    property_key = next(iter(node["properties"]))
    del first, node
    unshared = "".join(["not", "shared"])  # held here the same way, and nowhere else
    shared = (column_key, text, label, property_key, unshared)
    before = [sys.getrefcount(o) for o in shared]
    for _ in range(50):
        list(result)
        result.to_list()
        [result[i] for i in range(len(result))]
        result.columns
    assert [sys.getrefcount(o) for o in shared] == before
    del result
    gc.collect()
    counts = [sys.getrefcount(o) for o in shared]
    assert counts == [counts[-1]] * len(shared)
