"""QueryResult and its iterator: length, indexing, iteration, to_list, columns, printing."""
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
