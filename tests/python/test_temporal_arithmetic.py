"""Temporal arithmetic, comparisons and between(): values moved by durations, differences,
duration sums and scaling, and the results too large to store."""
import pytest

import tarn
from query_helpers import error as failure, duration_fields as fields, value as run

MOVES = [
    ("date('2024-01-31') + duration('P1M')", "2024-02-29"),
    ("date('2023-01-31') + duration('P1M')", "2023-02-28"),
    ("date('2024-03-31') - duration('P1M')", "2024-02-29"),
    ("date('2024-12-15') + duration('P1M')", "2025-01-15"),
    ("date('2024-01-15') + duration({months: -13})", "2022-12-15"),
    ("duration('P1Y') + date('2024-02-29')", "2025-02-28"),
    ("date('2024-01-01') + duration('PT23H')", "2024-01-01"),
    ("date('2024-01-01') + duration('PT25H')", "2024-01-02"),
    ("date('2024-01-01') - duration('PT25H')", "2023-12-31"),
    ("date('2024-01-01') + duration('P1M1DT48H')", "2024-02-04"),
    ("localtime('23:30') + duration('PT1H')", "00:30:00"),
    ("localtime('00:30') - duration('PT1H')", "23:30:00"),
    ("localtime('23:30') - duration('P1D')", "23:30:00"),
    ("time('23:30+05:00') + duration('PT1H0.5S')", "00:30:00.5+05:00"),
    ("localdatetime('2024-01-31T23:00') + duration('P1MT2H')", "2024-03-01T01:00:00"),
    ("localdatetime('2024-01-01T00:00') - duration('PT0.000000001S')",
     "2023-12-31T23:59:59.999999999"),
    ("datetime('2024-01-31T23:00-05:00') + duration('P1M')", "2024-02-29T23:00-05:00"),
    ("datetime('2024-01-01T00:00+01:00') + duration('PT1H')", "2024-01-01T01:00+01:00"),
    ("date('+300000-01-01') + duration('P1D')", "300000-01-02"),               # still extended
    ("date('+300000-01-01') + duration({months: -480000})", "+260000-01-01"),  # a Date again
    ("date('+300000-03-31') - duration('P1M')", "300000-02-29"),
    ("date('-1000000-01-01') + duration('PT48H')", "-1000000-01-03"),
]


@pytest.mark.parametrize("expression, expected", MOVES)
def test_moves(expression, expected):
    assert run(expression) == expected


DIFFERENCES = [
    ("date('2024-01-08') - date('2024-01-01')", (0, 7, 0, 0)),
    ("date('2024-01-01') - date('2024-03-01')", (0, -60, 0, 0)),
    ("date('+1000000-01-01') - date('2000-01-01')", (0, 364512015, 0, 0)),
    ("date('+999999999-12-31') - date('-999999999-01-01')", (0, 730484999633, 0, 0)),
    ("localtime('10:00') - localtime('12:30:00.5')", (0, 0, -9001, 500000000)),
    ("time('10:00+01:00') - time('10:00Z')", (0, 0, 0, 0)),          # offsets ignored
    ("datetime('2020-01-01T00:00+01:00') - datetime('2020-01-01T00:00Z')", (0, 0, -3600, 0)),
    ("localdatetime('2020-01-02T00:00') - localdatetime('2020-01-01T00:00:01')", (0, 0, 86399, 0)),
    ("duration('P1M2DT3S') + duration('P-2M1DT0.5S')", (-1, 3, 3, 500000000)),
    ("duration({seconds: -1}) + duration({nanoseconds: 1})", (0, 0, -1, 1)),
    ("duration('P1M2DT3S') - duration('PT3.5S')", (1, 2, -1, 500000000)),
    ("duration('P1M') / 2", (0, 15, 18873, 0)),
    ("duration('P1.5D') * 2", (0, 2, 86400, 0)),
    ("2 * duration('P1M1DT1S')", (2, 2, 2, 0)),
    ("duration('PT1S') * -1", (0, 0, -1, 0)),
    ("duration('P1M1D') * 1.5", (1, 16, 62073, 0)),
    ("0.5 * duration('PT1S')", (0, 0, 0, 500000000)),
    ("duration('PT1S') / 3", (0, 0, 0, 333333333)),
    ("duration('PT2S') / 0.5", (0, 0, 4, 0)),
    ("duration('P3D') / 1", (0, 3, 0, 0)),
]


@pytest.mark.parametrize("expression, expected", DIFFERENCES)
def test_differences_and_duration_arithmetic(expression, expected):
    assert fields(expression) == expected


@pytest.mark.parametrize("expression", [
    "duration('P1D') / 0", "duration('P1D') / 0.0", "localdatetime('+1000000-01-01T00:00') + duration('P1D')",
    "date('2020-01-01') + date('2020-01-01')", "duration('P1D') + 1",
])
def test_null_results(expression):
    assert run(expression) is None


