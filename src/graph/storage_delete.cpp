// Deleting nodes and relationships. Every copy a deletion returns is made before the first
// change, and the changes themselves cannot fail, so a failure changes nothing.
#include <string>
#include <vector>

#include "graph/storage.h"
#include "graph/store_errors.h"

namespace tarn {

void GraphStorage::leave_label_index(Slot slot) noexcept {
  // Copy the members first: compaction callbacks write positions into node records.
  const NodeLabels& labels = graph_.node(slot).data.labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    NodeLabels::Member member = labels.members()[i];
    labels_.entry(member.label).members.remove(member.position, label_moved(member.label));
  }
}

void GraphStorage::remove_relationship_slot(Slot slot) noexcept {
  auto& record = graph_.relationship(slot);
  const RelationshipId id = graph_.relationship_id(slot);
  ++shape_changes_;
  relationship_values_.forget(slot);
  --relationships_of_type_[record.data.type];
  relationship_properties_.put(slot, PropertyBlock{});
  graph_.remove_relationship(slot);
  relationship_ids_.erase(id);
}

void GraphStorage::remove_node_slot(Slot slot) noexcept {
  const NodeId id = graph_.node(slot).id.get();
  ++shape_changes_;
  unindex_node(slot);
  leave_label_index(slot);
  node_values_.forget(slot);
  node_properties_.release(graph_.node(slot).data.properties);
  graph_.remove_node(slot);
  node_slots_[id] = kNoSlot;
}

Result<StoredNode> GraphStorage::delete_node(NodeId id) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  if (!graph_.node(slot).adjacency.empty()) return std::unexpected(node_has_relationships(id));
  StoredNode removed = stored_node(slot);  // may throw; nothing changed yet
  remove_node_slot(slot);
  return removed;
}

Result<StoredNode> GraphStorage::detach_delete_node(NodeId id) {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::unexpected(node_not_found(id));
  StoredNode removed = stored_node(slot);  // may throw; nothing changed yet
  // Outgoing list, then incoming list, each newest first; a self-loop goes with the outgoing
  // list, which takes it out of the incoming one too. Taking the newest entry each time costs
  // nothing in the node's own block, so the node's cost is its neighbours' lists.
  const Adjacency& adjacency = graph_.node(slot).adjacency;
  while (adjacency.out_degree() > 0) {
    remove_relationship_slot(adjacency.outgoing().back().relationship);
  }
  while (adjacency.in_degree() > 0) {
    remove_relationship_slot(adjacency.incoming().front().relationship);
  }
  remove_node_slot(slot);
  return removed;
}

Result<StoredRelationship> GraphStorage::delete_relationship(RelationshipId id) {
  const Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::unexpected(relationship_not_found(id));
  StoredRelationship removed = stored_relationship(slot);  // may throw; nothing changed yet
  remove_relationship_slot(slot);
  return removed;
}

}  // namespace tarn
