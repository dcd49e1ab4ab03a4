// The strftime-style field reader behind the fixed formats of the temporal parsers.
#include "executor/functions/temporal_format.h"

#include "result/calendar.h"

namespace tarn {
namespace {

// Matches a text against a format in one pass from left to right. match_format walks the format,
// and the small readers take their fields from the text at one shared position, which they move
// forward. parse_with_format then fills in absent fields, checks the ranges and builds the date
// and time. Any field that cannot be read ends the whole match with none, so a caller with several
// formats simply tries the next one.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads min..max digits at `pos`, greedily.
std::optional<std::uint64_t> read_digits(std::string_view text, std::size_t& pos, int min,
                                         int max) {
  // The widest caller asks for 18 digits, and 10^18 - 1 fits even in a signed 64-bit integer, so
  // neither this sum nor the cast in read_year can overflow.
  std::uint64_t value = 0;
  int count = 0;
  while (count < max && pos < text.size() && is_digit(text[pos])) {
    value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
    ++pos;
    ++count;
  }
  if (count < min) return std::nullopt;
  return value;
}

bool read_year(std::string_view text, std::size_t& pos, FormatFields& fields) {
  bool negative = false;
  int max_digits = 4;
  // Only a sign widens the year: "+20200-01-01" reads the year 20200, while "20200-01-01" reads
  // 2020 and then fails, because the format expects a dash where the fifth digit stands.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    max_digits = 18;
    ++pos;
  }
  const auto digits = read_digits(text, pos, 1, max_digits);
  if (!digits) return false;
  const auto magnitude = static_cast<std::int64_t>(*digits);
  fields.year = negative ? -magnitude : magnitude;
  return true;
}

bool read_two(std::string_view text, std::size_t& pos, std::optional<std::uint32_t>& field) {
  const auto digits = read_digits(text, pos, 1, 2);
  if (!digits) return false;
  field = static_cast<std::uint32_t>(*digits);
  return true;
}

void read_fraction(std::string_view text, std::size_t& pos, FormatFields& fields) {
  // Without a digit after the dot the position stays put, so a lone trailing "." is left over and
  // match_format refuses the text.
  if (pos + 1 >= text.size() || text[pos] != '.' || !is_digit(text[pos + 1])) return;
  ++pos;
  std::uint32_t nanos = 0;
  int count = 0;
  while (count < 9 && pos < text.size() && is_digit(text[pos])) {
    nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    ++pos;
    ++count;
  }
  // Scales a short fraction up to nanoseconds: ".789" reads 789 and is multiplied by ten six
  // times, giving 789000000.
  for (; count < 9; ++count) nanos *= 10;
  fields.nanos = nanos;
}

}  // namespace

std::optional<FormatFields> match_format(std::string_view text, std::string_view format) {
  FormatFields fields;
  std::size_t pos = 0;
  for (std::size_t f = 0; f < format.size(); ++f) {
    if (format[f] != '%') {
      if (pos >= text.size() || text[pos] != format[f]) return std::nullopt;
      ++pos;
      continue;
    }
    ++f;
    if (f >= format.size()) return std::nullopt;
    bool ok = true;
    switch (format[f]) {
      case 'Y':
        ok = read_year(text, pos, fields);
        break;
      case 'm':
        ok = read_two(text, pos, fields.month);
        break;
      case 'd':
        ok = read_two(text, pos, fields.day);
        break;
      case 'H':
        ok = read_two(text, pos, fields.hour);
        break;
      case 'M':
        ok = read_two(text, pos, fields.minute);
        break;
      case 'S':
        ok = read_two(text, pos, fields.second);
        break;
      case '.':
        if (f + 1 >= format.size() || format[f + 1] != 'f') return std::nullopt;
        ++f;
        read_fraction(text, pos, fields);
        break;
      default:
        return std::nullopt;
    }
    if (!ok) return std::nullopt;
  }
  // Leftover text is a mismatch: "2020-06-15T10" does not pass as a "%Y-%m-%d" date.
  if (pos != text.size()) return std::nullopt;
  return fields;
}

std::optional<CivilDateTime> parse_with_format(std::string_view text, std::string_view format) {
  const std::optional<FormatFields> fields = match_format(text, format);
  if (!fields) return std::nullopt;
  CivilDateTime result;
  if (fields->year || fields->month || fields->day) {
    const std::int64_t year = fields->year.value_or(1970);
    const std::uint32_t month = fields->month.value_or(1);
    const std::uint32_t day = fields->day.value_or(1);
    // The order matters: the month is checked before days_in_month gets it, and the year before it
    // is narrowed to 32 bits, since a signed year can have 18 digits.
    if (!in_date_range(year) || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month)) {
      return std::nullopt;
    }
    result.date = {static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                   static_cast<std::uint8_t>(day)};
  }
  const std::uint32_t hour = fields->hour.value_or(0);
  const std::uint32_t minute = fields->minute.value_or(0);
  std::uint32_t second = fields->second.value_or(0);
  std::uint32_t nanos = fields->nanos;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (second == 60) {  // a leap second: the 59th second, one second of nanoseconds longer
    second = 59;
    nanos += kNanosPerSecond;
  }
  // "12:30:60.5" becomes 45059 seconds (12:30:59) and 1500000000 nanoseconds, so the seconds stay
  // below 86400 even for a leap second at the end of the day.
  result.time = {hour * 3600 + minute * 60 + second, nanos};
  return result;
}

}  // namespace tarn
