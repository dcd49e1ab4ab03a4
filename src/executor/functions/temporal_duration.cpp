// duration(): ISO 8601 style texts ("P1Y2M3DT4H5M6.5S", "P2020-01-15T10:30:00") and maps of
// components. Both gather floating-point amounts, let each fraction spill into the next
// smaller unit, and store whole months, whole days, and seconds with nanoseconds.
#include <charconv>
#include <cmath>
#include <string>

#include "executor/functions/temporal_functions.h"
#include "result/duration_math.h"

namespace tarn {
namespace {

// Only fractions spill by these; whole months never become days, nor whole days seconds.
constexpr double kDaysPerMonth = 30.436875;  // 365.2425 / 12

// Truncation keeps the sign, so frac(-1.5) is -0.5 and a negative amount spills a negative
// fraction into the next unit; rounding down would give +0.5.
double frac(double x) { return x - std::trunc(x); }

// Running totals of the text form before any spill. Years are added as 12 months and weeks as 7
// days, so they need no field.
struct Amounts {
  double months = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
};

// A decimal floating-point number; 0 when the text does not read as one ("1-2", "1.2.3").
double read_amount(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text, so a partly read one counts as 0 instead of its leading
  // part. Empty text also gives 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Digits, "-" and "." gather into a number; any other character is a designator that adds
// the number to its component (an unknown designator drops it). Trailing digits are dropped.
template <class AddFor>
void scan_designators(std::string_view part, AddFor add_for) {
  std::size_t start = 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      if (length == 0) start = i;
      ++length;
      continue;
    }
    // A designator with no number before it adds nothing. Since the callers add to their totals, a
    // repeated designator accumulates: "1M2M" is 3 months.
    if (length != 0) add_for(c, read_amount(part.substr(start, length)));
    length = 0;
  }
}

// The pieces of `text` between `separator`s, the first three of them.
void split_three(std::string_view text, char separator, double out[3]) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = text.find(separator);
    out[i] = read_amount(text.substr(0, end));
    if (end == std::string_view::npos) {
      // The callers pass an uninitialised array, so missing pieces must be filled in: "10:30"
      // gives 10, 30 and 0.
      for (int j = i + 1; j < 3; ++j) out[j] = 0;
      return;
    }
    text.remove_prefix(end + 1);
  }
}

bool has_any(std::string_view text, std::string_view letters) {
  return text.find_first_of(letters) != std::string_view::npos;
}

Result<Value> duration_from_text(std::string_view text) {
  // The test is exact, so a lower-case "p" or a sign before the "P" is refused.
  if (text.empty() || text[0] != 'P') {
    return std::unexpected(QueryError::invalid_argument("Duration string must start with 'P'"));
  }
  std::string_view rest = text.substr(1);
  const std::size_t t = rest.find('T');
  const std::string_view date_part = rest.substr(0, t);
  std::string_view time_part;
  if (t != std::string_view::npos) {
    time_part = rest.substr(t + 1);
    // A second "T" ends the time part, and what follows it is ignored.
    time_part = time_part.substr(0, time_part.find('T'));
  }
  Amounts a;
  // A dash alone does not select the calendar form, because it can also be a minus sign: "-1Y2M"
  // has a "Y" and goes to the designators. "2020-01-15" has neither letter and gives 2020 * 12 + 1
  // = 24241 months and 15 days.
  if (date_part.find('-') != std::string_view::npos && !has_any(date_part, "YD")) {
    double pieces[3];
    split_three(date_part, '-', pieces);
    a.months = pieces[0] * 12 + pieces[1];
    a.days = pieces[2];
  } else {
    scan_designators(date_part, [&](char designator, double amount) {
      switch (designator) {
        case 'Y':
          a.months += 12 * amount;
          break;
        case 'M':
          a.months += amount;
          break;
        case 'W':
          a.days += 7 * amount;
          break;
        case 'D':
          a.days += amount;
          break;
        default:
          break;
      }
    });
  }
  if (time_part.find(':') != std::string_view::npos && !has_any(time_part, "HS")) {
    double pieces[3];
    split_three(time_part, ':', pieces);
    a.hours = pieces[0];
    a.minutes = pieces[1];
    a.seconds = pieces[2];
  } else {
    scan_designators(time_part, [&](char designator, double amount) {
      switch (designator) {
        case 'H':
          a.hours += amount;
          break;
        case 'M':
          a.minutes += amount;
          break;
        case 'S':
          a.seconds += amount;
          break;
        default:
          break;
      }
    });
  }
  // The order runs from large to small so that each fraction includes what was spilled into it.
  // For "P0.5M", half a month gives 15.2184375 days, the 0.2184375 gives 5.2425 hours, the 0.2425
  // gives 14.55 minutes and the 0.55 gives 33 seconds. The result has 0 months, 15 days and 18,873
  // seconds.
  a.days += frac(a.months) * kDaysPerMonth;
  a.hours += frac(a.days) * 24;
  a.minutes += frac(a.hours) * 60;
  a.seconds += frac(a.minutes) * 60;
  // Computed in 128 bits because an hour count saturated at the 64-bit limit would overflow when
  // multiplied by 3600.
  const __int128 whole_seconds = __int128{saturating_trunc(a.hours)} * 3600 +
                                 __int128{saturating_trunc(a.minutes)} * 60 +
                                 saturating_trunc(a.seconds);
  // Rounding can reach a full 1,000,000,000; adding it to the nanosecond total below carries it
  // into the seconds.
  const double sub_second = std::round(frac(a.seconds) * 1e9);  // halves away from zero
  return duration_value(saturating_trunc(a.months), saturating_trunc(a.days),
                        whole_seconds * kNanosPerSecond + saturating_trunc(sub_second));
}

