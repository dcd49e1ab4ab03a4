// Changing labels and properties of stored nodes and relationships, each with the strong
// guarantee: whatever can fail happens before the first change.
#include <utility>
#include <vector>

#include "graph/storage.h"
#include "graph/store_errors.h"

namespace tarn {

namespace {

// Where a node keeps its block: behind the handle in its record.
struct NodeHome {
  PropertyTable& table;
  // A reference into the node's record, so put updates the record itself. The home must not be
  // used after that record moves or goes away.
  PropertyHandle& handle;

  // Callers may ask for the block while the handle is still kNoProperties; as_const selects the
  // const get for that. The non-const get is reached only with a real handle.
  const PropertyBlock& block() const { return std::as_const(table).get(handle); }
  // False means nothing was overwritten, either because the node has no block or because the table
  // declined, and set_property then builds a new block.
  bool overwrite_in_place(PropertyKey key, const Value& value) {
    return handle != kNoProperties && table.get(handle).overwrite_in_place(key, value);
  }
  void reserve(const PropertyBlock& next) {
    // Room is needed only where put will call store. Its other branches release the block or
    // assign over the existing one.
    if (!next.empty() && handle == kNoProperties) table.reserve();
  }
  // Must follow reserve with the same block: put is noexcept, so an exception from store would end
  // the program. An empty block is not stored; the handle goes back to kNoProperties instead.
  void put(PropertyBlock next) noexcept {
    if (next.empty()) {
      table.release(handle);
      handle = kNoProperties;
    } else if (handle == kNoProperties) {
      handle = table.store(std::move(next));
    } else {
      table.get(handle) = std::move(next);
    }
  }
};

// Where a relationship keeps its block: in the cell of its slot.
struct RelationshipHome {
  PropertyCells& cells;
  Slot slot;

  // Returns a reference object by value, where NodeHome returns a plain reference. The templates
  // below bind either one with `const auto&`, which keeps the temporary alive as long as they need
  // it.
  PropertyBlockRef block() const { return cells.get(slot); }
  bool overwrite_in_place(PropertyKey key, const Value& value) {
    return cells.overwrite_in_place(slot, key, value);
  }
  void reserve(const PropertyBlock& next) { cells.reserve(slot, next); }
  void put(PropertyBlock next) noexcept { cells.put(slot, std::move(next)); }
};

// These two overloads let the templates get a PropertyBlock from either kind of home.
const PropertyBlock& whole(const PropertyBlock& block) { return block; }
const PropertyBlock& whole(const PropertyBlockRef& block) { return *block; }

// Each change builds the new block and reserves its room before the first change: every step
// that can fail comes first.
template <class Home>
void set_property(PropertyKeys& keys, Home home, std::string_view key, const PropertyValue& value) {
  const PropertyKey code = keys.intern(key);
  // When the value can be written over the old one, the change is complete and no block is built
  // or reserved.
  if (home.overwrite_in_place(code, value.value())) return;
  const auto& current = home.block();
  PropertyBlock next = block_with(whole(current), code, value.value());
  home.reserve(next);
  home.put(std::move(next));
}

// Gathers all changes first and builds one new block from them, so the block is replaced once
// however many keys the map has.
template <class Home>
void merge_properties(PropertyKeys& keys, Home home, const PropertyMap& map) {
  std::vector<std::pair<PropertyKey, const Value*>> changes;
  changes.reserve(map.size());
  std::size_t left = map.size();
  for (const auto& [key, value] : map.entries()) {
    // The second argument is the number of entries still to come: 2, 1, 0 for a map of three. The
    // stored pointers lead into `map`, which outlives `changes`.
    changes.emplace_back(keys.intern(key, --left), &value);
  }
  const auto& current = home.block();
  PropertyBlock next = block_with_all(whole(current), changes);
  home.reserve(next);
  home.put(std::move(next));
}

// Looks the key up without interning it. An unknown key or an absent property returns nullopt and
// leaves the block as it was.
template <class Home>
std::optional<PropertyValue> remove_property(const PropertyKeys& keys, Home home,
                                             std::string_view key) {
  const std::optional<PropertyKey> code = keys.find(key);
  if (!code) return std::nullopt;
  const auto& current = home.block();
  const std::optional<StoredProperty> stored = current.find(*code);
  if (!stored) return std::nullopt;
  // The value is taken out while the old block is still in place, because put replaces that block.
  PropertyValue removed = PropertyValue::adopt(stored->value());
  PropertyBlock rest = block_without(whole(current), *code);
  home.reserve(rest);
  // Taking away a node's last property leaves an empty block, for which NodeHome::put releases the
  // stored one.
  home.put(std::move(rest));
  return removed;
}

// The current block is never consulted, so properties missing from `map` disappear, whereas
// merge_properties starts from the current block.
template <class Home>
void replace_properties(PropertyKeys& keys, Home home, const PropertyMap& map) {
  PropertyBlock block = encode_properties(map.entries(), keys);
  home.reserve(block);
  home.put(std::move(block));
}

}  // namespace

Result<void> GraphStorage::add_label(NodeId id, std::string_view label) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  // Counted before the label is looked at, so a call that finds the label already there moves the
  // counter too.
  ++shape_changes_;
  NodeLabels& labels = graph_.node(slot).data.labels;
  if (auto known = labels_.find(label); known && labels.find(*known) != labels.size()) return {};

