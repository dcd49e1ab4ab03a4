"""The limits a query is held to, as a user meets them: what fits runs, and one step past a
limit is its orderly error, never a crash, a hang or an error from a later stage."""
import pytest

import tarn

CALL_LIMIT = "= call limit reached"
TREE_DEPTH = 1000


def run(query, params=None):
    return tarn.Graph().execute(query, params).to_list()


def error_of(query):
    with pytest.raises(RuntimeError) as info:
        run(query)
    return str(info.value)


# The deepest tree the builder accepts is evaluated; one level more is refused while building.
FOLDS = [
    ("NOT", lambda n: "RETURN " + "NOT " * n + "true AS x", True),
    ("AND", lambda n: "RETURN true" + " AND true" * n + " AS x", True),
    ("OR", lambda n: "RETURN false" + " OR false" * n + " AS x", False),
]
@pytest.mark.parametrize("name,make,value", FOLDS, ids=[fold[0] for fold in FOLDS])
def test_every_tree_that_builds_evaluates(name, make, value):
    assert run(make(TREE_DEPTH)) == [{"x": value}]
    assert error_of(make(TREE_DEPTH + 1)).endswith(CALL_LIMIT)
def test_nesting_within_the_parse_bound_runs_and_beyond_it_is_the_call_limit():
    assert run("RETURN " + "[" * 100 + "1" + "]" * 100 + " AS x")[0]["x"] is not None
    assert error_of("RETURN " + "[" * 10000 + "1" + "]" * 10000 + " AS x").endswith(CALL_LIMIT)
    assert error_of("RETURN " + "(" * 10000).endswith(CALL_LIMIT)


def test_forty_nested_comprehensions_parse():
    query = "RETURN " + "[x IN " * 40 + "[1]" + " | x]" * 40 + " AS x"
    try:
        run(query)
    except RuntimeError as error:
        # Whatever the executor makes of it, the text itself parses and builds.
        assert "Parse error" not in str(error) and CALL_LIMIT not in str(error), str(error)
def test_a_ten_megabyte_string_literal_comes_back_whole():
    text = "ab" * 5_000_000
    assert run("RETURN '" + text + "' AS s") == [{"s": text}]
