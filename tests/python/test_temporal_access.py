"""Named components of dates, times, date-times and durations."""
import pytest

import tarn
from query_helpers import error as failure, value as run

FRIDAY = "date('2024-05-17')"
LOCAL = "localdatetime('2024-05-17T13:14:15.123456789')"
ZONED = "datetime('2024-12-31T23:30:15.5-05:00')"   # 2025-01-01T04:30:15.5 in UTC

COMPONENTS = [
    (FRIDAY, "year", 2024), (FRIDAY, "month", 5), (FRIDAY, "day", 17),
    (FRIDAY, "quarter", 2), (FRIDAY, "week", 20), (FRIDAY, "weekYear", 2024),
    (FRIDAY, "weekDay", 5), (FRIDAY, "ordinalDay", 138), (FRIDAY, "dayOfQuarter", 47),
    ("date('2021-01-03')", "week", 53), ("date('2021-01-03')", "weekYear", 2020),
    ("date('2021-01-03')", "weekDay", 7), ("date('2019-12-30')", "weekYear", 2020),
    ("date('2024-12-31')", "ordinalDay", 366), ("date('2024-12-31')", "dayOfQuarter", 92),
    ("date('-0001-03-01')", "year", -1), ("date('+200000-06-30')", "quarter", 2),
    (LOCAL, "hour", 13), (LOCAL, "minute", 14), (LOCAL, "second", 15),
    (LOCAL, "nanosecond", 123456789), (LOCAL, "millisecond", 123), (LOCAL, "microsecond", 123456),
    (LOCAL, "weekDay", 5), (LOCAL, "dayOfQuarter", 47),
    # A DateTime answers from its local date-time...
    (ZONED, "year", 2024), (ZONED, "day", 31), (ZONED, "hour", 23), (ZONED, "week", 1),
    (ZONED, "weekYear", 2025), (ZONED, "millisecond", 500),
    # ...except for its offset, zone and epoch components.
    (ZONED, "offset", "-05:00"), (ZONED, "timezone", "-05:00"), (ZONED, "offsetMinutes", -300),
    (ZONED, "offsetSeconds", -18000), (ZONED, "epochSeconds", 1735705815),
    (ZONED, "epochMillis", 1735705815500),
    ("datetime('1969-12-31T23:59:59.999Z')", "epochSeconds", -1),
    ("datetime('1969-12-31T23:59:59.999Z')", "epochMillis", -1),
    ("datetime('2020-01-01T00:00Z')", "offset", "+00:00"),
    ("datetime({year: 2020, timezone: '+05:30:15'})", "offset", "+05:30:15"),
    ("time('12:34:56.789+01:30')", "hour", 12), ("time('12:34:56.789+01:30')", "minute", 34),
    ("time('12:34:56.789+01:30')", "second", 56),
    ("time('12:34:56.789+01:30')", "millisecond", 789),
    ("time('12:34:56.789+01:30')", "offset", "+01:30"),
    ("time('12:34:56.789+01:30')", "timezone", "+01:30"),
    ("time('12:34:56.789+01:30')", "offsetMinutes", 90),
    ("time('12:00Z')", "timezone", "+00:00"),
    ("localtime('01:02:03.000004')", "microsecond", 4),
]


@pytest.mark.parametrize("value, key, expected", COMPONENTS)
def test_components(value, key, expected):
    assert run(f"{value}.{key}") == expected


D = "duration({months: -14, days: 17, seconds: 3725, nanoseconds: 123456789})"

DURATION = [
    ("years", -1), ("quarters", -4), ("months", -14), ("monthsOfYear", -2),
    ("quartersOfYear", 0), ("monthsOfQuarter", -2), ("weeks", 2), ("days", 17),
    ("daysOfWeek", 3), ("hours", 1), ("minutes", 62), ("seconds", 3725),
    ("minutesOfHour", 2), ("secondsOfMinute", 5), ("milliseconds", 3725123),
    ("microseconds", 3725123456), ("nanoseconds", 3725123456789),
    ("millisecondsOfSecond", 123), ("microsecondsOfSecond", 123456),
    ("nanosecondsOfSecond", 123456789),
]


@pytest.mark.parametrize("key, expected", DURATION)
def test_duration_components(key, expected):
    assert run(f"{D}.{key}") == expected


def test_duration_parts_never_flow_into_each_other():
    row = tarn.Graph().execute(
        "WITH duration('P1M1DT1H') AS d RETURN d.days AS days, d.hours AS hours, "
        "d.seconds AS seconds, d.weeks AS weeks")[0]
    assert row == {"days": 1, "hours": 1, "seconds": 3600, "weeks": 0}


def test_second_based_totals_wrap_in_64_bits():
    # 10^10 seconds hold 10^19 nanoseconds: beyond 64 bits, the total wraps as defined.
    assert run("duration({seconds: 10000000000}).nanoseconds") == 10**19 - 2**64
    assert run("duration({seconds: 10000000000}).milliseconds") == 10**13


@pytest.mark.parametrize("expression, message", [
    ("date('2020-01-01').hour", "Property not found: Date has no property 'hour'"),
    ("date('2020-01-01').Year", "Property not found: Date has no property 'Year'"),
    ("time('12:00').year", "Property not found: Time has no property 'year'"),
    ("localtime('12:00').offset", "Property not found: LocalTime has no property 'offset'"),
    ("localdatetime('2020-01-01T00:00').epochSeconds",
     "Property not found: LocalDateTime has no property 'epochSeconds'"),
    ("datetime('2020-01-01T00:00Z').foo", "Property not found: DateTime has no property 'foo'"),
    ("duration('P1D').day", "Property not found: Duration has no property 'day'"),
    ("date('+1000000-01-01').year", "Type error: Cannot access property 'year' on type DATE"),
    ("localdatetime('+1000000-01-01T00:00').hour",
     "Type error: Cannot access property 'hour' on type LOCAL DATE TIME"),
])
def test_missing_components(expression, message):
    assert failure(expression) == message
