// GraphStorage: the whole in-memory database, a directed property graph of nodes and
// relationships with a label index, interned relationship types and shortest-path searches.
//
// Ownership: one Python Graph owns one GraphStorage and makes every change exclusive. Nothing
// this API returns refers into the store: callers get ids, small records and copies whose
// property maps are immutable (built from the store's blocks), so a later change never reaches
// what a caller holds, and nothing a caller holds can dangle.
//
// Invariants (after every public call):
//   1. Ids start at 1 and are never reused; slots are. A vacated slot is reused most recently
//      vacated first, and a scan of all nodes lists them in ascending slot order.
//   2. A node's outgoing and incoming relationships are listed newest first; a self-loop stands
//      in both lists of its node.
//   3. Every live node is in the label index under each of its labels. Label and type names,
//      once interned, are never removed: a label whose last node went keeps an empty entry.
//   4. Every change gives the strong guarantee: when it fails (an absent id, the refusal of
//      delete_node, the slot limit, std::bad_alloc) the store is exactly as before and no id is
//      used. Allocation failure propagates as std::bad_alloc and the slot limit as
//      SlotLimitError (the fatal internal error); every other failure is a Result error.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "graph/decoded_map_cache.h"
#include "graph/id_slot_map.h"
#include "graph/ids.h"
#include "graph/name_index.h"
#include "graph/path_search.h"
#include "graph/property_cells.h"
#include "graph/property_column.h"
#include "graph/property_index.h"
#include "graph/property_keys.h"
#include "graph/property_table.h"
#include "graph/records.h"
#include "graph/search_proceed.h"
#include "graph/snapshot_cache.h"
#include "graph/stored.h"
#include "graph/traversal.h"
#include "graph/types.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// One relationship seen from one of its nodes: the node at the other end (the end node for an
// outgoing list, the start node for an incoming one) and the relationship.
struct Neighbour {
  NodeId node = 0;
  RelationshipId relationship = 0;
  TypeCode type = 0;
};

// One relationship touching a node, with both of its ends.
struct Incident {
  NodeId start = 0;
  NodeId end = 0;
  RelationshipId relationship = 0;
  TypeCode type = 0;
};

struct Endpoints {
  NodeId start = 0;
  NodeId end = 0;
  friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

// What the visitor of GraphStorage::walk_neighbours reads of each neighbour beyond the Neighbour
// it is handed, so the walk asks for that memory ahead.
struct NeighbourReads {
  bool relationships = true;             // the neighbour's own lists (a later step walks them)
  bool properties = false;               // the neighbour's property entries
  bool relationship_properties = false;  // the relationship's property cell
};

class GraphStorage {
 public:
  // An empty store; both id counters start at 1. `max_slots` bounds the slots of each kind (the
  // full 32-bit range by default; tests pass a small number to reach the limit).
  explicit GraphStorage(std::uint64_t max_slots = kMaxSlots);
  GraphStorage(const GraphStorage&) = delete;  // one Graph owns one store
  GraphStorage& operator=(const GraphStorage&) = delete;
  // A moved-from store may only be destroyed or assigned to.
  GraphStorage(GraphStorage&&) noexcept;
  GraphStorage& operator=(GraphStorage&&) noexcept;
  ~GraphStorage();

  // ---- Counts ----------------------------------------------------------------------------
  std::uint64_t node_count() const { return graph_.node_count(); }
  std::uint64_t relationship_count() const { return graph_.relationship_count(); }
  // Grows with every change of which nodes and relationships there are, their labels or the
  // names they use (not their properties): a reader that keeps what it worked out from those
  // across a statement's rows asks whether it still holds.
  std::uint64_t shape_changes() const { return shape_changes_; }
  // One past the highest node slot: an array by node slot has this many entries.
  Slot node_slot_count() const { return graph_.node_slot_count(); }

  // ---- Creation --------------------------------------------------------------------------
  // Creates a node with the labels (a repeated label collapses; order of first appearance
  // kept) and the properties (order kept); returns its id. When every node slot is taken it
  // throws SlotLimitError (graph/store_errors.h), the fatal internal error.
  NodeId insert_node(std::span<const std::string> labels, PropertyMap properties);
  // Creates a relationship from `start` to `end` (the same node for a self-loop). Fails with
  // NodeNotFound naming `start` when it is absent, else naming `end`. When every relationship
  // slot is taken it throws SlotLimitError.
  [[nodiscard]] Result<RelationshipId> insert_relationship(NodeId start, NodeId end,
                                                           std::string_view rel_type,
                                                           PropertyMap properties);
  // The same two with the properties already in stored form, their keys from
  // intern_property_key: a bulk load encodes a plain dict without building a map first. The
  // second form takes the code of a type this store made (find_type).
  NodeId insert_encoded_node(std::span<const std::string> labels, PropertyBlock block);
  // The same with the codes of labels this store made (find_label), repeats allowed as above.
  NodeId insert_encoded_node(std::span<const LabelCode> labels, PropertyBlock block);
  [[nodiscard]] Result<RelationshipId> insert_encoded_relationship(NodeId start, NodeId end,
                                                                   std::string_view rel_type,
                                                                   PropertyBlock block);
  [[nodiscard]] Result<RelationshipId> insert_encoded_relationship(NodeId start, NodeId end,
                                                                   TypeCode type,
                                                                   PropertyBlock block);
  // The code of a property key, made when new (see PropertyKeys::intern): a code made for a
  // change that then fails stays, unused and unseen. May throw std::bad_alloc.
  PropertyKey intern_property_key(std::string_view key, std::size_t more_to_come = 0) {
    return property_keys_.intern(key, more_to_come);
  }
  // The same, also giving the new record's value for binding, as shared_node_value and
  // shared_relationship_value would give it, but sharing the map of `properties` instead of
  // decoding the record again: a node made from a map of a million keys is bound at no cost.
  std::pair<NodeId, std::shared_ptr<const NodeValue>> insert_bound_node(
      std::span<const std::string> labels, PropertyMap properties);
  [[nodiscard]] Result<std::pair<RelationshipId, std::shared_ptr<const RelationshipValue>>>
  insert_bound_relationship(NodeId start, NodeId end, std::string_view rel_type,
                            PropertyMap properties);

