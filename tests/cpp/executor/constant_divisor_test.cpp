// Division by a reciprocal gives the quotient and remainder of / and % for every 32-bit
// dividend: the ends of the range, either sign, multiples of the divisor and their neighbours,
// small divisors and the largest; divisors it does not serve are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "executor/compiled/constant_divisor.h"

namespace tarn {
namespace {

std::vector<std::int64_t> divisors() {
  std::vector<std::int64_t> out;
  for (std::int64_t d = 2; d <= 1100; ++d) out.push_back(d);
  for (std::int64_t d : {std::int64_t{INT32_MAX}, std::int64_t{INT32_MAX} - 1,
                         std::int64_t{1} << 30, (std::int64_t{1} << 30) + 1, std::int64_t{65537},
                         std::int64_t{1000000007}, std::int64_t{641}}) {
    out.push_back(d);
  }
  return out;
}

TEST(ConstantDivisor, AgreesWithTheOperators) {
  std::mt19937_64 random(17);
  for (const std::int64_t d : divisors()) {
    SCOPED_TRACE(d);
    const ConstantDivisor divisor = *ConstantDivisor::of(d);
    std::vector<std::int64_t> dividends = {INT32_MIN, INT32_MIN + 1, -1,    0,  1,
                                           INT32_MAX, INT32_MAX - 1, d,     -d, d - 1,
                                           1 - d,     d + 1,         -d - 1};
    for (std::int64_t m : {std::int64_t{INT32_MAX} / d, std::int64_t{INT32_MIN} / d}) {
      for (std::int64_t off = -1; off <= 1; ++off) dividends.push_back(m * d + off);
    }
    for (int i = 0; i < 200; ++i) dividends.push_back(static_cast<std::int32_t>(random()));
    for (const std::int64_t a : dividends) {
      if (a != static_cast<std::int32_t>(a)) continue;
      ASSERT_EQ(divisor.remainder(a), a % d) << a;
      ASSERT_EQ(divisor.quotient(a), a / d) << a;
    }
  }
}

TEST(ConstantDivisor, RefusesWhatItDoesNotServe) {
  for (const std::int64_t d :
       {std::int64_t{1}, std::int64_t{0}, std::int64_t{-1}, std::int64_t{-7},
        std::int64_t{INT32_MAX} + 1, std::int64_t{INT64_MIN}, std::int64_t{INT64_MAX}}) {
    EXPECT_FALSE(ConstantDivisor::of(d).has_value()) << d;
  }
}

}  // namespace
}  // namespace tarn
