// value_to_property and is_storable_property: walks over a value with an explicit stack.
//
// A value may nest far deeper than the machine stack allows (lists built by reduce), and its
// payloads may be shared so that the tree it stands for is exponentially larger than the value
// (a list holding the same list twice, sixty times over). So the walks keep their own stack
// and visit each shared payload once, remembering the result by the payload's address.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph/types.h"

namespace tarn {

namespace {

// Kinds that a property holds as they are.
bool is_plain_kind(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null:
    case ValueKind::Boolean:
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::String:
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::LocalTime:
    case ValueKind::DateTime:
    case ValueKind::LocalDateTime:
    case ValueKind::Duration:
      return true;
    case ValueKind::List:
    case ValueKind::Map:
    case ValueKind::Node:
    case ValueKind::Relationship:
    case ValueKind::Path:
    case ValueKind::ExtendedDate:
    case ValueKind::ExtendedLocalDateTime:
    case ValueKind::Vector:
      return false;
  }
  return false;
}

// The identity of a container payload, shared by every copy of the value.
const void* payload_of(const Value& value) {
  switch (value.kind()) {
    case ValueKind::List:
      return value.as_list();
    case ValueKind::Map:
      return value.as_map();
    case ValueKind::Node:
      return value.as_node();
    case ValueKind::Relationship:
      return value.as_relationship();
    case ValueKind::Path:
      return value.as_path();
    default:
      return nullptr;
  }
}

Value float_list(const VectorValue& vector) {
  std::vector<Value> items;
  items.reserve(vector.data.size());
  for (float element : vector.data) items.push_back(Value::floating(static_cast<double>(element)));
  return Value::list(std::move(items));
}

// Converts leaves: kinds with no children. REQUIRES: not a container kind.
Value convert_leaf(const Value& value) {
  switch (value.kind()) {
    case ValueKind::ExtendedDate:
      return Value::string(format_extended_date_value(*value.as_extended_date()));
    case ValueKind::ExtendedLocalDateTime:
      return Value::string(
          format_extended_local_datetime_value(*value.as_extended_local_datetime()));
    case ValueKind::Vector:
      return float_list(*value.as_vector());
    default:
      return value;
  }
}

struct Converted {
  Value value;
  bool changed;
};

// One container being converted: its children (values of a list or map, property values of a
// node or relationship, the nodes and relationships of a path as values) and their results.
struct Frame {
  const Value* source;
  std::vector<const Value*> children;
  std::vector<Value> owned;  // path members made into values; never resized after setup
  std::vector<Value> results;
  bool changed = false;
};

Frame make_frame(const Value& source) {
  Frame frame;
  frame.source = &source;
  auto add_map_children = [&](const ValueMap& map) {
    frame.children.reserve(map.size());
    for (const auto& entry : map) frame.children.push_back(&entry.second);
  };
  switch (source.kind()) {
    case ValueKind::List:
      for (const Value& item : *source.as_list()) frame.children.push_back(&item);
      break;
    case ValueKind::Map:
      add_map_children(*source.as_map());
      break;
    case ValueKind::Node:
      add_map_children(*source.as_node()->properties);
      break;
    case ValueKind::Relationship:
      add_map_children(*source.as_relationship()->properties);
      break;
    case ValueKind::Path: {
      const PathValue& path = *source.as_path();
      frame.owned.reserve(path.nodes.size() + path.relationships.size());
      for (const NodeValue& node : path.nodes) frame.owned.push_back(Value::node(node));
      for (const RelationshipValue& rel : path.relationships) {
        frame.owned.push_back(Value::relationship(rel));
      }
      for (const Value& member : frame.owned) frame.children.push_back(&member);
      break;
    }
    default:
      break;
  }
  frame.results.reserve(frame.children.size());
  return frame;
}

// The entries after the fixed keys: each property with its converted value. Inserting a key
// already present replaces that entry's value in its place, so a property named like a fixed
// key overwrites it.
void append_properties(ValueMap& out, const ValueMap& properties, std::vector<Value>& results,
                       std::size_t first) {
  std::size_t i = first;
  for (const auto& entry : properties) out.insert_or_assign(entry.first, std::move(results[i++]));
}

Value node_map(const NodeValue& node, std::vector<Value>& results, std::size_t first) {
  ValueMap map;
  map.insert_or_assign("_id", Value::integer(static_cast<std::int64_t>(node.id)));
  std::vector<Value> labels;
  labels.reserve(node.labels.size());
  for (const std::string& label : node.labels) labels.push_back(Value::string(label));
  map.insert_or_assign("_labels", Value::list(std::move(labels)));
  append_properties(map, *node.properties, results, first);
  return Value::map(std::move(map));
}

Value relationship_map(const RelationshipValue& rel, std::vector<Value>& results,
                       std::size_t first) {
  ValueMap map;
  map.insert_or_assign("_id", Value::integer(static_cast<std::int64_t>(rel.id)));
  map.insert_or_assign("_type", Value::string(rel.rel_type));
  map.insert_or_assign("_start", Value::integer(static_cast<std::int64_t>(rel.start_node_id)));
  map.insert_or_assign("_end", Value::integer(static_cast<std::int64_t>(rel.end_node_id)));
  append_properties(map, *rel.properties, results, first);
  return Value::map(std::move(map));
}

// Builds the converted container once all its children are converted.
Converted finish(Frame& frame) {
  const Value& source = *frame.source;
  switch (source.kind()) {
    case ValueKind::List: {
      if (!frame.changed) return {source, false};
      return {Value::list(std::move(frame.results)), true};
    }
    case ValueKind::Map: {
      if (!frame.changed) return {source, false};
      ValueMap map;
      map.reserve(frame.results.size());
      std::size_t i = 0;
      for (const auto& entry : *source.as_map()) {
        map.insert_or_assign(entry.first, std::move(frame.results[i++]));
      }
      return {Value::map(std::move(map)), true};
    }
    case ValueKind::Node:
      return {node_map(*source.as_node(), frame.results, 0), true};
    case ValueKind::Relationship:
      return {relationship_map(*source.as_relationship(), frame.results, 0), true};
    case ValueKind::Path: {
      const PathValue& path = *source.as_path();
      const std::size_t node_count = path.nodes.size();
      std::vector<Value> nodes(
          std::make_move_iterator(frame.results.begin()),
          std::make_move_iterator(frame.results.begin() + static_cast<std::ptrdiff_t>(node_count)));
      std::vector<Value> rels(
          std::make_move_iterator(frame.results.begin() + static_cast<std::ptrdiff_t>(node_count)),
          std::make_move_iterator(frame.results.end()));
      ValueMap map;
      map.insert_or_assign("_nodes", Value::list(std::move(nodes)));
      map.insert_or_assign("_relationships", Value::list(std::move(rels)));
      return {Value::map(std::move(map)), true};
    }
    default:
      return {convert_leaf(source), true};
  }
}

Value to_stored_form(const Value& root) {
  if (is_plain_kind(root.kind())) return root;
  if (payload_of(root) == nullptr) return convert_leaf(root);

  std::unordered_map<const void*, Converted> done;
  // Values a path frame made for its members stay alive to the end, so no later payload can
  // take the address of one that `done` remembers.
  std::vector<std::vector<Value>> made;
  std::vector<Frame> stack;
  stack.push_back(make_frame(root));
  Converted last{Value(), false};
  while (true) {
    Frame& top = stack.back();
    if (top.results.size() < top.children.size()) {
      const Value& child = *top.children[top.results.size()];
      if (is_plain_kind(child.kind())) {
        top.results.push_back(child);
        continue;
      }
      const void* payload = payload_of(child);
      if (payload == nullptr) {
        top.results.push_back(convert_leaf(child));
        top.changed = true;
        continue;
      }
      if (auto seen = done.find(payload); seen != done.end()) {
        top.results.push_back(seen->second.value);
        top.changed |= seen->second.changed;
        continue;
      }
      stack.push_back(make_frame(child));  // invalidates `top`
      continue;
    }
    Converted converted = finish(top);
    const void* payload = payload_of(*top.source);
    if (!top.owned.empty()) made.push_back(std::move(top.owned));
    stack.pop_back();
    if (stack.empty()) {
      last = std::move(converted);
      break;
    }
    done.emplace(payload, converted);
    stack.back().results.push_back(std::move(converted.value));
    stack.back().changed |= converted.changed;
  }
  return std::move(last.value);
}

}  // namespace

