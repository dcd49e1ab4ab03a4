// What the store keeps in each node and relationship slot besides the adjacency.
#pragma once

#include <cstdint>

#include "graph/ids.h"
#include "graph/node_labels.h"
#include "graph/slot_graph.h"
#include "graph/slot_set.h"

namespace tarn {

// Index into a table of property blocks; 0 stands for "no properties".
using PropertyHandle = std::uint32_t;
inline constexpr PropertyHandle kNoProperties = 0;

struct NodeData {
  NodeLabels labels;
  PropertyHandle properties = kNoProperties;
};

// A relationship's properties are kept by its slot (graph/property_cells.h), not in the record.
struct RelData {
  TypeCode type = 0;
};

using StoreGraph = SlotGraph<NodeData, RelData>;

// Compactness is a design goal: a node slot is 36 bytes, a relationship slot 16 (each
// relationship also takes two 8-byte adjacency entries, one at each end).
static_assert(sizeof(StoreGraph::NodeSlot) == 36);
static_assert(sizeof(StoreGraph::RelSlot) == 16);

}  // namespace tarn
