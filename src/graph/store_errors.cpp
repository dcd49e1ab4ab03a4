// The store's error values.
#include "graph/store_errors.h"

namespace tarn {

// Builds the errors for a missing node, a missing relationship and a refused node delete; each is
// returned, so throwing is left to the caller.
QueryError node_not_found(NodeId id) { return QueryError::node_not_found(id); }

QueryError relationship_not_found(RelationshipId id) {
  return QueryError::relationship_not_found(id);
}

QueryError node_has_relationships(NodeId id) {
  return QueryError(QueryErrorKind::DeleteError,
                    "Cannot delete node " + std::to_string(id) +
                        " because it still has relationships. Use DETACH DELETE.");
}

}  // namespace tarn
