// The directed graph container under the store: numbered node and relationship slots, LIFO
// free lists, and per node one adjacency block with its outgoing and incoming relationships.
//
// Invariants:
//   1. A node slot is occupied exactly when its id is not 0, a relationship slot exactly when
//      its `end` names a node (not kNoSlot); an occupied slot keeps its number.
//   2. A vacated slot goes to the front of its kind's free list (linked through the adjacency
//      handle of a node slot, `start` of a relationship slot); insertion takes the front first
//      and appends only when the list is empty. The slot arrays never shrink.
//   3. A new relationship is added as the newest entry of its start node's outgoing list and of
//      its end node's incoming list, each entry naming the node at the other end. A self-loop
//      stands in both lists of its node.
//   4. Every occupied relationship's start and end slots are occupied nodes; a vacant node has
//      no adjacency block.
//
// Payloads (`NodeData`, `RelData`) live inside the slots; they must be nothrow-movable and
// default-constructible, and a vacant slot holds a default-constructed payload.
// Mutators are noexcept once their `reserve_*` call has succeeded, which is how the store gives
// the strong guarantee: everything that can fail happens before the first change.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "graph/adjacency.h"
#include "graph/ids.h"

namespace tarn {

// A 64-bit id kept as two 32-bit halves, so slot records pack at 4-byte alignment.
class PackedId {
 public:
  PackedId() = default;
  explicit PackedId(std::uint64_t id) { set(id); }
  std::uint64_t get() const { return (std::uint64_t{high_} << 32) | low_; }
  void set(std::uint64_t id) {
    low_ = static_cast<std::uint32_t>(id);
    high_ = static_cast<std::uint32_t>(id >> 32);
  }

 private:
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0;
};

template <class NodeData, class RelData>
class SlotGraph {
  static_assert(std::is_nothrow_move_constructible_v<NodeData> &&
                std::is_nothrow_move_assignable_v<NodeData>);
  static_assert(std::is_nothrow_move_constructible_v<RelData> &&
                std::is_nothrow_move_assignable_v<RelData>);

 public:
  struct NodeSlot {
    PackedId id;  // 0 while vacant
    Adjacency adjacency;
    NodeData data{};
  };
  // A relationship id keeps its low 32 bits here; the high bits, 0 until a store has made 2^32
  // relationships, sit in a side array made then (relationship_id() puts them together).
  struct RelSlot {
    std::uint32_t id_low = 0;
    Slot start = kNoSlot;  // next free slot while vacant
    Slot end = kNoSlot;    // kNoSlot while vacant
    RelData data{};
  };

  // `max_slots` bounds each kind; the default is the full 32-bit range. Tests pass less.
  explicit SlotGraph(std::uint64_t max_slots = kMaxSlots) : max_slots_(max_slots) {}

  std::uint64_t node_count() const { return live_nodes_; }
  std::uint64_t relationship_count() const { return live_relationships_; }
  // Length of the node slot array: the peak number of live nodes.
  Slot node_slot_count() const { return static_cast<Slot>(nodes_.size()); }
  Slot relationship_slot_count() const { return static_cast<Slot>(relationships_.size()); }

  bool node_occupied(Slot slot) const { return slot < nodes_.size() && nodes_[slot].id.get() != 0; }
  bool relationship_occupied(Slot slot) const {
    return slot < relationships_.size() && relationships_[slot].end != kNoSlot;
  }
  // REQUIRES: the slot is occupied.
  std::uint64_t relationship_id(Slot slot) const {
    const std::uint64_t high = id_high_.empty() ? 0 : id_high_[slot];
    return (high << 32) | relationships_[slot].id_low;
  }

  // REQUIRES for the accessors below: the slot is occupied.
  const NodeSlot& node(Slot slot) const { return nodes_[slot]; }
  NodeSlot& node(Slot slot) { return nodes_[slot]; }
  const RelSlot& relationship(Slot slot) const { return relationships_[slot]; }
  RelSlot& relationship(Slot slot) { return relationships_[slot]; }

  // Heads of the free lists, for the store's self-check; a vacant slot's successor is
  // node(s).adjacency.free_link() or relationship(s).start.
  Slot free_node_head() const { return free_node_; }
  Slot free_relationship_head() const { return free_relationship_; }

  // The slot the next `add_node` takes, or kNoSlot when the kind is full.
  Slot next_node_slot() const {
    if (free_node_ != kNoSlot) return free_node_;
    return nodes_.size() < max_slots_ ? static_cast<Slot>(nodes_.size()) : kNoSlot;
  }
  Slot next_relationship_slot() const {
    if (free_relationship_ != kNoSlot) return free_relationship_;
    return relationships_.size() < max_slots_ ? static_cast<Slot>(relationships_.size()) : kNoSlot;
  }

