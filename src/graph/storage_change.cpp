// Changing labels and properties of stored nodes and relationships, each with the strong
// guarantee: whatever can fail happens before the first change.
#include "graph/storage.h"
#include "graph/store_errors.h"

namespace tarn {

namespace {

// Sets `key` in the block behind `handle`, storing a new block when the record had none.
void set_property(PropertyKeys& keys, PropertyTable& table, PropertyHandle& handle,
                  std::string_view key, const PropertyValue& value) {
  const PropertyKey code = keys.intern(key);
  if (handle != kNoProperties) {
    PropertyBlock& block = table.get(handle);
    if (!block.overwrite_in_place(code, value.value())) {
      block = block_with(block, code, value.value());
    }
    return;
  }
  table.reserve();
  PropertyBlockWriter writer;
  writer.add(code, value.value());
  handle = table.store(writer.finish());
}

std::optional<PropertyValue> remove_property(const PropertyKeys& keys, PropertyTable& table,
                                             PropertyHandle& handle, std::string_view key) {
  if (handle == kNoProperties) return std::nullopt;
  const std::optional<PropertyKey> code = keys.find(key);
  if (!code) return std::nullopt;
  PropertyBlock& block = table.get(handle);
  const std::optional<StoredProperty> stored = block.find(*code);
  if (!stored) return std::nullopt;
  PropertyValue removed = PropertyValue::adopt(stored->value());
  PropertyBlock rest = block_without(block, *code);
  if (rest.empty()) {
    table.release(handle);
    handle = kNoProperties;
  } else {
    block = std::move(rest);
  }
  return removed;
}

void replace_properties(PropertyKeys& keys, PropertyTable& table, PropertyHandle& handle,
                        const PropertyMap& map) {
  PropertyBlock block = encode_properties(map.entries(), keys);
  if (block.empty()) {
    table.release(handle);
    handle = kNoProperties;
  } else if (handle == kNoProperties) {
    table.reserve();
    handle = table.store(std::move(block));
  } else {
    table.get(handle) = std::move(block);
  }
}

}  // namespace

Result<void> GraphStorage::add_label(NodeId id, std::string_view label) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  NodeLabels& labels = graph_.node(slot).data.labels;
  if (auto known = labels_.find(label); known && labels.find(*known) != labels.size()) return {};

  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  NewEntries fresh(labels_);
  const LabelCode code = labels_.intern(label);
  labels.reserve_one();
  labels_.entry(code).members.reserve_one(label_moved(code));
  fresh.commit();
  labels.push_back(NodeLabels::Member{code, labels_.entry(code).members.add(slot)});
  return {};
}

Result<bool> GraphStorage::remove_label(NodeId id, std::string_view label) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  auto code = labels_.find(label);
  if (!code) return false;
  NodeLabels& labels = graph_.node(slot).data.labels;
  const std::size_t index = labels.find(*code);
  if (index == labels.size()) return false;
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  const SetPosition position = labels.members()[index].position;
  labels.erase(index);
  labels_.entry(*code).members.remove(position, label_moved(*code));
  return true;
}

Result<void> GraphStorage::set_node_property(NodeId id, std::string_view key, PropertyValue value) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  set_property(property_keys_, node_properties_, graph_.node(slot).data.properties, key,
               std::move(value));
  return {};
}

Result<void> GraphStorage::set_relationship_property(RelationshipId id, std::string_view key,
                                                     PropertyValue value) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  relationship_values_.forget(slot);
  set_property(property_keys_, relationship_properties_, graph_.relationship(slot).data.properties,
               key, std::move(value));
  return {};
}

Result<std::optional<PropertyValue>> GraphStorage::remove_node_property(NodeId id,
                                                                        std::string_view key) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  return remove_property(property_keys_, node_properties_, graph_.node(slot).data.properties, key);
}

Result<std::optional<PropertyValue>> GraphStorage::remove_relationship_property(
    RelationshipId id, std::string_view key) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  relationship_values_.forget(slot);
  return remove_property(property_keys_, relationship_properties_,
                         graph_.relationship(slot).data.properties, key);
}

bool GraphStorage::replace_node_properties(NodeId id, PropertyMap properties) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return false;
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  replace_properties(property_keys_, node_properties_, graph_.node(slot).data.properties,
                     std::move(properties));
  return true;
}

bool GraphStorage::replace_relationship_properties(RelationshipId id, PropertyMap properties) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return false;
  relationship_values_.forget(slot);
  replace_properties(property_keys_, relationship_properties_,
                     graph_.relationship(slot).data.properties, std::move(properties));
  return true;
}

}  // namespace tarn
