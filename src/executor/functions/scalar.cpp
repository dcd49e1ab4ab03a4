// Scalar functions over nodes, relationships and maps, coalesce and timestamp.
//
// startNode and endNode are answered by the evaluator from the store; the bodies here serve
// calls that reach the registry directly (the aggregating projection's), from the
// relationship value alone.
#include <chrono>

#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"

namespace tarn {
namespace {

Value id_value(std::uint64_t id) { return Value::integer(static_cast<std::int64_t>(id)); }

Result<Value> fn_id(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& entity = arguments[0];
  if (const NodeValue* node = entity.as_node()) return id_value(node->id);
  if (const RelationshipValue* relationship = entity.as_relationship()) {
    return id_value(relationship->id);
  }
  return std::unexpected(requires_got(self.written, "a node or relationship", entity));
}

Result<Value> fn_type(std::span<Value> arguments, const FunctionEntry& self) {
  const RelationshipValue* relationship = arguments[0].as_relationship();
  if (relationship == nullptr) {
    return std::unexpected(requires_got(self.written, "a relationship", arguments[0]));
  }
  return Value::string(relationship->rel_type);
}

Result<Value> fn_labels(std::span<Value> arguments, const FunctionEntry& self) {
  const NodeValue* node = arguments[0].as_node();
  if (node == nullptr) return std::unexpected(requires_got(self.written, "a node", arguments[0]));
  std::vector<Value> labels;
  labels.reserve(node->labels.size());
  for (const std::string& label : node->labels) labels.push_back(Value::string(label));
  return Value::list(std::move(labels));
}

// The property map of a node or relationship, the map itself for a map; null otherwise.
std::shared_ptr<const ValueMap> entries_of(const Value& value) {
  if (const NodeValue* node = value.as_node()) return node->properties;
  if (const RelationshipValue* relationship = value.as_relationship()) {
    return relationship->properties;
  }
  return value.map_payload();
}

Result<Value> fn_keys(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& holder = arguments[0];
  const std::shared_ptr<const ValueMap> entries = entries_of(holder);
  if (entries == nullptr) {
    return std::unexpected(requires_got(self.written, "a node, relationship, or map", holder));
  }
  // A stored entity has no property that holds null, so a null entry of its value is one
  // that is not there; a map's null entries are real keys.
  const bool skip_nulls = holder.as_map() == nullptr;
  std::vector<Value> keys;
  keys.reserve(entries->size());
  // Each key text is the map's own, shared with it: a map of a million keys lists them with
  // no text copied or allocated.
  for (const auto& [key, value] : *entries) {
    if (skip_nulls && value.is_null()) continue;
    keys.push_back(Value::shared_string(std::shared_ptr<const std::string>(entries, &key)));
  }
  return Value::list(std::move(keys));
}

Result<Value> fn_properties(std::span<Value> arguments, const FunctionEntry& self) {
  const Value& holder = arguments[0];
  if (const NodeValue* node = holder.as_node()) return Value::shared_map(node->properties);
  if (const RelationshipValue* relationship = holder.as_relationship()) {
    return Value::shared_map(relationship->properties);
  }
  if (holder.as_map() != nullptr) return std::move(arguments[0]);
  return std::unexpected(requires_got(self.written, "a node, relationship, or map", holder));
}

Result<Value> fn_coalesce(std::span<Value> arguments, const FunctionEntry&) {
  for (Value& argument : arguments) {
    if (!argument.is_null()) return std::move(argument);
  }
  return Value();
}

Result<Value> fn_timestamp(std::span<Value>, const FunctionEntry&) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) {
    return std::unexpected(QueryError::internal("second time provided was later than self"));
  }
  return Value::integer(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// A node value that carries only the id: the relationship value knows nothing more of it.
Result<Value> end_of(std::string_view function, const Value& argument, bool start) {
  const RelationshipValue* relationship = argument.as_relationship();
  if (relationship == nullptr) {
    return std::unexpected(requires_got(function, "a relationship", argument));
  }
  NodeValue node;
  node.id = start ? relationship->start_node_id : relationship->end_node_id;
  return Value::node(std::move(node));
}

Result<Value> fn_start_node(std::span<Value> arguments, const FunctionEntry& self) {
  return end_of(self.written, arguments[0], true);
}

Result<Value> fn_end_node(std::span<Value> arguments, const FunctionEntry& self) {
  return end_of(self.written, arguments[0], false);
}

constexpr NullArguments kNullGivesNull = NullArguments::GiveNull;

constexpr FunctionEntry kScalarFunctions[] = {
    {"id", "id", exactly(1), kNullGivesNull, fn_id},
    {"type", "type", exactly(1), kNullGivesNull, fn_type},
    {"labels", "labels", exactly(1), kNullGivesNull, fn_labels},
    {"keys", "keys", exactly(1), kNullGivesNull, fn_keys},
    {"properties", "properties", exactly(1), kNullGivesNull, fn_properties},
    {"coalesce", "coalesce", any_count(), NullArguments::ReachBody, fn_coalesce},
    {"timestamp", "timestamp", no_arguments(), NullArguments::ReachBody, fn_timestamp},
    {"startnode", "startNode", exactly(1), kNullGivesNull, fn_start_node},
    {"endnode", "endNode", exactly(1), kNullGivesNull, fn_end_node},
};

}  // namespace

void register_scalar_functions(FunctionRegistry& registry) {
  registry.add_family(kScalarFunctions);
}

}  // namespace tarn
