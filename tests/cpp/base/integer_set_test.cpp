// IntegerSet answers each insert as a std::set does, over the integers a flat table treats
// apart (its free-slot marker, zero, both ends of the range, negatives) and over enough random
// values, many repeated, to grow the table several times.
#include "base/integer_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace tarn {
namespace {

void expect_inserts_as_a_set_does(const std::vector<std::int64_t>& values) {
  IntegerSet set;
  std::set<std::int64_t> expected;
  for (std::int64_t value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(set.insert(value), expected.insert(value).second);
  }
}

TEST(IntegerSet, EdgeValuesEachTakenOnce) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  expect_inserts_as_a_set_does({kMin, 0, kMax, -1, kMin, 0, kMax, -1, kMin + 1, 1, kMin + 1});
}

TEST(IntegerSet, ManyRandomValuesWithRepeats) {
  std::mt19937_64 random(11);
  std::vector<std::int64_t> values;
  for (int i = 0; i < 20'000; ++i) {
    const auto wide = static_cast<std::int64_t>(random());
    values.push_back(i % 3 == 0 ? wide : wide % 5'000);
  }
  expect_inserts_as_a_set_does(values);
}

}  // namespace
}  // namespace tarn
