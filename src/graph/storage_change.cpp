// Changing labels and properties of stored nodes and relationships, each with the strong
// guarantee: whatever can fail happens before the first change.
#include "graph/storage.h"
#include "graph/store_errors.h"

namespace tarn {

namespace {

// Sets `key` on the map behind `handle`, storing a new map when the record had none.
void set_property(PropertyTable& table, PropertyHandle& handle, std::string_view key,
                  PropertyValue value) {
  if (handle != kNoProperties) {
    table.get(handle).set(key, std::move(value));
    return;
  }
  table.reserve();
  PropertyMap map;
  map.set(key, std::move(value));
  handle = table.store(std::move(map));
}

std::optional<PropertyValue> remove_property(PropertyTable& table, PropertyHandle& handle,
                                             std::string_view key) {
  if (handle == kNoProperties) return std::nullopt;
  std::optional<PropertyValue> removed = table.get(handle).remove(key);
  if (table.get(handle).empty()) {
    table.release(handle);
    handle = kNoProperties;
  }
  return removed;
}

void replace_properties(PropertyTable& table, PropertyHandle& handle, PropertyMap map) {
  if (map.empty()) {
    table.release(handle);
    handle = kNoProperties;
  } else if (handle == kNoProperties) {
    table.reserve();
    handle = table.store(std::move(map));
  } else {
    table.get(handle) = std::move(map);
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
  set_property(node_properties_, graph_.node(slot).data.properties, key, std::move(value));
  return {};
}

Result<void> GraphStorage::set_relationship_property(RelationshipId id, std::string_view key,
                                                     PropertyValue value) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  relationship_values_.forget(slot);
  set_property(relationship_properties_, graph_.relationship(slot).data.properties, key,
               std::move(value));
  return {};
}

Result<std::optional<PropertyValue>> GraphStorage::remove_node_property(NodeId id,
                                                                        std::string_view key) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  return remove_property(node_properties_, graph_.node(slot).data.properties, key);
}

Result<std::optional<PropertyValue>> GraphStorage::remove_relationship_property(
    RelationshipId id, std::string_view key) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  relationship_values_.forget(slot);
  return remove_property(relationship_properties_, graph_.relationship(slot).data.properties, key);
}

bool GraphStorage::replace_node_properties(NodeId id, PropertyMap properties) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return false;
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  replace_properties(node_properties_, graph_.node(slot).data.properties, std::move(properties));
  return true;
}

bool GraphStorage::replace_relationship_properties(RelationshipId id, PropertyMap properties) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return false;
  relationship_values_.forget(slot);
  replace_properties(relationship_properties_, graph_.relationship(slot).data.properties,
                     std::move(properties));
  return true;
}

}  // namespace tarn
