"""Durations between temporal values: duration.between, inMonths, inDays and inSeconds."""
import pytest

from query_helpers import full_error as error, value

PREFIX = "Query execution failed: Invalid argument: "


def duration(months=0, days=0, seconds=0, nanoseconds=0):
    return {"_type": "Duration", "months": months, "days": days, "seconds": seconds,
            "nanoseconds": nanoseconds}


BERLIN_NOON = "datetime('2024-03-31T12:00:00[Europe/Berlin]')"

VALUES = [
    # inSeconds: exact, with the seconds floored and the nanoseconds in 0..999,999,999.
    ("duration.inSeconds(localtime('10:00:00.5'), localtime('10:00'))",
     duration(seconds=-1, nanoseconds=500000000)),
    ("duration.inSeconds(date('2024-01-01'), localtime('10:00'))", duration(seconds=36000)),
    ("duration.inSeconds(time('10:00+01:00'), time('10:00+02:00'))", duration(seconds=-3600)),
    ("duration.inSeconds(time('10:00+01:00'), localtime('10:00'))", duration()),
    ("duration.inSeconds(datetime('2024-01-01T00:00+05:00'), localdatetime('2024-01-01T00:00'))",
     duration()),
    ("duration.inSeconds(datetime('2024-01-01T00:00+05:00'), datetime('2024-01-01T00:00Z'))",
     duration(seconds=18000)),
    ("duration.inSeconds(date('2024-01-01'), date('2024-01-02'))", duration(seconds=86400)),
    ("inseconds(date('2024-01-02'), date('2024-01-01'))", duration(seconds=-86400)),
    # The zone path: local values placed in the DateTime's zone (Berlin midnight is 23:00 UTC
    # of the day before, the noon value is 10:00 UTC).
    ("duration.inSeconds(date('2024-03-31'), " + BERLIN_NOON + ")", duration(seconds=39600)),
    ("duration.inSeconds(" + BERLIN_NOON + ", date('2024-03-31'))", duration(seconds=-39600)),
    ("duration.inSeconds(localdatetime('2024-03-31T00:00'), " + BERLIN_NOON + ")",
     duration(seconds=39600)),
    ("duration.inSeconds(localtime('01:00'), " + BERLIN_NOON + ")", duration(seconds=36000)),
    # An overlap takes the earlier instant.
    ("duration.inSeconds(localdatetime('2024-10-27T02:30'), "
     "datetime('2024-10-27T12:00:00[Europe/Berlin]'))", duration(seconds=37800)),
    # The extended kinds, exactly.
    ("duration.inSeconds(date('+1000000-01-01'), date('1970-01-01'))",
     duration(seconds=-31494784780800)),
    ("duration.inSeconds(localdatetime('-1000000-01-01T00:00'), "
     "localdatetime('+1000000-01-01T00:00:00.5'))",
     duration(seconds=63113904000000, nanoseconds=500000000)),
    # inMonths: whole months, the times breaking a tie of equal days.
    ("duration.inMonths(date('2024-01-31'), date('2024-02-29'))", duration()),
    ("duration.inMonths(localdatetime('2024-01-15T10:00'), localdatetime('2024-02-15T09:00'))",
     duration()),
    ("duration.inMonths(localdatetime('2024-01-15T10:00'), localdatetime('2024-02-15T10:00'))",
     duration(months=1)),
    ("duration.inMonths(localdatetime('2024-02-15T09:00'), localdatetime('2024-01-15T10:00'))",
     duration()),
    ("inmonths(date('2024-03-20'), date('2021-01-25'))", duration(months=-37)),
    ("duration.inMonths(date('2024-01-01'), localtime('10:00'))", duration()),
    # inDays: whole days, toward zero.
    ("duration.inDays(localdatetime('2024-01-01T12:00'), localdatetime('2024-01-03T11:59'))",
     duration(days=1)),
    ("duration.inDays(localdatetime('2024-01-03T11:59'), localdatetime('2024-01-01T12:00'))",
     duration(days=-1)),
    ("indays(date('2024-01-01'), date('2025-01-01'))", duration(days=366)),
    ("duration.inDays(localtime('10:00'), date('2025-01-01'))", duration()),
    # between: months, then days, then seconds.
    ("duration.between(date('2024-01-31'), date('2024-03-01'))", duration(months=1, days=1)),
    ("duration.between(localdatetime('2024-01-15T10:00'), localdatetime('2024-02-15T09:00'))",
     duration(months=1, seconds=-3600)),
    ("duration.between(date('2024-03-20'), date('2024-01-15'))", duration(months=-2, days=-5)),
    ("duration.between(date('2024-01-01'), localdatetime('2024-01-01T10:30:00.25'))",
     duration(seconds=37800, nanoseconds=250000000)),
    ("duration.between(datetime('2024-01-01T00:00+02:00'), datetime('2024-02-01T00:00Z'))",
     duration(months=1, seconds=7200)),
    ("duration.between(localtime('10:00'), date('2024-01-01'))", duration(seconds=-36000)),
    ("duration.between(time('10:00+01:00'), datetime('2024-01-01T10:00+02:00'))",
     duration(seconds=-3600)),
    # The extended path keeps the first day past the end of its month.
    ("duration.between(date('+1000000-01-31'), date('+1000000-03-01'))",
     duration(months=1, days=-1)),
    ("duration.between(date('+1000000-03-20'), date('+1000000-01-15'))",
     duration(months=-3, days=26)),
    ("duration.between(localdatetime('2024-01-01T10:00'), "
     "localdatetime('+1000000-01-02T09:00'))",
     duration(months=11975712, days=1, seconds=-3600)),
    # Far apart extended values stay exact.
    ("duration.between(date('-999999999-01-01'), date('+999999999-12-31'))",
     duration(months=23999999987, days=30)),
    ("duration.inSeconds(date('-999999999-01-01'), date('+999999999-12-31'))",
     duration(seconds=63113903968291200)),
    # A null on either side gives null.
    ("duration.between(null, date())", None),
    ("duration.inSeconds(date(), null)", None),
    ("inmonths(null, null)", None),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_values(expression, expected):
    assert value(expression) == expected


ERRORS = [
    ("duration.inSeconds(date(), date(), date())", "duration.inSeconds() requires 2 arguments"),
    ("inseconds(date())", "duration.inSeconds() requires 2 arguments"),
    ("duration.inMonths()", "duration.inMonths() requires 2 arguments"),
    ("indays(1)", "duration.inDays() requires 2 arguments"),
    ("duration.between(date())", "duration.between() requires 2 arguments"),
    ("duration.inSeconds(1, date())", "Cannot compute duration from INTEGER"),
    ("duration.inSeconds(date(), 'x')", "Cannot compute duration to STRING"),
    ("duration.between(1, 'x')", "Cannot compute duration from INTEGER"),
    ("duration.inMonths(date('+1000000-01-01'), date())", "Cannot compute duration from DATE"),
    ("duration.inDays(date(), localdatetime('+1000000-01-01T00:00'))",
     "Cannot compute duration to LOCAL DATE TIME"),
    ("duration.inSeconds(date('+1000000-01-01'), localtime())",
     "Cannot compute duration from DATE"),
    ("duration.between(duration('P1D'), date())", "Cannot compute duration from DURATION"),
    ("duration.inSeconds(localdatetime('2024-03-31T02:30'), " + BERLIN_NOON + ")",
     "Invalid datetime for timezone (DST gap)"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_errors(expression, message):
    assert error(expression) == PREFIX + message
