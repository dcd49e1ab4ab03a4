"""Randomized calendar checks: day counts there and back, month steps with clamping, ISO week
and ordinal dates. Python's datetime is the reference over years 1 to 9999; beyond it the
reference shifts a date by whole 400-year Gregorian cycles (146,097 days, a whole number of
weeks) into datetime's range, which is exact for the proleptic calendar."""
import calendar
import datetime
import random

import pytest

import tarn

EPOCH = datetime.date(1970, 1, 1)
CYCLE_DAYS = 146097
ORDINARY = (-262143, 262142)


def shift(year):
    """Whole cycles k and the year in 2000..2399 that has the same calendar."""
    k = (year - 2000) // 400
    return k, year - 400 * k


def ref_days(y, m, d):
    k, yy = shift(y)
    return (datetime.date(yy, m, d) - EPOCH).days + k * CYCLE_DAYS


def month_length(y, m):
    return calendar.monthrange(shift(y)[1], m)[1]


def ref_add_months(y, m, d, months):
    total = y * 12 + (m - 1) + months
    ny, nm = total // 12, total % 12 + 1
    return ny, nm, min(d, month_length(ny, nm))


def ref_iso(y, m, d):
    k, yy = shift(y)
    week_year, week, weekday = datetime.date(yy, m, d).isocalendar()
    return week_year + 400 * k, week, weekday


def ref_ordinal(y, m, d):
    return ref_days(y, m, d) - ref_days(y, 1, 1) + 1


def text(y, m, d):
    """The text a result has: Date years 0..9999 in four digits, others signed; extended
    years without "+"."""
    if ORDINARY[0] <= y <= ORDINARY[1]:
        year = "%04d" % y if 0 <= y <= 9999 else ("+" if y > 0 else "-") + "%04d" % abs(y)
    else:
        year = ("-" if y < 0 else "") + "%04d" % abs(y)
    return "%s-%02d-%02d" % (year, m, d)


def literal(y, m, d):
    """A date text the parser reads for any year."""
    if 0 <= y <= 9999:
        return "%04d-%02d-%02d" % (y, m, d)
    return "%s%d-%02d-%02d" % ("+" if y > 0 else "-", abs(y), m, d)


def random_dates(rng, low, high, count):
    for _ in range(count):
        y = rng.randint(low, high)
        m = rng.randint(1, 12)
        yield y, m, rng.randint(1, month_length(y, m))


RANGES = [
    pytest.param(1, 9999, id="datetime-range"),
    pytest.param(ORDINARY[0], ORDINARY[1], id="ordinary-range"),
    pytest.param(-999_999_999, 999_999_999, id="extended-range"),
]


@pytest.mark.parametrize("low, high", RANGES)
def test_day_counts_and_month_steps(low, high):
    rng = random.Random(low * 31 + high)
    # Days are added to a base of the range's own kind: 1970-01-01, or an extended date.
    ordinary = high <= ORDINARY[1]
    base = "1970-01-01" if ordinary else "-999999999-01-01"
    base_days = 0 if ordinary else ref_days(-999_999_999, 1, 1)
    cases = []
    for y, m, d in random_dates(rng, low, high, 1500):
        n = ref_days(y, m, d)
        months = rng.choice([rng.randint(-30, 30), rng.randint(-10**6, 10**6)])
        # A Date moves within the ordinary range, an ExtendedDate within the extended one.
        bounds = ORDINARY if ORDINARY[0] <= y <= ORDINARY[1] else (-999_999_999, 999_999_999)
        if not bounds[0] <= ref_add_months(y, m, d, months)[0] <= bounds[1]:
            months = 0
        cases.append({"t": literal(y, m, d), "n": n - base_days, "k": months, "ymd": [y, m, d]})
    rows = tarn.Graph().execute(
        "UNWIND $cases AS c WITH c, date(c.t) AS d "
        "RETURN d AS parsed, (d - date('1970-01-01')).days AS days, "
        "date($base) + duration({days: c.n}) AS back, "
        "d + duration({months: c.k}) AS moved", {"cases": cases, "base": base}).to_list()
    for case, row in zip(cases, rows):
        y, m, d = case["ymd"]
        expected = {
            "parsed": text(y, m, d),
            "days": case["n"] + base_days,
            "back": text(y, m, d),
            "moved": text(*ref_add_months(y, m, d, case["k"])),
        }
        assert row == expected, case


@pytest.mark.parametrize("low, high", RANGES[:2])
def test_week_and_ordinal_dates(low, high):
    rng = random.Random(high - low)
    cases = []
    for y, m, d in random_dates(rng, low, high, 1500):
        week_year, week, weekday = ref_iso(y, m, d)
        if not ORDINARY[0] <= week_year <= ORDINARY[1]:
            continue
        cases.append({"t": literal(y, m, d), "ymd": [y, m, d],
                      "wy": week_year, "w": week, "wd": weekday, "o": ref_ordinal(y, m, d)})
    rows = tarn.Graph().execute(
        "UNWIND $cases AS c WITH c, date(c.t) AS d "
        "RETURN d.weekYear AS weekYear, d.week AS week, d.weekDay AS weekDay, "
        "d.ordinalDay AS ordinalDay, d.quarter AS quarter, "
        "date({year: c.wy, week: c.w, dayOfWeek: c.wd}) AS fromWeek, "
        "date({year: c.ymd[0], ordinalDay: c.o}) AS fromOrdinal", {"cases": cases}).to_list()
    for case, row in zip(cases, rows):
        y, m, d = case["ymd"]
        assert row == {
            "weekYear": case["wy"], "week": case["w"], "weekDay": case["wd"],
            "ordinalDay": case["o"], "quarter": (m - 1) // 3 + 1,
            "fromWeek": text(y, m, d), "fromOrdinal": text(y, m, d),
        }, case


def test_week_and_ordinal_texts_over_four_digit_years():
    rng = random.Random(7)
    cases = []
    for y, m, d in random_dates(rng, 1000, 9999, 1500):
        week_year, week, weekday = ref_iso(y, m, d)
        if week_year > 9999:
            continue
        cases.append({"w": "%04d-W%02d-%d" % (week_year, week, weekday),
                      "c": "%04dW%02d%d" % (week_year, week, weekday),
                      "o": "%04d-%03d" % (y, ref_ordinal(y, m, d)), "t": text(y, m, d)})
    rows = tarn.Graph().execute(
        "UNWIND $cases AS c RETURN date(c.w) AS w, date(c.c) AS c, date(c.o) AS o",
        {"cases": cases}).to_list()
    for case, row in zip(cases, rows):
        assert row == {"w": case["t"], "c": case["t"], "o": case["t"]}, case