  // ---- Lookups (absent ids are never an error) -----------------------------------------
  bool contains_node(NodeId id) const { return node_slot(id) != kNoSlot; }
  bool contains_relationship(RelationshipId id) const { return relationship_slot(id) != kNoSlot; }
  std::optional<StoredNode> get_node(NodeId id) const;
  std::optional<StoredRelationship> get_relationship(RelationshipId id) const;
  // The node or relationship as a value (properties built from the record's block).
  std::optional<NodeValue> node_value(NodeId id) const;
  std::optional<RelationshipValue> relationship_value(RelationshipId id) const;
  std::optional<Endpoints> relationship_endpoints(RelationshipId id) const;

  // ---- Values for binding: shared, built once per version of a record ---------------------
  // The node or relationship as an immutable value, or nullptr for an absent id. The first
  // request builds it; later ones share it (no allocation) until the record changes, while
  // anything holds it within the statement, and after that while the store still keeps it (a
  // bounded number, graph/snapshot_cache.h). A value handed out before a change keeps showing
  // the record as it was then. Wrap it
  // with Value::shared_node / Value::shared_relationship.
  std::shared_ptr<const NodeValue> shared_node_value(NodeId id) const;
  std::shared_ptr<const RelationshipValue> shared_relationship_value(RelationshipId id) const;
  // Ends the sharing of values within one statement: values the store set aside because rows
  // still held them are let go (see graph/snapshot_cache.h). Called when a statement finishes.
  void end_statement() const noexcept {
    node_values_.end_statement();
    relationship_values_.end_statement();
  }

  // ---- Properties read in place -------------------------------------------------------------
  // The stored value under `key`, or none when the record or the key is absent. Scalars and
  // short texts are built from the stored bytes; other payloads are shared.
  std::optional<Value> node_property(NodeId id, std::string_view key) const;
  std::optional<Value> relationship_property(RelationshipId id, std::string_view key) const;
  // Property keys as codes, for loops that read one key from many records: a code names the
  // same text for the life of the store; none for a text no record ever held.
  std::optional<PropertyKey> find_property_key(std::string_view key) const {
    return property_keys_.find(key);
  }
  // REQUIRES: `key` came from find_property_key of this store.
  std::optional<Value> node_property(NodeId id, PropertyKey key) const;
  std::optional<Value> relationship_property(RelationshipId id, PropertyKey key) const;
  // The property entries of a live record, read in place (entries are looked up with find and
  // stay valid until the record changes); null for an absent record.
  PropertyEntries node_property_block(NodeId id) const {
    const Slot slot = node_slot(id);
    if (slot == kNoSlot) return nullptr;
    return PropertyEntries(node_block(slot).bytes());
  }
  PropertyEntries relationship_property_block(RelationshipId id) const {
    const Slot slot = relationship_slot(id);
    if (slot == kNoSlot) return nullptr;
    return relationship_properties_.entries(slot);
  }
  // Whether the property equals `wanted` as a pattern's property map compares: value_equals
  // with an absent key read as null (so a null `wanted` matches an absent key, and 1 matches
  // 1.0). False for an absent record. Builds no value.
  bool node_property_equals(NodeId id, std::string_view key, const Value& wanted) const;
  bool relationship_property_equals(RelationshipId id, std::string_view key,
                                    const Value& wanted) const;
  // Length of the outgoing list plus length of the incoming list; a self-loop counts twice.
  std::uint64_t node_degree(NodeId id) const;

  // Every live node in ascending slot order (after deletions this is not id order).
  std::vector<NodeId> all_nodes() const;
  // The nodes in the label's index set, in the order they joined it; empty for an unknown label.
  std::vector<NodeId> nodes_with_label(std::string_view label) const;
  // Whether the label's index entry exists and holds at least one node.
  bool label_in_use(std::string_view label) const;
  // Whether the label or type has an index entry at all (entries are never removed).
  bool label_known(std::string_view label) const { return labels_.find(label).has_value(); }
  bool type_known(std::string_view rel_type) const { return types_.find(rel_type).has_value(); }
  // The live relationships of the type in id order (the order they were made); a scan.
  std::vector<RelationshipId> relationships_with_type(std::string_view rel_type) const;

