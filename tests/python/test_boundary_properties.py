"""Generated values across the Python boundary: whatever nests the accepted kinds goes in as a
parameter and comes back out equal; an unaccepted kind anywhere inside is refused with its
TypeError; Python code that the conversions run (__index__, __float__, a labels sequence) may
mutate what is being read or call back into the Graph, and the process and the Graph survive.
"""
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import tarn
from query_helpers import same

# No example database: runs stay independent of each other and write nothing into the tree.
SETTINGS = settings(max_examples=200, deadline=None, database=None,
                    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
INT64 = (-(2 ** 63), 2 ** 63 - 1)


def roundtrip(graph, value):
    return graph.execute("RETURN $p AS p", {"p": value})[0]["p"]


# --- Values of the accepted kinds, with what each must come back as ---------------------------

class MyInt(int):
    pass


class MyStr(str):
    pass


class MyList(list):
    pass


class MyDict(dict):
    pass


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Floaty:
    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


# Each strategy draws (given, expected): the object handed in and the plain value it must read
# back as.
def _plain(strategy):
    return strategy.map(lambda value: (value, value))


_int64 = st.integers(*INT64)
_scalars = st.one_of(
    st.just((None, None)),
    _plain(st.booleans()),
    _plain(_int64),
    _int64.map(lambda n: (MyInt(n), n)),
    _int64.map(lambda n: (Index(n), n)),
    # Past 64 bits an int is read as the nearest double.
    st.integers(2 ** 63, 2 ** 200).flatmap(
        lambda n: st.sampled_from([(n, float(n)), (-n - 1, float(-n - 1))])),
    _plain(st.floats(allow_nan=True, allow_infinity=True)),
    st.floats(allow_nan=False).map(lambda x: (Floaty(x), x)),
    _plain(st.text()),
    st.text().map(lambda s: (MyStr(s), s)),
)


def _containers(children):
    items = st.lists(children, max_size=5)
    entries = st.lists(st.tuples(st.text(max_size=4), children), max_size=5)

    def as_dict(pairs, kind):
        given, expected = kind(), {}
        for key, (inner_given, inner_expected) in pairs:
            given[key] = inner_given
            expected[key] = inner_expected
        return given, expected

    return st.one_of(
        items.map(lambda pairs: ([g for g, _ in pairs], [e for _, e in pairs])),
        items.map(lambda pairs: (MyList(g for g, _ in pairs), [e for _, e in pairs])),
        entries.map(lambda pairs: as_dict(pairs, dict)),
        entries.map(lambda pairs: as_dict(pairs, MyDict)),
    )


accepted_values = st.recursive(_scalars, _containers, max_leaves=20)


@SETTINGS
@given(accepted_values)
def test_accepted_values_come_back_equal(drawn):
    given_value, expected = drawn
    got = roundtrip(tarn.Graph(), given_value)
    assert same(got, expected), (got, expected)


# --- One unaccepted object somewhere inside accepted ones -------------------------------------

_refused = st.one_of(
    st.tuples(st.integers()).map(lambda t: (t, "Unsupported type: tuple")),
    st.binary().map(lambda b: (b, "Unsupported type: bytes")),
    st.binary().map(lambda b: (bytearray(b), "Unsupported type: bytearray")),
    st.frozensets(st.integers(), max_size=2).map(lambda s: (set(s), "Unsupported type: set")),
    st.frozensets(st.integers(), max_size=2).map(lambda s: (s, "Unsupported type: frozenset")),
    st.complex_numbers().map(lambda c: (c, "Unsupported type: complex")),
    st.just((object(), "Unsupported type: object")),
    st.just((range(3), "Unsupported type: range")),
    st.integers(2 ** 1024, 2 ** 1100).map(lambda n: (n, "Unsupported type: int")),
    st.text(max_size=3).map(lambda s: (s + "\ud800", "Unsupported type: str")),
    # A dict key that is not a str is refused by the form that names the wanted type.
    st.integers().map(lambda n: ({n: 1}, "'int' object cannot be converted to 'str'")),
)
_plain_values = st.recursive(_scalars, _containers, max_leaves=4).map(lambda drawn: drawn[0])


@st.composite
def value_with_one_refused(draw):
    value, message = draw(_refused)
    for _ in range(draw(st.integers(0, 4))):
        before = draw(st.lists(_plain_values, max_size=2))
        after = draw(st.lists(_plain_values, max_size=2))
        if draw(st.booleans()):
            value = before + [value] + after
        else:
            keys = draw(st.lists(st.text(max_size=3), min_size=len(before) + 1,
                                 max_size=len(before) + 1, unique=True))
            wrapped = dict(zip(keys[1:], before))
            wrapped[keys[0]] = value
            value = wrapped
    return value, message


@SETTINGS
@given(value_with_one_refused())
def test_an_unaccepted_object_anywhere_is_refused(drawn):
    value, message = drawn
    graph = tarn.Graph()
    with pytest.raises(TypeError) as info:
        graph.execute("RETURN $p AS p", {"p": value})
    assert type(info.value) is TypeError
    assert str(info.value) == message
    # A refused conversion stores nothing and leaves the Graph usable.
    assert graph.node_count() == 0
    with pytest.raises(TypeError):
        graph.create_node(["A"], {"k": value})
    assert graph.node_count() == 0


# --- Python code run by the conversions -------------------------------------------------------

# What a callback does before it answers: call back into the Graph whose borrow the converting
# method holds, change the container being read, or fail.
ACTIONS = ["execute", "create_node", "node_count", "append", "pop", "clear", "insert",
           "dict_add", "dict_del", "raise", "nothing"]


class Hostile:
    """Runs its actions from __index__, __float__ or both, then answers with `answer`."""

    def __init__(self, graph, actions, answer, hooks):
        self.graph, self.actions, self.answer, self.hooks = graph, actions, answer, hooks
        self.list, self.dict = None, None

    def act(self):
        for action in self.actions:
            if action == "execute":
                self.graph.execute("RETURN 1 AS x")
            elif action == "create_node":
                self.graph.create_node(["H"], {"k": 1})
            elif action == "node_count":
                self.graph.node_count()
            elif action == "append" and self.list is not None:
                self.list.append(Hostile(self.graph, [], 1, self.hooks))
            elif action == "pop" and self.list:
                self.list.pop()
            elif action == "clear" and self.list is not None:
                self.list.clear()
            elif action == "insert" and self.list is not None:
                self.list.insert(0, self)
            elif action == "dict_add" and self.dict is not None:
                self.dict[str(len(self.dict)) + "+"] = 1
            elif action == "dict_del" and self.dict:
                self.dict.pop(next(iter(self.dict)))
            elif action == "raise":
                raise ValueError("from a callback")

    def __index__(self):
        if "index" not in self.hooks:
            raise TypeError("no index")
        self.act()
        return int(self.answer)

    def __float__(self):
        if "float" not in self.hooks:
            raise TypeError("no float")
        self.act()
        return float(self.answer)


class HostileLabels:
    """A labels sequence whose reads run the same actions."""

    def __init__(self, hostile, labels):
        self.hostile, self.labels = hostile, labels

    def __len__(self):
        self.hostile.act()
        return len(self.labels)

    def __getitem__(self, index):
        self.hostile.act()
        return self.labels[index]

    def __iter__(self):
        self.hostile.act()
        return iter(list(self.labels))


def _expected_outcome(error):
    """Errors a re-entrant call may end in: a Python error of the ordinary kinds, or the
    engine's fatal error (a dict changed while it was read). Never a crash."""
    if isinstance(error, (TypeError, RuntimeError, ValueError, OverflowError)):
        return True
    return type(error).__name__ == "FatalEngineError"


def _graph_still_works(graph):
    before = graph.node_count()
    graph.create_node(["After"], {"k": 1})
    assert graph.node_count() == before + 1
    assert graph.execute("RETURN $p AS p", {"p": [1, {"a": 2.5}]})[0]["p"] == [1, {"a": 2.5}]
@SETTINGS
@given(st.lists(st.sampled_from(ACTIONS), max_size=4),
       st.sampled_from([0, 1, -5, 2 ** 70, 1.5]),
       st.sets(st.sampled_from(["index", "float"])),
       st.integers(0, 3),
       st.sampled_from(["list", "dict", "properties", "labels"]))
def test_reentrant_callbacks_never_crash(actions, answer, hooks, position, where):
    graph = tarn.Graph()
    hostile = Hostile(graph, actions, answer, hooks)
    siblings = [1, "two", [3.0], {"four": None}]
    try:
        if where == "list":
            items = siblings[:position] + [hostile] + siblings[position:]
            hostile.list = items
            graph.execute("RETURN $p AS p", {"p": items})
        elif where == "dict":
            entries = {str(i): value for i, value in enumerate(siblings[:position])}
            entries["h"] = hostile
            entries.update({"z" + str(i): value for i, value in enumerate(siblings[position:])})
            hostile.dict = entries
            graph.execute("RETURN $p AS p", {"p": entries})
        elif where == "properties":
            entries = {"a": 1, "h": hostile, "b": [hostile]}
            hostile.dict = entries
            graph.create_node(["A"], entries)
        else:
            graph.create_node(HostileLabels(hostile, ["A", "B"][:position]), {"k": hostile})
    except KeyboardInterrupt:
        raise
    except BaseException as error:  # the fatal error derives from BaseException
        assert _expected_outcome(error), repr(error)
    _graph_still_works(graph)
