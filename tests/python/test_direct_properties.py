"""The direct creation calls store a plain properties dict (str keys; None, bool, int, float and
str values) exactly as the general conversion stores it, which a dict subclass always takes;
and the type and key texts a graph remembers from earlier calls never outlive its store."""
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import tarn
from query_helpers import same

SETTINGS = settings(max_examples=300, deadline=None, database=None,
                    suppress_health_check=[HealthCheck.too_slow])


class Props(dict):
    """A dict subclass: the direct calls read it through the general conversion."""


def stored_properties(g):
    """Every record's properties, nodes then relationships, in id order."""
    nodes = g.execute("MATCH (n) RETURN properties(n) AS p ORDER BY id(n)")
    rels = g.execute("MATCH ()-[r]->() RETURN properties(r) AS p ORDER BY id(r)")
    return [row["p"] for row in nodes] + [row["p"] for row in rels]


def outcome(call):
    try:
        return "ok", call()
    except Exception as error:  # the kind and text are what must agree
        return type(error), str(error)


# Around every width an integer is stored in, past 64 bits (read as the nearest double), texts
# on both sides of the longest kept in place, and texts of 1 to 4 UTF-8 bytes per character.
_edges = [0, 127, 128, -128, -129, 2 ** 15, -(2 ** 15) - 1, 2 ** 31, -(2 ** 31) - 1,
          2 ** 63 - 1, -(2 ** 63), 2 ** 63, -(2 ** 63) - 1, 2 ** 64]
plain_values = st.one_of(
    st.none(), st.booleans(), st.sampled_from(_edges), st.integers(-(2 ** 70), 2 ** 70),
    st.floats(), st.text(max_size=60),
    st.integers(0, 60).map(lambda n: "é" * n), st.integers(40, 50).map(lambda n: "x" * n),
)
plain_dicts = st.dictionaries(st.text(max_size=5), plain_values, max_size=8)


@SETTINGS
@given(st.lists(plain_dicts, min_size=1, max_size=4))
def test_plain_dicts_are_stored_as_the_general_conversion_stores_them(dicts):
    direct, general = tarn.Graph(), tarn.Graph()
    for g, wrap in ((direct, dict), (general, Props)):
        first = g.create_node(["N"], wrap(dicts[0]))
        for props in dicts:
            other = g.create_node(["N"], wrap(props))
            g.create_relationship(first, other, "R", wrap(props))
    got, expected = stored_properties(direct), stored_properties(general)
    assert same(got, expected), (got, expected)


@pytest.mark.parametrize("props", [
    {"k": "\ud800"},
    {"k": "ab\udfffcd"},
    {"k": "x" * 60 + "\ud800"},
    {"\ud800": 1},
    {"a": 1, "k": 2 ** 1100},
    {"a": 1, "k": [1, "x"], "b": 2},
    {"k": 1.5, 3: 1},
    {"a": 1, "k": (1,)},
    {f"k{i}": i for i in range(40)},
])
@pytest.mark.parametrize("call", [
    lambda g, props: g.create_node(["N"], props),
    lambda g, props: g.create_relationship(1, 2, "R", props),
    lambda g, props: g.create_relationship(1, 99, "R", props),
], ids=["node", "relationship", "relationship to an absent node"])
def test_other_dicts_give_what_the_general_conversion_gives(props, call):
    results = []
    for wrap in (dict, Props):
        g = tarn.Graph()
        g.create_node([])
        g.create_node([])
        results.append((outcome(lambda: call(g, wrap(props))), stored_properties(g)))
    assert same(results[0][1], results[1][1])
    assert results[0][0] == results[1][0]


KNOWS = "KNOWS"
SINCE = "since"


def test_remembered_texts_are_forgotten_when_the_store_is_cleared():
    g = tarn.Graph()
    g.create_node([])
    g.create_relationship(1, 1, KNOWS, {SINCE: 1})
    g.clear()
    g.create_node([])
    # The fresh store gives its first codes to other texts, then meets the old objects again.
    g.create_relationship(1, 1, "OTHER", {"w": 2})
    g.create_relationship(1, 1, KNOWS, {SINCE: 3})
    rows = g.execute("MATCH ()-[r]->() RETURN type(r) AS t, properties(r) AS p ORDER BY id(r)")
    assert list(rows) == [{"t": "OTHER", "p": {"w": 2}}, {"t": "KNOWS", "p": {"since": 3}}]


def test_each_graph_remembers_its_own_codes():
    first, second = tarn.Graph(), tarn.Graph()
    for g in (first, second):
        g.create_node([])
    first.create_relationship(1, 1, KNOWS, {SINCE: 1})
    second.create_relationship(1, 1, "OTHER", {"w": 2})
    second.create_relationship(1, 1, KNOWS, {SINCE: 3})
    rows = second.execute("MATCH ()-[r]->() RETURN type(r) AS t, properties(r) AS p "
                          "ORDER BY id(r)")
    assert list(rows) == [{"t": "OTHER", "p": {"w": 2}}, {"t": "KNOWS", "p": {"since": 3}}]



PERSON = "Person"


def test_remembered_labels_name_their_own_texts():
    g = tarn.Graph()
    labels = [PERSON]
    g.create_node(labels)
    g.create_node(labels, {"i": 1})
    g.create_node(labels, {"k": [1, 2]})  # a value only the general conversion takes
    labels.append("Extra")  # the same list, one label more
    g.create_node(labels)
    labels[0] = "".join(["Per", "son2"])  # another object in the same place
    g.create_node(labels)
    g.create_node((PERSON, PERSON, "Extra"))
    for i in range(20):  # objects freed after each call, their addresses free for the next
        g.create_node(["L%d" % i])
    second = tarn.Graph()
    second.create_node(["Other"])
    second.create_node([PERSON])
    rows = g.execute("MATCH (n) RETURN labels(n) AS l ORDER BY id(n)")
    assert [row["l"] for row in rows] == (
        [["Person"]] * 3 + [["Person", "Extra"], ["Person2", "Extra"], ["Person", "Extra"]]
        + [["L%d" % i] for i in range(20)])
    rows = second.execute("MATCH (n) RETURN labels(n) AS l ORDER BY id(n)")
    assert [row["l"] for row in rows] == [["Other"], ["Person"]]
    g.clear()
    # The fresh store gives its first code to another text, then meets the old object again.
    g.create_node(["Other"])
    g.create_node([PERSON])
    rows = g.execute("MATCH (n:Person) RETURN count(*) AS c")
    assert list(rows) == [{"c": 1}]
