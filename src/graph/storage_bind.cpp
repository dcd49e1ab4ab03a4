// What the pattern matcher reads without building values: shared node and relationship
// values, properties tested in place, label candidates and type filters.
#include "graph/storage.h"

#include <algorithm>
#include <utility>
#include <vector>
#include "result/value_map.h"

namespace tarn {

namespace {

// `Block`: a PropertyBlock or a PropertyBlockRef.
template <class Block>
bool equals_as_pattern(const Block& block, std::optional<PropertyKey> key, const Value& wanted) {
  // A key the store does not know comes in as nullopt and is treated like a property the block
  // lacks, so both cases meet in the next test.
  const std::optional<StoredProperty> stored = key ? block.find(*key) : std::nullopt;
  // An absent property equals only a null: with no `age` stored, wanted null gives true and wanted
  // 5 gives false.
  if (!stored) return wanted.is_null();
  return stored->equals(wanted);
}

// Decodes the one property asked for and leaves the rest of the block alone. An unknown key and a
// missing property both give nullopt, the same answer the callers give for a missing node or
// relationship.
template <class Block>
std::optional<Value> value_of(const Block& block, std::optional<PropertyKey> key) {
  if (!key) return std::nullopt;
  const std::optional<StoredProperty> stored = block.find(*key);
  if (!stored) return std::nullopt;
  return stored->value();
}

}  // namespace

// Tries three sources in turn: the cached value, a value the cache gives up for refilling, and a
// new one. The result is shared with the cache, which is why callers get it as const.
std::shared_ptr<const NodeValue> GraphStorage::shared_node_value(NodeId id) const {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return nullptr;
  if (const auto* cached = node_values_.find(slot)) return *cached;
  std::shared_ptr<const NodeValue> value = node_values_.take_unshared(slot);
  if (value) {
    auto& refilled = const_cast<NodeValue&>(*value);  // made non-const below, held by nobody else
    const auto& record = graph_.node(slot);
    refilled.id = record.id.get();
    const NodeLabels& labels = record.data.labels;
    // Resizing and assigning in place lets the elements already there be reused: going from 3
    // labels to 2 drops the third and overwrites the first two.
    refilled.labels.resize(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      refilled.labels[i] = *labels_.entry(labels.members()[i].label).name;
    }
    // The map has to be moved in, not copied: refill_properties reuses it only at a use count of
    // 1, and a copy would make that 2.
    refilled.properties = refill_properties(std::move(refilled.properties), node_block(slot));
  } else {
    value = std::make_shared<NodeValue>(node_value_at(slot));
  }
  // Refilled and newly built values are both handed to the cache, so a later call for this slot
  // can find them. The methods that change a node call forget on the same cache.
  node_values_.keep(slot, value);
  return value;
}

// Works like shared_node_value, with the type name and both end nodes to fill in as well.
std::shared_ptr<const RelationshipValue> GraphStorage::shared_relationship_value(
    RelationshipId id) const {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return nullptr;
  if (const auto* cached = relationship_values_.find(slot)) return *cached;
  std::shared_ptr<const RelationshipValue> value = relationship_values_.take_unshared(slot);
  if (value) {
    auto& refilled = const_cast<RelationshipValue&>(*value);  // as for nodes
    const auto& record = graph_.relationship(slot);
    refilled.id = graph_.relationship_id(slot);
    refilled.rel_type = *types_.entry(record.data.type).name;
    // The record holds the slots of its end nodes, while the value shows their ids, so each slot
    // is followed to its node record.
    refilled.start_node_id = graph_.node(record.start).id.get();
    refilled.end_node_id = graph_.node(record.end).id.get();
    refilled.properties =
        refill_properties(std::move(refilled.properties), *relationship_block(slot));
  } else {
    value = std::make_shared<RelationshipValue>(relationship_value_at(slot));
  }
  relationship_values_.keep(slot, value);
  return value;
}

// Gives the map for `block`, rewriting `old` when that is allowed. An empty block gets the shared
// empty map, and a block whose old map cannot be reused goes through decoded_maps_.
std::shared_ptr<const ValueMap> GraphStorage::refill_properties(std::shared_ptr<const ValueMap> old,
                                                                const PropertyBlock& block) const {
  if (block.empty()) return empty_value_map();
  // Only maps the store decoded (never the shared empty one, nor one other records share) are
  // held by the cache alone.
  std::array<unsigned char, 16> bytes;
  // A self-contained block goes to decoded_maps_ even if the old map could be rewritten. `bytes`
  // is only room for that call and is not read here.
  if (!old || old.use_count() != 1 || old == empty_value_map() || block.self_contained(bytes)) {
    return decoded_maps_.decode(block, property_keys_);
  }
  // `old` is the sole owner once the checks have passed, so nobody else can see the map change.
  auto map = std::const_pointer_cast<ValueMap>(std::move(old));
  map->erase_if([](const ValueMap::Entry&) { return true; });  // keeps the entries' storage
  // The map must be empty by now, or keys of the previous contents that this block lacks would
  // stay in it.
  block.for_each([&](PropertyKey key, StoredProperty property) {
    map->try_emplace(property_keys_.text(key), property.value());
  });
  return map;
}

// The text is looked up and not interned, so asking for an unknown key adds nothing to the store.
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

// Takes a key already resolved, so a caller reading one property from many nodes looks its text up
// once.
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

// The slot is used as given: unlike the overloads that take an id, nothing here tests for kNoSlot,
// so the caller must pass the slot of a stored relationship.
std::optional<Value> GraphStorage::relationship_property_at(Slot relationship,
                                                            PropertyKey key) const {
  return value_of(relationship_block(relationship), key);
}

// A missing node gives false even when null is wanted, whereas an existing node without the
// property matches null.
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
  // The smallest label set bounds the result: for sets of 40 and 7 nodes room is made for 7,
  // though fewer may carry both labels.
  ids.reserve(label_candidate_count(labels));
  for_each_node_with_labels(labels, [&](NodeId id) { ids.push_back(id); });
  return ids;
}

