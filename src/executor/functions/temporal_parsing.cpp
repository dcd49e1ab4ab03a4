// Date and time-of-day texts: each parser tries its forms in a fixed order and takes the first
// that fits, so a text that several forms could read always means the same date.
#include "executor/functions/temporal_parsing.h"

#include <charconv>
#include <optional>
#include <string>

#include "executor/functions/temporal_format.h"
#include "result/calendar.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Reads date and time-of-day texts by trying one form after another. Each date helper returns none
// for a text that is not its form, so that the next can try, and parse_date_string turns a miss by
// all of them into the error. parse_time_string tries the colon formats, rewrites a compact text
// with colons if they fail, and tries them once more. The helpers share no state; the order of the
// calls and the tests on length decide how a text is read.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

QueryError invalid_date_string(std::string_view text) {
  return QueryError::invalid_argument("Invalid date string '" + std::string(text) + "'");
}

QueryError invalid_time_string(std::string_view text) {
  return QueryError::invalid_argument("Invalid time string '" + std::string(text) + "'");
}

// Unsigned decimal digits with an optional leading "+", no other bytes.
std::optional<std::uint64_t> read_number(std::string_view piece) {
  if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
  // from_chars would stop quietly at a foreign byte, so the digits are checked first. What is left
  // for it to report is overflow: a number above 18446744073709551615 gives none.
  if (piece.empty() || !all_digits(piece)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Optional sign ("+" only when `allow_minus` is false), then digits; must fit in T.
template <class T>
std::optional<T> read_signed(std::string_view piece, bool allow_minus) {
  if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
  const bool negative = !piece.empty() && piece[0] == '-';
  if (negative && !allow_minus) return std::nullopt;
  const std::string_view digits = negative ? piece.substr(1) : piece;
  if (digits.empty() || !all_digits(digits)) return std::nullopt;
  // from_chars reads the "-" itself, so the most negative value fits.
  T value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Four bytes: four digits, or a sign and three digits.
std::optional<std::int64_t> read_year(std::string_view text) {
  // Looks at the first four bytes only and leaves the rest to the caller, so week and ordinal
  // dates can pass their whole text.
  if (text.size() < 4) return std::nullopt;
  const std::string_view piece = text.substr(0, 4);
  // Four digits cannot overflow, so read_number has a value here and is dereferenced unchecked;
  // the same holds for the three digits after a sign below.
  if (all_digits(piece)) return static_cast<std::int64_t>(*read_number(piece));
  if ((piece[0] == '+' || piece[0] == '-') && all_digits(piece.substr(1))) {
    const auto magnitude = static_cast<std::int64_t>(*read_number(piece.substr(1)));
    return piece[0] == '-' ? -magnitude : magnitude;
  }
  return std::nullopt;
}

std::optional<Value> ordinary_date(std::int64_t year, std::uint64_t month, std::uint64_t day) {
  // The month is limited to 1..12 before it is cast to 32 bits, so a huge 64-bit number cannot
  // wrap into a valid month.
  if (!in_date_range(year) || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, static_cast<std::uint32_t>(month))) {
    return std::nullopt;
  }
  return Value::date(DateValue{{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                                static_cast<std::uint8_t>(day)}});
}

// Takes the day count as an optional so that the week and ordinal readers can pass on their
// calculation directly: none in gives none out.
std::optional<Value> date_of_days(std::optional<__int128> days) {
  if (!days) return std::nullopt;
  const std::optional<CivilDate> date = civil_date_from_days(*days);
  if (!date) return std::nullopt;
  return Value::date(DateValue{*date});
}

// "+YYYY...-MM-DD" / "-YYYY...-MM-DD": the only form that reaches beyond four-digit years.
std::optional<Value> signed_calendar_date(std::string_view text) {
  if (text.size() <= 5 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  // With the sign cut off, the first dash ends the year: "-1000000-01-01" splits into 1000000, 01
  // and 01, and the sign is put back afterwards.
  const std::string_view rest = text.substr(1);
  const std::size_t first_dash = rest.find('-');
  if (first_dash == std::string_view::npos || first_dash == 0) return std::nullopt;
  const std::string_view after = rest.substr(first_dash + 1);
  const std::size_t second_dash = after.find('-');
  if (second_dash == std::string_view::npos) return std::nullopt;
  const auto year = read_signed<std::int64_t>(rest.substr(0, first_dash), false);
  const auto month = read_number(after.substr(0, second_dash));
  const auto day = read_number(after.substr(second_dash + 1));
  if (!year || !month || !day || *month > 255 || *day > 255) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  // The magnitude was read without its sign; a year of -2^63 has no positive counterpart.
  const std::int64_t signed_year = text[0] == '-' ? -*year : *year;
  // The sign alone does not make a date extended: "+2020-06-15" gives the same Date as
  // "2020-06-15". A year outside the ordinary range needs its own month-length check below,
  // because ordinary_date would refuse it for the year.
  if (in_date_range(signed_year)) return ordinary_date(signed_year, *month, *day);
  const auto m = static_cast<std::uint32_t>(*month);
  if (*day > days_in_month(signed_year, m)) return std::nullopt;
  return Value::extended_date(ExtendedDateValue{signed_year, static_cast<std::uint8_t>(m),
                                                static_cast<std::uint8_t>(*day)});
}

std::optional<Value> formatted_date(std::string_view text, std::string_view format) {
  const std::optional<CivilDateTime> parsed = parse_with_format(text, format);
  if (!parsed) return std::nullopt;
  return Value::date(DateValue{parsed->date});
}

std::optional<Value> year_month_date(std::string_view text) {
  // "202006" is read as year 2020 and month 06, and stands for the first day of that month.
  if (text.size() == 6 && all_digits(text)) {
    const auto year = read_year(text);
    const auto month = read_number(text.substr(4, 2));
    if (!year || !month) return std::nullopt;
    return ordinary_date(*year, *month, 1);
  }
  // The dash separates "2020-06" from the ordinal date "2020366", which is also seven bytes long
  // and is left to year_or_ordinal_date.
  if (text.size() == 7 && text.find('-') != std::string_view::npos) {
    const std::size_t dash = text.find('-');
    const std::string_view second_piece = text.substr(dash + 1);
    const auto year = read_signed<std::int32_t>(text.substr(0, dash), true);
    const auto month = read_number(second_piece.substr(0, second_piece.find('-')));
    if (!year || !month) return std::nullopt;
    return ordinary_date(*year, *month, 1);
  }
  return std::nullopt;
}

std::optional<Value> week_date(std::string_view text) {
  if (text.find('W') == std::string_view::npos && text.find('w') == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string upper = unicode_upper(text);
  // The lengths and positions below refer to the upper-cased copy, not to the original text, and
  // the copy must outlive this view.
  const std::string_view s = upper;
  std::size_t week_at = 0;
  std::optional<std::size_t> weekday_at;
  // The length selects the layout: 7 for "2020W01", 10 for "2020-W01-7", and 8 for either
  // "2020-W01" or "2020W017", told apart by the byte at index 4.
  switch (s.size()) {
    case 7:
      week_at = 5;
      break;
    case 8:
      if (s[4] == '-') {
        week_at = 6;
      } else {
        week_at = 5;
        weekday_at = 7;
      }
      break;
    case 10:
      if (s[4] != '-' || s[8] != '-') return std::nullopt;
      week_at = 6;
      weekday_at = 9;
      break;
    default:
      return std::nullopt;
  }
  const auto year = read_year(s);
  const auto week = read_number(s.substr(week_at, 2));
  if (!year || !week) return std::nullopt;
  // Without a weekday the date is the Monday of the week, day 1 in ISO numbering. "2020W01" is
  // therefore 2019-12-30, in the calendar year before.
  std::int64_t weekday = 1;
  if (weekday_at) {
    const char c = s[*weekday_at];
    if (c < '1' || c > '7') return std::nullopt;
    weekday = c - '0';
  }
  if (*week > 53) return std::nullopt;
  return date_of_days(days_from_iso_week_date(*year, static_cast<std::int64_t>(*week), weekday));
}

std::optional<Value> year_or_ordinal_date(std::string_view text) {
  if (text.size() == 4 && all_digits(text)) return ordinary_date(*read_year(text), 1, 1);
  std::optional<std::uint64_t> ordinal;
  // The day of the year takes three digits, at index 5 in "2020-366" and at index 4 in "2020366".
  // Both mean 2020-12-31, since 2020 is a leap year.
  if (text.size() == 8 && text[4] == '-') {
    ordinal = read_number(text.substr(5, 3));
  } else if (text.size() == 7 && all_digits(text)) {
    ordinal = read_number(text.substr(4, 3));
  } else {
    return std::nullopt;
  }
  const auto year = read_year(text);
  if (!year || !ordinal || *ordinal > 366) return std::nullopt;
  return date_of_days(days_from_ordinal_date(*year, static_cast<std::int64_t>(*ordinal)));
}

std::optional<TimeOfDay> formatted_time(std::string_view text) {
  // Fields may have a single digit, so "9:05" is read here as five past nine and needs no
  // rewriting.
  for (std::string_view format : {"%H:%M:%S%.f", "%H:%M:%S", "%H:%M"}) {
    if (const auto parsed = parse_with_format(text, format)) return parsed->time;
  }
  return std::nullopt;
}

}  // namespace

Result<Value> parse_date_string(std::string_view text) {
  if (auto date = signed_calendar_date(text)) return std::move(*date);
  if (auto date = formatted_date(text, "%Y-%m-%d")) return std::move(*date);
  bool try_year_month = true;
  if (text.size() == 8) {
    try_year_month = false;
    if (all_digits(text)) {
      // The format is only tried on exactly eight digits, where greedy reading takes 4, 2 and 2.
      // On seven it would read the ordinal date "2020123" as December 3 instead of day 123.
      if (auto date = formatted_date(text, "%Y%m%d")) return std::move(*date);
    }
  }
  if (try_year_month) {
    if (auto date = year_month_date(text)) return std::move(*date);
  }
  if (auto date = week_date(text)) return std::move(*date);
  if (auto date = year_or_ordinal_date(text)) return std::move(*date);
  return std::unexpected(invalid_date_string(text));
}

Result<TimeOfDay> parse_time_string(std::string_view text) {
  if (auto time = formatted_time(text)) return *time;
  // A colon text that failed above, such as "25:00", contains a non-digit and stops here; only
  // compact texts go on to be rewritten.
  const std::string_view before_fraction = text.substr(0, text.find('.'));
  if (!all_digits(before_fraction)) return std::unexpected(invalid_time_string(text));
  std::string rebuilt;
  // The length includes any fraction. "12.5" has four bytes, is rewritten as "12:.5" and then fits
  // no format, so a fraction works only after six digits.
  switch (text.size()) {
    case 0:
    case 1:
    case 3:
    case 5:
      return std::unexpected(invalid_time_string(text));
    case 2:
      // An hour alone gets its minutes added, because the shortest format is "%H:%M": "12" becomes
      // "12:00".
      rebuilt = std::string(text) + ":00";
      break;
    case 4:
      rebuilt = std::string(text.substr(0, 2)) + ":" + std::string(text.substr(2));
      break;
    case 6:
      rebuilt = std::string(text.substr(0, 2)) + ":" + std::string(text.substr(2, 2)) + ":" +
                std::string(text.substr(4));
      break;
    default:
      // Only lengths of seven and more arrive here, so index 6 exists. "123456.5" becomes
      // "12:34:56.5"; a text without a dot at this place is tried unchanged and fails for want of
      // colons.
      if (text[6] == '.') {
        rebuilt = std::string(text.substr(0, 2)) + ":" + std::string(text.substr(2, 2)) + ":" +
                  std::string(text.substr(4));
      } else {
        rebuilt = std::string(text);
      }
  }
  if (auto time = formatted_time(rebuilt)) return *time;
  return std::unexpected(invalid_time_string(text));
}

}  // namespace tarn
