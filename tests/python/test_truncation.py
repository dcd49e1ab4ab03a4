"""Temporal truncation: the unit table, the override maps, the zone of date-time results and
the argument checks of the six truncation functions."""
import pytest

from query_helpers import full_error as error, value

PREFIX = "Query execution failed: Invalid argument: "


UNITS = [
    # The date units on a date.
    ("truncate('millennium', date('2024-05-17'))", "2000-01-01"),
    ("truncate('century', date('2024-05-17'))", "2000-01-01"),
    ("truncate('decade', date('2024-05-17'))", "2020-01-01"),
    ("truncate('year', date('2024-05-17'))", "2024-01-01"),
    ("truncate('quarter', date('2024-08-31'))", "2024-07-01"),
    ("truncate('month', date('2024-05-17'))", "2024-05-01"),
    ("truncate('week', date('2024-05-19'))", "2024-05-13"),
    ("truncate('week', date('2024-05-13'))", "2024-05-13"),
    ("truncate('weekyear', date('2021-01-02'))", "2019-12-30"),
    ("truncate('weekyear', date('2024-12-30'))", "2024-12-30"),
    ("truncate('weekyear', date('2024-05-17'))", "2024-01-01"),
    ("truncate('day', date('2024-05-17'))", "2024-05-17"),
    # Negative years divide toward zero.
    ("truncate('decade', date({year: -15, month: 6, day: 1}))", "-0010-01-01"),
    ("truncate('millennium', date({year: -1999, month: 6, day: 1}))", "-1000-01-01"),
    # Units are matched whatever their case.
    ("truncate('HOUR', localtime('10:45'))", "10:00:00"),
    ("truncate('Day', localtime('10:45'))", "00:00:00"),
    # Full lower-casing: the Kelvin sign lower-cases to "k".
    ("truncate('WEE\u212a', date('2024-05-19'))", "2024-05-13"),
    ("truncate('millisecond', localtime('10:00:00.123456789'))", "10:00:00.123"),
    ("truncate('microsecond', localtime('10:00:00.123456789'))", "10:00:00.123456"),
    ("truncate('second', localtime('10:00:00.123456789'))", "10:00:00"),
    ("truncate('minute', time('10:45:30+01:00'))", "10:45:00+01:00"),
    # A date unit on a date-time also starts the day; a time unit keeps the date.
    ("truncate('month', localdatetime('2024-05-17T10:45:30'))", "2024-05-01T00:00:00"),
    ("truncate('hour', localdatetime('2024-05-17T10:45:30'))", "2024-05-17T10:00:00"),
    ("truncate('year', datetime('2024-05-17T10:45:30+02:00'))", "2024-01-01T00:00+02:00"),
    ("truncate('minute', datetime('2024-05-17T10:45:30-05:00'))", "2024-05-17T10:45-05:00"),
    # Each function converts its argument to the kind it names.
    ("date.truncate('month', localdatetime('2024-05-17T10:45'))", "2024-05-01"),
    ("date.truncate('day', datetime('2024-05-17T23:30:00-05:00'))", "2024-05-17"),
    ("datetime.truncate('day', date('2024-05-17'))", "2024-05-17T00:00Z"),
    ("datetime.truncate('hour', localdatetime('2024-05-17T10:45'))", "2024-05-17T10:00Z"),
    ("localdatetime.truncate('hour', date('2024-05-17'))", "2024-05-17T00:00:00"),
    ("localdatetime.truncate('hour', datetime('2024-05-17T10:45:00+02:00'))",
     "2024-05-17T10:00:00"),
    ("time.truncate('hour', localtime('10:45'))", "10:00:00Z"),
    ("time.truncate('hour', datetime('2024-05-17T10:45:00+02:00'))", "10:00:00+02:00"),
    ("time.truncate('hour', localdatetime('2024-05-17T10:45'))", "10:00:00Z"),
    ("localtime.truncate('hour', time('10:45+01:00'))", "10:00:00"),
    ("localtime.truncate('minute', datetime('2024-05-17T10:45:30+02:00'))", "10:45:00"),
    # A null temporal is null whatever the unit.
    ("truncate('foo', null)", None),
    ("date.truncate('foo', null, {})", None),
    ("time.truncate('hour', null, {timezone: 5})", None),
]


@pytest.mark.parametrize("expression, expected", UNITS)
def test_units(expression, expected):
    assert value(expression) == expected