  // `visit(NodeId)` for every live node that carries all of `labels`, walking the smallest of
  // their index sets in its order and testing the other labels per node; every live node in
  // slot order when `labels` is empty; nothing when a label was never used. A visitor that
  // returns bool stops the walk by returning false. The visitor must not change the store.
  template <class Visit>
  void for_each_node_with_labels(std::span<const std::string> labels, Visit&& visit) const;
  // The same walk, in the same order, handing over each node's slot (for node_properties_at
  // and the like) rather than its id, so a scan reading records skips the id lookup.
  template <class Visit>
  void for_each_node_slot_with_labels(std::span<const std::string> labels, Visit&& visit) const;
  // The same walk, in the same order, in runs: `visit(std::span<const Slot>)` is handed the
  // next slots (at most kSlotRun at a time) and stops the walk by returning false.
  static constexpr std::size_t kSlotRun = 256;
  template <class Visit>
  void for_each_node_slot_run_with_labels(std::span<const std::string> labels, Visit&& visit) const;
  // The column of `key` over the nodes for_each_node_slot_with_labels(labels) walks: every
  // slot it hands over has a cell. The first call for the label it walks and the key builds
  // the column, which every later write keeps current (at most kMaxColumns live; the least
  // recently asked goes first). Null when a label was never used (the walk visits nothing),
  // when `proceed` stopped the build, or when memory for it could not be had (no column is
  // kept then). The column stays valid until the next write or the next call.
  const PropertyColumn* node_property_column(std::span<const std::string> labels, PropertyKey key,
                                             const Proceed& proceed = {}) const;
  // The same nodes as a list.
  std::vector<NodeId> nodes_with_labels(std::span<const std::string> labels) const;
  // Those of `nodes` that the walk of for_each_node_with_labels(labels) visits, each once, in the
  // walk's order: a caller that knows a few of the walk's nodes orders them without walking.
  std::vector<NodeId> in_walk_order(std::span<const std::string> labels,
                                    std::span<const NodeId> nodes) const;
  // Where the same walk visits each of `nodes`: a smaller position comes first, kNotWalked for
  // a node it does not visit. Positions are below walk_position_bound(labels).
  static constexpr std::uint64_t kNotWalked = ~std::uint64_t{0};
  std::vector<std::uint64_t> walk_positions(std::span<const std::string> labels,
                                            std::span<const NodeId> nodes) const;
  std::uint64_t walk_position_bound(std::span<const std::string> labels) const;
  // Those of them whose property `key` equals `wanted` as node_property_equals compares, in
  // the same order. For a boolean, string or number the first call for a label and key builds
  // an equality index that every later write keeps current, so later calls touch only the
  // matching nodes; other values (null among them, which matches an absent key) are tested
  // node by node. `proceed` is asked now and then while an index is built or nodes are tested
  // (seconds over millions of nodes); once it says no, the answer is empty and no index is kept.
  std::vector<NodeId> nodes_with_labels_where(std::span<const std::string> labels,
                                              std::string_view key, const Value& wanted,
                                              const Proceed& proceed = {}) const;
  // The live nodes of the smallest of the labels' sets: an upper bound of what
  // for_each_node_with_labels visits (the node count when `labels` is empty).
  std::uint64_t label_candidate_count(std::span<const std::string> labels) const;
  // How many live nodes carry every one of `labels` (all live nodes for none): a set's size for
  // one label, else a walk of the smallest set.
  std::uint64_t count_nodes_with_labels(std::span<const std::string> labels) const;

  // Codes let hot loops compare labels and types without comparing texts. A code names the
  // same text for the life of the store; none is returned for a text never used.
  std::optional<LabelCode> find_label(std::string_view label) const { return labels_.find(label); }
  std::optional<TypeCode> find_type(std::string_view rel_type) const {
    return types_.find(rel_type);
  }
  bool node_has_label(NodeId id, LabelCode label) const;
  bool node_has_label(NodeId id, std::string_view label) const;
  // REQUIRES: `type` came from this store (find_type or a Neighbour / Incident).
  std::string type_name(TypeCode type) const { return *types_.entry(type).name; }

