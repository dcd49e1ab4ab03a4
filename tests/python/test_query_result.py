"""QueryResult and its iterator: length, indexing, iteration, to_list, columns, printing,
and the row dicts every way of reading gives."""
import gc
import weakref

import pytest

import tarn


@pytest.fixture
def three():
    return tarn.Graph().execute("UNWIND [1, 2, 3] AS x RETURN x")


def test_length_and_indexing(three):
    assert len(three) == 3
    assert [three[0], three[2], three[-1], three[-3]] == [{"x": 1}, {"x": 3}, {"x": 3}, {"x": 1}]
    assert three[True] == {"x": 2}


@pytest.mark.parametrize("idx,exception,message", [
    (3, ValueError, "Index out of range"),
    (-4, ValueError, "Index out of range"),
    (2 ** 63 - 1, ValueError, "Index out of range"),
    (-(2 ** 63), ValueError, "Index out of range"),
    (2 ** 64, OverflowError, None),
    (slice(0, 1), TypeError, "argument 'idx': "),
    ("0", TypeError, "argument 'idx': "),
    (0.0, TypeError, "argument 'idx': "),
])
def test_bad_indexes(three, idx, exception, message):
    with pytest.raises(exception) as info:
        three[idx]
    assert type(info.value) is exception
    if exception is ValueError:
        assert str(info.value) == message
    elif message is not None:
        assert str(info.value).startswith(message)
    else:
        assert not str(info.value).startswith("argument")


def test_iteration_is_repeatable_and_stays_exhausted(three):
    assert list(three) == list(three) == three.to_list() == [{"x": 1}, {"x": 2}, {"x": 3}]
    it = iter(three)
    assert iter(it) is it
    assert [next(it) for _ in range(3)] == [{"x": 1}, {"x": 2}, {"x": 3}]
    for _ in range(2):
        with pytest.raises(StopIteration):
            next(it)


def test_iterator_keeps_its_result_alive():
    it = iter(tarn.Graph().execute("UNWIND [1, 2] AS x RETURN x"))
    assert list(it) == [{"x": 1}, {"x": 2}]


def test_rows_are_fresh_dicts(three):
    first = three[0]
    first["x"] = 99
    assert three[0] == {"x": 1}
    assert three[0] is not three[0]


def test_columns_is_a_read_only_copy(three):
    columns = three.columns
    columns.append("y")
    assert three.columns == ["x"]
    with pytest.raises(AttributeError):
        three.columns = ["z"]


@pytest.mark.parametrize("query,text", [
    ("UNWIND [1, 2] AS x RETURN x, x AS `a\"b`", 'QueryResult(columns=["x", "a\\"b"], rows=2)'),
    ("RETURN 1 AS `it's`, 2 AS `tab\tnew\nline\\`",
     'QueryResult(columns=["it\'s", "tab\\tnew\\nline\\\\"], rows=1)'),
    ("RETURN 1 AS `e\u0301\u00a0`", 'QueryResult(columns=["e\\u{301}\\u{a0}"], rows=1)'),
    pytest.param("CREATE (n)", "QueryResult(columns=[], rows=0)"),
])
def test_repr(query, text):
    assert repr(tarn.Graph().execute(query)) == text


def test_union_rows_leave_out_columns_they_lack():
    result = tarn.Graph().execute("RETURN 1 AS a UNION RETURN 2 AS b")
    assert result.columns == ["a"]
    assert result.to_list() == [{"a": 1}, {}]


def test_truth_follows_length():
    g = tarn.Graph()
    assert g.execute("RETURN 1 AS x")
    assert not g.execute("UNWIND [] AS x RETURN x")


# Rows of a UNION keep the schema of the part that made them: here (a, b), then (b, a), then
# only b, so a reader that keeps a row's column places must find them again at each change.
MIXED_SCHEMAS = ("UNWIND [1, 2] AS x RETURN x AS a, -x AS b "
                 "UNION ALL UNWIND [3, 4] AS x RETURN x AS b, -x AS a "
                 "UNION ALL RETURN 5 AS b "
                 "UNION ALL RETURN 6 AS a, -6 AS b")
MIXED_ROWS = [{"a": 1, "b": -1}, {"a": 2, "b": -2}, {"a": -3, "b": 3}, {"a": -4, "b": 4},
              {"b": 5}, {"a": 6, "b": -6}]


