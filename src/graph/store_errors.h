// The errors the store reports, built in one place.
#pragma once

#include <stdexcept>
#include <string>

#include "graph/ids.h"
#include "result/error.h"

namespace tarn {

QueryError node_not_found(NodeId id);
QueryError relationship_not_found(RelationshipId id);
// DeleteError for delete_node on a node that still has relationships.
QueryError node_has_relationships(NodeId id);

// Every slot of a kind is taken and its free list is empty. This is the fatal internal error:
// it ends the running call (the Python module turns it into its fatal-error exception), and the
// store is left exactly as it was before the insertion.
class SlotLimitError : public std::runtime_error {
 public:
  explicit SlotLimitError(const std::string& kind)
      : std::runtime_error("the store has no free " + kind + " slot left") {}
};

}  // namespace tarn