// Answers by index: positions[i] belongs to nodes[i] and stays kNotWalked if the node is missing
// or lacks one of the labels.
std::vector<std::uint64_t> GraphStorage::walk_positions(std::span<const std::string> labels,
                                                        std::span<const NodeId> nodes) const {
  std::vector<std::uint64_t> positions(nodes.size(), kNotWalked);
  const std::optional<LabelCode> walked = walked_label(labels);
  if (!walked) return positions;
  std::vector<LabelCode> codes;
  // Dereferencing without a test relies on each label having a code whenever walked_label returned
  // one.
  for (const std::string& label : labels) codes.push_back(*labels_.find(label));
  // The walk goes through slots for no label, else through the walked label's set in its order.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Slot slot = node_slot(nodes[i]);
    if (slot == kNoSlot) continue;
    if (*walked == PropertyColumn::kEveryNode) {
      positions[i] = slot;
      continue;
    }
    const NodeLabels& carried = graph_.node(slot).data.labels;
    // find returns the size when a label is absent. All the labels must be carried, not just the
    // walked one, or the node is left out.
    if (std::ranges::any_of(codes,
                            [&](LabelCode code) { return carried.find(code) == carried.size(); })) {
      continue;
    }
    // The node keeps its own position in the label's set, so the set need not be searched.
    positions[i] = carried.members()[carried.find(*walked)].position;
  }
  return positions;
}

// Follows the same cases as walk_positions: slots when every node is walked, the positions of the
// label's set otherwise, and 0 when there is nothing to walk.
std::uint64_t GraphStorage::walk_position_bound(std::span<const std::string> labels) const {
  const std::optional<LabelCode> walked = walked_label(labels);
  if (!walked) return 0;
  if (*walked == PropertyColumn::kEveryNode) return graph_.node_slot_count();
  return labels_.entry(*walked).members.positions();
}

// Sorts the nodes by walk position, dropping those not walked and repeats. Nodes A, B, A at
// positions 5, 2, 5 become B, A.
std::vector<NodeId> GraphStorage::in_walk_order(std::span<const std::string> labels,
                                                std::span<const NodeId> nodes) const {
  const std::vector<std::uint64_t> positions = walk_positions(labels, nodes);
  std::vector<std::pair<std::uint64_t, NodeId>> ranked;
  ranked.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (positions[i] != kNotWalked) ranked.emplace_back(positions[i], nodes[i]);
  }
  std::ranges::sort(ranked);
  // unique removes only neighbours that are equal, so it depends on the sort. Comparing positions
  // is enough, since each belongs to one node within a walk.
  const auto repeated = std::ranges::unique(ranked, {}, &std::pair<std::uint64_t, NodeId>::first);
  ranked.erase(repeated.begin(), repeated.end());
  std::vector<NodeId> ids;
  ids.reserve(ranked.size());
  for (const auto& entry : ranked) ids.push_back(entry.second);
  return ids;
}

// An upper bound for several labels, exact for none or one: with 100 nodes and label sets of 30
// and 12 it gives 12.
std::uint64_t GraphStorage::label_candidate_count(std::span<const std::string> labels) const {
  if (labels.empty()) return node_count();
  std::uint64_t smallest = node_count();
  for (const std::string& label : labels) {
    const std::optional<LabelCode> code = labels_.find(label);
    // No node can carry a label the store does not know, so one such label settles the answer.
    if (!code) return 0;
    smallest = std::min(smallest, labels_.entry(*code).members.size());
  }
  return smallest;
}

std::uint64_t GraphStorage::count_nodes_with_labels(std::span<const std::string> labels) const {
  // With at most one label the candidate count is already exact; with more, the nodes carrying all
  // of them have to be walked.
  if (labels.size() <= 1) return label_candidate_count(labels);
  std::uint64_t count = 0;
  for_each_node_slot_with_labels(labels, [&](Slot) { ++count; });
  return count;
}

// No names means any type, but names that are all unknown leave the filter at none. Skipping an
// unknown name therefore never widens the match.
TypeFilter GraphStorage::type_filter(std::span<const std::string> names) const {
  if (names.empty()) return TypeFilter::any();
  TypeFilter filter = TypeFilter::none();
  for (const std::string& name : names) {
    if (const std::optional<TypeCode> code = types_.find(name)) filter.add(*code);
  }
  return filter;
}

}  // namespace tarn