def test_rows_of_several_schemas_in_every_reading_order():
    result = tarn.Graph().execute(MIXED_SCHEMAS)
    assert result.columns == ["a", "b"]
    assert result.to_list() == list(result) == MIXED_ROWS
    assert [list(row) for row in result] == [["a", "b"]] * 4 + [["b"], ["a", "b"]]
    backwards = [result[i] for i in range(len(result) - 1, -1, -1)]
    assert backwards == MIXED_ROWS[::-1]
    assert [result[i] for i in (4, 0, 4, 2, 5)] == [MIXED_ROWS[i] for i in (4, 0, 4, 2, 5)]


@pytest.mark.parametrize("count", [1, 3])  # a result of one row is converted on its own
def test_reads_of_one_row_are_equal_and_independent(count):
    g = tarn.Graph()
    for _ in range(count):
        g.create_node(["Person"], {"name": "Ann", "tags": ["a", "b"], "m": 1})
    query = "MATCH (p) RETURN p, p.name AS name, p.tags AS tags, {k: [1, {j: 2}]} AS m"
    result = g.execute(query)
    first, second = result[0], result.to_list()[0]
    assert first == second == next(iter(result))
    # Change every mutable level of one read; no later read may see it.
    first["name"] = "changed"
    first["tags"].append("c")
    first["m"]["k"][1]["j"] = 99
    first["p"]["labels"].append("Other")
    first["p"]["properties"]["name"] = "Bob"
    first["p"]["properties"]["tags"].clear()
    del second["p"]
    rows = [result[i] for i in range(count)]
    for again in rows + list(result) + result.to_list():
        assert again == {"p": {"_type": "Node", "id": again["p"]["id"], "labels": ["Person"],
                               "properties": {"name": "Ann", "tags": ["a", "b"], "m": 1}},
                         "name": "Ann", "tags": ["a", "b"], "m": {"k": [1, {"j": 2}]}}
    assert sorted(row["p"]["id"] for row in rows) == list(range(1, count + 1))


def test_repeated_values_keep_their_exact_kind():
    # Neighbouring equal values may be handed out as one object; values that only compare
    # equal across kinds (1, 1.0, true, '1') or floats that differ in sign must not be.
    values = [1, 1, 1.0, 1, True, 1, "1", "1", 1, 2 ** 40, 2 ** 40, -(2 ** 63), -(2 ** 63), "a",
              "a", "ab", "a", None, "a", 0, 0.0, -0.0, 0.0, 0, False, 0, "", "", "é", "é", "e"]
    got = [row["x"] for row in tarn.Graph().execute("UNWIND $v AS x RETURN x", {"v": values})]
    assert [(type(v), repr(v)) for v in got] == [(type(v), repr(v)) for v in values]


def test_recurring_texts_in_any_order_read_as_themselves():
    # Texts that recur far apart and in no order, more of them than any table of recent texts
    # keeps, some long, some not ASCII, some equal but for their length; read from the store
    # (equal texts there may share one value) and from a parameter.
    words = [f"w{i % 1500}" + "é" * (i % 3) for i in range(0, 6000, 7)]
    words += ["a" * 300, "a" * 299, "", "\U0001f600", "Milo Moreau", "Milo Morea"] * 5
    texts = [words[(i * 7919) % len(words)] for i in range(4 * len(words))]
    g = tarn.Graph()
    g.execute("UNWIND range(0, size($t) - 1) AS i CREATE (:T {i: i, s: $t[i]})", {"t": texts})
    stored = [row["s"] for row in g.execute("MATCH (t:T) RETURN t.s AS s ORDER BY t.i")]
    unwound = [row["s"] for row in g.execute("UNWIND $t AS s RETURN s, 1 AS one", {"t": texts})]
    assert stored == unwound == texts
    assert g.execute("MATCH (t:T) RETURN t.s AS s, t.i AS i ORDER BY i DESC").to_list() == [
        {"s": s, "i": i} for i, s in reversed(list(enumerate(texts)))]


@pytest.mark.parametrize("name", ["名前", "clé é", "\U0001f600 x", "a" * 300, "Straße"])
def test_non_ascii_and_long_column_names(name):
    escaped = name.replace("`", "``")
    result = tarn.Graph().execute(f"UNWIND [1, 2] AS x RETURN x AS `{escaped}`, 'v' AS `{escaped}2`")
    assert result.columns == [name, name + "2"]
    assert result.to_list() == [{name: 1, name + "2": "v"}, {name: 2, name + "2": "v"}]
    assert [list(row) for row in result] == [[name, name + "2"]] * 2


