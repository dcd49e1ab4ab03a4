"""Python objects to values and back: the order of the inbound tests and the outbound forms."""
import decimal
import enum
import math

import pytest

import tarn


def roundtrip(value):
    return tarn.Graph().execute("RETURN $x AS x", {"x": value})[0]["x"]


class Index:
    def __index__(self):
        return 7


class Floaty:
    def __float__(self):
        return 2.5


class Color(enum.IntEnum):
    RED = 3


class FakeNumpyBool:
    """Stands in for a numpy boolean scalar: the module and name are what the test reads."""
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


FakeNumpyBool.__module__ = "numpy"
FakeNumpyBool.__name__ = "bool_"


class Outer:
    class Inner:
        """Its __name__ and __qualname__ differ, and each message uses one of them."""


class _NamelessMeta(type):
    @property
    def __name__(cls):
        raise LookupError("no name here")


class Nameless(metaclass=_NamelessMeta):
    pass


@pytest.mark.parametrize("given,expected,kind", [
    (None, None, type(None)),
    (True, True, bool),
    (False, False, bool),
    (FakeNumpyBool(True), True, bool),
    (0, 0, int),
    (-(2 ** 63), -(2 ** 63), int),
    (2 ** 63 - 1, 2 ** 63 - 1, int),
    (2 ** 63, float(2 ** 63), float),
    (-(2 ** 63) - 1, float(-(2 ** 63) - 1), float),
    (2 ** 64, float(2 ** 64), float),
    (Index(), 7, int),
    (Color.RED, 3, int),
    (1.5, 1.5, float),
    (decimal.Decimal("0.25"), 0.25, float),
    (Floaty(), 2.5, float),
    ("1", "1", str),
    ("a\0b\U0001F600", "a\0b\U0001F600", str),
    ([None, 1.5, {"a": [True]}], [None, 1.5, {"a": [True]}], list),
    ({"b": 1, "a": 2}, {"b": 1, "a": 2}, dict),
])
def test_inbound_order(given, expected, kind):
    got = roundtrip(given)
    assert type(got) is kind
    assert got == expected
    if kind is dict:
        assert list(got) == list(expected)


def test_special_floats_round_trip():
    assert math.isnan(roundtrip(float("nan")))
    assert roundtrip(float("inf")) == float("inf")
    assert math.copysign(1.0, roundtrip(-0.0)) == -1.0


@pytest.mark.parametrize("given,message", [
    ((1, 2), "Unsupported type: tuple"),
    (b"x", "Unsupported type: bytes"),
    ({1}, "Unsupported type: set"),
    (10 ** 400, "Unsupported type: int"),
    ("\ud800", "Unsupported type: str"),
    (object(), "Unsupported type: object"),
    ({1: "x"}, "'int' object cannot be converted to 'str'"),
    ([1, [2, (3,)]], "Unsupported type: tuple"),
    (Outer.Inner(), "Unsupported type: Inner"),
    ({Outer.Inner(): 1}, "'Outer.Inner' object cannot be converted to 'str'"),
])
def test_inbound_refusals(given, message):
    with pytest.raises(TypeError) as info:
        roundtrip(given)
    assert type(info.value) is TypeError
    assert str(info.value) == message


def test_a_type_name_that_cannot_be_read_raises_its_own_error():
    with pytest.raises(LookupError, match="^no name here$"):
        roundtrip(Nameless())


def test_dict_subclass_is_read_from_its_own_entries():
    class Sneaky(dict):
        def items(self):
            return [("x", "from items")]

        def __iter__(self):
            return iter(["x"])

        def __getitem__(self, key):
            return "from getitem"

    assert tarn.Graph().execute("RETURN $x AS x", Sneaky(x=1))[0] == {"x": 1}
    assert roundtrip(Sneaky(y=2)) == {"y": 2}


def test_list_growing_while_read_stops_at_its_first_length():
    items = []

    class Grow:
        def __index__(self):
            items.append(5)
            return 1

    items.extend([Grow(), 2])
    assert roundtrip(items) == [1, 2]


def test_list_shrinking_while_read_stops_early():
    items = []

    class Shrink:
        def __index__(self):
            items.clear()
            return 1

    items.extend([Shrink(), 2, 3])
    assert roundtrip(items) == [1]


def test_items_removed_mid_conversion_stay_alive():
    # Each item's __index__ drops the container's last reference to it and to its neighbours.
    items = []

    class Dropper:
        def __index__(self):
            del items[:]
            return 4

    items.extend([Dropper()])
    assert roundtrip(items) == [4]
    mapping = {}

    class DropValue:
        def __index__(self):
            mapping.clear()
            return 5

    mapping["k" + "ey"] = DropValue()
    with pytest.raises(BaseException) as info:
        roundtrip(mapping)
    assert str(info.value) == "dictionary changed size during iteration"