// Never fails: a missing key, a null or a value that is not a number counts as 0. Integers beyond
// 2^53 may lose their last digits as doubles.
double map_amount(const ValueMap& map, std::string_view key) {
  const Value* value = map.get(key);
  if (value == nullptr) return 0;
  if (const double* floating = value->as_float()) return *floating;
  if (const std::int64_t* integer = value->as_integer()) return static_cast<double>(*integer);
  return 0;
}

Result<Value> duration_from_map(const ValueMap& map) {
  // Same downward spill as the text form, with each line adding the fraction of the one before:
  // 1.5 hours gives 1 whole hour and 30 minutes.
  const double months = map_amount(map, "years") * 12 + map_amount(map, "months");
  const double days =
      frac(months) * kDaysPerMonth + (map_amount(map, "weeks") * 7 + map_amount(map, "days"));
  const double hours = frac(days) * 24 + map_amount(map, "hours");
  const double minutes = frac(hours) * 60 + map_amount(map, "minutes");
  const double seconds = frac(minutes) * 60 + map_amount(map, "seconds");
  const __int128 whole_seconds = __int128{saturating_trunc(hours)} * 3600 +
                                 __int128{saturating_trunc(minutes)} * 60 +
                                 saturating_trunc(seconds);
  // Truncated, not rounded; any number of milliseconds carries into the whole seconds.
  const std::int64_t sub_second =
      saturating_trunc(frac(seconds) * 1e9 +
                       (map_amount(map, "milliseconds") * 1e6 +
                        map_amount(map, "microseconds") * 1e3 + map_amount(map, "nanoseconds")));
  // The parts are joined as one nanosecond total, so 1 second and 2500 milliseconds make
  // 3,500,000,000 ns.
  return duration_value(saturating_trunc(months), saturating_trunc(days),
                        whole_seconds * kNanosPerSecond + sub_second);
}

}  // namespace

Result<Value> fn_duration(std::span<Value> arguments) {
  if (arguments.size() != 1) {
    return std::unexpected(QueryError::invalid_argument("duration() takes 1 argument"));
  }
  const Value& argument = arguments[0];
  switch (argument.kind()) {
    case ValueKind::Null:
      return Value();
    case ValueKind::String:
      return duration_from_text(*argument.as_string());
    case ValueKind::Map:
      return duration_from_map(*argument.as_map());
    default:
      return std::unexpected(QueryError::invalid_argument("duration() requires a string or map"));
  }
}

}  // namespace tarn
