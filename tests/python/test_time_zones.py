"""Named time zones: exact-name lookup, offsets at instants, gaps and overlaps of local times."""
import datetime
import os
import shutil
import subprocess
import sys
import zoneinfo

import pytest

import tarn
from query_helpers import full_error as error, value

PREFIX = "Query execution failed: Invalid argument: "


VALUES = [
    ("datetime('2020-06-15T12:30:00[Europe/Paris]')", "2020-06-15T12:30+02:00[Europe/Paris]"),
    ("datetime('2020-01-15T12:30:00[Europe/Paris]')", "2020-01-15T12:30+01:00[Europe/Paris]"),
    # An offset written before the bracket is dropped unread.
    ("datetime('2020-06-15T12:30:00+05:00[Europe/Paris]')",
     "2020-06-15T12:30+02:00[Europe/Paris]"),
    ("datetime('2020-06-15T12:30:00[UTC]')", "2020-06-15T12:30Z[UTC]"),
    ("datetime('2020-06-15T12:30:00[Asia/Kolkata]')", "2020-06-15T12:30+05:30[Asia/Kolkata]"),
    # Links are names of their own and are kept as written.
    ("datetime('2020-06-15T12:30:00[US/Pacific]')", "2020-06-15T12:30-07:00[US/Pacific]"),
    ("datetime('2020-06-15T12:30:00[Etc/GMT+5]')", "2020-06-15T12:30-05:00[Etc/GMT+5]"),
    # The map form takes the first offset of an overlap.
    ("datetime({year: 2020, month: 10, day: 25, hour: 2, minute: 30, timezone: 'Europe/Paris'})",
     "2020-10-25T02:30+02:00[Europe/Paris]"),
    ("datetime({year: 2020, month: 10, day: 25, hour: 3, timezone: 'Europe/Paris'})",
     "2020-10-25T03:00+01:00[Europe/Paris]"),
    ("datetime({year: 2024, month: 11, day: 3, hour: 1, minute: 30, "
     "timezone: 'America/New_York'})", "2024-11-03T01:30-04:00[America/New_York]"),
    # Without "timezone" a base with a zone name is resolved in that zone again.
    ("datetime({datetime: datetime('2020-10-25T01:30:00[Europe/Paris]'), hour: 2})",
     "2020-10-25T02:30+02:00[Europe/Paris]"),
    ("datetime({datetime: datetime('2020-10-25T01:30:00[Europe/Paris]'), hour: 4})",
     "2020-10-25T04:30+01:00[Europe/Paris]"),
    ("datetime({date: date('2020-06-15'), timezone: 'Europe/Paris'})",
     "2020-06-15T00:00+02:00[Europe/Paris]"),
    ("localdatetime(datetime('2020-06-15T12:30:00[Europe/Paris]'))", "2020-06-15T12:30:00"),
    ("datetime(datetime('2020-06-15T12:30:00[Europe/Paris]'))",
     "2020-06-15T12:30+02:00[Europe/Paris]"),
    # Half-hour daylight saving.
    ("datetime({year: 2024, month: 1, day: 1, timezone: 'Australia/Lord_Howe'})",
     "2024-01-01T00:00+11:00[Australia/Lord_Howe]"),
    ("datetime({year: 2024, month: 7, day: 1, timezone: 'Australia/Lord_Howe'})",
     "2024-07-01T00:00+10:30[Australia/Lord_Howe]"),
    # Far from the database's transitions: the zone's rule goes on, and before them local mean
    # time holds.
    ("datetime({year: 200000, month: 7, day: 1, timezone: 'Europe/Paris'})",
     "+200000-07-01T00:00+02:00[Europe/Paris]"),
    ("datetime({year: 1800, month: 7, day: 1, timezone: 'Europe/Paris'})",
     "1800-07-01T00:00+00:09:21[Europe/Paris]"),
]


@pytest.mark.parametrize("expression, expected", VALUES)
def test_zoned_values(expression, expected):
    assert value(expression) == expected


