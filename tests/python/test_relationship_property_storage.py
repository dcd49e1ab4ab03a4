"""Relationship properties read back whole and in order whatever their size, through every
change that grows or shrinks them, and a relationship made in a freed place starts with only
its own properties."""
import pytest

import tarn


def rel_graph(props):
    g = tarn.Graph()
    a = g.create_node(["A"], {})
    b = g.create_node(["B"], {})
    g.create_relationship(a, b, "R", props)
    return g


def props_of(g):
    return [row["p"] for row in g.execute("MATCH ()-[r:R]->() RETURN properties(r) AS p")]


# Small maps (one integer, a flag, a four-letter text) and larger ones (a float, a long
# integer, a longer text, a list, several entries).
MAPS = [
    {},
    {"since": 2001},
    {"since": -7, "ok": True},
    {"t": "abcd"},
    {"t": "abcde"},
    {"w": 0.25},
    {"big": 1 << 40},
    {"l": [1, "x"], "since": 3},
    {"a": 1, "b": 2, "c": "some longer text here", "d": None},
]


@pytest.mark.parametrize("props", MAPS)
def test_created_properties_read_back(props):
    g = rel_graph(props)
    assert props_of(g) == [props]
    for key, value in props.items():
        rows = list(g.execute("MATCH ()-[r:R]->() RETURN r[$k] AS v", {"k": key}))
        assert rows == [{"v": value}]


@pytest.mark.parametrize("start", MAPS)
@pytest.mark.parametrize("change, expected", [
    ("SET r.since = 2024", lambda p: {**p, "since": 2024}),
    ("SET r.since = 1.5", lambda p: {**p, "since": 1.5}),
    ("SET r.note = 'a longer note than fits'", lambda p: {**p, "note": "a longer note than fits"}),
    ("SET r += {ok: false}", lambda p: {**p, "ok": False}),
    ("SET r = {k: 1}", lambda p: {"k": 1}),
    ("SET r = {}", lambda p: {}),
    ("REMOVE r.since", lambda p: {k: v for k, v in p.items() if k != "since"}),
    ("REMOVE r.t, r.w, r.big, r.l, r.c", lambda p: {k: v for k, v in p.items()
                                                    if k not in ("t", "w", "big", "l", "c")}),
])
def test_changes_grow_and_shrink_the_properties(start, change, expected):
    g = rel_graph(start)
    g.execute("MATCH ()-[r:R]->() " + change)
    assert props_of(g) == [expected(start)]
    # Both comparisons read the one stored block in place.
    count = list(g.execute("MATCH ()-[r:R]->() WHERE r.since >= 2000 AND r.since <= 2030 "
                           "RETURN count(*) AS n"))
    assert count == [{"n": 1 if expected(start).get("since", 0) in (2001, 2024) else 0}]


def test_a_relationship_in_a_freed_place_has_only_its_own_properties():
    g = tarn.Graph()
    a = g.create_node(["A"], {})
    b = g.create_node(["B"], {})
    first = [g.create_relationship(a, b, "R", props) for props in MAPS]
    g.execute("MATCH ()-[r:R]->() DELETE r")
    second = [g.create_relationship(b, a, "R", {}) for _ in MAPS]
    third = g.create_relationship(b, a, "R", {"since": 5})
    assert not set(first) & set(second + [third])
    rows = list(g.execute("MATCH ()-[r:R]->() RETURN id(r) AS id, properties(r) AS p ORDER BY id"))
    assert rows == [{"id": i, "p": {}} for i in second] + [{"id": third, "p": {"since": 5}}]
