// Relationship slots keep the low half of the id and the graph the high halves once an id
// needs them: every id reads back whole, on either side of 2^32, through removals and reused
// slots, and a vacant slot reads as vacant whatever id it held.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/records.h"

namespace tarn {
namespace {

TEST(SlotGraph, RelationshipIdsReadBackWholeOnEitherSideOf32Bits) {
  constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
  StoreGraph graph;
  graph.reserve_node_slot();
  const Slot a = graph.add_node(1, NodeData{});
  graph.reserve_node_slot();
  const Slot b = graph.add_node(2, NodeData{});
  auto add = [&](std::uint64_t id) {
    graph.reserve_relationship(a, b, id);
    return graph.add_relationship(id, a, b, RelData{});
  };
  // Ids that fit, then ones with a low half of 0 or all ones, then far past.
  const std::vector<std::uint64_t> ids = {1, 2, k32 - 1, k32, k32 + 1, 3 * k32 + 7};
  std::vector<Slot> slots;
  for (std::uint64_t id : ids) slots.push_back(add(id));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(graph.relationship_occupied(slots[i]));
    EXPECT_EQ(graph.relationship_id(slots[i]), ids[i]);
  }
  // The slot of id 2^32 (low half 0) freed and reused by a small-looking id's successor.
  (void)graph.remove_relationship(slots[3]);
  EXPECT_FALSE(graph.relationship_occupied(slots[3]));
  const Slot reused = add(4 * k32);
  EXPECT_EQ(reused, slots[3]);
  EXPECT_EQ(graph.relationship_id(reused), 4 * k32);
  (void)graph.remove_relationship(slots[0]);
  EXPECT_EQ(add(4 * k32 + 1), slots[0]);
  EXPECT_EQ(graph.relationship_id(slots[0]), 4 * k32 + 1);
  EXPECT_EQ(graph.relationship_id(slots[1]), 2u);
  EXPECT_EQ(graph.relationship_count(), ids.size());
  std::vector<std::uint64_t> outgoing;
  graph.for_each_outgoing(a, [&](const AdjacencyEntry& e) {
    outgoing.push_back(graph.relationship_id(e.relationship));
  });
  EXPECT_EQ(outgoing,
            (std::vector<std::uint64_t>{4 * k32 + 1, 4 * k32, 3 * k32 + 7, k32 + 1, k32 - 1, 2}));
}

}  // namespace
}  // namespace tarn