OVERRIDES = [
    ("truncate('month', date('2024-05-17'), {day: 31})", "2024-05-31"),
    ("truncate('year', date('2024-05-17'), {month: 2, day: 29})", "2024-02-29"),
    ("truncate('year', date('2024-05-17'), {year: 1999})", "1999-01-01"),
    # dayOfWeek moves within the truncated date's Monday-to-Sunday week; month is only typed.
    ("truncate('year', date('2024-05-17'), {dayOfWeek: 3, month: 12})", "2024-01-03"),
    ("truncate('week', date('2024-05-17'), {dayOfWeek: 7})", "2024-05-19"),
    ("truncate('second', localtime('10:00:00.5'), {nanosecond: 7})", "10:00:00.000000007"),
    ("truncate('millisecond', localtime('10:00:00.5'), {nanosecond: 7})",
     "10:00:00.500000007"),
    ("truncate('hour', localtime('10:45'), {minute: 30, second: 15})", "10:30:15"),
    ("truncate('day', localtime('10:45'), {hour: 23, millisecond: 5})", "23:00:00"),
    ("truncate('day', localdatetime('2024-05-17T10:45'), {day: 1, hour: 6})",
     "2024-05-01T06:00:00"),
    ("truncate('hour', localdatetime('2024-05-17T10:45'), {month: 6, minute: 5})",
     "2024-06-17T10:05:00"),
    # Keys are exact: other keys are ignored.
    ("truncate('day', localtime('10:45'), {Hour: 5, foo: 'x'})", "00:00:00"),
    # A leap second at :59.
    ("truncate('second', localtime('10:00:59'), {nanosecond: 1500000000})",
     "10:00:60.5"),
]


@pytest.mark.parametrize("expression, expected", OVERRIDES)
def test_overrides(expression, expected):
    assert value(expression) == expected


ZONES = [
    # Without "timezone" the source offset and zone name stay, even where the zone's offset
    # differs at the new local time (Berlin is at +01:00 at midnight that day).
    ("datetime.truncate('day', datetime('2024-03-31T12:00:00[Europe/Berlin]'))",
     "2024-03-31T00:00+02:00[Europe/Berlin]"),
    ("truncate('day', datetime('2024-03-31T12:00:00[Europe/Berlin]'))",
     "2024-03-31T00:00+02:00[Europe/Berlin]"),
    # A named zone resolves the truncated local time, taking the earlier instant of an overlap.
    ("datetime.truncate('hour', localdatetime('2024-10-27T02:30'), {timezone: 'Europe/Berlin'})",
     "2024-10-27T02:00+02:00[Europe/Berlin]"),
    ("datetime.truncate('hour', localdatetime('2024-06-01T10:30'), {timezone: 'Europe/Berlin'})",
     "2024-06-01T10:00+02:00[Europe/Berlin]"),
    ("datetime.truncate('day', datetime('2024-03-31T12:00:00[Europe/Berlin]'), "
     "{timezone: 'Europe/Berlin'})", "2024-03-31T00:00+01:00[Europe/Berlin]"),
    ("datetime.truncate('month', date('2024-07-17'), {timezone: 'America/New_York'})",
     "2024-07-01T00:00-04:00[America/New_York]"),
    ("datetime.truncate('month', localdatetime('2024-07-17T10:00'), {timezone: 'UTC'})",
     "2024-07-01T00:00Z[UTC]"),
    # An offset text re-labels the same local time and drops the zone name.
    ("datetime.truncate('hour', datetime('2024-05-17T10:45:00[Europe/Berlin]'), "
     "{timezone: '-05:00'})", "2024-05-17T10:00-05:00"),
    ("datetime.truncate('hour', localdatetime('2024-05-17T10:45'), {timezone: 'Z'})",
     "2024-05-17T10:00Z"),
    # time.truncate takes the offset of the zone text and does not shift the time.
    ("time.truncate('hour', time('10:45+01:00'), {timezone: '+05:00'})", "10:00:00+05:00"),
    ("time.truncate('hour', time('10:45+01:00'), {timezone: 'UTC'})", "10:00:00Z"),
]


@pytest.mark.parametrize("expression, expected", ZONES)
def test_zones(expression, expected):
    assert value(expression) == expected


