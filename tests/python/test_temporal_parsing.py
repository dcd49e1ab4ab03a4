"""Date and time texts: every form the date and time parsers read, and the texts they refuse."""
import pytest

from query_helpers import full_error as failure, value as run

DATES = [
    ("2020-06-15", "2020-06-15"),
    ("+2020-06-15", "2020-06-15"),
    ("20200615", "2020-06-15"),
    ("-0044-03-15", "-0044-03-15"),
    ("+300000-02-29", "300000-02-29"),        # extended: divisible by 400
    ("-1000000-01-01", "-1000000-01-01"),
    ("+9223372036854775807-12-31", "9223372036854775807-12-31"),
    ("202006", "2020-06-01"),
    ("2020-06", "2020-06-01"),
    ("2020W01", "2019-12-30"),
    ("2020-W01", "2019-12-30"),
    ("2020w01", "2019-12-30"),
    ("2020W017", "2020-01-05"),
    ("2020-W01-7", "2020-01-05"),
    ("2020-w53-4", "2020-12-31"),             # 2020 has 53 ISO weeks
    ("2020", "2020-01-01"),
    ("2020-366", "2020-12-31"),
    ("2020366", "2020-12-31"),
    ("0000-02-29", "0000-02-29"),
]


@pytest.mark.parametrize("text, expected", DATES)
def test_date_texts(text, expected):
    assert run("date('%s')" % text) == expected


BAD_DATES = [
    "+300100-02-29",       # 300100 is not a leap year
    "2020-6",
    "2020-W01-8",
    "2021-W53",            # 2021 has 52 ISO weeks
    "2020-W00",
    "2021-366",
    "2020-02-30",
    "2020-13-01",
    "",
    "2020-06-15T10:00",
    "20€0",
    "+99999999999999999999-01-01",   # the year does not fit in 64 bits
    "2020-06-15 ",
]


@pytest.mark.parametrize("text", BAD_DATES)
def test_bad_date_texts(text):
    assert failure("date('%s')" % text) == \
        "Query execution failed: Invalid argument: Invalid date string '%s'" % text


TIMES = [
    ("12:34:56.789", "12:34:56.789"),
    ("12:34:56", "12:34:56"),
    ("12:34", "12:34:00"),
    ("12", "12:00:00"),
    ("1234", "12:34:00"),
    ("123456", "12:34:56"),
    ("123456.5", "12:34:56.5"),
    ("00:00:00.000000001", "00:00:00.000000001"),
    ("23:59:60", "23:59:60"),                  # a leap second
]


@pytest.mark.parametrize("text, expected", TIMES)
def test_time_texts(text, expected):
    assert run("localtime('%s')" % text) == expected


@pytest.mark.parametrize("text", ["1234567", "25:00", "12:00Z", "12:60", "1", "123", "12345",
                                  "", "12:34:56.", "12:3€"])
def test_bad_time_texts(text):
    assert failure("localtime('%s')" % text) == \
        "Query execution failed: Invalid argument: Invalid time string '%s'" % text