  // The cached value holds label names, so it is dropped before the labels change.
  node_values_.forget(slot);
  // Made before the first label change and alive until the function returns, so it spans the whole
  // change.
  const Reindex reindex(*this, slot);
  NewEntries fresh(labels_);
  const LabelCode code = labels_.intern(label);
  labels.reserve_one();
  labels_.entry(code).members.reserve_one(label_moved(code));
  // Commit waits until both reservations have succeeded; if one throws, `fresh` is destroyed
  // uncommitted.
  fresh.commit();
  // The set stores the slot and the node stores the position the set gave it. remove_label and
  // walk_positions rely on that pair staying in step.
  labels.push_back(NodeLabels::Member{code, labels_.entry(code).members.add(slot)});
  return {};
}

// Only a missing node is an error. A label that is unknown or not carried gives false.
Result<bool> GraphStorage::remove_label(NodeId id, std::string_view label) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  ++shape_changes_;
  auto code = labels_.find(label);
  if (!code) return false;
  NodeLabels& labels = graph_.node(slot).data.labels;
  const std::size_t index = labels.find(*code);
  if (index == labels.size()) return false;
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  // Read before the erase, which removes the member holding it; the set needs the position to
  // remove this node.
  const SetPosition position = labels.members()[index].position;
  labels.erase(index);
  labels_.entry(*code).members.remove(position, label_moved(*code));
  return true;
}

Result<void> GraphStorage::set_node_property(NodeId id, std::string_view key, PropertyValue value) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  node_values_.forget(slot);
  // Has to exist before set_property touches the block, so that it covers the in-place overwrite
  // as well.
  const Reindex reindex(*this, slot);
  set_property(property_keys_, NodeHome{node_properties_, graph_.node(slot).data.properties}, key,
               std::move(value));
  return {};
}

Result<void> GraphStorage::set_relationship_property(RelationshipId id, std::string_view key,
                                                     PropertyValue value) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  // For relationships only the cached value is dropped; none of their property changes here makes
  // a Reindex.
  relationship_values_.forget(slot);
  set_property(property_keys_, RelationshipHome{relationship_properties_, slot}, key,
               std::move(value));
  return {};
}

// Has three outcomes: an error for a missing node, an empty optional when the property was absent,
// and otherwise the value removed.
Result<std::optional<PropertyValue>> GraphStorage::remove_node_property(NodeId id,
                                                                        std::string_view key) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  // The result is built before `reindex` is destroyed, so the guard ends after the block has
  // changed.
  return remove_property(property_keys_,
                         NodeHome{node_properties_, graph_.node(slot).data.properties}, key);
}

Result<std::optional<PropertyValue>> GraphStorage::remove_relationship_property(
    RelationshipId id, std::string_view key) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  relationship_values_.forget(slot);
  return remove_property(property_keys_, RelationshipHome{relationship_properties_, slot}, key);
}

Result<void> GraphStorage::merge_node_properties(NodeId id, const PropertyMap& properties) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  merge_properties(property_keys_, NodeHome{node_properties_, graph_.node(slot).data.properties},
                   properties);
  return {};
}

Result<void> GraphStorage::merge_relationship_properties(RelationshipId id,
                                                         const PropertyMap& properties) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  relationship_values_.forget(slot);
  merge_properties(property_keys_, RelationshipHome{relationship_properties_, slot}, properties);
  return {};
}

// Reports a missing node as false, where the set, remove and merge methods return an error.
bool GraphStorage::replace_node_properties(NodeId id, PropertyMap properties) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return false;
  node_values_.forget(slot);
  const Reindex reindex(*this, slot);
  replace_properties(property_keys_, NodeHome{node_properties_, graph_.node(slot).data.properties},
                     std::move(properties));
  return true;
}

bool GraphStorage::replace_relationship_properties(RelationshipId id, PropertyMap properties) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return false;
  relationship_values_.forget(slot);
  replace_properties(property_keys_, RelationshipHome{relationship_properties_, slot},
                     std::move(properties));
  return true;
}

}  // namespace tarn
