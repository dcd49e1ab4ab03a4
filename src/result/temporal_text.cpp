// Date and clock pieces shared by the debug and user text forms.
#include "result/temporal_text.h"

#include "result/text_format.h"

namespace tarn {

// Values outside the four-digit range carry an explicit sign: 10000 gives +10000 and -1 gives
// -0001.
void append_year(std::string& out, std::int64_t year) {
  if (year >= 0 && year <= 9999) {
    append_padded(out, static_cast<std::uint64_t>(year), 4);
    return;
  }
  out += year < 0 ? '-' : '+';
  // Adding 1 before negating keeps the lowest 64-bit year from overflowing.
  const std::uint64_t magnitude =
      year < 0 ? static_cast<std::uint64_t>(-(year + 1)) + 1 : static_cast<std::uint64_t>(year);
  append_padded(out, magnitude, 4);
}

void append_civil_date(std::string& out, const CivilDate& date) {
  append_year(out, date.year);
  out += '-';
  append_padded(out, date.month, 2);
  out += '-';
  append_padded(out, date.day, 2);
}

// The extra leap second goes into the last field only and never carries: seconds 86399 with nanos
// 1,500,000,000 gives 23:59:60, and sub_second_nanos returns the remaining 500,000,000.
void append_clock(std::string& out, const TimeOfDay& time) {
  const std::uint32_t leap = time.nanos >= kNanosPerSecond ? 1 : 0;
  append_padded(out, time.seconds / 3600, 2);
  out += ':';
  append_padded(out, time.seconds % 3600 / 60, 2);
  out += ':';
  append_padded(out, time.seconds % 60 + leap, 2);
}

std::uint32_t sub_second_nanos(const TimeOfDay& time) {
  return time.nanos >= kNanosPerSecond ? time.nanos - kNanosPerSecond : time.nanos;
}

}  // namespace tarn
