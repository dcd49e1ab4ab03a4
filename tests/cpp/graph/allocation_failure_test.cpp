// Every change of the store under allocation failure: the n-th allocation of the call throws,
// for n = 0, 1, 2, ... until the call gets through. Each failed call must leave the store
// exactly as it was, and the call repeated afterwards must give the same store as one that
// never failed (so no id was used and no index entry was left behind).
//
// The binary's operator new (allocation_hooks.cpp) fails only while a test has armed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "allocation_hooks.h"
#include "graph/storage.h"
#include "property_maps.h"
#include "value_shape.h"

namespace tarn {
namespace {

using testing::properties_of;
using testing::shape;

const std::vector<std::string> kLabels = {"A", "B", "New"};
const std::vector<std::string> kTypes = {"R", "S", "NewType"};

// Everything a caller can observe, as text.
std::string describe(const GraphStorage& store) {
  std::string out = "nodes " + std::to_string(store.node_count()) + ", relationships " +
                    std::to_string(store.relationship_count()) + "\n";
  for (NodeId id : store.all_nodes()) {
    auto node = store.get_node(id);
    out += "node " + std::to_string(id) + " slot " + std::to_string(store.slot_of_node(id)) + ":";
    for (const std::string& label : node->labels) out += " :" + label;
    out += " " + shape(node->properties.entries()) + " out";
    for (const Neighbour& n : store.outgoing_relationships(id)) {
      out += " " + std::to_string(n.relationship) + "->" + std::to_string(n.node);
    }
    out += " in";
    for (const Neighbour& n : store.incoming_relationships(id)) {
      out += " " + std::to_string(n.relationship) + "<-" + std::to_string(n.node);
    }
    out += "\n";
  }
  for (RelationshipId id = 1; id < 20; ++id) {
    if (auto rel = store.get_relationship(id)) {
      out += "relationship " + std::to_string(id) + " slot " +
             std::to_string(store.slot_of_relationship(id)) + " :" + rel->rel_type + " " +
             shape(rel->properties.entries()) + "\n";
    }
  }
  for (const std::string& label : kLabels) {
    out += "label " + label + (store.label_known(label) ? " known:" : " unknown:");
    for (NodeId id : store.nodes_with_label(label)) out += " " + std::to_string(id);
    out += "\n";
  }
  for (const std::string& type : kTypes) {
    out += "type " + type + (store.type_known(type) ? " known:" : " unknown:");
    for (RelationshipId id : store.relationships_with_type(type)) out += " " + std::to_string(id);
    out += "\n";
  }
  return out;
}

// Nodes 1 (A, props), 2 (A, B), 3 (no labels) and relationships 1: 1->2 R (props), 2: 2->2 S,
// 3: 3->1 R; node 4 was deleted, so one node slot is free.
void build_fixture(GraphStorage& store) {
  std::vector<std::string> a{"A"};
  std::vector<std::string> ab{"A", "B"};
  store.insert_node(a, properties_of({{"x", Value::integer(1)}, {"y", Value::string("y")}}));
  store.insert_node(ab, PropertyMap{});
  store.insert_node({}, PropertyMap{});
  store.insert_node(ab, PropertyMap{});
  (void)store.insert_relationship(1, 2, "R", properties_of({{"w", Value::floating(0.5)}}));
  (void)store.insert_relationship(2, 2, "S", PropertyMap{});
  (void)store.insert_relationship(3, 1, "R", PropertyMap{});
  (void)store.delete_node(4);
}

struct Change {
  const char* name;
  std::function<void(GraphStorage&)> apply;
  std::function<void(GraphStorage&)> prepare = [](GraphStorage&) {};  // runs before arming
  bool allocates = true;  // false for changes that need no memory and so cannot fail
};

void nothing(GraphStorage&) {}

TEST(AllocationFailure, EveryChangeGivesTheStrongGuarantee) {
  const std::vector<std::string> new_labels{"New", "A", "New"};
  const Change changes[] = {
      {"insert_node",
       [&](GraphStorage& s) {
         s.insert_node(new_labels, properties_of({{"p", Value::list({Value::integer(1)})}}));
       }},
      {"insert_node into a new slot",
       [&](GraphStorage& s) { s.insert_node(new_labels, PropertyMap{}); },
       [](GraphStorage& s) { s.insert_node({}, PropertyMap{}); }},
      {"insert_relationship",
       [](GraphStorage& s) {
         (void)s.insert_relationship(3, 3, "NewType", properties_of({{"q", Value()}}));
       }},
      // The properties encoded by the caller, the type named by the code the store gave it.
      {"insert_encoded_relationship of a known type",
       [](GraphStorage& s) {
         PropertyBlockWriter writer;
         writer.add(s.intern_property_key("q"), Value::integer(1));
         (void)s.insert_encoded_relationship(3, 3, *s.find_type("S"), writer.finish());
       }},
      {"add_label", [](GraphStorage& s) { (void)s.add_label(3, "New"); }},
      {"add_label known", [](GraphStorage& s) { (void)s.add_label(3, "B"); }, nothing, false},
      {"remove_label", [](GraphStorage& s) { (void)s.remove_label(2, "A"); }, nothing, false},
      {"set_node_property new key",
       [](GraphStorage& s) {
         (void)s.set_node_property(1, "z", value_to_property(Value::string("zz")));
       }},
      // A new key goes into the key index's spare room, and a small block into the record's
      // own: nothing to allocate.
      {"set_node_property first key",
       [](GraphStorage& s) {
         (void)s.set_node_property(3, "z", value_to_property(Value::integer(2)));
       },
       nothing, false},
      // The fixture's 3 keys and these 9 fill the key index to its bound: the next new key
      // grows it.
      {"set_node_property growing the key index",
       [](GraphStorage& s) {
         (void)s.set_node_property(3, "z", value_to_property(Value::integer(2)));
       },
       [](GraphStorage& s) {
         for (int i = 0; i < 9; ++i) {
           (void)s.set_node_property(2, "k" + std::to_string(i), value_to_property(Value()));
         }
       }},
      {"set_node_property existing key",
       [](GraphStorage& s) {
         (void)s.set_node_property(1, "x", value_to_property(Value::integer(5)));
       },
       nothing, false},
      {"set_relationship_property",
       [](GraphStorage& s) {
         (void)s.set_relationship_property(1, "v", value_to_property(Value::integer(5)));
       },
       nothing, false},
      // A small block under a known key goes into the relationship's own cell, which the
      // fixture's relationships already have: nothing to allocate.
      {"set_relationship_property kept in the cell",
       [](GraphStorage& s) {
         (void)s.set_relationship_property(3, "w", value_to_property(Value::integer(5)));
       },
       nothing, false},
      {"set_relationship_property outgrowing the cell",
       [](GraphStorage& s) {
         (void)s.set_relationship_property(3, "t", value_to_property(Value::string("text")));
       },
       [](GraphStorage& s) {
         (void)s.set_relationship_property(3, "k", value_to_property(Value::integer(5)));
       }},
      {"replace_relationship_properties into the cell",
       [](GraphStorage& s) {
         s.replace_relationship_properties(1, properties_of({{"k", Value::integer(1)}}));
       }},
      // Its id and slot no longer rise together: the id map lists that run id by id.
      {"insert_relationship into a freed slot",
       [](GraphStorage& s) { (void)s.insert_relationship(1, 3, "R", PropertyMap{}); },
       [](GraphStorage& s) { (void)s.delete_relationship(2); }},
      {"insert_relationship opening a new range of cells",
       [](GraphStorage& s) {
         (void)s.insert_relationship(1, 3, "R", properties_of({{"k", Value::integer(1)}}));
       },
       [](GraphStorage& s) {
         for (int i = 0; i < 4093; ++i) (void)s.insert_relationship(1, 3, "S", PropertyMap{});
       }},
      // What is left fits inside the record's block: nothing to allocate.
      {"remove_node_property", [](GraphStorage& s) { (void)s.remove_node_property(1, "x"); },
       nothing, false},
      {"remove_node_property leaving a block on the heap",
       [](GraphStorage& s) { (void)s.remove_node_property(3, "b"); },
       [](GraphStorage& s) {
         s.replace_node_properties(3, properties_of({{"a", Value::string("longer than a block")},
                                                     {"b", Value::integer(1)}}));
       }},
      {"remove_relationship_property",
       [](GraphStorage& s) { (void)s.remove_relationship_property(1, "w"); }, nothing, false},
      {"replace_node_properties",
       [](GraphStorage& s) {
         s.replace_node_properties(3, properties_of({{"k", Value::integer(1)}}));
       }},
      // The copy it returns is built before the change.
      {"delete_relationship", [](GraphStorage& s) { (void)s.delete_relationship(1); }},
      {"delete_node", [](GraphStorage& s) { (void)s.delete_node(3); },
       [](GraphStorage& s) { (void)s.delete_relationship(3); }, false},
      {"detach_delete_node", [](GraphStorage& s) { (void)s.detach_delete_node(2); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    GraphStorage reference;
    build_fixture(reference);
    change.prepare(reference);
    change.apply(reference);
    const std::string expected = describe(reference);

    int failures = 0;
    for (long n = 0;; ++n) {
      GraphStorage store;
      build_fixture(store);
      change.prepare(store);
      const std::string before = describe(store);
      bool failed = false;
      fail_allocation_after(n);
      try {
        change.apply(store);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      fail_allocation_after(-1);
      if (!failed) {
        EXPECT_EQ(describe(store), expected);
        break;
      }
      ++failures;
      ASSERT_EQ(describe(store), before) << "after failing allocation " << n;
      auto sound = store.check_invariants();
      ASSERT_TRUE(sound.has_value()) << "after failing allocation " << n << ": " << sound.error();
      change.apply(store);
      ASSERT_EQ(describe(store), expected) << "retried after failing allocation " << n;
    }
    EXPECT_EQ(failures > 0, change.allocates);
  }
}

}  // namespace
}  // namespace tarn