  // ---- Adjacency (newest first; empty for an absent id) --------------------------------
  // `visit(const Neighbour&)` for each relationship of the list, without building a list.
  // The visitor must not change the store.
  template <class Visit>
  void for_each_outgoing(NodeId id, Visit&& visit) const {
    const Slot slot = node_slot(id);
    if (slot == kNoSlot) return;
    graph_.for_each_outgoing(slot, [&](const AdjacencyEntry& entry) {
      const auto& record = graph_.relationship(entry.relationship);
      visit(Neighbour{graph_.node(entry.neighbour).id.get(),
                      graph_.relationship_id(entry.relationship), record.data.type});
    });
  }
  template <class Visit>
  void for_each_incoming(NodeId id, Visit&& visit) const {
    const Slot slot = node_slot(id);
    if (slot == kNoSlot) return;
    graph_.for_each_incoming(slot, [&](const AdjacencyEntry& entry) {
      const auto& record = graph_.relationship(entry.relationship);
      visit(Neighbour{graph_.node(entry.neighbour).id.get(),
                      graph_.relationship_id(entry.relationship), record.data.type});
    });
  }
  // for_each_outgoing or for_each_incoming (by `outgoing`) until `visit` returns false, with
  // no list copied; whether the walk reached the end. The visitor must not change the store.
  template <class Visit>
  bool walk_neighbours(NodeId id, bool outgoing, Visit&& visit, NeighbourReads reads = {}) const {
    const Slot slot = node_slot(id);
    if (slot == kNoSlot) return true;
    const Adjacency& adjacency = graph_.node(slot).adjacency;
    const std::span<const AdjacencyEntry> entries =
        outgoing ? adjacency.outgoing() : adjacency.incoming();
    const std::size_t count = entries.size();
    auto at = [&](std::size_t i) -> const AdjacencyEntry& {
      return entries[outgoing ? count - 1 - i : i];
    };
    // The visitor's work on one neighbour hides the loads of the next ones from the processor:
    // their records and relationship records, and what the visitor reads next, are asked for
    // before it runs. Property entries lie behind two loads that depend on each other (the
    // record's handle, then the block's bytes), each asked for some neighbours before the next
    // one needs it.
    constexpr std::size_t kRecordsAhead = 16;
    constexpr std::size_t kHandleAhead = 8;
    constexpr std::size_t kBytesAhead = 4;
    for (std::size_t i = 0; i < std::min(count, kRecordsAhead); ++i) {
      __builtin_prefetch(&graph_.node(at(i).neighbour));
      __builtin_prefetch(&graph_.relationship(at(i).relationship));
    }
    if (reads.properties) {
      for (std::size_t i = 0; i < std::min(count, kHandleAhead); ++i) {
        prefetch_node_block_at(at(i).neighbour);
      }
    }
    if (reads.relationship_properties) {
      for (std::size_t i = 0; i < std::min(count, kRecordsAhead); ++i) {
        relationship_properties_.prefetch(at(i).relationship);
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      const AdjacencyEntry& entry = at(i);
      if (i + kRecordsAhead < count) {
        __builtin_prefetch(&graph_.node(at(i + kRecordsAhead).neighbour));
        __builtin_prefetch(&graph_.relationship(at(i + kRecordsAhead).relationship));
        if (reads.relationship_properties) {
          relationship_properties_.prefetch(at(i + kRecordsAhead).relationship);
        }
      }
      if (reads.relationships && i + 1 < count) prefetch_adjacency_at(at(i + 1).neighbour);
      if (reads.properties) {
        if (i + kHandleAhead < count) prefetch_node_block_at(at(i + kHandleAhead).neighbour);
        if (i + kBytesAhead < count) prefetch_node_properties_at(at(i + kBytesAhead).neighbour);
      }
      const Neighbour neighbour{graph_.node(entry.neighbour).id.get(),
                                graph_.relationship_id(entry.relationship),
                                graph_.relationship(entry.relationship).data.type};
      if (!visit(neighbour)) return false;
    }
    return true;
  }
  // A hint that the node's relationships are about to be walked: a caller going through many
  // nodes names one a few ahead, so that the walks' memory loads overlap. Changes nothing.
  void prefetch_relationships(NodeId id) const {
    const Slot slot = node_slot(id);
    if (slot != kNoSlot) graph_.node(slot).adjacency.prefetch();
  }
  // The same hint as prefetch instructions, which nothing waits for: the record at once, for a
  // caller that names the node to prefetch_adjacency some nodes later, which then finds the
  // record's place of the lists in the cache.
  void prefetch_node_record(NodeId id) const {
    const Slot slot = node_slot(id);
    if (slot != kNoSlot) __builtin_prefetch(&graph_.node(slot));
  }
  void prefetch_node_record_at(Slot node) const { __builtin_prefetch(&graph_.node(node)); }
  void prefetch_adjacency(NodeId id) const {
    const Slot slot = node_slot(id);
    if (slot != kNoSlot) prefetch_adjacency_at(slot);
  }
  // The same hint for the node's property entries, which lie apart from its record.
  void prefetch_node_properties(NodeId id) const {
    const Slot slot = node_slot(id);
    if (slot != kNoSlot) prefetch_node_properties_at(slot);
  }
  // The hint for the block holding the node's entries (or their place), which its record
  // names.
  void prefetch_node_block_at(Slot node) const {
    __builtin_prefetch(&node_properties_.get(graph_.node(node).data.properties));
  }
  void prefetch_node_properties_at(Slot node) const {
    // Both ends: a block of a few properties may cross into the next cache line.
    const std::span<const unsigned char> entries = node_block(node).bytes();
    __builtin_prefetch(entries.data());
    __builtin_prefetch(entries.data() + entries.size());
  }
  // The filter that follows the named types (any type when `names` is empty).
  TypeFilter type_filter(std::span<const std::string> names) const;
  // `visit(const Incident&)` for each relationship of the node in `direction` whose type the
  // filter allows, newest first per list (Both: the outgoing list, then the incoming one, so a
  // self-loop is visited twice). Nothing for an absent id. A visitor that returns bool stops
  // the walk by returning false. The visitor must not change the store.
  template <class Visit>
  void for_each_relationship(NodeId id, Direction direction, const TypeFilter& types,
                             Visit&& visit) const;

  // ---- Adjacency as slots, for loops over every entry of many nodes ---------------------
  // A loop that reads only types, labels and one property per entry need not map ids: the
  // slots of one entry, read straight from the node's block. Valid until the store changes.
  struct EntryAt {
    Slot relationship = kNoSlot;
    Slot neighbour = kNoSlot;
    TypeCode type = 0;
  };
  // `visit(const EntryAt&)` for each entry of the list, in for_each_outgoing's or
  // for_each_incoming's order. REQUIRES: `node` is a live node's slot.
  template <class Visit>
  void for_each_entry_at(Slot node, bool outgoing, Visit&& visit) const {
    auto at = [&](const AdjacencyEntry& entry) {
      visit(EntryAt{entry.relationship, entry.neighbour,
                    graph_.relationship(entry.relationship).data.type});
    };
    if (outgoing) {
      graph_.for_each_outgoing(node, at);
    } else {
      graph_.for_each_incoming(node, at);
    }
  }
  // for_each_entry_at (untyped: for_each_untyped_entry_at) over the entries from position
  // `from` of the list in that order, until `visit` returns false: the position after the last
  // entry visited (the list's length when every entry was), for a walk taken up again there.
  template <class Visit>
  std::size_t walk_entries_at(Slot node, bool outgoing, bool typed, std::size_t from,
                              Visit&& visit) const {
    const Adjacency& adjacency = graph_.node(node).adjacency;
    const std::span<const AdjacencyEntry> entries =
        outgoing ? adjacency.outgoing() : adjacency.incoming();
    std::size_t at = from;
    for (; at < entries.size(); ++at) {
      // The outgoing list is walked newest first, from its end.
      const AdjacencyEntry& entry = outgoing ? entries[entries.size() - 1 - at] : entries[at];
      const TypeCode type = typed ? graph_.relationship(entry.relationship).data.type : 0;
      if (!visit(EntryAt{entry.relationship, entry.neighbour, type})) return at + 1;
    }
    return at;
  }
  // Whether the filter lets every live relationship through, so a walk need not read their
  // types: from the live count of each type, without reading a record.
  bool allows_every_relationship(const TypeFilter& types) const {
    if (types.allows_any()) return true;
    for (TypeCode code = 0; code < relationships_of_type_.size(); ++code) {
      if (relationships_of_type_[code] != 0 && !types.allows(code)) return false;
    }
    return true;
  }
  // for_each_entry_at without the types (EntryAt::type left 0), for a walk that needs none.
  template <class Visit>
  void for_each_untyped_entry_at(Slot node, bool outgoing, Visit&& visit) const {
    auto at = [&](const AdjacencyEntry& entry) {
      visit(EntryAt{entry.relationship, entry.neighbour, 0});
    };
    if (outgoing) {
      graph_.for_each_outgoing(node, at);
    } else {
      graph_.for_each_incoming(node, at);
    }
  }
  // `visit(Slot relationship, Slot start, Slot end, TypeCode type, PropertyEntries)` for each
  // live relationship in slot order, with its properties where they are stored. A visitor
  // that returns bool stops the walk by returning false.
  template <class Visit>
  void for_each_relationship_entries_at(Visit&& visit) const {
    relationship_properties_.for_each_entries(
        graph_.relationship_slot_count(), [&](Slot slot, const PropertyEntries& entries) {
          const auto& record = graph_.relationship(slot);
          return record.end == kNoSlot ||
                 keep_going(visit, slot, record.start, record.end, record.data.type, entries);
        });
  }
  // Whether every relationship slot holds a live relationship, so a walk over the slots needs
  // no record to tell the live ones.
  bool relationship_slots_all_live() const {
    return graph_.relationship_count() == graph_.relationship_slot_count();
  }
  // `visit(Slot relationship, PropertyEntries)` for each relationship slot in order, its
  // properties where they are stored, no record read. A visitor that returns bool stops the
  // walk by returning false. REQUIRES: relationship_slots_all_live().
  template <class Visit>
  void for_each_live_relationship_slot_entries(Visit&& visit) const {
    relationship_properties_.for_each_entries(graph_.relationship_slot_count(),
                                              [&](Slot slot, const PropertyEntries& entries) {
                                                return keep_going(visit, slot, entries);
                                              });
  }
  void prefetch_relationships_at(Slot node) const { graph_.node(node).adjacency.prefetch(); }
  // The same hint as a prefetch instruction, which nothing waits for: for loops whose work per
  // node is too short to cover a load (the block's list lengths sit beside its entries).
  void prefetch_adjacency_at(Slot node) const {
    // Through a volatile, as the optimiser may otherwise drop a prefetch it sees no use of.
    const AdjacencyEntry* volatile entries = graph_.node(node).adjacency.outgoing().data();
    __builtin_prefetch(entries);
  }
  // Prefetch instructions for where a node's id finds its slot and a relationship's record,
  // for loops that read them some entries later.
  void prefetch_node_slot(NodeId id) const {
    if (id < node_slots_.size()) __builtin_prefetch(&node_slots_[id]);
  }
  // A prefetch instruction for a relationship's property cell, for loops that read it later.
  void prefetch_relationship_properties_at(Slot relationship) const {
    relationship_properties_.prefetch(relationship);
  }
  void prefetch_relationship_record_at(Slot relationship) const {
    __builtin_prefetch(&graph_.relationship(relationship));
  }
  // The lengths of a node's outgoing and incoming lists (a self-loop is in both).
  // REQUIRES: a live node's slot.
  std::uint32_t out_degree_at(Slot node) const { return graph_.node(node).adjacency.out_degree(); }
  std::uint32_t in_degree_at(Slot node) const { return graph_.node(node).adjacency.in_degree(); }
  // REQUIRES: live slots; `key` from find_property_key of this store.
  bool node_has_label_at(Slot node, LabelCode label) const {
    const NodeLabels& labels = graph_.node(node).data.labels;
    return labels.find(label) != labels.size();
  }
  std::optional<Value> relationship_property_at(Slot relationship, PropertyKey key) const;
  // The id of the record in a slot. REQUIRES: a live record's slot.
  NodeId node_id_at(Slot node) const { return NodeId{graph_.node(node).id.get()}; }
  RelationshipId relationship_id_at(Slot relationship) const {
    return RelationshipId{graph_.relationship_id(relationship)};
  }
  // The record's properties in place. REQUIRES: a live record's slot.
  PropertyEntries node_properties_at(Slot node) const {
    return PropertyEntries(node_block(node).bytes());
  }
  PropertyEntries relationship_properties_at(Slot relationship) const {
    return relationship_properties_.entries(relationship);
  }

  std::vector<Neighbour> outgoing_relationships(NodeId id) const;
  std::vector<Neighbour> incoming_relationships(NodeId id) const;
  // The outgoing list, then the incoming list; a self-loop appears once in each.
  std::vector<Incident> node_relationships(NodeId id) const;

  // ---- Changes ---------------------------------------------------------------------------
  // Adding a label the node has changes nothing. NodeNotFound for an absent node.
  [[nodiscard]] Result<void> add_label(NodeId id, std::string_view label);
  // Whether the node had the label. NodeNotFound for an absent node.
  [[nodiscard]] Result<bool> remove_label(NodeId id, std::string_view label);
  // Inserts at the end, or replaces the value of an existing key in its place.
  [[nodiscard]] Result<void> set_node_property(NodeId id, std::string_view key,
                                               PropertyValue value);
  [[nodiscard]] Result<void> set_relationship_property(RelationshipId id, std::string_view key,
                                                       PropertyValue value);
  // The removed value, or none when the key was absent; the other keys keep their order.
  [[nodiscard]] Result<std::optional<PropertyValue>> remove_node_property(NodeId id,
                                                                          std::string_view key);
  [[nodiscard]] Result<std::optional<PropertyValue>> remove_relationship_property(
      RelationshipId id, std::string_view key);
  // Sets every property of `properties` (SET n += map), as set_node_property would one after
  // the other, in time linear in the sizes of both maps. NodeNotFound for an absent node.
  [[nodiscard]] Result<void> merge_node_properties(NodeId id, const PropertyMap& properties);
  [[nodiscard]] Result<void> merge_relationship_properties(RelationshipId id,
                                                           const PropertyMap& properties);
  // Replaces the whole property map (SET n = map). Returns false, changing nothing, when the
  // node or relationship is absent.
  bool replace_node_properties(NodeId id, PropertyMap properties);
  bool replace_relationship_properties(RelationshipId id, PropertyMap properties);

  // Refuses a node with any relationship, in either direction, with DeleteError.
  [[nodiscard]] Result<StoredNode> delete_node(NodeId id);
  // Removes the node's relationships (outgoing list, then incoming list, each newest first),
  // then the node; returns the node as it was.
  [[nodiscard]] Result<StoredNode> detach_delete_node(NodeId id);
  [[nodiscard]] Result<StoredRelationship> delete_relationship(RelationshipId id);

  // ---- Shortest paths (along what the rule admits; see graph/path_search.h) -------------
  // The default rule follows outgoing relationships of any type, at any length.
  // None when either id is absent, no path leads from `start` to `end`, or the rule's proceed
  // abandoned the search.
  std::optional<StoredPath> shortest_path(NodeId start, NodeId end,
                                          const PathRule& rule = {}) const;
  // Empty when either id is absent, no path leads from `start` to `end`, or the search was
  // abandoned.
  std::vector<StoredPath> all_shortest_paths(NodeId start, NodeId end,
                                             const PathRule& rule = {}) const;

  // ---- Diagnostics -------------------------------------------------------------------------
  // Where a record lives, for tests and diagnostics: slot numbers say nothing a caller may rely
  // on beyond the reuse order above. kNoSlot for an absent id.
  Slot slot_of_node(NodeId id) const { return node_slot(id); }
  Slot slot_of_relationship(RelationshipId id) const { return relationship_slot(id); }

  // ---- Self-check ---------------------------------------------------------------------------
  // Whether the store agrees with itself: id maps and slots, live counts, free lists, both
  // adjacency lists of every node (each entry, its far end and the newest-first order), the
  // label index with the positions the records keep, the relationship types, property handles, and
  // the values handed out for binding. The first disagreement found, described, as the error.
  // Linear in the size of the store; changes nothing.
  [[nodiscard]] std::expected<void, std::string> check_invariants() const;

  // ---- Values of stored records ------------------------------------------------------------
  // The endpoints of a relationship the store holds, else 0 and 0.
  RelationshipValue relationship_value_from_stored(const StoredRelationship& relationship) const;

 private:
  friend class StorageTestAccess;  // tests break the store on purpose to see the check fail
  Slot node_slot(NodeId id) const { return id < node_slots_.size() ? node_slots_[id] : kNoSlot; }
  Slot relationship_slot(RelationshipId id) const {
    const Slot slot = relationship_ids_.candidate(id);
    return slot < graph_.relationship_slot_count() && graph_.relationship_id(slot) == id ? slot
                                                                                         : kNoSlot;
  }
  StoredNode stored_node(Slot slot) const;
  StoredRelationship stored_relationship(Slot slot) const;
  NodeValue node_value_at(Slot slot) const;
  // The record's properties in `old`'s map when only the caller holds it (its storage reused),
  // else in a newly decoded one. May throw std::bad_alloc.
  std::shared_ptr<const ValueMap> refill_properties(std::shared_ptr<const ValueMap> old,
                                                    const PropertyBlock& block) const;
  RelationshipValue relationship_value_at(Slot slot) const;
  StoredPath stored_path(const SlotPath& path) const;
  // Calls `visit`, turning a void result into "go on".
  template <class Visit, class... Args>
  static bool keep_going(Visit& visit, Args&&... args) {
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Args...>, bool>) {
      return visit(std::forward<Args>(args)...);
    } else {
      visit(std::forward<Args>(args)...);
      return true;
    }
  }
  // Takes a node out of the property indexes on construction and files it again on
  // destruction, around a change that may alter its labels or properties (or fail).
  class Reindex {
   public:
    Reindex(GraphStorage& store, Slot slot) noexcept : store_(store), slot_(slot) {
      store_.unindex_node(slot_);
    }
    ~Reindex() { store_.index_node(slot_); }
    Reindex(const Reindex&) = delete;
    Reindex& operator=(const Reindex&) = delete;

