// The partial sort in stretches: std::partial_sort's prefix for an order without ties, and,
// when its caller says stop, every element kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "result/partial_sort.h"

namespace tarn {
namespace {

// Keys with many repeats, ties broken by position, as the callers' orders are.
std::vector<std::pair<int, std::size_t>> keyed_items(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::pair<int, std::size_t>> items;
  for (std::size_t i = 0; i < n; ++i) items.emplace_back(static_cast<int>(random() % 50), i);
  return items;
}

TEST(PartialSort, GivesTheStandardPrefix) {
  struct Case {
    std::size_t n, kept;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 0}, Case{100, 1}, Case{100, 99},
                       Case{100, 100}, Case{5000, 300}, Case{5000, 4000}}) {
    SCOPED_TRACE(::testing::Message() << c.n << " keeping " << c.kept);
    auto items = keyed_items(c.n, static_cast<unsigned>(c.n + c.kept));
    auto expected = items;
    std::partial_sort(expected.begin(), expected.begin() + c.kept, expected.end());
    std::size_t asks = 0;
    EXPECT_TRUE(partial_sort_by(items.begin(), items.begin() + c.kept, items.end(), std::less<>(),
                                [&] { return ++asks > 0; }));
    EXPECT_TRUE(std::equal(items.begin(), items.begin() + c.kept, expected.begin()));
    // Asked once per stretch of elements placed.
    EXPECT_GE(asks, (c.n + c.kept) / kSortStretch);
  }
}

// Stopped in each phase (filling the kept heap, taking later elements, ordering the kept
// ones), it answers false at once and loses no element.
TEST(PartialSort, StoppedKeepsEveryElement) {
  const auto original = keyed_items(20000, 3);
  for (std::size_t answers : {0, 10, 50, 100}) {
    SCOPED_TRACE(answers);
    auto items = original;
    std::size_t asks = 0;
    EXPECT_FALSE(partial_sort_by(items.begin(), items.begin() + 8000, items.end(), std::less<>(),
                                 [&] { return asks++ < answers; }));
    EXPECT_EQ(asks, answers + 1);
    std::sort(items.begin(), items.end());
    auto sorted = original;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(items, sorted);
  }
}

}  // namespace
}  // namespace tarn
