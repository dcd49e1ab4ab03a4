"""The statement clock and the constructors that read it, the current-instant variants, and the
epoch constructors."""
import pytest

import tarn
from query_helpers import error as failure, value as run

READERS = ["datetime()", "date()", "time()", "localtime()", "localdatetime()"] + [
    f"{base}.{suffix}()"
    for base in ["date", "time", "localtime", "datetime", "localdatetime"]
    for suffix in ["transaction", "statement", "realtime"]]


def utc_fields(row):
    """The UTC date and time of day every reader of one row describes."""
    date = row["date()"]
    clock = row["localtime()"]
    assert row["datetime()"].startswith(date + "T")
    assert row["localdatetime()"] == date + "T" + clock
    assert row["time()"] == clock + "Z"
    for base in ["date", "time", "localtime", "datetime", "localdatetime"]:
        for suffix in ["transaction", "statement", "realtime"]:
            assert row[f"{base}.{suffix}()"] == row[f"{base}()"], (base, suffix)
    return date, clock


def test_every_reader_agrees_within_one_query():
    items = ", ".join(f"{reader} AS `{reader}`" for reader in READERS)
    query = (f"UNWIND range(1, 200) AS i RETURN {items}, "
             "datetime() = datetime(localdatetime()) AS same_instant")
    rows = tarn.Graph().execute(query).to_list()
    assert all(row.pop("same_instant") for row in rows)
    seen = {utc_fields(row) for row in rows}
    assert len(seen) == 1


def test_union_parts_and_subqueries_share_the_instant():
    rows = tarn.Graph().execute(
        "UNWIND range(1, 50) AS i RETURN localdatetime() AS t "
        "UNION ALL UNWIND range(1, 50) AS i RETURN localdatetime.statement() AS t").to_list()
    assert len({row["t"] for row in rows}) == 1


def test_map_defaults_read_the_same_instant():
    row = tarn.Graph().execute(
        "RETURN date() AS d, date({}) AS a, datetime({}) AS b, localdatetime({}) AS c")[0]
    year = row["d"][:4]
    assert (row["a"], row["b"], row["c"]) == (
        year + "-01-01", year + "-01-01T00:00Z", year + "-01-01T00:00:00")


@pytest.mark.parametrize("expression", [
    "date.statement(null)", "localdatetime.realtime(null)", "datetime.transaction(null)"])
def test_a_null_argument_gives_null(expression):
    assert run(expression) is None


@pytest.mark.parametrize("expression, name", [
    ("date.statement(1)", "date.statement"),
    ("date.statement(null, null)", "date.statement"),
    ("localdatetime.realtime('x')", "localdatetime.realtime"),
    ("Time.Transaction(1)", "time.transaction"),
])
def test_variants_take_no_arguments(expression, name):
    assert failure(expression) == f"Invalid argument: {name}() takes no arguments"


EPOCH = [
    ("datetime.fromepoch(0)", "1970-01-01T00:00Z"),
    ("datetime.fromepoch(-1)", "1969-12-31T23:59:59Z"),
    ("datetime.fromepoch(86400, 5)", "1970-01-02T00:00:00.000000005Z"),
    ("datetime.fromepoch(59, 1500000000)", "1970-01-01T00:00:60.5Z"),   # a leap second
    ("datetime.fromepoch(1592217045)", "2020-06-15T10:30:45Z"),
    ("datetime.fromepoch(null, 'x')", None),
    ("datetime.fromepoch(1, null)", None),
    ("datetime.fromepochmillis(1500)", "1970-01-01T00:00:01.5Z"),
    ("datetime.fromepochmillis(-1)", "1969-12-31T23:59:59.999Z"),
    ("datetime.fromepochmillis(null)", None),
    ("datetime.fromepoch(8210266876799)", "+262142-12-31T23:59:59Z"),    # the last Date second
]


@pytest.mark.parametrize("expression, expected", EPOCH)
def test_epoch_constructors(expression, expected):
    assert run(expression) == expected


EPOCH_ERRORS = [
    ("datetime.fromepoch(58, 1500000000)", "Invalid epoch seconds: 58"),
    ("datetime.fromepoch(0, -1)", "Invalid epoch seconds: 0"),
    ("datetime.fromepoch(9223372036854775807)", "Invalid epoch seconds: 9223372036854775807"),
    ("datetime.fromepoch(-9223372036854775807 - 1)", "Invalid epoch seconds: -9223372036854775808"),
    ("datetime.fromepoch(8210266876800)", "Invalid epoch seconds: 8210266876800"),
    ("datetime.fromepoch('1')", "datetime.fromepoch() requires an integer for seconds"),
    ("datetime.fromepoch(1, 2.5)", "datetime.fromepoch() requires an integer for nanoseconds"),
    ("datetime.fromepoch()", "datetime.fromepoch() requires 1 or 2 arguments (seconds, [nanoseconds])"),
    ("datetime.fromepoch(1, 2, 3)", "datetime.fromepoch() requires 1 or 2 arguments (seconds, [nanoseconds])"),
    ("datetime.fromepochmillis(9223372036854775807)", "Invalid epoch milliseconds: 9223372036854775807"),
    ("datetime.fromepochmillis(1.5)", "datetime.fromepochmillis() requires an integer"),
    ("datetime.fromepochmillis()", "datetime.fromepochmillis() requires exactly 1 argument (milliseconds)"),
]


@pytest.mark.parametrize("expression, message", EPOCH_ERRORS)
def test_epoch_errors(expression, message):
    assert failure(expression) == "Invalid argument: " + message
