// Values made from stored records, and the store's own readers that build them directly.
#include "graph/stored_values.h"

namespace tarn {

// Makes node and relationship values by two routes. One converts StoredNode and StoredRelationship
// copies and shares their property maps; the other resolves an id to a slot and builds the value
// straight from the record, with properties decoded through decoded_maps_. A StoredRelationship
// carries no endpoints, so converting it needs the store, while converting a StoredNode does not.
NodeValue node_value_from_stored(const StoredNode& node) {
  return NodeValue{node.id, node.labels, property_map_to_value_map(node.properties)};
}

std::vector<NodeValue> node_values_from_stored(std::span<const StoredNode> nodes) {
  std::vector<NodeValue> values;
  values.reserve(nodes.size());
  for (const StoredNode& node : nodes) values.push_back(node_value_from_stored(node));
  return values;
}

RelationshipValue GraphStorage::relationship_value_from_stored(
    const StoredRelationship& relationship) const {
  // The ends are looked up at the time of the call. A relationship deleted after it was copied
  // still converts, keeping its copied type and properties.
  Endpoints ends = relationship_endpoints(relationship.id).value_or(Endpoints{});
  return RelationshipValue{relationship.id, relationship.rel_type, ends.start, ends.end,
                           property_map_to_value_map(relationship.properties)};
}

std::vector<RelationshipValue> relationship_values_from_stored(
    const GraphStorage& storage, std::span<const StoredRelationship> relationships) {
  std::vector<RelationshipValue> values;
  values.reserve(relationships.size());
  for (const StoredRelationship& relationship : relationships) {
    values.push_back(storage.relationship_value_from_stored(relationship));
  }
  return values;
}

// The slot must be occupied, since nothing here tests it; node_value does that before calling.
NodeValue GraphStorage::node_value_at(Slot slot) const {
  const auto& record = graph_.node(slot);
  return NodeValue{record.id.get(), label_names(slot),
                   decoded_maps_.decode(node_block(slot), property_keys_)};
}

RelationshipValue GraphStorage::relationship_value_at(Slot slot) const {
  const auto& record = graph_.relationship(slot);
  // Both ends come from the record already in hand, so no second lookup by id is needed.
  return RelationshipValue{graph_.relationship_id(slot), *types_.entry(record.data.type).name,
                           graph_.node(record.start).id.get(), graph_.node(record.end).id.get(),
                           decoded_maps_.decode(*relationship_block(slot), property_keys_)};
}

std::optional<NodeValue> GraphStorage::node_value(NodeId id) const {
  Slot slot = node_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return node_value_at(slot);
}

std::optional<RelationshipValue> GraphStorage::relationship_value(RelationshipId id) const {
  Slot slot = relationship_slot(id);
  if (slot == kNoSlot) return std::nullopt;
  return relationship_value_at(slot);
}

}  // namespace tarn
