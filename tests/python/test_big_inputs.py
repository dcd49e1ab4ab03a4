"""Big inputs cost time linear in their size: property maps of many keys, texts built piece by
piece, long lines in a parse error, and the size limits of what `+` builds.

The sizes are chosen so that a quadratic cost would take minutes where a linear one takes well
under a second; the time bounds are generous enough for a loaded machine."""
import time

import pytest

import tarn

KEYS = 200_000  # quadratic in this: minutes; linear: a fraction of a second
SLOW = 30.0  # seconds; what only a quadratic cost reaches


def big_map(count, offset=0):
    return {f"k{i}": i + offset for i in range(count)}


def timed(function):
    start = time.monotonic()
    result = function()
    elapsed = time.monotonic() - start
    assert elapsed < SLOW, f"took {elapsed:.1f} s"
    return result


def error_of(query, params=None):
    with pytest.raises(RuntimeError) as info:
        tarn.Graph().execute(query, params).to_list()
    return str(info.value)


# ---- Property maps of many keys ----------------------------------------------------------------

# Each way of writing a whole map, on a node and on a relationship, then every way of reading
# it back: in full, one key, the keys.
WRITES = [
    ("create node", None, "CREATE (x:X $m)"),
    ("create relationship", None, "CREATE ()-[x:X $m]->()"),
    ("merge node", None, "MERGE (x:X $m)"),
    ("set += on node", "CREATE (:X)", "MATCH (x:X) SET x += $m"),
    ("set += on relationship", "CREATE ()-[:X]->()", "MATCH ()-[x:X]->() SET x += $m"),
    ("set = on node", "CREATE (:X {old: 1})", "MATCH (x:X) SET x = $m"),
]
READS = {
    "node": "MATCH (x:X) RETURN properties(x) AS p, x.k{last} AS v, size(keys(x)) AS n",
    "relationship": "MATCH ()-[x:X]->() RETURN properties(x) AS p, x.k{last} AS v, "
                    "size(keys(x)) AS n",
}


@pytest.mark.parametrize("name,setup,write", WRITES, ids=[w[0] for w in WRITES])
def test_a_map_of_many_keys_is_stored_and_read_back_whole_in_order(name, setup, write):
    g = tarn.Graph()
    if setup:
        g.execute(setup)
    m = big_map(KEYS)
    timed(lambda: g.execute(write, {"m": m}))
    read = READS["relationship" if "relationship" in name else "node"]
    rows = timed(lambda: g.execute(read.format(last=KEYS - 1)).to_list())
    assert len(rows) == 1
    assert list(rows[0]["p"].items()) == list(m.items())
    assert rows[0]["v"] == KEYS - 1 and rows[0]["n"] == KEYS


@pytest.mark.parametrize("target,setup", [
    ("(x:X)", "CREATE (:X $old)"),
    ("()-[x:X]->()", "CREATE ()-[:X $old]->()"),
])
def test_merging_a_big_map_replaces_in_place_and_appends_in_order(target, setup):
    # Half the keys are there already: they keep their places with the new values, the new
    # keys follow in the map's order, and the old keys the map lacks stay.
    g = tarn.Graph()
    old = {f"k{i}": -i for i in range(0, KEYS, 2)}
    old["kept"] = "yes"
    g.execute(setup, {"old": old})
    new = big_map(KEYS, offset=1)
    timed(lambda: g.execute(f"MATCH {target} SET x += $m", {"m": new}))
    expected = {key: new.get(key, value) for key, value in old.items()}
    expected.update(new)
    rows = g.execute(f"MATCH {target} RETURN properties(x) AS p").to_list()
    assert list(rows[0]["p"].items()) == list(expected.items())


def test_removing_from_a_big_map_keeps_the_others_in_order():
    g = tarn.Graph()
    m = big_map(KEYS)
    g.execute("CREATE (:X $m)", {"m": m})
    timed(lambda: g.execute(f"MATCH (x:X) REMOVE x.k0, x.k{KEYS // 2}, x.k{KEYS - 1}"))
    del m["k0"], m[f"k{KEYS // 2}"], m[f"k{KEYS - 1}"]
    rows = g.execute("MATCH (x:X) RETURN properties(x) AS p").to_list()
    assert list(rows[0]["p"].items()) == list(m.items())


def test_a_parameter_map_of_many_keys_is_read_by_key():
    m = big_map(KEYS)
    rows = timed(lambda: tarn.Graph().execute(
        f"RETURN $m.k{KEYS - 1} AS v, size(keys($m)) AS n, $m.missing AS none", {"m": m}
    ).to_list())
    assert rows == [{"v": KEYS - 1, "n": KEYS, "none": None}]
