// The insertion-ordered map under both its small (scanned) and large (indexed) forms.
#include <gtest/gtest.h>

#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// Exercises ValueMap through its public calls and compares the key order with the order of
// insertion. keys_of joins the keys in iteration order with a comma after each, which lets one
// string comparison catch a lost, extra or misplaced key. The tests cover replacing, erasing,
// copying and bulk removal, and look keys up again after entries have gone.
std::string keys_of(const ValueMap& map) {
  std::string keys;
  for (const auto& entry : map) keys += entry.first + ",";
  return keys;
}

TEST(ValueMap, OrderReplaceAndEraseAtEverySize) {
  for (std::size_t n : {3, 12, 13, 40, 1000}) {
    SCOPED_TRACE(n);
    ValueMap map;
    std::string expected;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(map.insert_or_assign("k" + std::to_string(i), I(static_cast<std::int64_t>(i))));
      expected += "k" + std::to_string(i) + ",";
    }
    EXPECT_FALSE(map.insert_or_assign("k1", S("again")));  // replaced in place
    // An existing key makes try_emplace return false and keep the stored 2. The sizes start at 3
    // so that k1 and k2 exist in each round.
    EXPECT_FALSE(map.try_emplace("k2", S("ignored")));
    EXPECT_EQ(keys_of(map), expected);
    EXPECT_EQ(format_value(*map.get("k1")), "again");
    EXPECT_EQ(format_value(*map.get("k2")), "2");
    EXPECT_EQ(map.get("missing"), nullptr);
    // Erase from the middle, then drain from the front.
    EXPECT_TRUE(map.erase("k1"));
    EXPECT_FALSE(map.erase("k1"));
    EXPECT_EQ(map.size(), n - 1);
    std::size_t next = 0;
    while (!map.empty()) {
      // Copied, because the key is still needed after erase has removed its entry.
      const std::string front = map.begin()->first;
      // k1 is already gone, so the fronts run k0, k2, k3 and so on.
      if (next == 1) ++next;
      EXPECT_EQ(front, "k" + std::to_string(next));
      EXPECT_TRUE(map.erase(front));
      EXPECT_FALSE(map.contains(front));
      if (!map.empty()) {
        const std::string last = "k" + std::to_string(n - 1);
        // The last key must stay findable however many entries before it have gone.
        ASSERT_NE(map.get(last), nullptr);
      }
      ++next;
    }
    // Reusable after draining.
    map.insert_or_assign("z", N());
    EXPECT_EQ(keys_of(map), "z,");
  }
}

TEST(ValueMap, CopiesAreIndependentAndKeepOrder) {
  ValueMap map = entries({{"b", I(1)}, {"a", I(2)}});
  ValueMap copy = map;
  // Replacing b in the copy keeps it ahead of a and must not reach the original.
  copy.insert_or_assign("b", I(9));
  copy.insert_or_assign("c", I(3));
  EXPECT_EQ(keys_of(map), "b,a,");
  EXPECT_EQ(format_value(*map.get("b")), "1");
  EXPECT_EQ(keys_of(copy), "b,a,c,");
  // A copy of a map whose front was erased is compact and still finds every key.
  ValueMap big;
  for (int i = 0; i < 100; ++i) big.insert_or_assign(std::to_string(i), I(i));
  for (int i = 0; i < 10; ++i) big.erase(std::to_string(i));
  ValueMap big_copy = big;
  EXPECT_EQ(big_copy.size(), 90u);
  EXPECT_EQ(big_copy.begin()->first, "10");
  EXPECT_NE(big_copy.get("99"), nullptr);
  EXPECT_EQ(big_copy.get("5"), nullptr);
}

TEST(ValueMap, EraseIfKeepsOrder) {
  ValueMap map;
  for (int i = 0; i < 30; ++i) map.insert_or_assign("__h" + std::to_string(i), I(i));
  map.insert_or_assign("keep", I(1));
  map.insert_or_assign("__x", I(1));
  map.insert_or_assign("also", I(2));
  // The 30 __h keys and __x make 31. Removals lie on both sides of keep, so the later lookup of
  // also tests a key whose position has moved.
  EXPECT_EQ(map.erase_if([](const auto& entry) { return entry.first.starts_with("__"); }), 31u);
  EXPECT_EQ(keys_of(map), "keep,also,");
  EXPECT_NE(map.get("also"), nullptr);
}

}  // namespace
}  // namespace tarn
