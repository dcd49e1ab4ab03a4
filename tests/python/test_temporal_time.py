"""time() and localtime(): texts with and without offsets, maps with a base, conversion between
offsets, leap seconds, and the numeric offset layouts every zone text goes through."""
import pytest

from query_helpers import error as failure, value as run

VALUES = [
    ("time('12:30:00+01:00')", "12:30:00+01:00"),
    ("time('12:30:00Z')", "12:30:00Z"),
    ("time('12:30:00')", "12:30:00Z"),
    ("time('12:30:00Zabc')", "12:30:00Z"),
    ("time('12:30:00-05:30')", "12:30:00-05:30"),
    ("time('123000+0100')", "12:30:00+01:00"),
    ("time('12:30:00.25+05')", "12:30:00.25+05:00"),
    ("time('12+01:00')", "12:00:00+01:00"),
    ("time({hour: 12})", "12:00:00Z"),
    ("time({hour: 12, timezone: '+02:00'})", "12:00:00+02:00"),
    ("time({time: time('12:00+01:00'), timezone: '+03:00'})", "14:00:00+03:00"),
    ("time({time: time('12:00+01:00'), timezone: '+03:00', hour: 9})", "09:00:00+03:00"),
    ("time({time: time('23:00+00:00'), timezone: '+02:00'})", "01:00:00+02:00"),
    ("time({time: time('01:00+02:00'), timezone: 'Z'})", "23:00:00Z"),
    ("time({time: localtime('12:00'), timezone: '+03:00'})", "12:00:00+03:00"),
    ("time({time: datetime('2020-01-01T10:00+04:00'), minute: 30})", "10:30:00+04:00"),
    ("time({hour: 23, minute: 59, second: 59, nanosecond: 1500000000})", "23:59:60.5Z"),
    ("time({millisecond: 1, microsecond: 2, nanosecond: 3})", "00:00:00.001002003Z"),
    ("time({time: time('12:00:00.5'), millisecond: 0})", "12:00:00Z"),
    ("time({time: time('12:00:00.5')})", "12:00:00.5Z"),
    ("time(localtime('08:15'))", "08:15:00Z"),
    ("time(datetime('2020-01-01T23:30:00-05:00'))", "23:30:00-05:00"),
    ("time(localdatetime('2020-01-01T07:00'))", "07:00:00Z"),
    ("time(null)", None),
    ("localtime('12:30:45.5')", "12:30:45.5"),
    ("localtime({hour: 1, second: 2})", "01:00:02"),
    ("localtime({time: time('12:00+05:00'), timezone: '+01:00'})", "12:00:00"),  # ignored
    ("localtime({time: datetime('2020-01-01T23:30:00-05:00')})", "23:30:00"),
    ("localtime(time('10:00+05:00'))", "10:00:00"),
    ("localtime(localdatetime('2020-01-01T07:00:01'))", "07:00:01"),
    ("localtime(null)", None),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert run(expression) == expected


OFFSETS = [
    ("Z", "Z"), ("+00:00", "Z"), ("-00:00", "Z"), ("+00", "Z"), ("+0000", "Z"),
    ("+05", "+05:00"), ("-0530", "-05:30"), ("+05:30", "+05:30"), ("+05:30:15", "+05:30:15"),
    ("-23:59:59", "-23:59:59"), ("+05:90", "+06:30"), ("+1:2", "+01:02"), ("+-05:00", "-05:00"),
]


@pytest.mark.parametrize("zone, suffix", OFFSETS)
def test_numeric_offsets(zone, suffix):
    assert run("time({hour: 12, timezone: '%s'})" % zone) == "12:00:00" + suffix


OFFSET_ERRORS = [
    ("+24:00", "Invalid timezone offset: +24:00"),
    ("+99", "Invalid timezone offset: +99"),
    ("+5", "Invalid timezone offset format: +5"),
    ("+530", "Invalid timezone offset format: +530"),
    ("+05:30:00:00", "Invalid timezone offset format: +05:30:00:00"),
    ("+12:", "Invalid timezone offset minutes: "),
    ("+ab", "Invalid timezone offset hours: ab"),
    ("+12ab", "Invalid timezone offset minutes: ab"),
    ("+12:00:x", "Invalid timezone offset seconds: x"),
    ("+1é5", "Invalid timezone offset format: +1é5"),
    ("+99999999999:00", "Invalid timezone offset hours: 99999999999"),
    ("z", "Invalid timezone offset: z"),
    ("utc", "Invalid timezone offset: utc"),
    ("", "Invalid timezone offset: "),
]


@pytest.mark.parametrize("zone, message", OFFSET_ERRORS)
def test_offset_errors(zone, message):
    assert failure("time({hour: 12, timezone: '%s'})" % zone) == "Invalid argument: " + message


ERRORS = [
    ("time('12:30:00+25:00')", "Invalid timezone offset: +25:00"),
    ("time('12:30:00[Europe/Paris]')", "Invalid time string '12:30:00[Europe/Paris]'"),
    ("time('25:00+01:00')", "Invalid time string '25:00'"),
    ("time('xx+99')", "Invalid time string 'xx'"),      # the time part is read first
    ("localtime('12:30:00+01:00')", "Invalid time string '12:30:00+01:00'"),
    ("time({hour: 24})", "Invalid time: hour=24, minute=0, second=0, nanosecond=0"),
    ("time({hour: -1})", "Invalid time: hour=4294967295, minute=0, second=0, nanosecond=0"),
    ("time({hour: 4294967308})", "Invalid time: hour=4294967308, minute=0, second=0, nanosecond=0"),
    ("time({hour: 23, minute: 59, second: 58, nanosecond: 1500000000})",
     "Invalid time: hour=23, minute=59, second=58, nanosecond=1500000000"),
    ("localtime({millisecond: 9223372036854775807})",
     "Invalid time: hour=0, minute=0, second=0, nanosecond=9223372036854775807000000"),
    ("time({timezone: 5})", "timezone must be a string"),
    ("time({time: null})", "time parameter must be a Time, DateTime, LocalTime, or LocalDateTime"),
    ("localtime({time: date()})", "time parameter must be a LocalTime, Time, DateTime, or LocalDateTime"),
    ("time(date())", "time() requires a string, map, Time, DateTime, LocalTime, or LocalDateTime"),
    ("localtime(duration('PT1S'))",
     "localtime() requires a string, map, LocalTime, Time, DateTime, or LocalDateTime"),
    ("time(1, 2)", "time() takes 0 or 1 arguments"),
    ("localtime(1, 2)", "localtime() takes 0 or 1 arguments"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert failure(expression) == "Invalid argument: " + message
