// The directed graph container under the store: numbered node and relationship slots, LIFO
// free lists, and per-node outgoing and incoming lists threaded through the relationship slots.
//
// Invariants:
//   1. A slot is occupied exactly when its id is not 0; an occupied slot keeps its number.
//   2. A vacated slot goes to the front of its kind's free list (linked through `out_head` of a
//      node slot, `next_out` of a relationship slot); insertion takes the front first and
//      appends only when the list is empty. The slot arrays never shrink.
//   3. A new relationship is pushed on the front of its start node's outgoing list and of its
//      end node's incoming list, so both run newest first. A self-loop stands in both lists of
//      its node.
//   4. Every occupied relationship's start and end slots are occupied nodes.
//
// Payloads (`NodeData`, `RelData`) live inside the slots; they must be nothrow-movable and
// default-constructible, and a vacant slot holds a default-constructed payload.
// Mutators are noexcept once their `reserve_*` call has succeeded, which is how the store gives
// the strong guarantee: everything that can fail happens before the first change.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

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
    PackedId id;              // 0 while vacant
    Slot out_head = kNoSlot;  // newest outgoing relationship; next free slot while vacant
    Slot in_head = kNoSlot;   // newest incoming relationship
    NodeData data{};
  };
  struct RelSlot {
    PackedId id;  // 0 while vacant
    Slot start = kNoSlot;
    Slot end = kNoSlot;
    Slot next_out = kNoSlot;  // next older relationship of `start`; next free slot while vacant
    Slot next_in = kNoSlot;   // next older relationship of `end`
    RelData data{};
  };

  // `max_slots` bounds each kind; the default is the full 32-bit range. Tests pass less.
  explicit SlotGraph(std::uint64_t max_slots = kMaxSlots) : max_slots_(max_slots) {}

  std::uint64_t node_count() const { return live_nodes_; }
  std::uint64_t relationship_count() const { return live_relationships_; }
  // Length of the node slot array: the peak number of live nodes.
  Slot node_slot_count() const { return static_cast<Slot>(nodes_.size()); }
  Slot relationship_slot_count() const { return static_cast<Slot>(relationships_.size()); }

  // One more than the highest occupied node slot, 0 when no node is live.
  Slot node_bound() const {
    Slot bound = node_slot_count();
    while (bound > 0 && !node_occupied(bound - 1)) --bound;
    return bound;
  }

  bool node_occupied(Slot slot) const { return slot < nodes_.size() && nodes_[slot].id.get() != 0; }
  bool relationship_occupied(Slot slot) const {
    return slot < relationships_.size() && relationships_[slot].id.get() != 0;
  }

  // REQUIRES for the accessors below: the slot is occupied.
  const NodeSlot& node(Slot slot) const { return nodes_[slot]; }
  NodeSlot& node(Slot slot) { return nodes_[slot]; }
  const RelSlot& relationship(Slot slot) const { return relationships_[slot]; }
  RelSlot& relationship(Slot slot) { return relationships_[slot]; }

  // Heads of the free lists, for the store's self-check.
  Slot free_node_head() const { return free_node_; }
  Slot free_relationship_head() const { return free_relationship_; }

  // The slot the next `add_node` takes, or kNoSlot when the kind is full.
  Slot next_node_slot() const { return next_slot(free_node_, nodes_.size()); }
  Slot next_relationship_slot() const {
    return next_slot(free_relationship_, relationships_.size());
  }

  // Makes sure the next add of the kind neither allocates nor fails. May throw std::bad_alloc;
  // changes nothing observable either way. REQUIRES: next_*_slot() != kNoSlot.
  void reserve_node_slot() { reserve_one(nodes_, free_node_); }
  void reserve_relationship_slot() { reserve_one(relationships_, free_relationship_); }

  // REQUIRES: reserve_node_slot() succeeded since the last add; id != 0.
  Slot add_node(NodeId id, NodeData data) noexcept {
    Slot slot = take_slot(nodes_, free_node_, [](NodeSlot& s) -> Slot& { return s.out_head; });
    NodeSlot& record = nodes_[slot];
    record.id.set(id);
    record.out_head = kNoSlot;
    record.in_head = kNoSlot;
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
    record.in_head = kNoSlot;
    record.out_head = free_node_;
    free_node_ = slot;
    --live_nodes_;
    return data;
  }

  // REQUIRES: reserve_relationship_slot() succeeded since the last add; start and end are
  // occupied node slots; id != 0.
  Slot add_relationship(RelationshipId id, Slot start, Slot end, RelData data) noexcept {
    Slot slot = take_slot(relationships_, free_relationship_,
                          [](RelSlot& s) -> Slot& { return s.next_out; });
    RelSlot& record = relationships_[slot];
    record.id.set(id);
    record.start = start;
    record.end = end;
    record.next_out = nodes_[start].out_head;
    nodes_[start].out_head = slot;
    record.next_in = nodes_[end].in_head;
    nodes_[end].in_head = slot;
    record.data = std::move(data);
    ++live_relationships_;
    return slot;
  }

  // REQUIRES: the slot is occupied. Unlinks it from both lists, the others keeping their order,
  // and returns the payload.
  RelData remove_relationship(Slot slot) noexcept {
    RelSlot& record = relationships_[slot];
    unlink(nodes_[record.start].out_head, slot,
           [this](Slot s) -> Slot& { return relationships_[s].next_out; });
    unlink(nodes_[record.end].in_head, slot,
           [this](Slot s) -> Slot& { return relationships_[s].next_in; });
    RelData data = std::move(record.data);
    record.data = RelData{};
    record.id.set(0);
    record.start = kNoSlot;
    record.end = kNoSlot;
    record.next_in = kNoSlot;
    record.next_out = free_relationship_;
    free_relationship_ = slot;
    --live_relationships_;
    return data;
  }

  // Walks a node's outgoing (or incoming) list newest first: `visit(relationship_slot)`.
  // The visitor must not change the graph.
  template <class Visit>
  void for_each_outgoing(Slot node_slot, Visit&& visit) const {
    for (Slot s = nodes_[node_slot].out_head; s != kNoSlot; s = relationships_[s].next_out)
      visit(s);
  }
  template <class Visit>
  void for_each_incoming(Slot node_slot, Visit&& visit) const {
    for (Slot s = nodes_[node_slot].in_head; s != kNoSlot; s = relationships_[s].next_in) visit(s);
  }

 private:
  Slot next_slot(Slot free_head, std::size_t size) const {
    if (free_head != kNoSlot) return free_head;
    return size < max_slots_ ? static_cast<Slot>(size) : kNoSlot;
  }

  template <class Records>
  static void reserve_one(Records& records, Slot free_head) {
    if (free_head != kNoSlot || records.size() < records.capacity()) return;
    std::size_t grown = records.capacity() < 16 ? 16 : records.capacity() + records.capacity() / 2;
    records.reserve(grown);
  }

  template <class Records, class FreeLink>
  static Slot take_slot(Records& records, Slot& free_head, FreeLink free_link) noexcept {
    if (free_head != kNoSlot) {
      Slot slot = free_head;
      free_head = free_link(records[slot]);
      return slot;
    }
    records.emplace_back();  // capacity was reserved, so this neither allocates nor throws
    return static_cast<Slot>(records.size() - 1);
  }

  template <class Link>
  static void unlink(Slot& head, Slot target, Link link) noexcept {
    Slot* cursor = &head;
    while (*cursor != target) cursor = &link(*cursor);
    *cursor = link(target);
  }

  std::vector<NodeSlot> nodes_;
  std::vector<RelSlot> relationships_;
  Slot free_node_ = kNoSlot;
  Slot free_relationship_ = kNoSlot;
  std::uint64_t live_nodes_ = 0;
  std::uint64_t live_relationships_ = 0;
  std::uint64_t max_slots_;
};

}  // namespace tarn