   private:
    GraphStorage& store_;
    Slot slot_;
  };
  void unindex_node(Slot slot) noexcept;
  void index_node(Slot slot) noexcept;
  // Whether the column holds a cell for the node in `slot`. REQUIRES: a live node's slot.
  bool column_covers(const PropertyColumn& column, Slot slot) const {
    return column.label() == PropertyColumn::kEveryNode || node_has_label_at(slot, column.label());
  }
  // The label the walk of for_each_node_slot_with_labels goes through (the first of the
  // smallest sets; kEveryNode for none), or none when a label was never used.
  std::optional<LabelCode> walked_label(std::span<const std::string> labels) const;
  // node_property_column's build. May throw std::bad_alloc, keeping nothing.
  const PropertyColumn* build_column(LabelCode label, PropertyKey key,
                                     const Proceed& proceed) const;
  // The index of the label and key, built when missing; null when `proceed` stopped the build.
  // May throw std::bad_alloc.
  const PropertyIndex* property_index(LabelCode label, PropertyKey key,
                                      const Proceed& proceed) const;
  // The block of a live record.
  const PropertyBlock& node_block(Slot slot) const {
    return node_properties_.get(graph_.node(slot).data.properties);
  }
  PropertyBlockRef relationship_block(Slot slot) const {
    return relationship_properties_.get(slot);
  }
  // insert_encoded_node over `count` labels, `code_of(i)` giving the i-th label's code (interning
  // it within the call's new entries).
  template <class CodeOf>
  NodeId add_encoded_node(std::size_t count, CodeOf&& code_of, PropertyBlock block);
  // insert_encoded_relationship once the ends are found: `type_of()`, the last step that may
  // fail, gives the type's code.
  template <class TypeOf>
  Result<RelationshipId> add_encoded_relationship(NodeId start, NodeId end, PropertyBlock block,
                                                  TypeOf&& type_of);
  // The stored form of `properties`, its keys interned. May throw std::bad_alloc.
  PropertyBlock encode(const PropertyMap& properties) {
    return encode_properties(properties.entries(), property_keys_);
  }
  // Walks one list of a node (Outgoing or Incoming); false when the visitor stopped it.
  template <class Visit>
  bool walk_list(Slot slot, bool outgoing, const TypeFilter& types, Visit& visit) const;
  // Unlinks and frees a relationship slot, keeping ids, caches and properties in step.
  void remove_relationship_slot(Slot slot) noexcept;
  // Takes the node out of every label set it is in (the node keeps its labels).
  void leave_label_index(Slot slot) noexcept;
  // Frees a node slot whose lists are empty, keeping ids, the label index and properties in step.
  void remove_node_slot(Slot slot) noexcept;
  std::vector<std::string> label_names(Slot slot) const;
  static void reserve_id_entry(std::vector<Slot>& slots);
  // Callbacks that record a member's new position when an index set compacts.
  auto label_moved(LabelCode label) {
    return [this, label](Slot slot, SetPosition position) {
      NodeLabels& labels = graph_.node(slot).data.labels;
      labels.members()[labels.find(label)].position = position;
    };
  }