PropertyValue value_to_property(Value value) {
  if (is_plain_kind(value.kind())) return PropertyValue(std::move(value));
  return PropertyValue(to_stored_form(value));
}

bool is_storable_property(const Value& value) {
  if (value.kind() != ValueKind::List) {
    switch (value.kind()) {
      case ValueKind::Map:
      case ValueKind::Node:
      case ValueKind::Relationship:
      case ValueKind::Path:
        return false;
      default:
        return true;
    }
  }
  // Only lists have elements to examine; each list payload is examined once.
  std::vector<const std::vector<Value>*> pending{value.as_list()};
  std::unordered_set<const void*> seen{value.as_list()};
  while (!pending.empty()) {
    const std::vector<Value>* items = pending.back();
    pending.pop_back();
    for (const Value& item : *items) {
      switch (item.kind()) {
        case ValueKind::Map:
        case ValueKind::Node:
        case ValueKind::Relationship:
        case ValueKind::Path:
          return false;
        case ValueKind::List:
          if (seen.insert(item.as_list()).second) pending.push_back(item.as_list());
          break;
        default:
          break;
      }
    }
  }
  return true;
}

namespace {

bool all_plain(const ValueMap& map) {
  for (const auto& entry : map) {
    if (!is_plain_kind(entry.second.kind())) return false;
  }
  return true;
}

std::shared_ptr<ValueMap> converted_map(const ValueMap& map) {
  auto converted = std::make_shared<ValueMap>();
  converted->reserve(map.size());
  for (const auto& entry : map) {
    converted->insert_or_assign(entry.first, value_to_property(entry.second).value());
  }
  return converted;
}

}  // namespace

PropertyMap value_map_to_property_map(ValueMap map) {
  if (map.empty()) return PropertyMap();
  // The usual case, every value stored as it is: the map itself, moved, no entry copied.
  if (all_plain(map)) return PropertyMap::adopt(std::make_shared<ValueMap>(std::move(map)));
  return PropertyMap::adopt(converted_map(map));
}

PropertyMap value_map_to_property_map(std::shared_ptr<const ValueMap> map) {
  if (!map || map->empty()) return PropertyMap();
  if (!all_plain(*map)) return PropertyMap::adopt(converted_map(*map));
  PropertyMap properties;
  properties.map_ = std::move(map);  // shared as it is; never changed in place
  return properties;
}

}  // namespace tarn
