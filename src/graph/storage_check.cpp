// The store's self-check: every structure that repeats what the records say is compared with
// them. Used by tests, fuzzing and the soak run after arbitrary sequences of operations.
#include <algorithm>
#include <string>
#include <vector>

#include "graph/storage.h"
#include "result/value_map.h"

namespace tarn {

namespace {

using Check = std::expected<void, std::string>;

std::string text(std::string what, std::uint64_t number) {
  return what + " " + std::to_string(number);
}

Check fail(std::string message) { return std::unexpected(std::move(message)); }

// Whether `map` holds exactly the block's entries, in its order.
bool holds_block(const ValueMap& map, const PropertyBlock& block, const PropertyKeys& keys) {
  std::size_t i = 0;
  bool same = true;
  block.for_each([&](PropertyKey key, StoredProperty property) {
    if (!same || i >= map.size()) {
      same = false;
      return;
    }
    const auto& [text, value] = map.at_position(i++);
    same = text == keys.text(key) && value_identity_equal(value, property.value());
  });
  return same && i == map.size();
}

}  // namespace

std::expected<void, std::string> GraphStorage::check_invariants() const {
  const Slot node_slots = graph_.node_slot_count();
  const Slot relationship_slots = graph_.relationship_slot_count();

  // Id maps against slots.
  if (node_slots_.size() != next_node_id_ || relationship_ids_.end() != next_relationship_id_) {
    return fail("id maps and id counters differ in length");
  }
  if (node_slots_[0] != kNoSlot || relationship_ids_.candidate(0) != kNoSlot) {
    return fail("id 0 is live");
  }
  std::uint64_t live_ids = 0;
  for (NodeId id = 1; id < node_slots_.size(); ++id) {
    const Slot slot = node_slots_[id];
    if (slot == kNoSlot) continue;
    ++live_ids;
    if (!graph_.node_occupied(slot) || graph_.node(slot).id.get() != id) {
      return fail(text("node id", id) + " maps to a slot that does not hold it");
    }
  }
  if (live_ids != graph_.node_count()) return fail("live node count differs from the id map");
  live_ids = 0;
  // A relationship id's slot is confirmed by the record there, so a wrong one reads as absent.
  for (RelationshipId id = 1; id < relationship_ids_.end(); ++id) {
    const Slot slot = relationship_slot(id);
    if (slot == kNoSlot) continue;
    ++live_ids;
    if (!graph_.relationship_occupied(slot) || graph_.relationship_id(slot) != id) {
      return fail(text("relationship id", id) + " maps to a slot that does not hold it");
    }
  }
  if (live_ids != graph_.relationship_count()) {
    return fail("live relationship count differs from the id map");
  }

  // Free lists: exactly the vacant slots, each once.
  std::uint64_t vacant = 0;
  for (Slot s = graph_.free_node_head(); s != kNoSlot; s = graph_.node(s).adjacency.free_link()) {
    if (s >= node_slots || graph_.node_occupied(s) || ++vacant > node_slots) {
      return fail("node free list holds a live or repeated slot");
    }
    if (!graph_.node(s).adjacency.empty()) {
      return fail(text("vacant node slot", s) + " has relationships");
    }
  }
  if (vacant + graph_.node_count() != node_slots) return fail("node free list misses slots");
  vacant = 0;
  for (Slot s = graph_.free_relationship_head(); s != kNoSlot; s = graph_.relationship(s).start) {
    if (s >= relationship_slots || graph_.relationship_occupied(s) ||
        ++vacant > relationship_slots) {
      return fail("relationship free list holds a live or repeated slot");
    }
  }
  if (vacant + graph_.relationship_count() != relationship_slots) {
    return fail("relationship free list misses slots");
  }

  // Node property handles: each live node's own, the free ones empty.
  std::vector<bool> node_handle_used(node_properties_.size(), false);
  auto claim = [](std::vector<bool>& used, const PropertyTable& table,
                  PropertyHandle handle) -> bool {
    if (handle == kNoProperties) return true;
    if (handle >= used.size() || used[handle] || table.get(handle).empty()) return false;
    used[handle] = true;
    return true;
  };

  // Nodes: both lists, labels and their index positions. Every entry must name a live
  // relationship of the node with the right node at the other end, and be the only entry of that
  // relationship in lists of its kind; ids grow with creation, so a list kept newest first
  // holds them in falling order.
  std::vector<bool> listed_out(relationship_slots, false);
  std::vector<bool> listed_in(relationship_slots, false);
  std::uint64_t outgoing_total = 0;
  std::uint64_t incoming_total = 0;
  auto list_sound = [&](Slot slot, bool outgoing) {
    const Adjacency& adjacency = graph_.node(slot).adjacency;
    const std::span<const AdjacencyEntry> entries =
        outgoing ? adjacency.outgoing() : adjacency.incoming();
    std::vector<bool>& listed = outgoing ? listed_out : listed_in;
    RelationshipId newer = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const AdjacencyEntry& entry = entries[outgoing ? entries.size() - 1 - i : i];
      const Slot r = entry.relationship;
      if (r >= relationship_slots || !graph_.relationship_occupied(r) || listed[r]) return false;
      listed[r] = true;
      const auto& rel = graph_.relationship(r);
      if ((outgoing ? rel.start : rel.end) != slot) return false;
      if (entry.neighbour != (outgoing ? rel.end : rel.start)) return false;
      if (i > 0 && graph_.relationship_id(r) >= newer) return false;
      newer = graph_.relationship_id(r);
    }
    (outgoing ? outgoing_total : incoming_total) += entries.size();
    return true;
  };
  for (Slot slot = 0; slot < node_slots; ++slot) {
    if (!graph_.node_occupied(slot)) continue;
    const auto& record = graph_.node(slot);
    const NodeId id = record.id.get();
    if (id >= next_node_id_ || node_slots_[id] != slot) {
      return fail(text("node", id) + " is not where the id map says");
    }
    if (!list_sound(slot, true)) return fail(text("outgoing list of node", id) + " is broken");
    if (!list_sound(slot, false)) return fail(text("incoming list of node", id) + " is broken");
    const NodeLabels& labels = record.data.labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const NodeLabels::Member member = labels.members()[i];
      if (member.label >= labels_.size() ||
          labels_.entry(member.label).members.at(member.position) != slot) {
        return fail(text("node", id) + " is not in the label index where it says");
      }
      if (labels.find(member.label) != i) return fail(text("node", id) + " repeats a label");
    }
    if (!claim(node_handle_used, node_properties_, record.data.properties)) {
      return fail(text("node", id) + " has a bad property handle");
    }
    if (std::string fault = node_block(slot).fault(property_keys_.size()); !fault.empty()) {
      return fail(text("node", id) + " has a property block with " + fault);
    }
  }
  // Every relationship is in exactly one outgoing and one incoming list: each entry was checked
  // to belong there and to be its relationship's only one, so equal totals leave no room for a
  // missing one.
  if (outgoing_total != graph_.relationship_count() ||
      incoming_total != graph_.relationship_count()) {
    return fail("adjacency lists do not hold every relationship once");
  }

  std::vector<std::uint64_t> of_type(types_.size(), 0);
  for (Slot slot = 0; slot < relationship_slots; ++slot) {
    if (!graph_.relationship_occupied(slot)) continue;
    const auto& record = graph_.relationship(slot);
    const RelationshipId id = graph_.relationship_id(slot);
    if (id >= next_relationship_id_ || relationship_slot(id) != slot) {
      return fail(text("relationship", id) + " is not where the id map says");
    }
    if (!graph_.node_occupied(record.start) || !graph_.node_occupied(record.end)) {
      return fail(text("relationship", id) + " has a vacant endpoint");
    }
    if (record.data.type >= types_.size()) {
      return fail(text("relationship", id) + " has an unknown type");
    }
    ++of_type[record.data.type];
  }
  // Relationship properties: only live slots hold any, each block sound and in its right home.
  if (std::string fault = relationship_properties_.fault(
          relationship_slots, [&](Slot slot) { return graph_.relationship_occupied(slot); },
          property_keys_.size());
      !fault.empty()) {
    return fail("relationship " + fault);
  }

  for (PropertyHandle handle : node_properties_.free_handles()) {
    if (handle == kNoProperties || handle >= node_handle_used.size() || node_handle_used[handle] ||
        !node_properties_.get(handle).empty()) {
      return fail(text("free node property handle", handle) + " is in use");
    }
  }

  // Index sets: every member is a live record that carries the name, at that position.
  if (!property_keys_.codes_agree()) return fail("property key texts and codes disagree");
  if (!labels_.codes_agree()) return fail("label names and codes disagree");
  if (!types_.codes_agree()) return fail("type names and codes disagree");
  for (LabelCode code = 0; code < labels_.size(); ++code) {
    const SlotSet& members = labels_.entry(code).members;
    std::uint64_t live = 0;
    for (SetPosition position = 0; position < members.positions(); ++position) {
      const Slot slot = members.at(position);
      if (slot == kNoSlot) continue;
      ++live;
      if (!graph_.node_occupied(slot)) return fail("label index holds a vacant node slot");
      const NodeLabels& labels = graph_.node(slot).data.labels;
      const std::size_t index = labels.find(code);
      if (index == labels.size() || labels.members()[index].position != position) {
        return fail("label index holds " + text("node", graph_.node(slot).id.get()) +
                    " under a label it lacks: " + *labels_.entry(code).name);
      }
    }
    if (live != members.size())
      return fail("label set count is wrong: " + *labels_.entry(code).name);
  }
  for (TypeCode code = 0; code < types_.size(); ++code) {
    if (!types_.entry(code).members.empty())
      return fail("type set is not empty: " + *types_.entry(code).name);
  }

  // Property indexes file exactly the label's nodes with an indexed value, each once, under
  // that value's hash, and know where in its bucket each filed slot sits.
  for (const PropertyIndex& index : indexes_) {
    if (index.label >= labels_.size()) return fail("property index on an unknown label");
    if (index.key >= property_keys_.size()) return fail("property index on an unknown key");
    const std::string& key = property_keys_.text(index.key);
    std::uint64_t filed = 0;
    std::vector<bool> seen(node_slots, false);
    std::optional<std::string> fault;  // the first bucket's fault
    index.buckets.for_each([&](std::uint64_t hash, std::span<const Slot> slots) {
      if (fault) return;
      if (slots.empty()) {
        fault = "property index keeps an empty bucket: " + key;
        return;
      }
      for (std::size_t position = 0; position < slots.size(); ++position) {
        const Slot slot = slots[position];
        ++filed;
        if (!graph_.node_occupied(slot) || seen[slot]) {
          fault = "property index holds a vacant or repeated slot: " + key;
          return;
        }
        seen[slot] = true;
        if (slot >= index.positions.size() || index.positions[slot] != position) {
          fault = "property index on " + key + " misplaces " +
                  text("node", graph_.node(slot).id.get()) + " in its bucket";
          return;
        }
        const NodeLabels& labels = graph_.node(slot).data.labels;
        const std::optional<StoredProperty> value = node_block(slot).find(index.key);
        if (labels.find(index.label) == labels.size() || !value || value->index_hash() != hash) {
          fault = "property index on " + key + " files " +
                  text("node", graph_.node(slot).id.get()) + " wrongly";
          return;
        }
      }
    });
    if (fault) return fail(std::move(*fault));
    std::uint64_t expected = 0;
    labels_.entry(index.label).members.for_each([&](Slot slot) {
      const std::optional<StoredProperty> value = node_block(slot).find(index.key);
      if (value && value->index_hash()) ++expected;
    });
    if (filed != expected) return fail("property index on " + key + " misses nodes");
    const auto placed =
        std::count_if(index.positions.begin(), index.positions.end(),
                      [](std::uint32_t p) { return p != PropertyIndex::kNotFiled; });
    if (static_cast<std::uint64_t>(placed) != filed) {
      return fail("property index on " + key + " places slots it does not file");
    }
  }

  // Property columns hold each covered node's entry as its block does, and nothing for any
  // other slot; no two cover the same label and key.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const PropertyColumn& column = *columns_[i];
    if (column.label() != PropertyColumn::kEveryNode && column.label() >= labels_.size()) {
      return fail("property column on an unknown label");
    }
    if (column.key() >= property_keys_.size()) return fail("property column on an unknown key");
    const std::string& key = property_keys_.text(column.key());
    for (std::size_t j = 0; j < i; ++j) {
      if (columns_[j]->label() == column.label() && columns_[j]->key() == column.key()) {
        return fail("two property columns on " + key);
      }
    }
    if (!column.codes_counted()) return fail("property column on " + key + " miscounts its texts");
    for (Slot slot = 0; slot < node_slots; ++slot) {
      const bool covered = graph_.node_occupied(slot) && column_covers(column, slot);
      if (covered && !column.holds(slot, node_properties_at(slot).find_or_null(column.key()))) {
        return fail("property column on " + key + " misreads " +
                    text("node", graph_.node(slot).id.get()));
      }
      if (!covered && slot < column.size() && column.tag(slot) != PropertyTag::Null) {
        return fail("property column on " + key + " fills " + text("node slot", slot) +
                    ", which it does not cover");
      }
    }
  }

  // Maps shared between records read as their bytes do.
  Check shared;
  decoded_maps_.for_each([&](const std::array<unsigned char, 16>& bytes, const ValueMap& map) {
    if (!shared) return;
    std::array<unsigned char, 16> again;
    const PropertyBlock block = PropertyBlock::from_self_contained(bytes);
    if (!block.fault(property_keys_.size()).empty() || !block.self_contained(again) ||
        again != bytes || !holds_block(map, block, property_keys_)) {
      shared = fail("a shared property map differs from the block it was decoded from");
    }
  });
  if (!shared) return shared;

  // Values handed out for binding show their record as it is now.
  Check cached;
  node_values_.for_each([&](Slot slot, const NodeValue& value) {
    if (!cached) return;
    if (!graph_.node_occupied(slot) || value.id != graph_.node(slot).id.get() ||
        value.labels != label_names(slot) ||
        !holds_block(*value.properties, node_block(slot), property_keys_)) {
      cached = fail(text("bound value of node slot", slot) + " is stale");
    }
  });
  if (!cached) return cached;
  relationship_values_.for_each([&](Slot slot, const RelationshipValue& value) {
    if (!cached) return;
    if (!graph_.relationship_occupied(slot)) {
      cached = fail(text("bound value of vacant relationship slot", slot) + " is kept");
      return;
    }
    const auto& record = graph_.relationship(slot);
    if (value.id != graph_.relationship_id(slot) ||
        value.rel_type != *types_.entry(record.data.type).name ||
        value.start_node_id != graph_.node(record.start).id.get() ||
        value.end_node_id != graph_.node(record.end).id.get() ||
        !holds_block(*value.properties, *relationship_block(slot), property_keys_)) {
      cached = fail(text("bound value of relationship slot", slot) + " is stale");
    }
  });
  if (!cached) return cached;

  // The live count of each type, which tells a walk whether it must read types at all.
  for (std::size_t code = 0; code < std::max(of_type.size(), relationships_of_type_.size());
       ++code) {
    const std::uint64_t counted =
        code < relationships_of_type_.size() ? relationships_of_type_[code] : 0;
    if (counted != (code < of_type.size() ? of_type[code] : 0)) {
      return fail(text("live relationship count of type code", code) + " is wrong");
    }
  }
  return {};
}

}  // namespace tarn