  StoreGraph graph_;
  std::uint64_t shape_changes_ = 0;
  // Id to slot, indexed by id (ids are dense and never reused); kNoSlot for ids not live.
  std::vector<Slot> node_slots_;
  // Relationship ids to slots, mostly as runs of one offset: relationships far outnumber nodes.
  IdSlotMap relationship_ids_;
  NameIndex labels_;  // label text -> node slots
  NameIndex types_;   // relationship type names (their sets stay empty)
  // Live relationships of each type, by code; may run past the last code, with zeros.
  std::vector<std::uint64_t> relationships_of_type_;
  PropertyKeys property_keys_;             // the key texts of both kinds of record
  PropertyTable node_properties_;          // by the handle in each node record
  PropertyCells relationship_properties_;  // by relationship slot
  // Filled by the const readers above; the store is used by one thread at a time.
  mutable SnapshotCache<NodeValue> node_values_;
  mutable SnapshotCache<RelationshipValue> relationship_values_;
  mutable DecodedMapCache decoded_maps_;
  mutable std::vector<PropertyIndex> indexes_;                    // oldest first
  mutable std::vector<std::unique_ptr<PropertyColumn>> columns_;  // least recently asked first
  NodeId next_node_id_ = 1;
  RelationshipId next_relationship_id_ = 1;
};

template <class Visit>
bool GraphStorage::walk_list(Slot slot, bool outgoing, const TypeFilter& types,
                             Visit& visit) const {
  const NodeId own = graph_.node(slot).id.get();
  const Adjacency& adjacency = graph_.node(slot).adjacency;
  const std::span<const AdjacencyEntry> entries =
      outgoing ? adjacency.outgoing() : adjacency.incoming();
  const std::size_t count = entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Outgoing entries sit oldest first, incoming ones newest first.
    const AdjacencyEntry& entry = entries[outgoing ? count - 1 - i : i];
    const auto& record = graph_.relationship(entry.relationship);
    if (!types.allows(record.data.type)) continue;
    const NodeId other = graph_.node(entry.neighbour).id.get();
    const Incident incident{outgoing ? own : other, outgoing ? other : own,
                            graph_.relationship_id(entry.relationship), record.data.type};
    if (!keep_going(visit, incident)) return false;
  }
  return true;
}