def test_many_columns_keep_their_order():
    count = 150
    items = ", ".join(f"x + {i} AS c{(i * 37) % count}" for i in range(count))
    result = tarn.Graph().execute(f"UNWIND [0, 1000] AS x RETURN {items}")
    names = [f"c{(i * 37) % count}" for i in range(count)]
    assert result.columns == names
    for row, x in zip(result, [0, 1000]):
        assert list(row) == names
        assert list(row.values()) == [x + i for i in range(count)]


def test_wide_rows_lacking_columns_and_changed_after_reading():
    # Rows too wide for a new dict's first table; the second part's rows lack c3 and hold the
    # others in the opposite order.
    names = [f"c{i}" for i in range(9)]
    first = ", ".join(f"{i} AS {name}" for i, name in enumerate(names))
    second = ", ".join(f"{-i} AS {names[i]}" for i in reversed(range(9)) if i != 3)
    result = tarn.Graph().execute(f"UNWIND [1, 2] AS x RETURN {first} "
                                  f"UNION ALL UNWIND [1, 2] AS x RETURN {second}")
    wide = {name: i for i, name in enumerate(names)}
    narrow = {name: -i for i, name in enumerate(names) if i != 3}
    expected = [wide, wide, narrow, narrow]
    for _ in range(2):
        rows = result.to_list()
        assert rows == expected
        assert [list(row) for row in rows] == [list(row) for row in expected]
        rows[0]["c0"] = "changed"
        rows[0]["extra"] = 1
        del rows[1]["c1"]
        rows[2].clear()
    assert [result[i] for i in (3, 0, 2, 1)] == [narrow, wide, narrow, wide]
    changed = result[0]
    changed["c0"] = "changed"
    changed["extra"] = 1
    del changed["c1"]
    assert [list(result[i].items()) for i in (1, 0)] == [list(wide.items())] * 2


def test_many_distinct_map_keys_and_labels():
    # More distinct keys than any cache of recurring texts keeps, some long, some not ASCII.
    keys = [f"k{i}" for i in range(200)] + ["é" * 30, "long" * 20, "\U0001f600"]
    properties = {key: i for i, key in enumerate(keys)}
    labels = [f"L{i}" for i in range(100)]
    g = tarn.Graph()
    g.create_node(labels, properties)
    g.create_node(labels[::-1], dict(reversed(properties.items())))
    rows = g.execute("MATCH (n) RETURN n, properties(n) AS m ORDER BY n.k0").to_list()
    for row, want_labels, want in zip(rows, [labels, labels[::-1]],
                                      [properties, dict(reversed(properties.items()))]):
        assert row["n"]["labels"] == want_labels
        assert list(row["n"]["properties"].items()) == list(want.items())
        assert row["m"] == want


def test_a_row_read_while_a_row_converts_is_right_for_both():
    # The collector runs its callbacks in the middle of a conversion (a dict is allocated
    # there); a callback that reads other rows of the same result, of another schema, must
    # neither see nor disturb the conversion it interrupted.
    result = tarn.Graph().execute(MIXED_SCHEMAS)
    seen = []

    def read_during_collection(phase, info):
        if phase == "start" and len(seen) < 200:
            index = (len(seen) * 5 + 2) % len(MIXED_ROWS)
            seen.append((index, result[index]))

    threshold = gc.get_threshold()
    gc.callbacks.append(read_during_collection)
    gc.set_threshold(1)
    try:
        rows = [result.to_list() for _ in range(3)] + [list(result)]
    finally:
        gc.set_threshold(*threshold)
        gc.callbacks.remove(read_during_collection)
    assert rows == [MIXED_ROWS] * 4
    assert seen
    assert all(row == MIXED_ROWS[index] for index, row in seen)


# An iterator makes its rows a run at a time (8 rows, then as many as it has given, up to 512),
# and a long run under a pause of the collector: every reading order must see the same rows,
# whatever the run boundaries.
def _numbered(count):
    return tarn.Graph().execute(
        "UNWIND range(1, $n) AS i RETURN i, 'name ' + toString(i % 7) AS name, [i, i % 3] AS pair",
        {"n": count})


def _want(count):
    return [{"i": i, "name": "name %d" % (i % 7), "pair": [i, i % 3]} for i in range(1, count + 1)]


