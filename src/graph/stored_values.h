// Node and relationship values copied out of the store. The copies never refer to the store;
// their property maps are built from the store's blocks, sharing every boxed payload.
#pragma once

#include <span>
#include <vector>

#include "graph/storage.h"
#include "graph/stored.h"
#include "result/value.h"

namespace tarn {

// The same id, the labels in the node's order, the properties in their order.
NodeValue node_value_from_stored(const StoredNode& node);
std::vector<NodeValue> node_values_from_stored(std::span<const StoredNode> nodes);
// Each with its start and end node ids as the store has them now; a relationship the store
// does not hold gets 0 and 0 (node ids start at 1, so 0 never names a node).
std::vector<RelationshipValue> relationship_values_from_stored(
    const GraphStorage& storage, std::span<const StoredRelationship> relationships);

}  // namespace tarn