template <class Visit>
void GraphStorage::for_each_relationship(NodeId id, Direction direction, const TypeFilter& types,
                                         Visit&& visit) const {
  const Slot slot = node_slot(id);
  if (slot == kNoSlot || types.lets_nothing_through()) return;
  if (direction != Direction::Incoming && !walk_list(slot, true, types, visit)) return;
  if (direction != Direction::Outgoing) walk_list(slot, false, types, visit);
}

template <class Visit>
void GraphStorage::for_each_node_with_labels(std::span<const std::string> labels,
                                             Visit&& visit) const {
  for_each_node_slot_with_labels(
      labels, [&](Slot slot) { return keep_going(visit, NodeId{graph_.node(slot).id.get()}); });
}

template <class Visit>
void GraphStorage::for_each_node_slot_run_with_labels(std::span<const std::string> labels,
                                                      Visit&& visit) const {
  std::array<Slot, kSlotRun> run;
  std::size_t size = 0;
  bool going = true;
  for_each_node_slot_with_labels(labels, [&](Slot slot) {
    run[size++] = slot;
    if (size < kSlotRun) return true;
    size = 0;
    going = visit(std::span<const Slot>(run.data(), kSlotRun));
    return going;
  });
  if (going && size > 0) visit(std::span<const Slot>(run.data(), size));
}

