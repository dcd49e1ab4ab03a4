// The user texts of dates, times, date-times, durations and extended dates.
#include "result/temporal_text.h"
#include "result/text_format.h"
#include "result/value.h"

namespace tarn {

namespace {

// The fraction is skipped at zero because append_fraction needs a non-zero count; it would
// otherwise write a stray ".0". The leap second is split between the two calls: append_clock shows
// it as second 60, sub_second_nanos takes it out of the fraction.
void append_user_time(std::string& out, const TimeOfDay& time) {
  append_clock(out, time);
  const std::uint32_t nanos = sub_second_nanos(time);
  if (nanos != 0) {
    out += '.';
    append_fraction(out, nanos);
  }
}

// Unlike append_year, this puts no plus sign before years above 9999: 10000 stays 10000, while -44
// gives -0044.
void append_extended_year(std::string& out, std::int64_t year) {
  if (year < 0) out += '-';
  const std::uint64_t magnitude =
      year < 0 ? static_cast<std::uint64_t>(-(year + 1)) + 1 : static_cast<std::uint64_t>(year);
  append_padded(out, magnitude, 4);
}

}  // namespace

void append_date_value(std::string& out, const DateValue& value) {
  append_civil_date(out, value.date);
}

void append_time_value(std::string& out, const TimeValue& value) {
  append_user_time(out, value.time);
  append_offset_suffix(out, value.offset);
}

void append_local_time_value(std::string& out, const LocalTimeValue& value) {
  append_user_time(out, value.time);
}

// Date and clock come from local_datetime(value), not from the value's own fields. Seconds are
// optional here, unlike in append_local_datetime_value: 12:30:00 is written 12:30, but half a
// second later it is 12:30:00.5, since a fraction needs its seconds field.
void append_datetime_value(std::string& out, const DateTimeValue& value) {
  const CivilDateTime local = local_datetime(value);
  append_civil_date(out, local.date);
  out += 'T';
  append_padded(out, local.time.seconds / 3600, 2);
  out += ':';
  append_padded(out, local.time.seconds % 3600 / 60, 2);
  const std::uint32_t nanos = sub_second_nanos(local.time);
  // The comparison adds 1 for a leap second, so 59 becomes 60 and is written even without a
  // fraction.
  const std::uint32_t second = local.time.seconds % 60 + (local.time.nanos >= kNanosPerSecond);
  if (nanos != 0) {
    out += ':';
    append_padded(out, second, 2);
    out += '.';
    append_fraction(out, nanos);
  } else if (second != 0) {
    out += ':';
    append_padded(out, second, 2);
  }
  append_offset_suffix(out, value.offset);
  // The zone name follows the offset rather than replacing it, as in +01:00[Europe/Berlin].
  if (value.timezone_name) {
    out += '[';
    out += *value.timezone_name;
    out += ']';
  }
}

void append_local_datetime_value(std::string& out, const LocalDateTimeValue& value) {
  append_civil_date(out, value.datetime.date);
  out += 'T';
  append_user_time(out, value.datetime.time);
}

// Zero parts are left out and each written part carries its own sign; there is no sign before the
// P. Months and days are never folded into each other or into the clock part.
void append_duration_value(std::string& out, const DurationValue& value) {
  out += 'P';
  if (value.months != 0) {
    // Division truncates toward zero, so both parts share the sign of the months: -13 gives
    // -1Y-1M, and 12 gives 1Y alone.
    const std::int64_t years = value.months / 12;
    const std::int64_t rest = value.months % 12;
    if (years != 0) {
      append_int(out, years);
      out += 'Y';
    }
    if (rest != 0) {
      append_int(out, rest);
      out += 'M';
    }
  }
  if (value.days != 0) {
    append_int(out, value.days);
    out += 'D';
  }
  // With no clock part the T is dropped too, except when the whole duration is zero: a bare P
  // would hold no component, so PT0S is written.
  if (value.seconds == 0 && value.nanos == 0) {
    if (value.months == 0 && value.days == 0) out += "T0S";
    return;
  }
  out += 'T';
  // Joining seconds and nanos first settles a single sign for the clock part: -2 seconds with
  // 500,000,000 nanos totals -1,500,000,000 and is written -1.5S. The product needs 128 bits, as
  // 64 would overflow beyond about 9.2 billion seconds.
  const __int128 total = static_cast<__int128>(value.seconds) * kNanosPerSecond + value.nanos;
  // Reached when the two fields cancel out, such as -1 second with 1,000,000,000 nanos. The T is
  // already written, so a component must follow it.
  if (total == 0) {
    out += "0S";
    return;
  }
  const std::string_view sign = total < 0 ? "-" : "";
  const unsigned __int128 magnitude =
      total < 0 ? static_cast<unsigned __int128>(-total) : static_cast<unsigned __int128>(total);
  const unsigned __int128 whole_seconds = magnitude / kNanosPerSecond;
  const auto hours = static_cast<std::uint64_t>(whole_seconds / 3600);
  const auto minutes = static_cast<std::uint64_t>(whole_seconds % 3600 / 60);
  const auto secs = static_cast<std::uint64_t>(whole_seconds % 60);
  const auto frac = static_cast<std::uint32_t>(magnitude % kNanosPerSecond);
  if (hours != 0) {
    out += sign;
    append_uint(out, hours);
    out += 'H';
  }
  if (minutes != 0) {
    out += sign;
    append_uint(out, minutes);
    out += 'M';
  }
  // A fraction alone still needs its leading zero, so minus half a second gives -0.5S.
  if (secs != 0 || frac != 0) {
    out += sign;
    append_uint(out, secs);
    if (frac != 0) {
      out += '.';
      append_fraction(out, frac);
    }
    out += 'S';
  }
}

void append_extended_date_value(std::string& out, const ExtendedDateValue& value) {
  append_extended_year(out, value.year);
  out += '-';
  append_padded(out, value.month, 2);
  out += '-';
  append_padded(out, value.day, 2);
}

void append_extended_local_datetime_value(std::string& out,
                                          const ExtendedLocalDateTimeValue& value) {
  append_extended_date_value(out, value.date);
  out += 'T';
  append_padded(out, value.hour, 2);
  out += ':';
  append_padded(out, value.minute, 2);
  out += ':';
  append_padded(out, value.second, 2);
  // This fraction is taken as it stands, without the leap-second split that the TimeOfDay forms
  // use.
  if (value.nanosecond != 0) {
    out += '.';
    append_fraction(out, value.nanosecond);
  }
}

// Each use pastes the name into both format_ and append_, so an append function with that exact
// name and value type must exist above.
#define TARN_FORMAT_AS_STRING(name, type)        \
  std::string format_##name(const type& value) { \
    std::string out;                             \
    append_##name(out, value);                   \
    return out;                                  \
  }
TARN_FORMAT_AS_STRING(duration_value, DurationValue)
TARN_FORMAT_AS_STRING(extended_date_value, ExtendedDateValue)
TARN_FORMAT_AS_STRING(extended_local_datetime_value, ExtendedLocalDateTimeValue)
#undef TARN_FORMAT_AS_STRING

std::string time_offset_text(const TimeValue& value) {
  std::string out;
  // Uses append_offset rather than the suffix form, so a zero offset reads +00:00 and not Z.
  append_offset(out, value.offset);
  return out;
}

std::string datetime_timezone_text(const DateTimeValue& value) {
  if (value.timezone_name) return *value.timezone_name;
  std::string out;
  append_offset(out, value.offset);
  return out;
}

}  // namespace tarn
