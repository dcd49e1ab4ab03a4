// Internal to src/result: visiting the values directly inside a value, for the iterative walks
// (depth, identity) and for the deferred destruction of nested payloads.
#pragma once

#include <vector>

#include "result/value.h"

namespace tarn {

// Calls visit(child) for each value directly inside `value`: list elements, map values,
// property values of a node, a relationship or each element of a path. Nothing for scalars.
template <class Visit>
void for_each_child(const Value& value, Visit&& visit) {
  auto visit_map = [&](const ValueMap& map) {
    for (const auto& entry : map) visit(entry.second);
  };
  switch (value.kind()) {
    case ValueKind::List:
      for (const Value& item : *value.as_list()) visit(item);
      break;
    case ValueKind::Map:
      visit_map(*value.as_map());
      break;
    case ValueKind::Node:
      visit_map(*value.as_node()->properties);
      break;
    case ValueKind::Relationship:
      visit_map(*value.as_relationship()->properties);
      break;
    case ValueKind::Path:
      for (const NodeValue& node : value.as_path()->nodes) visit_map(*node.properties);
      for (const RelationshipValue& rel : value.as_path()->relationships) {
        visit_map(*rel.properties);
      }
      break;
    default:
      break;
  }
}

// Payload destructors (list, map) free nested values through these, so that freeing a value
// nested to any depth never recurses deeper than a fixed bound:
//   const DirectRelease direct;
//   if (direct.allowed) { free the elements in place } else { defer_release(elements); }
struct DirectRelease {
  const bool allowed;
  DirectRelease();
  ~DirectRelease();
  DirectRelease(const DirectRelease&) = delete;
  DirectRelease& operator=(const DirectRelease&) = delete;
};
// Frees the values from the per-thread drain loop (starting it when none runs).
void defer_release(std::vector<Value>&& values) noexcept;

}  // namespace tarn
