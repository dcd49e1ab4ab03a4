// Reading the store: lookups by id, scans, label tests and adjacency lists.
#include <vector>

#include "graph/storage.h"

namespace tarn {

// Answers reads by turning an id, label or type into a slot or code and copying out what the
// records hold. Where an id has no slot, or a label or type has no code, the answer is empty, zero
// or false rather than an error. Functions that take a Slot make no such test, so their callers
// must pass an occupied one. Records keep labels and types as codes, which labels_ and types_ turn
// back into text.
std::vector<std::string> GraphStorage::label_names(Slot slot) const {
  const NodeLabels& labels = graph_.node(slot).data.labels;
  std::vector<std::string> names;
  names.reserve(labels.size());
  for (const NodeLabels::Member& member : labels.members()) {
    names.push_back(*labels_.entry(member.label).name);
  }
  return names;
}

StoredNode GraphStorage::stored_node(Slot slot) const {
  const auto& record = graph_.node(slot);
  return StoredNode{record.id.get(), label_names(slot),
                    decode_property_map(node_block(slot), property_keys_)};
}

StoredRelationship GraphStorage::stored_relationship(Slot slot) const {
  const auto& record = graph_.relationship(slot);
  return StoredRelationship{graph_.relationship_id(slot), *types_.entry(record.data.type).name,
                            decode_property_map(*relationship_block(slot), property_keys_)};
}

std::optional<StoredNode> GraphStorage::get_node(NodeId id) const {
  Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return stored_node(slot);
}

std::optional<StoredRelationship> GraphStorage::get_relationship(RelationshipId id) const {
  Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return stored_relationship(slot);
}

std::optional<Endpoints> GraphStorage::relationship_endpoints(RelationshipId id) const {
  Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  const auto& record = graph_.relationship(slot);
  // The record names its ends by slot, so each is turned into the node id that callers work with.
  return Endpoints{graph_.node(record.start).id.get(), graph_.node(record.end).id.get()};
}

std::uint64_t GraphStorage::node_degree(NodeId id) const {
  Slot slot = node_slot(id);
  if (slot == kNoSlot) return 0;
  const Adjacency& adjacency = graph_.node(slot).adjacency;
  // One side is widened first so that the sum is taken in 64 bits. A self-loop is in both lists
  // and counts twice.
  return std::uint64_t{adjacency.out_degree()} + adjacency.in_degree();
}

std::vector<NodeId> GraphStorage::all_nodes() const {
  std::vector<NodeId> ids;
  ids.reserve(graph_.node_count());
  // Slots can be empty, so the walk covers the whole slot range and tests each one; node_count
  // only sizes the result. The ids come out in slot order, which need not be id order.
  for (Slot slot = 0; slot < graph_.node_slot_count(); ++slot) {
    if (graph_.node_occupied(slot)) ids.push_back(graph_.node(slot).id.get());
  }
  return ids;
}

std::vector<NodeId> GraphStorage::nodes_with_label(std::string_view label) const {
  std::vector<NodeId> ids;
  auto code = labels_.find(label);
  if (!code) return ids;
  const SlotSet& members = labels_.entry(*code).members;
  ids.reserve(members.size());
  members.for_each([&](Slot slot) { ids.push_back(graph_.node(slot).id.get()); });
  return ids;
}

bool GraphStorage::label_in_use(std::string_view label) const {
  auto code = labels_.find(label);
  // A label can have a code while no node carries it, so its member set has to be tested as well.
  return code && !labels_.entry(*code).members.empty();
}

std::vector<RelationshipId> GraphStorage::relationships_with_type(std::string_view rel_type) const {
  std::vector<RelationshipId> ids;
  auto code = types_.find(rel_type);
  if (!code) return ids;
  // Ids grow with every creation and a relationship keeps its type, so id order is the order
  // they got the type in. Nothing hot asks for this list, so no set per type is kept for it.
  for (RelationshipId id = 1; id < relationship_ids_.end(); ++id) {
    const Slot slot = relationship_slot(id);
    // An id in this range may have no relationship behind it, so the slot is tested before the
    // record is read. The cost grows with the whole id range, not with the number of matches.
    if (slot != kNoSlot && graph_.relationship(slot).data.type == *code) ids.push_back(id);
  }
  return ids;
}

bool GraphStorage::node_has_label(NodeId id, LabelCode label) const {
  Slot slot = node_slot(id);
  if (slot == kNoSlot) return false;
  const NodeLabels& labels = graph_.node(slot).data.labels;
  // find gives a position, and size() stands for absent.
  return labels.find(label) != labels.size();
}

bool GraphStorage::node_has_label(NodeId id, std::string_view label) const {
  auto code = labels_.find(label);
  return code && node_has_label(id, *code);
}

std::vector<Neighbour> GraphStorage::outgoing_relationships(NodeId id) const {
  std::vector<Neighbour> list;
  for_each_outgoing(id, [&](const Neighbour& neighbour) { list.push_back(neighbour); });
  return list;
}

std::vector<Neighbour> GraphStorage::incoming_relationships(NodeId id) const {
  std::vector<Neighbour> list;
  for_each_incoming(id, [&](const Neighbour& neighbour) { list.push_back(neighbour); });
  return list;
}

std::vector<Incident> GraphStorage::node_relationships(NodeId id) const {
  std::vector<Incident> list;
  Slot slot = node_slot(id);
  if (slot == kNoSlot) return list;
  // Start and end come from the relationship's record, not from the list being walked, so an
  // Incident keeps the stored direction either way. The outgoing list goes first, and a self-loop
  // is added once from each list.
  auto add = [&](const AdjacencyEntry& entry) {
    const auto& record = graph_.relationship(entry.relationship);
    list.push_back(Incident{graph_.node(record.start).id.get(), graph_.node(record.end).id.get(),
                            graph_.relationship_id(entry.relationship), record.data.type});
  };
  graph_.for_each_outgoing(slot, add);
  graph_.for_each_incoming(slot, add);
  return list;
}

}  // namespace tarn
