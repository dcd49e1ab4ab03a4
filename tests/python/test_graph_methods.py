"""Graph construction, counts, clear, printing and the two direct creation methods."""
import pytest

import tarn


def test_new_graph_is_empty():
    g = tarn.Graph()
    assert (g.node_count(), g.edge_count()) == (0, 0)
    assert repr(g) == "Graph(nodes=0, relationships=0)"


@pytest.mark.parametrize("args,kwargs,message", [
    ((1,), {}, "Graph.__new__() takes 0 positional arguments but 1 was given"),
    ((), {"x": 1}, "Graph.__new__() got an unexpected keyword argument 'x'"),
])
def test_graph_takes_no_arguments(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        tarn.Graph(*args, **kwargs)
    assert str(info.value) == message


def test_ids_count_up_and_survive_a_failed_relationship():
    g = tarn.Graph()
    assert g.create_node([]) == 1
    assert g.create_node(["A", "B", "A"], {"name": "x"}) == 2
    assert g.create_relationship(1, 2, "KNOWS") == 1
    with pytest.raises(RuntimeError) as info:
        g.create_relationship(1, 99, "KNOWS")
    assert str(info.value) == "Failed to create relationship: Node not found: 99"
    with pytest.raises(RuntimeError) as info:
        g.create_relationship(98, 99, "KNOWS")
    assert str(info.value) == "Failed to create relationship: Node not found: 98"
    assert g.create_relationship(2, 2, "SELF", {"w": 1.5}) == 2
    assert repr(g) == "Graph(nodes=2, relationships=2)"


def test_clear_restarts_ids():
    g = tarn.Graph()
    for _ in range(3):
        g.create_node(["N"])
    g.create_relationship(1, 2, "R")
    assert g.clear() is None
    assert (g.node_count(), g.edge_count()) == (0, 0)
    assert g.create_node(["N"]) == 1
    assert g.create_node(["N"]) == 2
    assert g.create_relationship(1, 2, "R") == 1


class LabelsWithoutLen:
    """A sequence known only through __getitem__ (no __len__): iteration still reads it."""
    def __getitem__(self, i):
        if i < 2:
            return "L%d" % i
        raise IndexError


@pytest.mark.parametrize("labels", [["A"], ("A", "B"), LabelsWithoutLen(), []],
                         ids=["list", "tuple", "getitem-only", "empty"])
def test_create_node_accepts_sequences_of_str(labels):
    g = tarn.Graph()
    assert g.create_node(labels) == 1
    assert g.node_count() == 1


def _ids(from_id, to_id):
    g = tarn.Graph()
    g.create_node([])
    g.create_node([])
    return g.create_relationship(from_id, to_id, "R")


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


# (call, exception, exact message or prefix ending in "*")
CREATE_ERRORS = [
    (lambda g: g.create_node("Person"), TypeError,
     "argument 'labels': a str is not accepted as a sequence of labels"),
    (lambda g: g.create_node({"A"}), TypeError,
     "argument 'labels': 'set' object cannot be converted to 'Sequence'"),
    (lambda g: g.create_node(["A", 1]), TypeError,
     "argument 'labels': 'int' object cannot be converted to 'str'"),
    (lambda g: g.create_node(["A"], [("k", 1)]), TypeError,
     "argument 'properties': 'list' object cannot be converted to 'dict'"),
    (lambda g: g.create_node(["A"], {1: 1}), TypeError,
     "'int' object cannot be converted to 'str'"),
    (lambda g: g.create_node(["A"], {"k": (1,)}), TypeError, "Unsupported type: tuple"),
    (lambda g: g.create_node(["A"], {"k": [1, {"deep": b"x"}]}), TypeError, "Unsupported type: bytes"),
    (lambda g: g.create_relationship(1, 2, "R", {"k": (1,)}), TypeError, "Unsupported type: tuple"),
    (lambda g: g.create_relationship(-1, 2, "R"), OverflowError, "*"),
    (lambda g: g.create_relationship(2 ** 64, 2, "R"), OverflowError, "*"),
    (lambda g: g.create_relationship(1.0, 2, "R"), TypeError, "argument 'from_id': *"),
    (lambda g: g.create_relationship(1, "2", "R"), TypeError, "argument 'to_id': *"),
    (lambda g: g.create_relationship(1, 2, 3), TypeError,
     "argument 'rel_type': 'int' object cannot be converted to 'str'"),
    (lambda g: g.create_relationship(1, 2, "R", 5), TypeError,
     "argument 'properties': 'int' object cannot be converted to 'dict'"),
    (lambda g: g.create_relationship(1, 2, "\ud800"), UnicodeEncodeError, "*"),
    (lambda g: g.create_relationship(), TypeError,
     "Graph.create_relationship() missing 3 required positional arguments: "
     "'from_id', 'to_id', and 'rel_type'"),
    (lambda g: g.create_relationship(1, to_id=2), TypeError,
     "Graph.create_relationship() missing 1 required positional argument: 'rel_type'"),
    (lambda g: g.create_relationship(1), TypeError,
     "Graph.create_relationship() missing 2 required positional arguments: 'to_id' and 'rel_type'"),
    (lambda g: g.create_relationship(1, 2, "R", None, 5), TypeError,
     "Graph.create_relationship() takes from 3 to 4 positional arguments but 5 were given"),
    (lambda g: g.create_relationship(1, 2, "R", from_id=1), TypeError,
     "Graph.create_relationship() got multiple values for argument 'from_id'"),
    (lambda g: g.create_relationship(1, 2, "R", from_id=1, bogus=2), TypeError,
     "Graph.create_relationship() got an unexpected keyword argument 'bogus'"),
    (lambda g: g.create_node(), TypeError,
     "Graph.create_node() missing 1 required positional argument: 'labels'"),
    (lambda g: g.execute(), TypeError,
     "Graph.execute() missing 1 required positional argument: 'query'"),
    (lambda g: g.execute("RETURN 1", None, 3), TypeError,
     "Graph.execute() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda g: g.node_count(1), TypeError, "*"),
]


@pytest.mark.parametrize("call,exception,message", CREATE_ERRORS)
def test_creation_errors_change_nothing(call, exception, message):
    g = tarn.Graph()
    g.create_node([])
    g.create_node([])
    with pytest.raises(exception) as info:
        call(g)
    assert type(info.value) is exception
    if message.endswith("*"):
        assert str(info.value).startswith(message[:-1])
    else:
        assert str(info.value) == message
    assert not str(info.value).startswith("argument") or exception is TypeError
    # Nothing reached the store, and the next ids are the next free ones.
    assert repr(g) == "Graph(nodes=2, relationships=0)"
    assert g.create_node([]) == 3
    assert g.create_relationship(1, 2, "R") == 1


def test_overflow_errors_carry_no_argument_prefix():
    g = tarn.Graph()
    with pytest.raises(OverflowError) as info:
        g.create_relationship(-1, 1, "R")
    assert not str(info.value).startswith("argument")


@pytest.mark.parametrize("from_id", [True, Index(1)], ids=["bool", "__index__"])
def test_relationship_ids_take_ints_by_index(from_id):
    assert _ids(from_id, 2) == 1


def test_keyword_arguments_and_none_properties():
    g = tarn.Graph()
    assert g.create_node(labels=["A"], properties=None) == 1
    assert g.create_node(properties={"x": None}, labels=[]) == 2
    assert g.create_relationship(to_id=1, from_id=2, rel_type="R", properties=None) == 1
    assert g.edge_count() == 1


class ReentrantLabels:
    """A labels sequence whose iteration calls back into the graph being filled."""
    def __init__(self, graph, call):
        self.graph, self.call, self.seen = graph, call, None

    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i > 0:
            raise IndexError
        try:
            self.call(self.graph)
        except RuntimeError as error:
            self.seen = str(error)
        return "L"


@pytest.mark.parametrize("call,message", [
    (lambda g: g.node_count(), "Already mutably borrowed"),
    (lambda g: repr(g), "Already mutably borrowed"),
    (lambda g: g.create_node([]), "Already borrowed"),
    (lambda g: g.clear(), "Already borrowed"),
    (lambda g: g.execute("RETURN 1"), "Already borrowed"),
])
def test_reentrant_call_during_labels_iteration_clashes(call, message):
    g = tarn.Graph()
    labels = ReentrantLabels(g, call)
    assert g.create_node(labels) == 1
    assert labels.seen == message
    # The outer call finished and gave its borrow back.
    assert g.node_count() == 1
    assert g.create_node([]) == 2


def test_reentrant_call_from_index_clashes():
    g = tarn.Graph()
    g.create_node([])
    seen = []

    class Sneaky:
        def __index__(self):
            for call in (g.edge_count, lambda: g.create_node([])):
                try:
                    call()
                except RuntimeError as error:
                    seen.append(str(error))
            return 1

    assert g.create_relationship(Sneaky(), 1, "R") == 1
    assert seen == ["Already mutably borrowed", "Already borrowed"]
    assert repr(g) == "Graph(nodes=1, relationships=1)"