ERRORS = [
    ("date('2020-01-01') - 1", "Type error: Cannot subtract INTEGER from DATE"),
    ("date('2020-01-01') - localdatetime('2020-01-01T00:00')",
     "Type error: Cannot subtract LOCAL DATE TIME from DATE"),
    ("duration('P1D') - date('2020-01-01')", "Type error: Cannot subtract DATE from DURATION"),
    ("date('2020-01-01') * 2", "Type error: Cannot multiply DATE and INTEGER"),
    ("duration('P1D') * duration('P1D')", "Type error: Cannot multiply DURATION and DURATION"),
    ("2 / duration('P1D')", "Type error: Cannot divide INTEGER by DURATION"),
    ("duration('P1D') % 2", "Type error: Cannot compute DURATION % INTEGER"),
    # Results that leave the ordinary range or 64 bits are refused, never wrapped.
    ("date('+262142-12-31') + duration('P1D')", "Invalid argument: Date overflow"),
    ("date('-262143-01-01') - duration('PT24H')", "Invalid argument: Date overflow"),
    ("date('2262-01-01') + duration({days: 100000000000})", "Invalid argument: Date overflow"),
    ("date('+262142-12-01') + duration('P1M')", "Invalid argument: Invalid date: year=262143, month=1"),
    ("date('2020-01-01') + duration({months: 9223372036854775807})",
     "Invalid argument: Invalid date: year=768614336404566670, month=8"),
    ("localdatetime('+262142-12-31T23:59') + duration('PT1M')", "Invalid argument: Date overflow"),
    ("datetime('2020-01-01T00:00Z') + duration({days: 9223372036854775807})",
     "Invalid argument: Date overflow"),
    ("date('+999999999-12-31') + duration('P1D')", "Invalid argument: Date overflow"),
    ("date('+1000000000-01-01') + duration('P1D')", "Invalid argument: Invalid extended date"),
    ("date('+1000000000-01-01') - date('2020-01-01')", "Invalid argument: Invalid extended date"),
    ("date('2020-01-01') - date('-9223372036854775807-01-01')", "Invalid argument: Invalid extended date"),
    ("duration({days: 9223372036854775807}) + duration('P1D')", "Invalid argument: Duration overflow"),
    ("date('2020-01-01') - duration({days: -9223372036854775807}) - duration('P2D')",
     "Invalid argument: Duration overflow"),
    ("duration('PT2562047788015215H') * 2", "Invalid argument: Duration overflow"),
    ("duration({months: 9223372036854775807}) * -9223372036854775807",
     "Invalid argument: Duration overflow"),
    ("duration('PT2562047788015215H') + duration('PT2562047788015215H')",
     "Invalid argument: Duration overflow"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert failure(expression) == message


def test_scaled_totals_beyond_64_bits_of_nanoseconds_are_kept_exactly():
    # 300 years of seconds hold more nanoseconds than 64 bits count; the fields still fit.
    assert fields("duration({seconds: 5000000000}) * 3") == (0, 0, 15000000000, 0)


def test_a_zone_name_is_lost_when_moved():
    # Without the zone database a value with a zone name cannot be made yet; the offset stays.
    assert run("datetime('2020-06-15T12:00+02:00') + duration('PT1H')") == "2020-06-15T13:00+02:00"


COMPARISONS = [
    ("date('2020-01-01') < date('2020-01-02')", True),
    ("date('2020-01-01') = date({year: 2020})", True),
    ("date('2020-01-01') < date('+1000000-01-01')", None),       # a Date and an ExtendedDate
    ("date('+1000000-01-01') < date('+1000001-01-01')", True),
    ("time('00:30+01:00') < time('00:00Z')", True),               # by the UTC reading
    ("time('10:00+01:00') = time('09:00Z')", False),
    ("datetime('2020-01-01T01:00+01:00') = datetime('2020-01-01T00:00Z')", True),
    ("datetime('2020-01-01T01:00+01:00') < datetime('2020-01-01T00:30Z')", True),
    ("localdatetime('2020-01-01T00:00') < localdatetime('2020-01-01T00:00:00.000000001')", True),
    ("duration('P1M') > duration('P400D')", True),
    ("duration('P1D') = duration('PT24H')", False),
    ("duration('PT1S') > duration({nanoseconds: 999999999})", True),
    ("date('2020-01-01') < localdatetime('2020-01-01T00:00')", None),
    ("between(date('2020-01-02'), date('2020-01-01'), date('2020-01-03'))", True),
    ("between(time('12:00+05:00'), time('11:00Z'), time('12:30Z'))", True),  # clock readings
    ("between(datetime('2020-01-01T01:00+01:00'), datetime('2020-01-01T00:00Z'), "
     "datetime('2020-01-01T00:00Z'))", True),
    ("between(localtime('12:00'), localtime('12:00:00.000000001'), localtime('13:00'))", False),
    ("between(2, 1, 3.5)", True),
    ("between(1, 1, 1)", True),
    ("between('b', 'a', 'c')", True),
    ("between(0.0 / 0.0, 1, 2)", False),
    ("between(1, null, 3)", None),
]


@pytest.mark.parametrize("expression, expected", COMPARISONS)
def test_comparisons(expression, expected):
    assert run(expression) is expected


def test_order_by_sorts_temporal_values():
    rows = tarn.Graph().execute(
        "UNWIND [date('2020-03-01'), date('2019-12-31'), date('-0001-01-01'), date('2020-01-01')]"
        " AS d RETURN d ORDER BY d").to_list()
    assert [row["d"] for row in rows] == ["-0001-01-01", "2019-12-31", "2020-01-01", "2020-03-01"]


@pytest.mark.parametrize("expression, message", [
    ("between(1, 'a', 3)", "between() requires comparable values of the same type, got INTEGER, STRING, INTEGER"),
    ("between(duration('P1D'), duration('P1D'), duration('P1D'))",
     "between() requires comparable values of the same type, got DURATION, DURATION, DURATION"),
    ("between(date('+1000000-01-01'), date('2020-01-01'), date('2020-01-01'))",
     "between() requires comparable values of the same type, got DATE, DATE, DATE"),
    ("between(time('12:00'), localtime('11:00'), time('13:00'))",
     "between() requires comparable values of the same type, got TIME, LOCAL TIME, TIME"),
])
def test_between_errors(expression, message):
    assert failure(expression) == "Type error: " + message


def test_between_counts_its_arguments():
    assert failure("between(1, 2)") == "Invalid argument: between() requires 3 arguments: value, min, max"
