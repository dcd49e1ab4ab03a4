// A node's adjacency block against a plain reference: after any mix of additions and removals
// on both lists, growing and shrinking the block on the way, each list holds what the reference
// holds, newest first, and an emptied block is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "allocation_hooks.h"
#include "graph/adjacency.h"

namespace tarn {
namespace {

std::vector<Slot> newest_first_outgoing(const Adjacency& adjacency) {
  std::vector<Slot> slots;
  for (const AdjacencyEntry& entry : adjacency.outgoing())
    slots.insert(slots.begin(), entry.relationship);
  return slots;
}

std::vector<Slot> newest_first_incoming(const Adjacency& adjacency) {
  std::vector<Slot> slots;
  for (const AdjacencyEntry& entry : adjacency.incoming()) slots.push_back(entry.relationship);
  return slots;
}

TEST(Adjacency, KeepsBothListsNewestFirstThroughGrowthAndShrinking) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Adjacency adjacency;
    std::vector<Slot> outgoing;  // newest first
    std::vector<Slot> incoming;
    Slot next = 0;
    // Grow well past the shrinking threshold, then mostly remove, so both paths run.
    for (int step = 0; step < 600; ++step) {
      const bool growing = step < 300 ? random() % 4 != 0 : random() % 4 == 0;
      const bool out = random() % 2 == 0;
      std::vector<Slot>& list = out ? outgoing : incoming;
      if (growing || list.empty()) {
        adjacency.reserve(1);
        const AdjacencyEntry entry{next, next + 1000};
        out ? adjacency.push_outgoing(entry) : adjacency.push_incoming(entry);
        list.insert(list.begin(), next++);
      } else {
        const std::size_t victim = random() % list.size();
        out ? adjacency.erase_outgoing(list[victim]) : adjacency.erase_incoming(list[victim]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(victim));
      }
      ASSERT_EQ(newest_first_outgoing(adjacency), outgoing) << "step " << step;
      ASSERT_EQ(newest_first_incoming(adjacency), incoming) << "step " << step;
      for (const AdjacencyEntry& entry : adjacency.outgoing())
        ASSERT_EQ(entry.neighbour, entry.relationship + 1000);
      for (const AdjacencyEntry& entry : adjacency.incoming())
        ASSERT_EQ(entry.neighbour, entry.relationship + 1000);
      const std::size_t count = outgoing.size() + incoming.size();
      ASSERT_EQ(adjacency.empty(), count == 0);
      // Spare room stays bounded: at most a quarter grown beyond the entries, or a block
      // that was emptied to a quarter and not yet shrunk below the smallest shrinkable size.
      ASSERT_LE(adjacency.capacity(), std::max<std::size_t>(4 * count + 3, 16));
    }
  }
}

TEST(Adjacency, FailedGrowthChangesNothing) {
  Adjacency adjacency;
  for (Slot slot = 0; slot < 5; ++slot) {
    adjacency.reserve(1);
    adjacency.push_outgoing(AdjacencyEntry{slot, slot});
  }
  adjacency.reserve(1);
  adjacency.push_incoming(AdjacencyEntry{9, 9});
  const std::uint32_t capacity = adjacency.capacity();
  fail_allocation_after(0);
  EXPECT_THROW(adjacency.reserve(capacity), std::bad_alloc);
  fail_allocation_after(-1);
  EXPECT_EQ(adjacency.capacity(), capacity);
  EXPECT_EQ(newest_first_outgoing(adjacency), (std::vector<Slot>{4, 3, 2, 1, 0}));
  EXPECT_EQ(newest_first_incoming(adjacency), (std::vector<Slot>{9}));
}

}  // namespace
}  // namespace tarn
