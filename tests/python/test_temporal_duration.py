"""duration(): designator and alternative texts, maps, fractions spilling into smaller units,
and totals too large for the stored fields."""
import pytest

import tarn
from query_helpers import error as failure, duration_fields as fields

MAX = 9223372036854775807

TEXTS = [
    ("P1Y2M3DT4H5M6S", (14, 3, 14706, 0)),
    ("PT0S", (0, 0, 0, 0)),
    ("P", (0, 0, 0, 0)),
    ("P1W", (0, 7, 0, 0)),
    ("P1.5D", (0, 1, 43200, 0)),
    ("P0.5M", (0, 15, 18873, 0)),
    ("PT1.5S", (0, 0, 1, 500000000)),
    ("PT-1.5S", (0, 0, -2, 500000000)),
    ("PT-0.5S", (0, 0, -1, 500000000)),
    ("PT0.0000000005S", (0, 0, 0, 1)),
    ("P-1Y", (-12, 0, 0, 0)),
    ("P-1D", (0, -1, 0, 0)),
    ("P-1M", (0, 0, 0, 0)),          # read in the alternative layout
    ("P-1W", (0, 0, 0, 0)),
    ("P2020-01-15T10:30:00", (24241, 15, 37800, 0)),
    ("PT10:30", (0, 0, 37800, 0)),
    ("PT1H30", (0, 0, 3600, 0)),     # trailing digits are dropped
    ("P1d", (0, 0, 0, 0)),           # lower-case designators are skipped
    ("P1.2.3D", (0, 0, 0, 0)),       # not a number: 0
    ("P1X2D", (0, 2, 0, 0)),         # an unknown designator drops its number
    ("PT1H2M3ST5H", (0, 0, 3723, 0)),  # a third piece after another "T" is ignored
    ("PT25H", (0, 0, 90000, 0)),
    ("P99999999999999999999D", (0, MAX, 0, 0)),   # conversions saturate
]


@pytest.mark.parametrize("text, expected", TEXTS)
def test_texts(text, expected):
    assert fields("duration('%s')" % text) == expected


MAPS = [
    ("{days: 1.5}", (0, 1, 43200, 0)),
    ("{hours: 25}", (0, 0, 90000, 0)),
    ("{years: 1, months: 2.5}", (14, 15, 18873, 0)),   # truncated where the text form rounds
    ("{minutes: '5'}", (0, 0, 0, 0)),
    ("{milliseconds: 1500}", (0, 0, 1, 500000000)),
    ("{milliseconds: 5000}", (0, 0, 5, 0)),
    ("{weeks: 2, days: -1}", (0, 13, 0, 0)),
    ("{seconds: -1, nanoseconds: 1}", (0, 0, -1, 1)),
    ("{microseconds: -1}", (0, 0, -1, 999999000)),
    ("{months: 1, days: 2, seconds: 3, nanoseconds: 4}", (1, 2, 3, 4)),
    ("{unknown: 5}", (0, 0, 0, 0)),
]


@pytest.mark.parametrize("entries, expected", MAPS)
def test_maps(entries, expected):
    assert fields("duration(%s)" % entries) == expected


def test_text_form_round_trips():
    row = tarn.Graph().execute(
        "RETURN toString(duration('P1Y2M3DT1H1M1.5S')) AS a, toString(duration('PT-61S')) AS b")[0]
    assert row == {"a": "P1Y2M3DT1H1M1.5S", "b": "PT-1M-1S"}


@pytest.mark.parametrize("expression, message", [
    ("duration('1D')", "Duration string must start with 'P'"),
    ("duration('')", "Duration string must start with 'P'"),
    ("duration('p1D')", "Duration string must start with 'P'"),
    ("duration(5)", "duration() requires a string or map"),
    ("duration()", "duration() takes 1 argument"),
    ("duration('P1D', 'P1D')", "duration() takes 1 argument"),
    # Totals whose seconds do not fit in 64 bits are refused, never wrapped.
    ("duration('PT9999999999999999H')", "Duration overflow"),
    ("duration('PT99999999999999999999M')", "Duration overflow"),
    ("duration({hours: 1e300})", "Duration overflow"),
    ("duration({hours: 2562047788015216})", "Duration overflow"),
])
def test_errors(expression, message):
    assert failure(expression) == "Invalid argument: " + message


def test_null():
    assert tarn.Graph().execute("RETURN duration(null) AS v")[0]["v"] is None


def test_largest_seconds_still_fit():
    # 2562047788015215 hours are 9223372036854774000 seconds: inside 64 bits.
    assert fields("duration({hours: 2562047788015215})") == (0, 0, 9223372036854774000, 0)
