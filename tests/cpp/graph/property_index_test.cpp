// An equality index's buckets and the position map that makes removal O(1): after any mix of
// filings and removals over few values, each bucket holds exactly its slots and every filed
// slot's recorded position is where it sits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>

#include "graph/property_index.h"

namespace tarn {
namespace {

void expect_matches(const PropertyIndex& index, const std::map<Slot, std::uint64_t>& filed) {
  std::map<std::uint64_t, std::set<Slot>> wanted;
  for (const auto& [slot, hash] : filed) wanted[hash].insert(slot);
  ASSERT_EQ(index.buckets.size(), wanted.size());
  for (const auto& [hash, slots] : wanted) {
    const std::span<const Slot> bucket = index.buckets.find(hash);
    ASSERT_FALSE(bucket.empty()) << "hash " << hash;
    const std::set<Slot> held(bucket.begin(), bucket.end());
    ASSERT_EQ(held, slots) << "hash " << hash;
    ASSERT_EQ(bucket.size(), slots.size()) << "a slot filed twice";
    for (std::size_t position = 0; position < bucket.size(); ++position) {
      ASSERT_EQ(index.positions.at(bucket[position]), position);
    }
  }
  const auto placed = std::count_if(index.positions.begin(), index.positions.end(),
                                    [](std::uint32_t p) { return p != PropertyIndex::kNotFiled; });
  ASSERT_EQ(static_cast<std::size_t>(placed), filed.size());
}

TEST(PropertyIndex, RemovalKeepsBucketsAndPositionsExact) {
  struct Case {
    const char* what;
    std::uint64_t values;  // distinct hashes drawn from
    Slot slots;
    int steps;
    unsigned seeds;
  };
  const Case cases[] = {
      {"few values: large buckets", 3, 64, 600, 20},
      // Mostly one slot per bucket, the table growing and running near full, removals shifting
      // the entries of long probe runs back.
      {"many values: single-slot buckets", 1500, 1200, 5000, 3},
  };
  for (const Case& c : cases)
    for (unsigned seed = 1; seed <= c.seeds; ++seed) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      std::mt19937_64 random(seed);
      PropertyIndex index;
      std::map<Slot, std::uint64_t> filed;  // the reference: slot -> hash
      for (int step = 0; step < c.steps; ++step) {
        const Slot slot = static_cast<Slot>(random() % c.slots);
        const std::uint64_t hash = random() % c.values;
        auto found = filed.find(slot);
        if (found == filed.end()) {
          index.add(hash, slot);
          filed.emplace(slot, hash);
        } else if (random() % 4 == 0) {
          index.remove(found->second ^ 1, slot);  // the wrong value: nothing changes
        } else {
          index.remove(found->second, slot);
          filed.erase(found);
        }
        expect_matches(index, filed);
        if (HasFatalFailure()) return;
      }
      // Emptying every bucket leaves no bucket and no position behind.
      for (const auto& [slot, hash] : filed) index.remove(hash, slot);
      filed.clear();
      expect_matches(index, filed);
      index.remove(0, 100000);  // a slot beyond the map: nothing
    }
}

}  // namespace
}  // namespace tarn
