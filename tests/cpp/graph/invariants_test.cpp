// The store's self-check: it passes after any sequence of operations, and it notices each kind
// of disagreement between the records and what repeats them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graph/storage.h"

namespace tarn {

// Reaches inside the store to break it on purpose.
class StorageTestAccess {
 public:
  // These accessors hand out references to the store's own members. A change made through them
  // skips the store's methods, so whatever else repeats the changed fact keeps its old content,
  // which is the disagreement the self-check has to find.
  static StoreGraph& graph(GraphStorage& store) { return store.graph_; }
  static std::vector<Slot>& node_slots(GraphStorage& store) { return store.node_slots_; }
  static NameIndex& labels(GraphStorage& store) { return store.labels_; }
  static NameIndex& types(GraphStorage& store) { return store.types_; }
  static PropertyTable& node_properties(GraphStorage& store) { return store.node_properties_; }
  static IdSlotMap& relationship_ids(GraphStorage& store) { return store.relationship_ids_; }
  static PropertyCells& relationship_properties(GraphStorage& store) {
    return store.relationship_properties_;
  }
  static std::vector<PropertyIndex>& indexes(GraphStorage& store) { return store.indexes_; }
  static std::vector<std::unique_ptr<PropertyColumn>>& columns(GraphStorage& store) {
    return store.columns_;
  }
  static std::vector<std::uint64_t>& relationships_of_type(GraphStorage& store) {
    return store.relationships_of_type_;
  }
};

namespace {

using Access = StorageTestAccess;

PropertyMap one_property(std::string key, Value value) {
  ValueMap map;
  map.insert_or_assign(std::move(key), std::move(value));
  return value_map_to_property_map(std::move(map));
}

// Reports the check's own description on failure and lets the calling test go on.
void expect_sound(const GraphStorage& store) {
  auto checked = store.check_invariants();
  EXPECT_TRUE(checked.has_value()) << checked.error();
}

TEST(Invariants, HoldAfterRandomOperations) {
  const std::vector<std::string> names{"A", "B", "C", ""};
  // The seed fixes the whole sequence of operations, so a failure reported with its seed and step
  // can be replayed exactly.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    // Gives 0 to bound - 1. The bound must not be zero, which is why the calls below add 1 or 3 to
    // numbers that may be 0.
    auto pick = [&](std::uint64_t bound) { return random() % bound; };
    GraphStorage store;
    // Holding these pointers keeps old bound values alive while the store changes the nodes they
    // were made from.
    std::vector<std::shared_ptr<const NodeValue>> held;  // bound values outliving changes
    for (int step = 0; step < 400; ++step) {
      // With an empty store this draws 1 to 3, none of which exists, so operations on missing ids
      // are exercised from the first step on.
      const NodeId node = 1 + pick(store.node_count() + 3);  // sometimes absent
      const NodeId other = 1 + pick(store.node_count() + 3);
      const RelationshipId rel = 1 + pick(store.relationship_count() + 3);
      const std::string& name = names[pick(names.size())];
      // Insertion of nodes and of relationships gets two of the thirteen numbers each, and each
      // other case one, so there tends to be something to change and delete.
      switch (pick(13)) {
        case 0:
        case 1: {
          std::vector<std::string> labels;
          // Draws zero to two labels independently, so the same label can come twice in one call.
          for (std::uint64_t i = pick(3); i > 0; --i) labels.push_back(names[pick(names.size())]);
          store.insert_node(labels,
                            pick(2) ? one_property(name, Value::integer(step)) : PropertyMap{});
          break;
        }
        case 2:
        case 3:
          (void)store.insert_relationship(
              node, other, name, pick(2) ? one_property("w", Value::integer(step)) : PropertyMap{});
          break;
        case 4:
          (void)store.delete_relationship(rel);
          break;
        // The result is dropped here and in the neighbouring cases: whether the node goes or
        // stays, the check after the switch must pass.
        case 5:
          (void)store.delete_node(node);
          break;
        case 6:
          (void)store.detach_delete_node(node);
          break;
        case 7:
          (void)store.add_label(node, name);
          break;
        case 8:
          (void)store.remove_label(node, name);
          break;
        // At step 9 the integer is one of 0 to 9, so nodes come to share values and lookups by
        // value can find several nodes at once.
        case 9:
          (void)store.set_node_property(
              node, name,
              value_to_property(Value::integer(static_cast<std::int64_t>(pick(step + 1)))));
          (void)store.set_relationship_property(rel, name, value_to_property(Value::null()));
          break;
        case 10:
          (void)store.remove_node_property(node, name);
          // A boolean fits in the relationship's cell, a float does not.
          switch (pick(3)) {
            case 0:
              store.replace_relationship_properties(rel, one_property(name, Value::boolean(true)));
              break;
            case 1:
              store.replace_relationship_properties(rel, one_property(name, Value::floating(0.5)));
              break;
            // The empty map covers the replacement that leaves the relationship without
            // properties, whatever it had before.
            default:
              store.replace_relationship_properties(rel, PropertyMap{});
          }
          break;
        case 11: {
          // A null result, as for an absent node, is not kept.
          if (auto value = store.shared_node_value(node)) held.push_back(value);
          (void)store.shared_relationship_value(rel);
          // Keeps the eight newest values; the oldest goes first, so values are released at
          // varying distances from the changes that outdated them.
          if (held.size() > 8) held.erase(held.begin());
          // Indexed lookups (built here, kept current by every later step) agree with a scan.
          const std::vector<std::string> labels{names[pick(3)]};
          // The range 0 to step is the one the integer writes above draw from, so hits are likely.
          // Half the lookups ask with a Float such as 3.0, where nodes may hold the Integer 3, and
          // the index must treat that pair as the scan does.
          const Value wanted = pick(2) ? Value::integer(static_cast<std::int64_t>(pick(step + 1)))
                                       : Value::floating(static_cast<double>(pick(step + 1)));
          std::vector<NodeId> scanned;
          // The scan compares property by property, which gives an answer to hold the index
          // against.
          for (NodeId id : store.nodes_with_labels(labels)) {
            if (store.node_property_equals(id, name, wanted)) scanned.push_back(id);
          }
          // The vectors are compared element by element, so the indexed lookup must return the
          // same nodes in the same order as the scan.
          ASSERT_EQ(store.nodes_with_labels_where(labels, name, wanted), scanned);
          // Columns (built here, kept current by every later step) over a label and over
          // every node; the self-check reads each cell against its node's block.
          if (const std::optional<PropertyKey> key = store.find_property_key(name)) {
            (void)store.node_property_column(labels, *key);
            (void)store.node_property_column({}, *key);
          }
          break;
        }
        // The names written here are the ones case 11 builds columns on, so an entry often changes
        // from one kind to another in place. The short text differs at each step while the long
        // one is the same each time, giving both fresh and repeated texts.
        case 12: {
          // Entries of every kind a column holds: a short and a long text, a Float, a
          // Boolean, a list, and an Integer wider than 32 bits.
          const Value values[] = {Value::string("t" + std::to_string(step)),
                                  Value::string(std::string(40, 'x')),
                                  Value::floating(0.25),
                                  Value::boolean(step % 2 == 0),
                                  Value::list({Value::integer(step)}),
                                  Value::integer(std::int64_t{1} << 40)};
          (void)store.set_node_property(node, name, value_to_property(values[pick(6)]));
          break;
        }
      }
      // Checking after each step, not once at the end, makes the reported step the one whose
      // operation broke the store.
      auto checked = store.check_invariants();
      ASSERT_TRUE(checked.has_value()) << "step " << step << ": " << checked.error();
    }
  }
}

// Goes from id to slot to record and returns the list block inside the store. Editing it touches
// one end of a relationship and neither the relationship's record nor the other node's lists.
Adjacency& adjacency(GraphStorage& store, NodeId node) {
  return Access::graph(store).node(store.slot_of_node(node)).adjacency;
}
// Adds an entry for relationship `rel` naming `other` at the far end to a list of `node`.
void push_outgoing(GraphStorage& store, NodeId node, RelationshipId rel, NodeId other) {
  // reserve is the step that may allocate, and it makes the room that the push then fills.
  adjacency(store, node).reserve(1);
  // Entries hold slots, not ids, so both ids are translated first. Nothing checks that the
  // relationship really joins these nodes, which lets the cases below write false entries.
  adjacency(store, node)
      .push_outgoing(AdjacencyEntry{store.slot_of_relationship(rel), store.slot_of_node(other)});
}
void push_incoming(GraphStorage& store, NodeId node, RelationshipId rel, NodeId other) {
  // Same order as for the outgoing list: room first, then the entry.
  adjacency(store, node).reserve(1);
  adjacency(store, node)
      .push_incoming(AdjacencyEntry{store.slot_of_relationship(rel), store.slot_of_node(other)});
}

// A small store with a bit of everything, each node and relationship bound once.
GraphStorage sample_store() {
  // The cases below rely on this layout: nodes 1, 2 and 3 sit in slots 0, 1 and 2, relationships
  // 1, 2 and 3 likewise in slots 0, 1 and 2 of their own, and node slot 3 is the freed one.
  GraphStorage store;
  const std::vector<std::string> person{"Person"}, both{"Person", "Admin"};
  NodeId a = store.insert_node(person, one_property("name", Value::string("Ann")));
  NodeId b = store.insert_node(both, PropertyMap{});
  // Node 3 has neither labels nor properties. It ends up with incoming relationships 3 and 2,
  // newest first, and the loop 3 stands in its outgoing list as well.
  NodeId c = store.insert_node({}, PropertyMap{});
  (void)store.insert_relationship(a, b, "KNOWS", one_property("since", Value::integer(2020)));
  (void)store.insert_relationship(b, c, "KNOWS", PropertyMap{});
  (void)store.insert_relationship(c, c, "SELF", PropertyMap{});
  (void)store.detach_delete_node(store.insert_node(person, PropertyMap{}));  // leaves a free slot
  // Binding each value now gives the store a remembered copy. The cases that expect a stale bound
  // value need one to exist before the record is changed.
  for (NodeId id : {a, b, c}) (void)store.shared_node_value(id);
  for (RelationshipId id : {1, 2, 3}) (void)store.shared_relationship_value(id);
  return store;
}

TEST(Invariants, NoticeEachKindOfBreakage) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below capture nothing and work through the store
    // they are given.
    void (*breakage)(GraphStorage&);
    const char* message;  // a part of the description
  };
  // Each case spoils one place and leaves what repeats it alone. In the first, id 1 takes over the
  // slot of id 2, whose record belongs to node 2. One breakage can upset several facts, so the
  // message also pins down which disagreement is reported.
  const Case cases[] = {
      {"id map points elsewhere",
       [](GraphStorage& s) { Access::node_slots(s)[1] = Access::node_slots(s)[2]; },
       "node id 1 maps to a slot"},
      {"relationship dropped from an outgoing list",
       [](GraphStorage& s) { adjacency(s, 1).erase_outgoing(s.slot_of_relationship(1)); },
       "adjacency lists"},
      {"list entry of another node", [](GraphStorage& s) { push_incoming(s, 1, 3, 3); },
       "incoming list of node 1"},
      {"entry naming the wrong node at the other end",
       [](GraphStorage& s) {
         // Relationship 1 runs from node 1 to node 2. Taking its entry out and putting it back
         // with node 3 keeps the list's length and relationship right, so the far end alone is
         // wrong.
         adjacency(s, 1).erase_outgoing(s.slot_of_relationship(1));
         push_outgoing(s, 1, 1, 3);
       },
       "outgoing list of node 1"},
      {"relationship listed twice", [](GraphStorage& s) { push_outgoing(s, 1, 1, 2); },
       "outgoing list of node 1"},
      {"list out of newest-first order",
       [](GraphStorage& s) {
         // The list reads 3, 2. Taking 2 out and pushing it again makes it read 2, 3: the same
         // entries, each correct, in the wrong order.
         adjacency(s, 3).erase_incoming(s.slot_of_relationship(2));
         push_incoming(s, 3, 2, 2);
       },
       "incoming list of node 3"},
      {"label set member removed behind the node's back",
       [](GraphStorage& s) {
         // Admin has one member, node 2, at position 0. The callback passed to remove does
         // nothing, so node 2's record still claims the label and its place in the set.
         NameIndex& labels = Access::labels(s);
         const LabelCode code = *labels.find("Admin");
         labels.entry(code).members.remove(0, [](Slot, SetPosition) {});
       },
       "label index where it says"},
      {"type changed in the record only",
       [](GraphStorage& s) {
         // KNOWS is a known type, so the record looks valid by itself, but the value bound in
         // sample_store still says SELF.
         Access::graph(s).relationship(s.slot_of_relationship(3)).data.type = *s.find_type("KNOWS");
       },
       "bound value of relationship slot"},
      {"type code never handed out",
       [](GraphStorage& s) {
         // The sample store has met two types, KNOWS and SELF, so 99 stands for no type.
         Access::graph(s).relationship(s.slot_of_relationship(3)).data.type = 99;
       },
       "relationship 3 has an unknown type"},
      {"live count of a type left behind",
       [](GraphStorage& s) { ++Access::relationships_of_type(s).front(); },
       "live relationship count of type code"},
      {"relationship end on a vacant slot",
       [](GraphStorage& s) {
         // Relationship 2 ends at node 3. Its record now points at slot 3, while node 2's outgoing
         // entry still names slot 2.
         Access::graph(s).relationship(s.slot_of_relationship(2)).end = 3;  // the freed slot
       },
       "outgoing list of node 2"},
      {"property changed without forgetting the bound value",
       [](GraphStorage& s) {
         // The record holds a handle, and the block itself lives in the property table. Replacing
         // the block through the table gets round the store's setter, so the bound value keeps the
         // name Ann.
         const PropertyHandle handle = Access::graph(s).node(s.slot_of_node(1)).data.properties;
         PropertyBlock& block = Access::node_properties(s).get(handle);
         block = block_with(block, *s.find_property_key("name"), Value::string("Bo"));
       },
       "bound value of node slot 0 is stale"},
      {"property changed behind a column's back",
       [](GraphStorage& s) {
         (void)s.node_property_column(std::vector<std::string>{"Person"},
                                      *s.find_property_key("name"));
         // The column was built just above from the text Ann. This change makes the bound value
         // stale as well, but the column is the disagreement expected in the message.
         const PropertyHandle handle = Access::graph(s).node(s.slot_of_node(1)).data.properties;
         PropertyBlock& block = Access::node_properties(s).get(handle);
         block = block_with(block, *s.find_property_key("name"), Value::integer(5));
       },
       "property column on name misreads node 1"},
      {"property column filling a slot it does not cover",
       [](GraphStorage& s) {
         (void)s.node_property_column(std::vector<std::string>{"Admin"},
                                      *s.find_property_key("name"));
         // Admin covers node 2 alone, so filing node 1's block puts a true value into a slot
         // outside the column's label.
         Access::columns(s).front()->file(s.slot_of_node(1), s.node_property_block(1));
       },
       "fills node slot 0, which it does not cover"},
      {"property block naming a key never interned",
       [](GraphStorage& s) {
         // The sample store interns two keys, name and since. The writer takes key 300 as given,
         // so the block is well formed and wrong merely in naming a key the store does not know.
         const PropertyHandle handle = Access::graph(s).node(s.slot_of_node(1)).data.properties;
         PropertyBlockWriter writer;
         writer.add(PropertyKey{300}, Value::integer(1));
         Access::node_properties(s).get(handle) = writer.finish();
       },
       "node 1 has a property block with an unknown key"},
      {"two nodes share one property map",
       [](GraphStorage& s) {
         // Copying the handle makes both records refer to one block, where each node must have its
         // own: a later change to one would show in the other.
         auto& graph = Access::graph(s);
         graph.node(s.slot_of_node(3)).data.properties =
             graph.node(s.slot_of_node(1)).data.properties;
       },
       "bad property handle"},
      {"relationship id map points elsewhere",
       [](GraphStorage& s) {
         // Slot 1 holds relationship 2, so looking up id 1 finds a record with another id, and the
         // map accounts for one relationship fewer than are live.
         Access::relationship_ids(s).misplace_for_test(1, s.slot_of_relationship(2));
       },
       "live relationship count differs from the id map"},
      {"relationship property left in a slot no relationship holds",
       [](GraphStorage& s) {
         // Relationships fill slots 0 to 2, so slot 3 has no owner for this property.
         PropertyCells& cells = Access::relationship_properties(s);
         PropertyBlock block =
             block_with(PropertyBlock{}, *s.find_property_key("since"), Value::integer(1));
         // reserve reads the block to make room for it, so it has to come before the move in the
         // next call empties it.
         cells.reserve(3, block);
         cells.put(3, std::move(block));
       },
       "relationship property cell of slot 3 is vacant but not empty"},
      {"relationship property changed without forgetting the bound value",
       [](GraphStorage& s) {
         // The year goes from 2020 to 1999 in the cell while the bound value still says 2020. The
         // new block is built in a local from the old one before put replaces it.
         PropertyCells& cells = Access::relationship_properties(s);
         const Slot slot = s.slot_of_relationship(1);
         PropertyBlock block =
             block_with(*cells.get(slot), *s.find_property_key("since"), Value::integer(1999));
         cells.reserve(slot, block);
         cells.put(slot, std::move(block));
       },
       "bound value of relationship slot 0 is stale"},
      {"relationship property block naming a key never interned",
       [](GraphStorage& s) {
         // Relationship 2, in slot 1, had no properties. The value is a Float, so this also covers
         // a block too big to be kept in the cell itself.
         PropertyCells& cells = Access::relationship_properties(s);
         PropertyBlockWriter writer;
         writer.add(PropertyKey{300}, Value::floating(1.0));
         PropertyBlock block = writer.finish();
         cells.reserve(1, block);
         cells.put(1, std::move(block));
       },
       "relationship property cell of slot 1 holds a block with an unknown key"},
      {"property index recording a wrong position in a bucket",
       [](GraphStorage& s) {
         (void)s.nodes_with_labels_where(std::vector<std::string>{"Person"}, "name",
                                         Value::string("Ann"));
         // The lookup above builds the index. Node 1 is the one Person named Ann, so it sits at
         // position 0 of its bucket and 1 points past the end.
         Access::indexes(s).front().positions.at(s.slot_of_node(1)) = 1;
       },
       "misplaces node 1 in its bucket"},
      {"property index placing a slot it does not file",
       [](GraphStorage& s) {
         (void)s.nodes_with_labels_where(std::vector<std::string>{"Person"}, "name",
                                         Value::string("Ann"));
         // positions is read by slot, so one more entry claims a place for a slot the index has
         // not filed.
         Access::indexes(s).front().positions.push_back(0);
       },
       "places slots it does not file"},
      {"node slot freed with its id still mapped",
       [](GraphStorage& s) {
         (void)Access::graph(s).remove_relationship(s.slot_of_relationship(2));
         (void)Access::graph(s).remove_relationship(s.slot_of_relationship(3));
         (void)Access::graph(s).remove_node(s.slot_of_node(3));
       },
       "node id 3 maps to a slot"},
  };
  // The untouched sample must pass, or a case below could succeed on a fault that was there before
  // its breakage.
  expect_sound(sample_store());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case keeps one breakage from hiding or causing the next.
    GraphStorage store = sample_store();
    c.breakage(store);
    auto checked = store.check_invariants();
    // Stops here if the breakage went unnoticed, since the next line reads an error that exists
    // only when the check failed.
    ASSERT_FALSE(checked.has_value());
    EXPECT_NE(checked.error().find(c.message), std::string::npos) << checked.error();
  }
}

}  // namespace
}  // namespace tarn
