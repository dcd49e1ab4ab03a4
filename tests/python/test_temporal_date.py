"""date(): texts, maps of components (calendar, week, ordinal and quarter forms, with and without
a base date), other temporal values, and the messages of each check."""
import pytest

import tarn
from query_helpers import error as failure, value as run

VALUES = [
    ("date({year: 2020, month: 6, day: 15})", "2020-06-15"),
    ("date({year: 1000000})", "1000000-01-01"),                  # extended
    ("date({year: -1000000, month: 2, day: 29})", "-1000000-02-29"),
    ("date({year: 2020, week: 1})", "2019-12-30"),
    ("date({year: 2020, week: 53, dayOfWeek: 5})", "2021-01-01"),
    ("date({year: 2020, ordinalDay: 366})", "2020-12-31"),
    ("date({year: 2020, quarter: 2})", "2020-04-01"),
    ("date({year: 2020, quarter: 2, dayOfQuarter: 91})", "2020-06-30"),
    ("date({year: 2020, quarter: 1, dayOfQuarter: 60})", "2020-02-29"),
    ("date({date: date('2020-06-15'), week: 1})", "2019-12-30"),
    ("date({date: date('2020-06-15'), week: 1, dayOfWeek: 7})", "2020-01-05"),
    ("date({date: date('2021-01-01'), week: 1})", "2020-01-03"),  # base week-year is 2020
    ("date({date: date('2020-06-15'), ordinalDay: 1})", "2020-01-01"),
    ("date({date: date('2020-06-15'), ordinalDay: 1, year: 2021})", "2021-01-01"),
    ("date({date: date('2020-05-20'), quarter: 4})", "2020-11-20"),
    ("date({date: date('2020-05-20'), quarter: 1, day: 1})", "2020-02-01"),
    ("date({date: date('2020-06-15'), month: 1})", "2020-01-15"),
    ("date({date: date('2020-06-15'), year: 1000000})", "1000000-06-15"),
    ("date({date: localdatetime('2020-06-15T23:00'), day: 1})", "2020-06-01"),
    ("date({date: datetime('2020-06-15T23:30:00-05:00')})", "2020-06-15"),  # the local date
    ("date({year: 2020, month: 2.0, day: 3})", "2020-01-03"),     # a float counts as absent
    ("date(date('2020-06-15'))", "2020-06-15"),
    ("date(localdatetime('2020-06-15T10:00'))", "2020-06-15"),
    ("date(datetime('2020-01-01T23:30:00-05:00'))", "2020-01-01"),
    ("date(null)", None),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert run(expression) == expected


ERRORS = [
    ("date({year: 2020, month: 2, day: 30})", "Invalid argument: Invalid date: year=2020, month=2, day=30"),
    ("date({year: 1000100, month: 2, day: 29})", "Invalid argument: Invalid day 29 for year 1000100 month 2"),
    ("date({year: 2020, month: 13})", "Invalid argument: Invalid date: year=2020, month=13, day=1"),
    ("date({year: 1000000, month: 13})", "Invalid argument: Invalid month: 13"),
    ("date({year: 2020, month: -1})", "Invalid argument: Invalid date: year=2020, month=4294967295, day=1"),
    # Components outside 32 bits are refused, not narrowed (4294967297 would read as 1).
    ("date({year: 2020, month: 4294967297})", "Invalid argument: Invalid date: year=2020, month=4294967297, day=1"),
    ("date({year: 2020, day: -4294967295})", "Invalid argument: Invalid date: year=2020, month=1, day=-4294967295"),
    ("date({year: 2020, week: 4294967297})", "Invalid argument: week must be 1-53, got 4294967297"),
    ("date({year: 2020, week: 1, dayOfWeek: 4294967297})", "Invalid argument: dayOfWeek must be 1-7, got 4294967297"),
    ("date({year: 2020, ordinalDay: 4294967297})", "Invalid argument: Invalid ordinal date: year=2020, ordinalDay=4294967297"),
    ("date({year: 2020, quarter: 4294967298})", "Invalid argument: quarter must be 1-4, got 4294967298"),
    ("date({year: 2020, quarter: 1, dayOfQuarter: 4294967297})",
     "Invalid argument: dayOfQuarter 4294967297 is out of range for quarter 1"),
    ("date({date: date('2020-06-15'), week: 4294967297})",
     "Invalid argument: Invalid ISO week date: year=2020, week=4294967297, dayOfWeek=1"),
    ("date({year: 2147483648, week: 1})", "Invalid argument: Invalid ISO week date: year=2147483648, week=1, dayOfWeek=1"),
    ("date({year: 2020, week: 54})", "Invalid argument: week must be 1-53, got 54"),
    ("date({year: 2021, week: 53})", "Invalid argument: Invalid ISO week date: year=2021, week=53, dayOfWeek=1"),
    ("date({year: 2020, week: 1, dayOfWeek: 0})", "Invalid argument: dayOfWeek must be 1-7, got 0"),
    ("date({year: 2020, week: 1, dayOfWeek: -1})", "Invalid argument: dayOfWeek must be 1-7, got 4294967295"),
    ("date({week: 1})", "Invalid argument: week date requires 'year'"),
    ("date({year: 2020, week: '1'})", "Invalid argument: week date requires 'week'"),
    ("date({date: date('2020-06-15'), week: 54})",
     "Invalid argument: Invalid ISO week date: year=2020, week=54, dayOfWeek=1"),
    ("date({date: date('2020-06-15'), week: 1, dayOfWeek: 8})", "Invalid argument: dayOfWeek must be 1-7, got 8"),
    ("date({date: date('2020-06-15'), week: 'x'})", "Invalid argument: week must be an integer"),
    ("date({date: date('2020-06-15'), ordinalDay: null})", "Invalid argument: ordinalDay must be an integer"),
    ("date({date: date('2020-06-15'), quarter: 1.5})", "Invalid argument: quarter must be an integer"),
    ("date({year: 2021, ordinalDay: 366})", "Invalid argument: Invalid ordinal date: year=2021, ordinalDay=366"),
    ("date({ordinalDay: 1})", "Invalid argument: ordinal date requires 'year'"),
    ("date({year: 2020, ordinalDay: '1'})", "Invalid argument: ordinal date requires 'ordinalDay'"),
    ("date({year: 2020, quarter: 2, dayOfQuarter: 92})", "Invalid argument: dayOfQuarter 92 is out of range for quarter 2"),
    ("date({year: 2021, quarter: 1, dayOfQuarter: 366})", "Invalid argument: dayOfQuarter 366 is out of range for quarter 1"),
    ("date({year: 2020, quarter: 2, dayOfQuarter: 0})", "Invalid argument: dayOfQuarter 0 is out of range for quarter 2"),
    ("date({year: 2020, quarter: 5})", "Invalid argument: quarter must be 1-4, got 5"),
    ("date({quarter: 1})", "Invalid argument: quarter date requires 'year'"),
    ("date({year: 2020, quarter: null})", "Invalid argument: quarter date requires 'quarter'"),
    ("date({year: 300000, quarter: 1})", "Internal error: Invalid quarter start date"),
    ("date({date: date('2020-05-20'), quarter: 5})", "Invalid argument: Invalid date: year=2020, month=14, day=20"),
    ("date({date: date('2020-05-20'), quarter: 0})", "Invalid argument: Invalid date: year=2020, month=4294967295, day=20"),
    # 3 x 1431655766 - 1 wraps to month 1 in 32 bits; the whole value is refused instead.
    ("date({date: date('2020-05-20'), quarter: 1431655766})",
     "Invalid argument: Invalid date: year=2020, month=4294967297, day=20"),
    ("date({date: null})", "Invalid argument: date parameter must be a Date, DateTime, or LocalDateTime"),
    ("date({date: time('12:00')})", "Invalid argument: date parameter must be a Date, DateTime, or LocalDateTime"),
    ("date(time())", "Invalid argument: date() requires a string, map, Date, DateTime, or LocalDateTime"),
    ("date(date('+1000000-01-01'))", "Invalid argument: date() requires a string, map, Date, DateTime, or LocalDateTime"),
    ("date(1)", "Invalid argument: date() requires a string, map, Date, DateTime, or LocalDateTime"),
    ("date(1, 2)", "Invalid argument: date() takes 0 or 1 arguments"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert failure(expression) == message


def test_defaults_come_from_the_statement_year():
    row = tarn.Graph().execute(
        "RETURN date() AS today, date({}) AS empty, date({month: 6}) AS june")[0]
    year = row["today"][:4]
    assert row["empty"] == year + "-01-01"
    assert row["june"] == year + "-06-01"