ERRORS = [
    # Argument checks, in order: count, unit, map, then the temporal value.
    ("truncate('day')",
     "truncate() requires 2 or 3 arguments: unit, temporal value, and optional map"),
    ("date.truncate('day', date(), {}, 1)", "date.truncate() requires 2 or 3 arguments"),
    ("truncate(1, null)", "truncate() first argument must be a string unit"),
    ("truncate('day', null, 1)", "truncate() third argument must be a map"),
    ("truncate('day', null, null)", "truncate() third argument must be a map"),
    ("datetime.truncate(1, date())", "First argument must be a string unit"),
    ("time.truncate('hour', time(), [])", "Third argument must be a map"),
    ("truncate('day', 1)", "truncate() requires a temporal value, got INTEGER"),
    ("localtime.truncate('day', date('2024-05-17'))",
     "localtime.truncate() requires a temporal value, got DATE"),
    ("time.truncate('day', date('2024-05-17'))",
     "time.truncate() requires a temporal value, got DATE"),
    ("date.truncate('day', duration('P1D'))",
     "date.truncate() requires a temporal value, got DURATION"),
    ("datetime.truncate('day', time('10:00'))",
     "datetime.truncate() requires a temporal value, got TIME"),
    ("localdatetime.truncate('day', localtime('10:00'))",
     "localdatetime.truncate() requires a temporal value, got LOCAL TIME"),
    ("truncate('day', date('+1000000-01-01'))", "truncate() requires a temporal value, got DATE"),
    ("datetime.truncate('day', localdatetime('+1000000-01-01T00:00'))",
     "datetime.truncate() requires a temporal value, got LOCAL DATE TIME"),
    # Units: quoted as written, with the kind that refused them.
    ("date.truncate('hour', date('2024-05-17'))", "Invalid truncate unit 'hour' for date"),
    ("truncate('Fortnight', localtime('10:00'))",
     "Invalid truncate unit 'Fortnight' for localtime"),
    ("truncate('year', time('10:00+01:00'))", "Invalid truncate unit 'year' for time"),
    ("truncate('nanosecond', datetime('2024-05-17T10:00Z'))",
     "Invalid truncate unit 'nanosecond' for datetime"),
    ("datetime.truncate('hour', date('2024-05-17'))", "Invalid truncate unit 'hour' for date"),
    ("datetime.truncate('bogus', localdatetime('2024-05-17T10:00'))",
     "Invalid truncate unit 'bogus' for localdatetime"),
    # Overrides.
    ("truncate('month', date('2024-05-17'), {day: 31, month: 6})", "Invalid date: 2024-6-31"),
    ("truncate('month', date('2024-05-17'), {year: 2023, month: 2, day: 29})",
     "Invalid date: 2023-2-29"),
    ("truncate('month', date('2024-05-17'), {month: 0})", "Invalid date: 2024-0-1"),
    ("truncate('month', date('2024-05-17'), {year: null})", "year must be integer"),
    ("truncate('month', date('2024-05-17'), {day: 1.5})", "day must be integer"),
    ("truncate('month', date('2024-05-17'), {dayOfWeek: '1'})", "dayOfWeek must be integer"),
    ("truncate('month', date('2024-05-17'), {dayOfWeek: 8})", "dayOfWeek must be 1-7"),
    ("truncate('month', date('2024-05-17'), {dayOfWeek: 0, day: 'x'})", "day must be integer"),
    ("truncate('day', localtime('10:00'), {hour: 24})", "Invalid time: 24:0:0.0"),
    ("truncate('day', localtime('10:00'), {second: 60})", "Invalid time: 0:0:60.0"),
    ("truncate('day', localtime('10:00'), {nanosecond: -1})", "Invalid time: 0:0:0.-1"),
    ("truncate('day', localtime('10:00'), {minute: 'x'})", "minute must be integer"),
    ("truncate('day', localtime('10:00'), {nanosecond: true})", "nanosecond must be integer"),
    # Zones.
    ("datetime.truncate('hour', localdatetime('2024-03-31T02:30'), {timezone: 'Europe/Berlin'})",
     "Invalid datetime for timezone (DST gap)"),
    ("datetime.truncate('hour', localdatetime('2024-05-17T10:00'), {timezone: 'Mars/Olympus'})",
     "Unknown timezone: Mars/Olympus"),
    ("datetime.truncate('hour', localdatetime('2024-05-17T10:00'), {timezone: 'europe/berlin'})",
     "Unknown timezone: europe/berlin"),
    ("datetime.truncate('hour', localdatetime('2024-05-17T10:00'), {timezone: ''})",
     "Unknown timezone: "),
    ("datetime.truncate('hour', localdatetime('2024-05-17T10:00'), {timezone: 5})",
     "timezone must be a string"),
    ("datetime.truncate('hour', datetime('2024-05-17T10:00Z'), {timezone: '+25:00'})",
     "Invalid timezone offset: +25:00"),
    ("datetime.truncate('day', date('2024-05-17'), {timezone: '+5'})",
     "Invalid timezone offset format: +5"),
    # time.truncate reads the zone before the unit.
    ("time.truncate('bogus', time('10:45+01:00'), {timezone: 'x'})",
     "Invalid timezone offset: x"),
    ("time.truncate('bogus', time('10:45+01:00'), {timezone: 5})", "timezone must be a string"),
    ("time.truncate('bogus', time('10:45+01:00'), {timezone: '+01:00'})",
     "Invalid truncate unit 'bogus' for time"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == PREFIX + message