  // Makes sure the next add of the kind neither allocates nor fails. May throw std::bad_alloc;
  // changes nothing observable either way. REQUIRES: next_*_slot() != kNoSlot, and for a
  // relationship, occupied `start` and `end`.
  void reserve_node_slot() {
    if (free_node_ == kNoSlot) grow_for_one(nodes_);
  }
  void reserve_relationship(Slot start, Slot end, std::uint64_t id) {
    if (free_relationship_ == kNoSlot) grow_for_one(relationships_);
    // Once an id needs more than 32 bits, every slot keeps its high bits.
    if ((id >> 32) != 0 || !id_high_.empty()) {
      if (id_high_.size() < relationships_.capacity())
        id_high_.resize(relationships_.capacity(), 0);
    }
    if (start == end) {
      nodes_[start].adjacency.reserve(2);
    } else {
      nodes_[start].adjacency.reserve(1);
      nodes_[end].adjacency.reserve(1);
    }
  }

  // REQUIRES: reserve_node_slot() succeeded since the last add; id != 0.
  Slot add_node(NodeId id, NodeData data) noexcept {
    Slot slot;
    if (free_node_ != kNoSlot) {
      slot = free_node_;
      free_node_ = nodes_[slot].adjacency.free_link();
      nodes_[slot].adjacency = Adjacency{};
    } else {
      nodes_.emplace_back();  // capacity was reserved, so this neither allocates nor throws
      slot = static_cast<Slot>(nodes_.size() - 1);
    }
    NodeSlot& record = nodes_[slot];
    record.id.set(id);
    record.data = std::move(data);
    ++live_nodes_;
    return slot;
  }

  // REQUIRES: the slot is occupied and both its lists are empty. Returns the payload.
  NodeData remove_node(Slot slot) noexcept {
    NodeSlot& record = nodes_[slot];
    NodeData data = std::move(record.data);
    record.data = NodeData{};
    record.id.set(0);
    record.adjacency.hold_free_link(free_node_);
    free_node_ = slot;
    --live_nodes_;
    return data;
  }

  // REQUIRES: reserve_relationship(start, end, id) succeeded since the last add; start and end
  // are occupied node slots; id != 0.
  Slot add_relationship(RelationshipId id, Slot start, Slot end, RelData data) noexcept {
    Slot slot;
    if (free_relationship_ != kNoSlot) {
      slot = free_relationship_;
      free_relationship_ = relationships_[slot].start;
    } else {
      relationships_.emplace_back();  // capacity was reserved
      slot = static_cast<Slot>(relationships_.size() - 1);
    }
    RelSlot& record = relationships_[slot];
    record.id_low = static_cast<std::uint32_t>(id);
    if (!id_high_.empty()) id_high_[slot] = static_cast<std::uint32_t>(id >> 32);
    record.start = start;
    record.end = end;
    record.data = std::move(data);
    nodes_[start].adjacency.push_outgoing(AdjacencyEntry{slot, end});
    nodes_[end].adjacency.push_incoming(AdjacencyEntry{slot, start});
    ++live_relationships_;
    return slot;
  }

  // REQUIRES: the slot is occupied. Takes it out of both lists, the others keeping their order,
  // and returns the payload. Costs the length of the lists it is taken out of, at most.
  RelData remove_relationship(Slot slot) noexcept {
    RelSlot& record = relationships_[slot];
    nodes_[record.start].adjacency.erase_outgoing(slot);
    nodes_[record.end].adjacency.erase_incoming(slot);
    RelData data = std::move(record.data);
    record.data = RelData{};
    record.id_low = 0;
    if (!id_high_.empty()) id_high_[slot] = 0;
    record.end = kNoSlot;
    record.start = free_relationship_;
    free_relationship_ = slot;
    --live_relationships_;
    return data;
  }

  // A node's outgoing (or incoming) list newest first: `visit(const AdjacencyEntry&)`.
  // The visitor must not change the graph.
  template <class Visit>
  void for_each_outgoing(Slot node_slot, Visit&& visit) const {
    const std::span<const AdjacencyEntry> entries = nodes_[node_slot].adjacency.outgoing();
    for (std::size_t i = entries.size(); i-- > 0;) visit(entries[i]);
  }
  template <class Visit>
  void for_each_incoming(Slot node_slot, Visit&& visit) const {
    for (const AdjacencyEntry& entry : nodes_[node_slot].adjacency.incoming()) visit(entry);
  }

 private:
  template <class Records>
  static void grow_for_one(Records& records) {
    if (records.size() < records.capacity()) return;
    std::size_t grown = records.capacity() < 16 ? 16 : records.capacity() + records.capacity() / 2;
    records.reserve(grown);
  }

  std::vector<NodeSlot> nodes_;
  std::vector<RelSlot> relationships_;
  std::vector<std::uint32_t> id_high_;  // by relationship slot; empty while every id fits 32 bits
  Slot free_node_ = kNoSlot;
  Slot free_relationship_ = kNoSlot;
  std::uint64_t live_nodes_ = 0;
  std::uint64_t live_relationships_ = 0;
  std::uint64_t max_slots_;
};

}  // namespace tarn
