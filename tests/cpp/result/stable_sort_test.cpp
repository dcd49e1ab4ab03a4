// The safe stable sort: any comparator, no out-of-bounds read, nothing lost; the implied order
// and stability where the comparator is consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <span>
#include <string>

#include "result/stable_sort.h"
#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

TEST(StableSort, MatchesTheStandardStableSortOnAConsistentOrder) {
  std::mt19937 random(7);
  // Covers the empty and single-element cases and sizes just beside powers of two, such as 15 to
  // 17, 33 and 4099.
  for (std::size_t n : {0, 1, 2, 15, 16, 17, 33, 100, 1000, 4099}) {
    std::vector<std::pair<int, std::size_t>> items;
    // Ten possible keys force many ties. The second member is the input position, which by_key
    // ignores but the final comparison does not, so two tied items in the wrong order are noticed.
    for (std::size_t i = 0; i < n; ++i) items.emplace_back(static_cast<int>(random() % 10), i);
    auto expected = items;
    auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(expected.begin(), expected.end(), by_key);
    stable_sort_by(items, by_key);
    EXPECT_EQ(items, expected) << n;
  }
}

TEST(StableSort, SurvivesComparatorsThatAreNotOrders) {
  std::mt19937 random(11);
  // The first claims that everything is less, the second says true both ways for equal elements,
  // and the third can contradict itself on the same pair. The third refers to `random`, which must
  // outlive the array.
  const std::function<bool(int, int)> liars[] = {
      [](int, int) { return true; },
      [](int a, int b) { return a <= b; },
      [&random](int, int) { return random() % 2 == 0; },
  };
  for (const auto& less : liars) {
    std::vector<int> items(5000);
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i % 97);
    std::vector<int> before = items;
    stable_sort_by(items, less);
    // No particular order can be expected after such a comparator, so both vectors are sorted
    // properly and compared by content.
    std::sort(items.begin(), items.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(items, before);  // a permutation: nothing lost or duplicated
  }
}

TEST(StableSort, AnAbandonedSortKeepsEveryElement) {
  // Stopped at every point a stop can be asked, in the insertion runs and in each merge pass.
  const std::size_t n = 5000;
  // The callback agrees `stop_after` times and then refuses: 0 stops at the first question, 147 at
  // the 148th.
  for (std::size_t stop_after = 0; stop_after < 150; stop_after += 7) {
    std::vector<std::string> items;
    // 7919 and 5000 share no factor, so the products modulo 5000 hit each number from 0 to 4999
    // once. With all elements distinct, a lost or doubled one must show. Strings also help because
    // one that has been moved from need not keep its text.
    for (std::size_t i = 0; i < n; ++i) items.push_back(std::to_string((i * 7919) % n));
    std::vector<std::string> before = items;
    std::size_t asked = 0;
    const bool finished = stable_sort_by(std::span<std::string>(items), std::less<>(),
                                         [&] { return asked++ < stop_after; });
    EXPECT_FALSE(finished) << stop_after;
    std::sort(items.begin(), items.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(items, before) << stop_after;
  }
  std::vector<int> items = {3, 1, 2};
  // A callback that keeps agreeing lets the sort finish, which the return value reports.
  EXPECT_TRUE(stable_sort_by(std::span<int>(items), std::less<>(), [] { return true; }));
  EXPECT_EQ(items, (std::vector<int>{1, 2, 3}));
}

TEST(StableSort, ValuesSharingASortGroupKeepTheirOrder) {
  // Date and ExtendedDate compare equal whatever their dates; NaN in vectors ends a comparison.
  std::vector<Value> values = {ext_date(5, 1, 1),
                               date(2024, 1, 1),
                               I(3),
                               ext_date(-5, 1, 1),
                               F(1.5),
                               date(1, 1, 1),
                               vec(1, {std::numeric_limits<float>::quiet_NaN()}),
                               vec(1, {0}),
                               N(),
                               I(-2)};
  // Two values tie when neither is Less than the other. Numbers come first by value, then the
  // dates in input order, then the vectors, and null last.
  stable_sort_by(values, [](const Value& a, const Value& b) {
    return sort_compare_values(a, b) == Ordering::Less;
  });
  std::string order;
  for (const Value& v : values) order += format_value(v) + " ";
  EXPECT_EQ(order,
            "-2 1.5 3 0005-01-01 2024-01-01 -0005-01-01 0001-01-01 vector(1, [...]) "
            "vector(1, [...]) null ");
}

}  // namespace
}  // namespace tarn
