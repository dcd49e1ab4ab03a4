"""datetime() and localdatetime(): RFC 3339 and offset-suffix texts, extended-year local texts,
maps with bases, offset conversion, and the messages of each check."""
import pytest

import tarn
from query_helpers import error as failure, value as run

VALUES = [
    ("datetime('2020-06-15T12:30:00Z')", "2020-06-15T12:30Z"),
    ("datetime('2020-06-15T12:30:00+02:00')", "2020-06-15T12:30+02:00"),
    ("datetime('2020-06-15 12:30:00+02:00')", "2020-06-15T12:30+02:00"),
    ("datetime('2020-06-15t12:30:00.5z')", "2020-06-15T12:30:00.5Z"),
    ("datetime('2020-06-15T12:30+02:00')", "2020-06-15T12:30+02:00"),
    ("datetime('2020-06-15T12:30:00+0200')", "2020-06-15T12:30+02:00"),
    ("datetime('2020-06-15T12:30:00+02')", "2020-06-15T12:30+02:00"),
    ("datetime('2020-06-15T12:30:00Zjunk')", "2020-06-15T12:30Z"),
    ("datetime('20200615T1230-0130')", "2020-06-15T12:30-01:30"),
    ("datetime('2020-W01-1T00:00Z')", "2019-12-30T00:00Z"),
    ("datetime('2020-06-15T23:59:60Z')", "2020-06-15T23:59:60Z"),
    ("datetime('0000-01-01T00:00:00+01:00')", "0000-01-01T00:00+01:00"),  # UTC lies in year -1
    ("datetime({datetime: datetime('2020-06-15T23:00:00Z'), timezone: '+02:00'})",
     "2020-06-15T01:00+02:00"),                       # the time moves, the date does not
    ("datetime({datetime: localdatetime('2020-06-15T12:00'), timezone: '+02:00'})",
     "2020-06-15T12:00+02:00"),
    ("datetime({datetime: datetime('2020-06-15T12:00+05:00')})", "2020-06-15T12:00+05:00"),
    ("datetime({datetime: datetime('2020-06-15T12:00+05:00'), day: 1})", "2020-06-01T12:00+05:00"),
    ("datetime({date: date('2020-06-15'), time: time('10:00+03:00')})", "2020-06-15T10:00+03:00"),
    ("datetime({date: date('2020-06-15'), time: localtime('10:00'), timezone: '-01:00'})",
     "2020-06-15T10:00-01:00"),
    ("datetime({year: 2020, week: 1})", "2019-12-30T00:00Z"),
    ("datetime({year: 2020, ordinalDay: 60, hour: 6})", "2020-02-29T06:00Z"),
    ("datetime({year: 2020, quarter: 3, dayOfQuarter: 2})", "2020-07-02T00:00Z"),
    ("datetime({date: date('2020-06-15'), ordinalDay: 1})", "2020-06-15T00:00Z"),
    ("datetime({date: date('2020-06-15'), week: 1})", "2019-12-30T00:00Z"),
    ("datetime({year: 2020, month: 1, day: 2, hour: 3, minute: 4, second: 5, millisecond: 6})",
     "2020-01-02T03:04:05.006Z"),
    ("datetime(localdatetime('2020-06-15T12:00'))", "2020-06-15T12:00Z"),
    ("datetime(datetime('2020-06-15T12:00-03:00'))", "2020-06-15T12:00-03:00"),
    ("datetime(null)", None),
    ("localdatetime('2020-06-15')", "2020-06-15T00:00:00"),
    ("localdatetime('2020-06-15T12:30:45.5')", "2020-06-15T12:30:45.5"),
    ("localdatetime('20200615T1230')", "2020-06-15T12:30:00"),
    ("localdatetime('+1000000-01-01T10:00')", "1000000-01-01T10:00:00"),   # extended
    ("localdatetime('-1000000-12-31')", "-1000000-12-31T00:00:00"),
    ("localdatetime('+1000000-12-31T23:59:60.5')", "1000000-12-31T23:59:60.5"),  # leap second
    ("localdatetime('+262142-12-31T23:59:59.999999999')", "+262142-12-31T23:59:59.999999999"),
    ("localdatetime({datetime: datetime('2020-06-15T23:30:00-05:00')})", "2020-06-15T23:30:00"),
    ("localdatetime({date: date('2020-06-15'), week: 2, dayOfWeek: 3})", "2020-01-08T00:00:00"),
    ("localdatetime({year: 2021, ordinalDay: 365, hour: 23})", "2021-12-31T23:00:00"),
    ("localdatetime(datetime('2020-06-15T23:30:00-05:00'))", "2020-06-15T23:30:00"),
    ("localdatetime(null)", None),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert run(expression) == expected


def test_a_time_alone_makes_a_base_in_the_statement_year():
    row = tarn.Graph().execute(
        "RETURN date() AS today, localdatetime({time: localtime('12:00')}) AS local, "
        "datetime({time: time('12:00+01:00')}) AS zoned")[0]
    year = row["today"][:4]
    assert row["local"] == year + "-01-01T12:00:00"
    assert row["zoned"] == year + "-01-01T12:00+01:00"


ERRORS = [
    ("datetime('2020-06-15T12:30:00')",
     "Invalid datetime string '2020-06-15T12:30:00': must contain 'T' separator"),
    ("datetime('12:30')", "Invalid datetime string '12:30': missing timezone"),
    ("datetime('2020-06-15X12:30:00Z')",
     "Invalid datetime string '2020-06-15X12:30:00Z': must contain 'T' separator"),
    ("datetime('2020-06-15T12:30:00+25:00')", "Invalid timezone offset: +25:00"),
    ("datetime('2020-13-15T12:30:00Z')", "Invalid date string '2020-13-15'"),
    ("datetime('2020-06-15T12:61:00Z')", "Invalid time string '12:61:00'"),
    ("datetime('+300000-01-01T00:00:00Z')",
     "Invalid datetime string '+300000-01-01T00:00:00Z': year out of range"),
    ("datetime('-262143-01-01T00:00+01:00')",
     "Ambiguous datetime for timezone: -262143-01-01T00:00+01:00"),
    ("datetime({datetime: date('2020-01-01')})", "datetime parameter must be a DateTime or LocalDateTime"),
    ("datetime({date: 1})", "date parameter must be a Date, DateTime, or LocalDateTime"),
    ("datetime({time: date('2020-01-01')})",
     "time parameter must be a Time, LocalTime, DateTime, or LocalDateTime"),
    ("datetime({date: date('2020-06-15'), week: 54})", "Invalid ISO week date: year=2020, week=54"),
    ("datetime({date: date('2020-06-15'), week: 'x'})", "week must be an integer"),
    ("datetime({date: date('2020-06-15'), week: 1, dayOfWeek: 9})", "dayOfWeek must be 1-7, got 9"),
    ("datetime({year: 2020, week: 54})", "week must be 1-53, got 54"),
    ("datetime({year: 1000000})", "Invalid date: year=1000000, month=1, day=1"),
    ("datetime({year: 2020, month: 4294967298})", "Invalid date: year=2020, month=4294967298, day=1"),
    ("datetime({year: 2020, hour: 24})", "Invalid time: hour=24, minute=0, second=0, nanosecond=0"),
    ("datetime({year: 2020, timezone: 1})", "timezone must be a string"),
    ("datetime({year: 2020, timezone: '+5'})", "Invalid timezone offset format: +5"),
    ("datetime({year: -262143, timezone: '+01:00'})", "Ambiguous or invalid datetime for timezone"),
    ("datetime(date())", "datetime() requires a string, map, DateTime, or LocalDateTime"),
    ("datetime(1, 2)", "datetime() takes 0 or 1 arguments"),
    ("localdatetime('2020-06-15T25:00')", "Invalid time string '25:00'"),
    ("localdatetime('2020-02-30')", "Invalid date string '2020-02-30'"),
    ("localdatetime({datetime: time('10:00')})", "datetime parameter must be a LocalDateTime or DateTime"),
    ("localdatetime({year: 1000000})", "Invalid date: year=1000000, month=1, day=1"),
    ("localdatetime(date('2020-01-01'))", "localdatetime() requires a string, map, LocalDateTime, or DateTime"),
    ("localdatetime(1, 2)", "localdatetime() takes 0 or 1 arguments"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert failure(expression) == "Invalid argument: " + message


# A name that is no zone is refused with the caller's own message.
@pytest.mark.parametrize("expression, message", [
    ("datetime('2020-06-15T12:30:00[Mars/Base]')", "Unknown timezone: Mars/Base"),
    ("datetime({year: 2020, timezone: 'Mars/Base'})", "Invalid timezone offset: Mars/Base"),
    ("time({timezone: 'Mars/Base'})", "Invalid timezone offset: Mars/Base"),
])
def test_unknown_zone_names(expression, message):
    assert failure(expression) == "Invalid argument: " + message
