// What the pattern matcher reads without building values: shared node and relationship
// values, properties tested in place, label candidates and type filters.
#include "graph/storage.h"

namespace tarn {

namespace {

bool equals_as_pattern(const PropertyBlock& block, std::optional<PropertyKey> key,
                       const Value& wanted) {
  const std::optional<StoredProperty> stored = key ? block.find(*key) : std::nullopt;
  if (!stored) return wanted.is_null();
  return stored->equals(wanted);
}

std::optional<Value> value_of(const PropertyBlock& block, std::optional<PropertyKey> key) {
  if (!key) return std::nullopt;
  const std::optional<StoredProperty> stored = block.find(*key);
  if (!stored) return std::nullopt;
  return stored->value();
}

}  // namespace

std::shared_ptr<const NodeValue> GraphStorage::shared_node_value(NodeId id) const {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return nullptr;
  if (const auto* cached = node_values_.find(slot)) return *cached;
  auto value = std::make_shared<const NodeValue>(node_value_at(slot));
  node_values_.keep(slot, value);
  return value;
}

std::shared_ptr<const RelationshipValue> GraphStorage::shared_relationship_value(
    RelationshipId id) const {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return nullptr;
  if (const auto* cached = relationship_values_.find(slot)) return *cached;
  auto value = std::make_shared<const RelationshipValue>(relationship_value_at(slot));
  relationship_values_.keep(slot, value);
  return value;
}

std::optional<Value> GraphStorage::node_property(NodeId id, std::string_view key) const {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return value_of(node_block(slot), property_keys_.find(key));
}

std::optional<Value> GraphStorage::relationship_property(RelationshipId id,
                                                         std::string_view key) const {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return value_of(relationship_block(slot), property_keys_.find(key));
}

std::optional<Value> GraphStorage::node_property(NodeId id, PropertyKey key) const {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return value_of(node_block(slot), key);
}

std::optional<Value> GraphStorage::relationship_property(RelationshipId id, PropertyKey key) const {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return value_of(relationship_block(slot), key);
}

bool GraphStorage::node_property_equals(NodeId id, std::string_view key,
                                        const Value& wanted) const {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return false;
  return equals_as_pattern(node_block(slot), property_keys_.find(key), wanted);
}

bool GraphStorage::relationship_property_equals(RelationshipId id, std::string_view key,
                                                const Value& wanted) const {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return false;
  return equals_as_pattern(relationship_block(slot), property_keys_.find(key), wanted);
}

std::vector<NodeId> GraphStorage::nodes_with_labels(std::span<const std::string> labels) const {
  std::vector<NodeId> ids;
  ids.reserve(label_candidate_count(labels));
  for_each_node_with_labels(labels, [&](NodeId id) { ids.push_back(id); });
  return ids;
}

std::uint64_t GraphStorage::label_candidate_count(std::span<const std::string> labels) const {
  if (labels.empty()) return node_count();
  std::uint64_t smallest = node_count();
  for (const std::string& label : labels) {
    const std::optional<LabelCode> code = labels_.find(label);
    if (!code) return 0;
    smallest = std::min(smallest, labels_.entry(*code).members.size());
  }
  return smallest;
}

TypeFilter GraphStorage::type_filter(std::span<const std::string> names) const {
  if (names.empty()) return TypeFilter::any();
  TypeFilter filter = TypeFilter::none();
  for (const std::string& name : names) {
    if (const std::optional<TypeCode> code = types_.find(name)) filter.add(*code);
  }
  return filter;
}

}  // namespace tarn
