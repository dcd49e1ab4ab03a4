// Copies of stored records, as the store hands them out. Nothing here refers into the store:
// labels and types are owned texts, property maps are immutable copies.
#pragma once

#include <string>
#include <vector>

#include "graph/ids.h"
#include "graph/types.h"

namespace tarn {

struct StoredNode {
  NodeId id = 0;
  std::vector<std::string> labels;  // in the order the node got them
  PropertyMap properties;
};

struct StoredRelationship {
  RelationshipId id = 0;
  std::string rel_type;
  PropertyMap properties;
};

// Relationship i lies between node i and node i + 1 (either way round), so a path has one node
// more than it has relationships; a one-node path has none.
struct StoredPath {
  std::vector<StoredNode> nodes;
  std::vector<StoredRelationship> relationships;
};

// Appends the relationship, then the node it leads to.
void push_path_step(StoredPath& path, StoredRelationship relationship, StoredNode node);

}  // namespace tarn