# What a value's __index__ does to the dict being read, keeping its size: each leaves a key set
# other than the one the conversion started from.
KEY_CHANGES = {
    "drop-own-add": lambda d: (d.pop("a"), d.__setitem__("d", 4)),
    "drop-unread-add": lambda d: (d.pop("c"), d.__setitem__("d", 4)),
    "drop-read-add": lambda d: (d.pop("a"), d.__setitem__("d", 4)),
    "refill": lambda d: (d.clear(), d.update(x=1, y=2, z=3)),
    "rename-last": lambda d: (d.pop("c"), d.__setitem__("c2", 3)),
}


def _keys_change_while_read(change, hostile_key):
    mapping = {}

    class Swap:
        def __index__(self):
            KEY_CHANGES[change](mapping)
            return 1

    mapping.update(a=1, b=2, c=3)
    mapping[hostile_key] = Swap()
    return mapping


@pytest.mark.parametrize("change,hostile_key", [
    ("drop-own-add", "a"),
    ("drop-unread-add", "a"),
    ("drop-read-add", "b"),
    ("drop-read-add", "c"),
    ("refill", "a"),
    ("refill", "b"),
    ("rename-last", "a"),
])
@pytest.mark.parametrize("where", ["params", "nested", "properties"])
def test_dict_keys_changed_at_the_same_size_is_a_fatal_error(change, hostile_key, where):
    graph = tarn.Graph()
    mapping = _keys_change_while_read(change, hostile_key)
    with pytest.raises(BaseException) as info:
        if where == "params":
            graph.execute("CREATE (n) RETURN n", mapping)
        elif where == "nested":
            graph.execute("CREATE (n) RETURN $p AS p", {"p": [0, {"m": mapping}]})
        else:
            graph.create_node(["A"], mapping)
    assert type(info.value).__name__ == "FatalEngineError"
    assert str(info.value) == "dictionary keys changed during iteration"
    assert graph.node_count() == 0
    assert graph.execute("RETURN $m AS m", {"m": {"a": 1}}).to_list() == [{"m": {"a": 1}}]


def test_dict_values_replaced_while_read_are_not_a_key_change():
    mapping = {}

    class Replace:
        def __index__(self):
            mapping["a"] = 10
            mapping["c"] = 30
            return 2

    mapping.update(a=1, b=Replace(), c=3)
    assert roundtrip(mapping) == {"a": 1, "b": 2, "c": 30}


class CustomBase(BaseException):
    pass


# Exceptions that are not ordinary conversion failures pass through a conversion test unchanged.
PASSING = [KeyboardInterrupt, SystemExit, MemoryError, GeneratorExit, CustomBase]


class RaisingIndex:
    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error


class RaisingFloat:
    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error


@pytest.mark.parametrize("error_class", PASSING, ids=lambda c: c.__name__)
@pytest.mark.parametrize("hook", ["index", "float"])
@pytest.mark.parametrize("where", ["params", "nested", "properties", "relationship"])
def test_interpreter_exceptions_from_callbacks_pass_unchanged(error_class, hook, where):
    graph = tarn.Graph()
    graph.create_node(["A"], {})
    error = error_class("from a callback")
    value = RaisingIndex(error) if hook == "index" else RaisingFloat(error)
    with pytest.raises(error_class) as info:
        if where == "params":
            graph.execute("CREATE (n) RETURN $x AS x", {"x": value})
        elif where == "nested":
            graph.execute("CREATE (n) RETURN $x AS x", {"x": [1, {"k": [value]}]})
        elif where == "properties":
            graph.create_node(["B"], {"a": 1, "k": value})
        else:
            graph.create_relationship(1, 1, "R", {"k": value})
    assert info.value is error
    assert (graph.node_count(), graph.edge_count()) == (1, 0)
    assert graph.execute("RETURN $x AS x", {"x": 1}).to_list() == [{"x": 1}]


@pytest.mark.parametrize("error_class", PASSING, ids=lambda c: c.__name__)
def test_interpreter_exceptions_from_a_numpy_bool_pass_unchanged(error_class):
    error = error_class("from __bool__")

    class Bool:
        def __bool__(self):
            raise error

    Bool.__module__ = "numpy"
    Bool.__name__ = "bool_"
    with pytest.raises(error_class) as info:
        roundtrip(Bool())
    assert info.value is error


