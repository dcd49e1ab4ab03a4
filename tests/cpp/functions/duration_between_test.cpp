// Durations between values far beyond what any query can build: the differences are exact in
// 128 bits, and a result field that no 64-bit field holds is refused, never wrapped.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "executor/functions/registry.h"
#include "registry_calls.h"
#include "value_builders.h"

namespace tarn {
namespace {

using testing::error_text;

Result<Value> call(std::string_view name, Value first, Value second) {
  const FunctionRegistry registry = build_function_registry();
  std::vector<Value> arguments{std::move(first), std::move(second)};
  return testing::call_function(registry, name, arguments);
}

Value extended_date(std::int64_t year) {
  return Value::extended_date(ExtendedDateValue{year, 1, 1});
}

TEST(DurationBetween, FarApartValuesAreRefusedWhereAFieldDoesNotFit) {
  constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max() / 4;
  // Seconds overflow 64 bits long before months or days do.
  EXPECT_EQ(error_text(call("duration.inseconds", extended_date(-kFar), extended_date(kFar))),
            "Invalid argument: Duration overflow");
  // Months: 2 * kFar years of 12 months each.
  EXPECT_EQ(error_text(call("duration.between", extended_date(-kFar), extended_date(kFar))),
            "Invalid argument: Duration overflow");
}

TEST(DurationBetween, LargeButFittingDifferencesAreExact) {
  // 10^11 years apart: about 3.2e18 seconds, still within 64 bits.
  const auto seconds = call("duration.inseconds", extended_date(0), extended_date(100'000'000'000));
  ASSERT_TRUE(seconds.has_value()) << error_text(seconds);
  // 10^11 years of the Gregorian cycle: 146,097 days per 400 years.
  const __int128 days = __int128{100'000'000'000} / 400 * 146'097;
  EXPECT_EQ(seconds->as_duration()->seconds, static_cast<std::int64_t>(days * 86'400));
  EXPECT_EQ(seconds->as_duration()->nanos, 0);

  const auto between = call("duration.between", extended_date(0), extended_date(100'000'000'000));
  ASSERT_TRUE(between.has_value()) << error_text(between);
  EXPECT_EQ(between->as_duration()->months, 1'200'000'000'000);
  EXPECT_EQ(between->as_duration()->days, 0);
}

}  // namespace
}  // namespace tarn
