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
    case ValueKind::Map: visit_map(*value.as_map()); break;
    case ValueKind::Node: visit_map(*value.as_node()->properties); break;
    case ValueKind::Relationship: visit_map(*value.as_relationship()->properties); break;
    case ValueKind::Path:
      for (const NodeValue& node : value.as_path()->nodes) visit_map(*node.properties);
      for (const RelationshipValue& rel : value.as_path()->relationships) {
        visit_map(*rel.properties);
      }
      break;
    default: break;
  }
}

// Hands the values to the per-thread destruction list when any of them holds further values;
// leaves `values` empty in that case. Called by payload destructors.
void release_nested_values(std::vector<Value>& values) noexcept;

}  // namespace tarn