@pytest.mark.parametrize("error_class", [ValueError, TypeError, ArithmeticError, LookupError])
def test_ordinary_failures_of_a_test_are_dropped(error_class):
    class IndexFails:
        def __index__(self):
            raise error_class("not an integer")

        def __float__(self):
            return 1.5

    class BothFail:
        def __index__(self):
            raise error_class("not an integer")

        def __float__(self):
            raise error_class("not a float")

    assert roundtrip(IndexFails()) == 1.5
    with pytest.raises(TypeError, match="^Unsupported type: BothFail$"):
        roundtrip(BothFail())


@pytest.mark.parametrize("make", [
    lambda: _self_list(),
    lambda: _self_dict(),
    lambda: _nested(1001),
], ids=["self-list", "self-dict", "deep-list"])
def test_deep_or_cyclic_values_are_refused(make):
    with pytest.raises((TypeError, RuntimeError)) as info:
        roundtrip(make())
    assert "nested" in str(info.value) or "contains itself" in str(info.value)


def _self_list():
    items = [1]
    items.append(items)
    return items


def _self_dict():
    mapping = {}
    mapping["me"] = [mapping]
    return mapping


def _nested(depth):
    value = 1
    for _ in range(depth):
        value = [value]
    return value


def test_moderate_nesting_is_fine():
    got = roundtrip(_nested(500))
    for _ in range(500):
        assert type(got) is list and len(got) == 1
        got = got[0]
    assert got == 1


def test_deep_value_from_the_engine_is_refused_on_the_way_out():
    g = tarn.Graph()
    query = "RETURN reduce(acc = 0, i IN range(1, 1200) | [acc]) AS x"
    try:
        result = g.execute(query)
    except RuntimeError:
        return  # the engine itself refused to build it
    with pytest.raises((RuntimeError, TypeError), match="nested"):
        result[0]


def test_node_and_relationship_forms():
    g = tarn.Graph()
    a = g.create_node(["Person"], {"name": "Alice", "age": 30})
    b = g.create_node([], {})
    g.create_relationship(a, b, "KNOWS", {"since": 2020})
    row = g.execute("MATCH (a)-[r]->(b) RETURN a, r, b")[0]
    assert list(row) == ["a", "r", "b"]
    assert list(row["a"]) == ["_type", "id", "labels", "properties"]
    assert row["a"] == {"_type": "Node", "id": a, "labels": ["Person"],
                        "properties": {"name": "Alice", "age": 30}}
    assert list(row["a"]["properties"]) == ["name", "age"]
    assert list(row["r"]) == ["_type", "id", "start", "end", "type", "properties"]
    assert row["r"] == {"_type": "Relationship", "id": 1, "start": a, "end": b, "type": "KNOWS",
                        "properties": {"since": 2020}}


def test_path_form():
    g = tarn.Graph()
    g.create_node(["A"])
    g.create_node(["B"])
    g.create_relationship(1, 2, "R")
    path = g.execute("MATCH p = (:A)-[:R]->(:B) RETURN p")[0]["p"]
    assert list(path) == ["_type", "nodes", "relationships"]
    assert path["_type"] == "Path"
    assert [n["id"] for n in path["nodes"]] == [1, 2]
    assert path["nodes"][0] == {"_type": "Node", "id": 1, "labels": ["A"], "properties": {}}
    assert path["relationships"] == [{"_type": "Relationship", "id": 1, "start": 1, "end": 2,
                                      "type": "R", "properties": {}}]


@pytest.mark.parametrize("expression,expected", [
    pytest.param("duration({months: 1, days: 2, seconds: 3, nanoseconds: 4})",
                 {"_type": "Duration", "months": 1, "days": 2, "seconds": 3, "nanoseconds": 4}),
    pytest.param("vector([1.0, 0.5, 0.1])",
                 {"_type": "Vector", "dimensions": 3, "data": [1.0, 0.5, float.fromhex("0x1.99999ap-4")]}),
    pytest.param("date('2024-01-02')", "2024-01-02"),
])
def test_tagged_and_text_forms(expression, expected):
    got = tarn.Graph().execute("RETURN " + expression + " AS v")[0]["v"]
    assert got == expected
    if isinstance(expected, dict):
        assert list(got) == list(expected)


def test_date_text_goes_back_in_as_a_string():
    g = tarn.Graph()
    text = g.execute("RETURN date('2024-01-02') AS d")[0]["d"]
    assert g.execute("RETURN $d = '2024-01-02' AS same", {"d": text})[0]["same"] is True


def test_properties_keep_null_and_order():
    g = tarn.Graph()
    g.create_node(["N"], {"b": None, "a": [1, "x"], "m": {"k": 1.5}})
    props = g.execute("MATCH (n:N) RETURN n")[0]["n"]["properties"]
    assert list(props) == ["b", "a", "m"]
    assert props == {"b": None, "a": [1, "x"], "m": {"k": 1.5}}
