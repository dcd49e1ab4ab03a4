// Creating nodes and relationships. Each insertion first reserves everything that can fail
// (slots, id entries, index room, the property handle, new index entries), then commits with
// steps that cannot fail, so a failure leaves the store as it was and uses no id.
#include <vector>

#include "graph/storage.h"
#include "graph/store_errors.h"

namespace tarn {

GraphStorage::GraphStorage(std::uint64_t max_slots) : graph_(max_slots) {
  node_slots_.push_back(kNoSlot);  // id 0 never names a node
}

GraphStorage::GraphStorage(GraphStorage&&) noexcept = default;
GraphStorage& GraphStorage::operator=(GraphStorage&&) noexcept = default;
GraphStorage::~GraphStorage() = default;

// Id-to-slot arrays grow by one entry per id handed out; the entry is pushed at commit time.
void GraphStorage::reserve_id_entry(std::vector<Slot>& slots) {
  if (slots.size() < slots.capacity()) return;
  slots.reserve(slots.capacity() + slots.capacity() / 2 + 16);
}

NodeId GraphStorage::insert_node(std::span<const std::string> labels, PropertyMap properties) {
  return insert_encoded_node(labels, encode(properties));
}

NodeId GraphStorage::insert_encoded_node(std::span<const std::string> labels, PropertyBlock block) {
  return add_encoded_node(
      labels.size(), [&](std::size_t i) { return labels_.intern(labels[i]); }, std::move(block));
}

NodeId GraphStorage::insert_encoded_node(std::span<const LabelCode> labels, PropertyBlock block) {
  return add_encoded_node(
      labels.size(), [&](std::size_t i) { return labels[i]; }, std::move(block));
}

template <class CodeOf>
NodeId GraphStorage::add_encoded_node(std::size_t count, CodeOf&& code_of, PropertyBlock block) {
  if (graph_.next_node_slot() == kNoSlot) throw SlotLimitError("node");
  const NodeId id = next_node_id_;
  ++shape_changes_;

  // Reserve. Each step may throw std::bad_alloc and leaves nothing behind that matters:
  // spare capacity is invisible, and new index entries are dropped by `fresh`.
  graph_.reserve_node_slot();
  reserve_id_entry(node_slots_);
  if (!block.empty()) node_properties_.reserve();
  NewEntries fresh(labels_);
  NodeData data;
  for (std::size_t i = 0; i < count; ++i) {
    const LabelCode code = code_of(i);
    if (data.labels.find(code) != data.labels.size()) continue;  // a repeated label
    data.labels.reserve_one();
    data.labels.push_back(NodeLabels::Member{code, 0});
  }
  for (const NodeLabels::Member& member : data.labels.members()) {
    labels_.entry(member.label).members.reserve_one(label_moved(member.label));
  }

  // Commit: nothing below can fail.
  fresh.commit();
  data.properties = node_properties_.store(std::move(block));
  const Slot slot = graph_.add_node(id, std::move(data));
  for (NodeLabels::Member& member : graph_.node(slot).data.labels.members()) {
    member.position = labels_.entry(member.label).members.add(slot);
  }
  node_slots_.push_back(slot);
  ++next_node_id_;
  index_node(slot);
  return id;
}

Result<RelationshipId> GraphStorage::insert_relationship(NodeId start, NodeId end,
                                                         std::string_view rel_type,
                                                         PropertyMap properties) {
  // The ends first, so a refused call interns no property key.
  if (!contains_node(start)) return std::unexpected(node_not_found(start));
  if (!contains_node(end)) return std::unexpected(node_not_found(end));
  return insert_encoded_relationship(start, end, rel_type, encode(properties));
}

Result<RelationshipId> GraphStorage::insert_encoded_relationship(NodeId start, NodeId end,
                                                                 std::string_view rel_type,
                                                                 PropertyBlock block) {
  return add_encoded_relationship(start, end, std::move(block),
                                  [&] { return types_.intern(rel_type); });
}

Result<RelationshipId> GraphStorage::insert_encoded_relationship(NodeId start, NodeId end,
                                                                 TypeCode type,
                                                                 PropertyBlock block) {
  return add_encoded_relationship(start, end, std::move(block), [type] { return type; });
}

template <class TypeOf>
Result<RelationshipId> GraphStorage::add_encoded_relationship(NodeId start, NodeId end,
                                                              PropertyBlock block,
                                                              TypeOf&& type_of) {
  const Slot start_slot = node_slot(start);
  if (start_slot == kNoSlot) return std::unexpected(node_not_found(start));
  ++shape_changes_;
  const Slot end_slot = node_slot(end);
  if (end_slot == kNoSlot) return std::unexpected(node_not_found(end));
  if (graph_.next_relationship_slot() == kNoSlot) throw SlotLimitError("relationship");
  const RelationshipId id = next_relationship_id_;

  graph_.reserve_relationship(start_slot, end_slot, id);
  relationship_ids_.reserve(graph_.next_relationship_slot());
  // Room for the count of a type this call may name first; a zero past the codes is unseen.
  if (relationships_of_type_.size() <= types_.size()) {
    relationships_of_type_.resize(types_.size() + 1, 0);
  }
  relationship_properties_.reserve(graph_.next_relationship_slot(), block);
  const TypeCode type = type_of();  // the last step that may fail

  RelData data;
  data.type = type;
  const Slot slot = graph_.add_relationship(id, start_slot, end_slot, std::move(data));
  relationship_properties_.put(slot, std::move(block));
  relationship_ids_.place(slot);
  ++relationships_of_type_[type];
  ++next_relationship_id_;
  return id;
}

// The values below equal what decoding the new record gives: its block was encoded from these
// very entries, in their order, and decodes to equal values.
std::pair<NodeId, std::shared_ptr<const NodeValue>> GraphStorage::insert_bound_node(
    std::span<const std::string> labels, PropertyMap properties) {
  std::shared_ptr<const ValueMap> map = properties.shared();
  const NodeId id = insert_node(labels, std::move(properties));
  const Slot slot = node_slot(id);
  auto value = std::make_shared<NodeValue>(NodeValue{id, label_names(slot), std::move(map)});
  node_values_.forget(slot);  // a value of the slot's last node, were one left
  node_values_.keep(slot, value);
  return {id, std::move(value)};
}

Result<std::pair<RelationshipId, std::shared_ptr<const RelationshipValue>>>
GraphStorage::insert_bound_relationship(NodeId start, NodeId end, std::string_view rel_type,
                                        PropertyMap properties) {
  std::shared_ptr<const ValueMap> map = properties.shared();
  auto id = insert_relationship(start, end, rel_type, std::move(properties));
  if (!id) return std::unexpected(std::move(id.error()));
  const Slot slot = relationship_slot(*id);
  const auto& record = graph_.relationship(slot);
  auto value = std::make_shared<RelationshipValue>(
      RelationshipValue{*id, *types_.entry(record.data.type).name, start, end, std::move(map)});
  relationship_values_.forget(slot);
  relationship_values_.keep(slot, value);
  return std::pair{*id, std::move(value)};
}

}  // namespace tarn
