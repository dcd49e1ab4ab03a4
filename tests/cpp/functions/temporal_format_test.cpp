// The strftime-style reader's own choices: field widths, greedy digits, the optional fraction,
// leap seconds, and that the whole text must be consumed.
#include "executor/functions/temporal_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

std::string parsed(std::string_view text, std::string_view format) {
  const std::optional<CivilDateTime> value = parse_with_format(text, format);
  if (!value) return "none";
  const CivilDateTime& v = *value;
  return std::to_string(v.date.year) + "-" + std::to_string(v.date.month) + "-" +
         std::to_string(v.date.day) + " " + std::to_string(v.time.seconds) + "s " +
         std::to_string(v.time.nanos) + "ns";
}

TEST(TemporalFormat, FieldsAndWidths) {
  const struct {
    std::string_view text, format, result;
  } cases[] = {
      {"2020-06-15", "%Y-%m-%d", "2020-6-15 0s 0ns"},
      {"2020-6-5", "%Y-%m-%d", "2020-6-5 0s 0ns"},        // one digit is enough
      {"12020-06-15", "%Y-%m-%d", "none"},                // unsigned years take 4 digits
      {"+12020-06-15", "%Y-%m-%d", "12020-6-15 0s 0ns"},  // signed ones take more
      {"-0044-03-15", "%Y-%m-%d", "-44-3-15 0s 0ns"},
      {"+300000-01-01", "%Y-%m-%d", "none"},       // not an ordinary year
      {"20200615", "%Y%m%d", "2020-6-15 0s 0ns"},  // greedy, fixed by the widths
      {"2020-02-30", "%Y-%m-%d", "none"},
      {"2020-06-15 ", "%Y-%m-%d", "none"},  // trailing text
      {"12:34:56.789", "%H:%M:%S%.f", "1970-1-1 45296s 789000000ns"},
      {"12:34:56", "%H:%M:%S%.f", "1970-1-1 45296s 0ns"},  // the fraction is optional
      {"12:34:56.", "%H:%M:%S%.f", "none"},
      {"12:34:56.123456789", "%H:%M:%S%.f", "1970-1-1 45296s 123456789ns"},
      {"12:34:56.1234567891", "%H:%M:%S%.f", "none"},                 // at most nine digits
      {"23:59:60.5", "%H:%M:%S%.f", "1970-1-1 86399s 1500000000ns"},  // a leap second
      {"24:00", "%H:%M", "none"},
      {"12:60", "%H:%M", "none"},
      {"", "%H:%M", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.format));
    EXPECT_EQ(parsed(c.text, c.format), c.result);
  }
}

}  // namespace
}  // namespace tarn