template <class Visit>
void GraphStorage::for_each_node_slot_with_labels(std::span<const std::string> labels,
                                                  Visit&& visit) const {
  if (labels.empty()) {
    for (Slot slot = 0; slot < graph_.node_slot_count(); ++slot) {
      if (graph_.node_occupied(slot) && !keep_going(visit, slot)) return;
    }
    return;
  }
  // Codes of the labels, the smallest set first; a few sit inline so a call allocates nothing.
  constexpr std::size_t kInline = 8;
  std::array<LabelCode, kInline> inline_codes{};
  std::vector<LabelCode> more_codes;
  std::size_t count = 0;
  auto code_at = [&](std::size_t i) -> LabelCode& {
    return i < kInline ? inline_codes[i] : more_codes[i - kInline];
  };
  for (const std::string& label : labels) {
    const std::optional<LabelCode> code = labels_.find(label);
    if (!code) return;  // a label never used: no node carries it
    if (count >= kInline) more_codes.push_back(*code);
    code_at(count) = *code;
    if (labels_.entry(*code).members.size() < labels_.entry(code_at(0)).members.size()) {
      std::swap(code_at(0), code_at(count));
    }
    ++count;
  }
  const SlotSet& smallest = labels_.entry(code_at(0)).members;
  bool going = true;
  smallest.for_each_until([&](Slot slot) {
    const NodeLabels& carried = graph_.node(slot).data.labels;
    for (std::size_t i = 1; i < count; ++i) {
      if (carried.find(code_at(i)) == carried.size()) return true;
    }
    going = keep_going(visit, slot);
    return going;
  });
}

}  // namespace tarn