ERRORS = [
    ("datetime('2020-03-29T02:30:00[Europe/Paris]')",
     "Ambiguous or invalid datetime for timezone Europe/Paris: 2020-03-29T02:30:00[Europe/Paris]"),
    ("datetime('2020-10-25T02:30:00[Europe/Paris]')",
     "Ambiguous or invalid datetime for timezone Europe/Paris: 2020-10-25T02:30:00[Europe/Paris]"),
    ("datetime({year: 2020, month: 3, day: 29, hour: 2, minute: 30, timezone: 'Europe/Paris'})",
     "Invalid datetime for timezone (DST gap)"),
    ("datetime({datetime: datetime('2020-03-29T01:30:00[Europe/Paris]'), hour: 2})",
     "Invalid datetime for timezone (DST gap)"),
    ("datetime('2020-06-15T12:30:00[Mars/Base]')", "Unknown timezone: Mars/Base"),
    # Names match exactly: no case folding, no trimming, no paths.
    ("datetime('2020-06-15T12:30:00[utc]')", "Unknown timezone: utc"),
    ("datetime('2020-06-15T12:30:00[europe/paris]')", "Unknown timezone: europe/paris"),
    ("datetime('2020-06-15T12:30:00[ Europe/Paris]')", "Unknown timezone:  Europe/Paris"),
    ("datetime('2020-06-15T12:30:00[../../etc/passwd]')", "Unknown timezone: ../../etc/passwd"),
    ("datetime('2020-06-15T12:30:00[/usr/share/zoneinfo/UTC]')",
     "Unknown timezone: /usr/share/zoneinfo/UTC"),
    ("datetime('2020-06-15T12:30:00[posixrules]')", "Unknown timezone: posixrules"),
    ("datetime('2020-06-15T12:30:00[posix/Europe/Paris]')",
     "Unknown timezone: posix/Europe/Paris"),
    ("datetime({year: 2020, timezone: 'utc'})", "Invalid timezone offset: utc"),
    ("datetime({year: 2020, timezone: 'Europe/Nowhere'})", "Invalid timezone offset: Europe/Nowhere"),
]


@pytest.mark.parametrize("expression, message", ERRORS)
def test_zone_errors(expression, message):
    assert error(expression) == PREFIX + message


def test_a_zone_name_given_as_an_offset_is_fixed_at_the_statement_instant():
    # One statement, one instant: every use of the name gives the same offset, whatever date
    # it is attached to.
    rows = tarn.Graph().execute(
        "RETURN datetime({year: 2020, month: 1, day: 1, timezone: 'Europe/Berlin'}) AS winter, "
        "time({hour: 12, timezone: 'Europe/Berlin'}) AS t1, "
        "time({hour: 12, timezone: 'Europe/Berlin'}) AS t2").to_list()
    now = zoneinfo.ZoneInfo("Europe/Berlin").utcoffset(
        datetime.datetime.now(datetime.timezone.utc))
    expected = "+02:00" if now == datetime.timedelta(hours=2) else "+01:00"
    assert rows[0]["winter"] == "2020-01-01T00:00+01:00[Europe/Berlin]"
    assert rows[0]["t1"] == rows[0]["t2"] == "12:00:00" + expected


def test_zone_data_comes_from_the_module_not_the_machine(tmp_path):
    # The zone folder the machine offers is empty, or holds a false Paris (Tokyo's rules): the
    # module answers from its own database all the same.
    empty = tmp_path / "empty"
    empty.mkdir()
    false_zones = tmp_path / "false"
    (false_zones / "Europe").mkdir(parents=True)
    shutil.copyfile("/usr/share/zoneinfo/Asia/Tokyo", false_zones / "Europe" / "Paris")
    shutil.copyfile("/usr/share/zoneinfo/Asia/Tokyo", false_zones / "UTC")
    code = ("import tarn; print(tarn.Graph().execute(\"RETURN "
            "datetime('2020-06-15T12:30:00[Europe/Paris]') AS p, "
            "datetime('2020-06-15T12:30:00[America/Santiago]') AS s, "
            "datetime({year: 2020, timezone: 'UTC'}) AS u\").to_list())")
    for folder in (empty, false_zones):
        env = dict(os.environ, TZDIR=str(folder), TZ=":Asia/Tokyo",
                   PYTHONPATH=os.path.dirname(os.path.abspath(tarn.__file__)))
        run = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                             text=True, timeout=60)
        assert run.returncode == 0, run.stderr
        assert run.stdout.strip() == repr([{
            "p": "2020-06-15T12:30+02:00[Europe/Paris]",
            "s": "2020-06-15T12:30-04:00[America/Santiago]",
            "u": "2020-01-01T00:00Z[UTC]"}])