@pytest.mark.parametrize("count", [0, 1, 2, 7, 8, 9, 17, 63, 64, 65, 129, 700, 1500])
def test_every_reading_order_of_a_long_result_agrees(count):
    result, want = _numbered(count), _want(count)
    assert list(result) == result.to_list() == [result[i] for i in range(count)] == want
    # Two iterators in turn, reads by index between their steps, one stopping halfway.
    first, second = iter(result), iter(result)
    half = []
    for k in range(count // 2):
        half.append(next(first))
        assert next(second) == want[k]
        assert result[count - 1 - k] == want[count - 1 - k]
    assert half + list(first) == want
    assert half + [next(second) for _ in range(count - count // 2)] == want
    with pytest.raises(StopIteration):
        next(second)


FAILING_ROW = ("UNWIND range(0, 199) AS i RETURN CASE WHEN i = 150 "
               "THEN reduce(acc = 0, j IN range(1, 1200) | [acc]) ELSE i END AS x")


def test_a_row_that_cannot_be_converted_fails_at_its_own_read():
    result = tarn.Graph().execute(FAILING_ROW)
    it, got = iter(result), []
    for _ in range(200):
        try:
            got.append(next(it)["x"])
        except RuntimeError as error:
            got.append(str(error))
    assert got[:150] == list(range(150)) and got[151:] == list(range(151, 200))
    assert "nested deeper than" in got[150]
    with pytest.raises(StopIteration):
        next(it)
    with pytest.raises(RuntimeError, match="nested deeper than"):
        result.to_list()
    assert gc.isenabled()


@pytest.mark.parametrize("read", [list, tarn.QueryResult.to_list, lambda r: next(iter(r)),
                                  lambda r: r[5], lambda r: list(zip(range(300), r))],
                         ids=["list", "to_list", "first", "index", "partly"])
def test_the_collector_is_left_as_the_caller_had_it(read):
    result = _numbered(2000)
    try:
        for enabled in (True, False, True):
            gc.enable() if enabled else gc.disable()
            read(result)
            assert gc.isenabled() is enabled
    finally:
        gc.enable()


def test_a_long_read_starts_no_collection_and_leaves_the_due_one_to_the_next_allocation():
    result = _numbered(5000)
    starts = []

    def count_starts(phase, info):
        if phase == "start":
            starts.append(info["generation"])

    class Cycle:
        pass

    def allocate():
        return []

    gc.collect()
    cycle = Cycle()
    cycle.itself = cycle
    alive = weakref.ref(cycle)
    del cycle
    gc.callbacks.append(count_starts)
    try:
        rows = list(result)
        during = len(starts)
        allocate()
        allocate()
    finally:
        gc.callbacks.remove(count_starts)
    assert rows == _want(5000)
    assert during == 0
    assert alive() is None


# Every kind of value, with repeats from row to row, read through the result's converter in
# runs (iteration, to_list, indexing) and through the converter of a one-row result: the
# same rows, kinds included (repr tells 1 from 1.0 from True).
EVERY_KIND = ("UNWIND $is AS i MATCH p = (a:K {k: i % 3})-[r:R]->(b) "
              "RETURN i, i % 2 = 0 AS flag, null AS nothing, 1.5 * i AS f, 0.0 / 0.0 AS nan, "
              "toString(i % 4) AS t, 'é' + toString(i % 2) + '\\u0000' AS odd, "
              "[i % 2, 'x', null, [1.0]] AS l, {k: i % 2, s: 'v', n: null} AS m, a, r, p, "
              "duration({days: i % 3, seconds: 1}) AS d, date('2020-01-01') AS day, "
              "9223372036854775807 - i % 2 AS big ORDER BY i")


def test_every_kind_of_value_reads_alike_in_runs_and_alone():
    g = tarn.Graph()
    ends = [g.create_node(["K"], {"k": k, "name": "n%d" % (k % 2)}) for k in range(3)]
    for k in range(3):
        g.create_relationship(ends[k], ends[(k + 1) % 3], "R", {"w": k % 2})
    result = g.execute(EVERY_KIND, {"is": list(range(150))})
    alone = [repr(g.execute(EVERY_KIND, {"is": [i]})[0]) for i in range(150)]
    assert len(result) == 150
    assert [repr(row) for row in result] == alone
    assert [repr(row) for row in result.to_list()] == alone
    assert [repr(result[i]) for i in range(149, -1, -1)] == alone[::-1]
