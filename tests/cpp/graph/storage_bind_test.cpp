// The store's reads for pattern matching: shared values that later changes do not reach,
// property tests in place, label candidates and relationship walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

TEST(SharedValues, BindingAgainSharesAndAllocatesNothing) {
  GraphStorage store;
  std::vector<std::string> labels{"Person"};
  NodeId a = store.insert_node(labels, properties_of({{"name", Value::string("Ann")}}));
  NodeId b = store.insert_node({}, PropertyMap{});
  RelationshipId r = store.insert_relationship(a, b, "KNOWS", PropertyMap{}).value();
  // These first bindings may allocate, which is why they come before the counter is read. They
  // also stay held to the end, so the loop can compare addresses with them.
  auto first_node = store.shared_node_value(a);
  auto first_rel = store.shared_relationship_value(r);
  ASSERT_TRUE(first_node && first_rel);

  // Between the two readings nothing may allocate, and that includes wrapping the shared pointer
  // in a Value: the wrapper has to take over the pointer it is given, as the address checks in the
  // loop confirm.
  const long before = allocations_so_far();
  for (int i = 0; i < 100; ++i) {
    Value node = Value::shared_node(store.shared_node_value(a));
    Value rel = Value::shared_relationship(store.shared_relationship_value(r));
    ASSERT_EQ(node.as_node(), first_node.get());
    ASSERT_EQ(rel.as_relationship(), first_rel.get());
  }
  EXPECT_EQ(allocations_so_far() - before, 0);

  EXPECT_EQ(first_rel->start_node_id, a);
  EXPECT_EQ(first_rel->end_node_id, b);
  EXPECT_EQ(first_rel->rel_type, "KNOWS");
  // An id that was never given out yields a null pointer, so a caller must test the result before
  // using it.
  EXPECT_EQ(store.shared_node_value(99), nullptr);
  EXPECT_EQ(store.shared_relationship_value(99), nullptr);
}

// Each change gives the next binding a fresh value and leaves values bound before untouched.
TEST(SharedValues, ChangesReachOnlyLaterBindings) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and get the store and
    // node as arguments. They return void because ASSERT_TRUE needs that; a failed assert leaves
    // only the lambda, and the checks after the change still run.
    void (*change)(GraphStorage&, NodeId);
    const char* properties_after;
    std::vector<std::string> labels_after;
  };
  const Case cases[] = {
      {"set",
       [](GraphStorage& s, NodeId n) {
         ASSERT_TRUE(s.set_node_property(n, "age", value_to_property(Value::integer(41))));
       },
       R"({name: "Ann", age: 41})",
       {"Person"}},
      {"remove property",
       [](GraphStorage& s, NodeId n) { ASSERT_TRUE(s.remove_node_property(n, "age")); },
       R"({name: "Ann"})",
       {"Person"}},
      {"replace",
       [](GraphStorage& s, NodeId n) {
         ASSERT_TRUE(s.replace_node_properties(n, properties_of({{"k", Value::integer(1)}})));
       },
       "{k: 1}",
       {"Person"}},
      {"add label",
       [](GraphStorage& s, NodeId n) { ASSERT_TRUE(s.add_label(n, "Admin")); },
       R"({name: "Ann", age: 40})",
       {"Person", "Admin"}},
      {"remove label",
       [](GraphStorage& s, NodeId n) { ASSERT_TRUE(s.remove_label(n, "Person")); },
       R"({name: "Ann", age: 40})",
       {}},
  };
  // Every case starts from a new store holding one Person with name Ann and age 40, so no case
  // sees the change of another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphStorage store;
    std::vector<std::string> labels{"Person"};
    NodeId n = store.insert_node(
        labels, properties_of({{"name", Value::string("Ann")}, {"age", Value::integer(40)}}));
    // Binding before the change is what gives the store a value it could wrongly hand out again.
    // The old value is then checked after the new one was bound, so a change made in place would
    // show in either.
    auto before = store.shared_node_value(n);
    c.change(store, n);
    auto after = store.shared_node_value(n);
    EXPECT_EQ(shape(*before->properties), R"({name: "Ann", age: 40})");
    EXPECT_EQ(before->labels, labels);
    EXPECT_EQ(shape(*after->properties), c.properties_after);
    EXPECT_EQ(after->labels, c.labels_after);
    EXPECT_TRUE(store.check_invariants().has_value());
  }
}

TEST(SharedValues, RelationshipChangesAndSlotReuse) {
  GraphStorage store;
  NodeId a = store.insert_node({}, PropertyMap{});
  // The relationship runs from the node to itself, so detaching that one node later removes both
  // records, and both lookups must then give null.
  RelationshipId r =
      store.insert_relationship(a, a, "T", properties_of({{"w", Value::integer(1)}})).value();
  auto before = store.shared_relationship_value(r);
  ASSERT_TRUE(store.set_relationship_property(r, "w", value_to_property(Value::integer(2))));
  EXPECT_EQ(shape(*before->properties), "{w: 1}");
  EXPECT_EQ(shape(*store.shared_relationship_value(r)->properties), "{w: 2}");

  // A deleted record's value is gone with it; the record that reuses the slot gets its own.
  auto old_node = store.shared_node_value(a);
  ASSERT_TRUE(store.detach_delete_node(a));
  EXPECT_EQ(store.shared_node_value(a), nullptr);
  EXPECT_EQ(store.shared_relationship_value(r), nullptr);
  NodeId c = store.insert_node({}, properties_of({{"fresh", Value::boolean(true)}}));
  // The new node has to land in the freed slot 0, or the checks below would say nothing about a
  // value left behind under that slot.
  ASSERT_EQ(store.slot_of_node(c), 0u);
  EXPECT_EQ(store.shared_node_value(c)->id, c);
  EXPECT_EQ(shape(*store.shared_node_value(c)->properties), "{fresh: true}");
  // The store has dropped its reference, but this one still owns the old value, so it stays
  // readable after its record is gone.
  EXPECT_EQ(old_node->id, a);
}

// The store holds a bounded number of values: one whose place another record's value took
// stays shared while something holds it until the statement ends, then is let go and built
// again, equal, on the next binding.
TEST(SharedValues, TheStoreHoldsABoundedNumber) {
  constexpr std::size_t kHeld = SnapshotCache<NodeValue>::kMaxEntries;
  GraphStorage store;
  std::vector<std::string> labels{"Person"};
  // One node more than the store holds values for. Ids start at 1 while i starts at 0, so node 1
  // carries i = 0 and node 1 + kHeld carries i = kHeld.
  for (std::size_t i = 0; i <= kHeld; ++i) {
    store.insert_node(labels, properties_of({{"i", Value::integer(static_cast<long>(i))}}));
  }
  const NodeId first = 1;
  const NodeId same_place = 1 + kHeld;  // its slot shares the first one's low bits
  // The rest of the test rests on these two nodes competing for one place, which needs their slots
  // to lie exactly kHeld apart. If slots were given out differently, this stops the test before it
  // checks something else.
  ASSERT_EQ(store.slot_of_node(same_place) - store.slot_of_node(first), kHeld);
  auto held = store.shared_node_value(first);
  EXPECT_EQ(store.shared_node_value(first), held);
  EXPECT_EQ(held.use_count(), 2);  // this test's copy and the store's
  // Binding the second node takes the place of the first one's value. That value is still held
  // here, so the next binding of the first node must find it again and not build a second one.
  auto other = store.shared_node_value(same_place);
  EXPECT_EQ(store.shared_node_value(first), held);  // set aside, still shared
  EXPECT_TRUE(store.check_invariants().has_value());
  // Ending the statement drops the store's references to values set aside: the count falls from 2
  // to 1, leaving only this test's copy.
  store.end_statement();
  EXPECT_EQ(held.use_count(), 1);
  auto again = store.shared_node_value(first);
  // The old value is still alive, so a newly built one cannot have its address; different pointers
  // therefore prove that it was built again.
  EXPECT_NE(again, held);
  EXPECT_EQ(shape(*again->properties), shape(*held->properties));
  EXPECT_EQ(again->labels, held->labels);
  EXPECT_EQ(shape(*other->properties), "{i: " + std::to_string(kHeld) + "}");

  // A change forgets a value set aside as well.
  auto pushed = store.shared_node_value(same_place);  // takes the place back, `again` aside
  // The value for the first node is now only among those set aside. If the change cleared just its
  // regular place, the next binding would return the old i = 0 where -1 is expected.
  ASSERT_TRUE(store.set_node_property(first, "i", value_to_property(Value::integer(-1))));
  EXPECT_EQ(shape(*store.shared_node_value(first)->properties), "{i: -1}");
  EXPECT_EQ(shape(*again->properties), "{i: 0}");
  EXPECT_TRUE(store.check_invariants().has_value());
}

// Binding more records than the store holds values for refills values nothing else holds: each
// binding shows its own record whatever shape the value had before, and a value still held
// elsewhere is never touched.
TEST(SharedValues, RefilledValuesShowTheirOwnRecord) {
  constexpr std::size_t kHeld = SnapshotCache<NodeValue>::kMaxEntries;
  GraphStorage store;
  const std::vector<std::vector<std::string>> label_sets{{}, {"A"}, {"A", "B"}};
  // The periods 4, 3 and 5 give neighbouring records different shapes. Record 4 has label A and no
  // properties at all, while record 15 has i, s and l but no labels. A refill thus has to drop old
  // fields as well as write new ones.
  for (std::size_t i = 0; i < 3 * kHeld; ++i) {
    std::vector<std::pair<std::string, Value>> properties;
    if (i % 4 != 0) properties.emplace_back("i", Value::integer(static_cast<long>(i)));
    if (i % 3 == 0) properties.emplace_back("s", Value::string("text " + std::to_string(i)));
    if (i % 5 == 0) properties.emplace_back("l", Value::list({Value::integer(1)}));
    store.insert_node(label_sets[i % 3], properties_of(properties));
  }
  // Relationship i joins nodes 1 + i and 2 + i. The last one reaches node 2 * kHeld + 1, which
  // exists because three times kHeld nodes were made. Type names of different length and maps that
  // come and go vary what a refill must replace.
  for (std::size_t i = 0; i < 2 * kHeld; ++i) {
    (void)store.insert_relationship(
        1 + i, 2 + i, i % 3 ? "T" : "LONGER_TYPE_NAME",
        i % 2 ? properties_of({{"w", Value::integer(1)}}) : PropertyMap{});
  }
  // All fields go into one text, so a label or property left over from the record that used the
  // value before shows up as a difference. The property map is dereferenced without a test, so it
  // must be present even for a node without properties.
  auto node_shape = [](const NodeValue& node) {
    std::string out = std::to_string(node.id);
    for (const std::string& label : node.labels) out += ":" + label;
    return out + " " + shape(*node.properties);
  };
  auto relationship_shape = [](const RelationshipValue& rel) {
    return std::to_string(rel.id) + " " + rel.rel_type + " " + std::to_string(rel.start_node_id) +
           "->" + std::to_string(rel.end_node_id) + " " + shape(*rel.properties);
  };
  // Every seventh value of the first round is kept, together with its text at the time of binding.
  // The text is needed because comparing a value with itself later could not reveal that it had
  // been overwritten.
  std::vector<std::shared_ptr<const NodeValue>> held_nodes;
  std::vector<std::string> held_shapes;
  // The second round starts with the store already full from the first and meets the held values
  // along the way. Ids can be counted from 1 to the number of records because nothing is deleted
  // in this test.
  for (int round = 0; round < 2; ++round) {
    for (NodeId id = 1; id <= store.node_count(); ++id) {
      auto bound = store.shared_node_value(id);
      ASSERT_EQ(node_shape(*bound), node_shape(*store.node_value(id)));
      if (round == 0 && id % 7 == 0) {
        held_nodes.push_back(bound);
        held_shapes.push_back(node_shape(*bound));
      }
    }
    for (RelationshipId id = 1; id <= store.relationship_count(); ++id) {
      ASSERT_EQ(relationship_shape(*store.shared_relationship_value(id)),
                relationship_shape(*store.relationship_value(id)));
    }
  }
  // Checked only after both rounds, when the store has had to find room for many other records
  // while these values were held.
  for (std::size_t i = 0; i < held_nodes.size(); ++i) {
    EXPECT_EQ(node_shape(*held_nodes[i]), held_shapes[i]);
  }
  EXPECT_TRUE(store.check_invariants().has_value());
}

// Records whose small properties are equal byte for byte share one decoded map; any difference
// (a value, a key, the order, a boxed value) gets a map of its own.
TEST(SharedValues, EqualSmallPropertiesShareOneMap) {
  GraphStorage store;
  const NodeId n = store.insert_node({}, PropertyMap{});
  // Makes a loop on the one node and returns the property pointer of its bound value. The
  // comparisons below are therefore of addresses, not contents, and keeping the first map alive
  // rules out an address being used again. Ids follow the order of the calls, which the changes
  // further down rely on.
  auto relationship = [&](std::vector<std::pair<std::string, Value>> properties) {
    const RelationshipId id =
        store.insert_relationship(n, n, "T", properties_of(std::move(properties))).value();
    return store.shared_relationship_value(id)->properties;
  };
  const auto first = relationship({{"since", Value::integer(2001)}, {"ok", Value::boolean(true)}});
  EXPECT_EQ(relationship({{"since", Value::integer(2001)}, {"ok", Value::boolean(true)}}), first);
  EXPECT_NE(relationship({{"since", Value::integer(2002)}, {"ok", Value::boolean(true)}}), first);
  EXPECT_NE(relationship({{"ok", Value::boolean(true)}, {"since", Value::integer(2001)}}), first);
  // 2001.0 equals 2001 as a number but is stored in other bytes. Sharing by numeric equality would
  // give this record an integer where a floating value was stored.
  EXPECT_NE(relationship({{"since", Value::floating(2001.0)}, {"ok", Value::boolean(true)}}),
            first);
  const std::string long_text(60, 'x');
  const auto boxed = relationship({{"s", Value::string(long_text)}});
  // Equal text is not enough for sharing here: the two long strings read the same, yet each record
  // gets its own map.
  EXPECT_NE(relationship({{"s", Value::string(long_text)}}), boxed);
  EXPECT_EQ(shape(*first), "{since: 2001, ok: true}");

  // A change gives the changed record a map of its own and leaves the shared one as it was.
  ASSERT_TRUE(store.set_relationship_property(1, "since", value_to_property(Value::integer(7))));
  EXPECT_EQ(shape(*store.shared_relationship_value(1)->properties), "{since: 7, ok: true}");
  EXPECT_EQ(shape(*store.shared_relationship_value(2)->properties), "{since: 2001, ok: true}");
  EXPECT_EQ(shape(*first), "{since: 2001, ok: true}");
  EXPECT_TRUE(store.check_invariants().has_value());
}

TEST(PropertyTests, CompareAsPatternMaps) {
  GraphStorage store;
  // One node carries a property of each kind that is compared, so every case below differs only in
  // the key and the wanted value.
  NodeId n = store.insert_node(
      {}, properties_of({{"i", Value::integer(1)},
                         {"f", Value::floating(2.0)},
                         {"s", Value::string("x")},
                         {"nan", Value::floating(std::nan(""))},
                         {"list", Value::list({Value::integer(1), Value::floating(2.0)})}}));
  struct Case {
    const char* key;
    Value wanted;
    bool expected;
  };
  // Integers and floating values compare by number, so 1 matches 1.0, also inside a list, but the
  // number 1 never matches the text "1". NaN does not match even NaN, and a null entry is refused
  // when the key holds a value.
  const Case cases[] = {
      {"i", Value::integer(1), true},
      {"i", Value::floating(1.0), true},
      {"f", Value::integer(2), true},
      {"i", Value::string("1"), false},
      {"s", Value::string("x"), true},
      {"s", Value::string("X"), false},
      {"absent", Value::null(), true},  // a null entry matches an absent key
      {"i", Value::null(), false},
      {"absent", Value::integer(1), false},
      {"nan", Value::floating(std::nan("")), false},
      {"list", Value::list({Value::floating(1.0), Value::integer(2)}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + shape(c.wanted));
    EXPECT_EQ(store.node_property_equals(n, c.key, c.wanted), c.expected);
  }
  // A missing node is not treated like a missing key: the same null entry that matches an absent
  // property on an existing node matches nothing when there is no node.
  EXPECT_FALSE(store.node_property_equals(99, "absent", Value::null()));
  // An absent key reads as no value at all, which keeps it distinct from a property that holds
  // null.
  EXPECT_EQ(store.node_property(n, "absent"), std::nullopt);
  EXPECT_EQ(shape(*store.node_property(n, "s")), "\"x\"");

  RelationshipId r =
      store.insert_relationship(n, n, "T", properties_of({{"w", Value::integer(3)}})).value();
  EXPECT_TRUE(store.relationship_property_equals(r, "w", Value::floating(3.0)));
  EXPECT_FALSE(store.relationship_property_equals(r, "w", Value::null()));
  EXPECT_FALSE(store.relationship_property_equals(r + 1, "w", Value::integer(3)));
}

TEST(LabelCandidates, IntersectionFromTheSmallestSet) {
  GraphStorage store;
  const std::vector<std::string> a{"A"}, ab{"A", "B"}, b{"B"};
  std::vector<NodeId> with_a, with_ab;
  // Ten nodes have only A, three have both labels and one has only B, so A's set has 13 members
  // and B's has 4. Nodes with both labels go into both expected lists, since a search for A must
  // find them too.
  for (int i = 0; i < 10; ++i) with_a.push_back(store.insert_node(a, PropertyMap{}));
  for (int i = 0; i < 3; ++i) {
    with_ab.push_back(store.insert_node(ab, PropertyMap{}));
    with_a.push_back(with_ab.back());
  }
  store.insert_node(b, PropertyMap{});
  store.insert_node({}, PropertyMap{});

  const std::vector<std::string> query_ab{"A", "B"}, query_ba{"B", "A"}, unknown{"A", "Z"};
  EXPECT_EQ(store.nodes_with_labels(query_ab), with_ab);
  // The result may not depend on the order in which the labels are named.
  EXPECT_EQ(store.nodes_with_labels(query_ba), with_ab);
  // The count is an upper bound taken from one set, not the number of matches: it says 4 although
  // only three nodes carry both labels.
  EXPECT_EQ(store.label_candidate_count(query_ab), 4u);  // B's set: three AB and one B
  EXPECT_EQ(store.nodes_with_labels(a), with_a);
  EXPECT_TRUE(store.nodes_with_labels(unknown).empty());
  // A label that no node carries brings the bound down to 0, even though 13 nodes carry the other
  // one.
  EXPECT_EQ(store.label_candidate_count(unknown), 0u);
  // An empty label list sets no condition, so it gives all nodes, not none.
  EXPECT_EQ(store.nodes_with_labels({}), store.all_nodes());

  // A visitor returning false stops the walk.
  std::vector<NodeId> first_two;
  // The node for which the visitor returns false has already been visited, so two ids are
  // recorded, not one. Visitors that return nothing, as used in the next test, walk to the end.
  store.for_each_node_with_labels(a, [&](NodeId id) {
    first_two.push_back(id);
    return first_two.size() < 2;
  });
  EXPECT_EQ(first_two, (std::vector<NodeId>{with_a[0], with_a[1]}));
}

// The slot walk meets the id walk's nodes in its order, each slot the node's own, also once
// deletions left holes and a new node reused a freed slot.
TEST(LabelCandidates, SlotWalkFollowsTheIdWalk) {
  GraphStorage store;
  const std::vector<std::string> a{"A"}, ab{"A", "B"};
  std::vector<NodeId> made;
  for (int i = 0; i < 12; ++i)
    made.push_back(store.insert_node(i % 3 == 0 ? ab : a, PropertyMap{}));
  store.insert_node({}, PropertyMap{});
  // Node 1 has only A and node 6 has both labels, so the two deletions leave holes in A's set and
  // in B's.
  ASSERT_TRUE(store.delete_node(made[1]).has_value());
  ASSERT_TRUE(store.delete_node(made[6]).has_value());
  store.insert_node(ab, PropertyMap{});  // into a freed slot

  const std::vector<std::vector<std::string>> queries{{},         {"A"},      {"B"},
                                                      {"A", "B"}, {"B", "A"}, {"A", "Z"}};
  for (const std::vector<std::string>& labels : queries) {
    SCOPED_TRACE(labels.empty() ? std::string("(none)") : labels.front() + "/" + labels.back());
    std::vector<Slot> expected;
    // The id walk is the reference: each id it yields is turned into its slot, and the slot walk
    // must give the same list in the same order.
    store.for_each_node_with_labels(labels,
                                    [&](NodeId id) { expected.push_back(store.slot_of_node(id)); });
    std::vector<Slot> slots;
    store.for_each_node_slot_with_labels(labels, [&](Slot slot) { slots.push_back(slot); });
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(slots.size(), store.nodes_with_labels(labels).size());

    std::vector<Slot> first_two;  // a visitor returning false stops the walk
    store.for_each_node_slot_with_labels(labels, [&](Slot slot) {
      first_two.push_back(slot);
      return first_two.size() < 2;
    });
    // Cut to two at most. A plain resize(2) would lengthen a shorter list with zero slots, and the
    // query for A and Z finds nothing at all.
    expected.resize(std::min<std::size_t>(expected.size(), 2));
    EXPECT_EQ(first_two, expected);
  }
}

// A few nodes put in the walk's order are the walk's nodes among them, each once, whatever
// order the labels were added in, once removals, deletions and reused slots reordered things.
TEST(LabelCandidates, FewNodesInTheWalksOrder) {
  GraphStorage store;
  std::vector<NodeId> made;
  for (int i = 0; i < 16; ++i) made.push_back(store.insert_node({}, PropertyMap{}));
  // The labels are added out of id order, and B in another order than A, so a result merely sorted
  // by id or kept in the order of adding cannot be taken for the walk's order by chance.
  for (const int i : {9, 2, 14, 5, 0, 11, 7, 3, 12}) ASSERT_TRUE(store.add_label(made[i], "A"));
  for (const int i : {3, 12, 0, 9}) ASSERT_TRUE(store.add_label(made[i], "B"));
  // Node 2 loses label A and gets it back after node 5 has been deleted, so its membership is
  // newer than the others although its id is low.
  ASSERT_TRUE(store.remove_label(made[2], "A").has_value());
  ASSERT_TRUE(store.delete_node(made[5]).has_value());
  ASSERT_TRUE(store.add_label(made[2], "A"));
  const std::vector<std::string> both{"A", "B"};
  made.push_back(store.insert_node(both, PropertyMap{}));  // into a freed slot

  // Repeats, a deleted node, one without the labels, and one never made.
  const std::vector<NodeId> few{made[12], made[2],  made[16], made[5], made[0], made[12],
                                made[1],  made[14], made[9],  made[3], 999};
  const std::vector<std::vector<std::string>> queries{{}, {"A"}, {"B"}, {"B", "A"}, {"Z"}};
  for (const std::vector<std::string>& labels : queries) {
    SCOPED_TRACE(labels.empty() ? std::string("(none)") : labels.front() + "/" + labels.back());
    std::vector<NodeId> expected;
    // The expected list is the full walk filtered by the few, so order and uniqueness come from
    // the walk. For labels B and A, five remain: nodes 0, 3, 9, 12 and 16, with 12 named once
    // although it was passed twice.
    store.for_each_node_with_labels(labels, [&](NodeId id) {
      if (std::find(few.begin(), few.end(), id) != few.end()) expected.push_back(id);
    });
    EXPECT_EQ(store.in_walk_order(labels, few), expected);
  }
}

TEST(RelationshipWalk, DirectionsTypesAndSelfLoops) {
  GraphStorage store;
  NodeId a = store.insert_node({}, PropertyMap{});
  NodeId b = store.insert_node({}, PropertyMap{});
  // The order of creation matters, since the walks below list the newest relationship first: r1,
  // s1, the loop, then r2.
  RelationshipId r1 = store.insert_relationship(a, b, "R", PropertyMap{}).value();
  RelationshipId s1 = store.insert_relationship(b, a, "S", PropertyMap{}).value();
  RelationshipId loop = store.insert_relationship(a, a, "R", PropertyMap{}).value();
  RelationshipId r2 = store.insert_relationship(a, b, "R", PropertyMap{}).value();

  auto walk = [&](NodeId id, Direction direction, std::vector<std::string> types) {
    std::vector<RelationshipId> seen;
    // Besides collecting ids, each visit checks that start and end are the relationship's own
    // endpoints. They must not be swapped when the walk reaches it from its end node.
    store.for_each_relationship(id, direction, store.type_filter(types),
                                [&](const Incident& incident) {
                                  EXPECT_EQ(store.relationship_endpoints(incident.relationship),
                                            (Endpoints{incident.start, incident.end}));
                                  seen.push_back(incident.relationship);
                                });
    return seen;
  };
  using Ids = std::vector<RelationshipId>;
  EXPECT_EQ(walk(a, Direction::Outgoing, {}), (Ids{r2, loop, r1}));
  EXPECT_EQ(walk(a, Direction::Incoming, {}), (Ids{loop, s1}));
  // Both directions means the outgoing list followed by the incoming one, so a self-loop is
  // visited twice. A caller that wants it once has to skip the repeat itself.
  EXPECT_EQ(walk(a, Direction::Both, {}), (Ids{r2, loop, r1, loop, s1}));
  EXPECT_EQ(walk(a, Direction::Both, {"S"}), (Ids{s1}));
  // Naming S adds nothing here because the only S relationship comes into this node, and direction
  // and type must both fit.
  EXPECT_EQ(walk(a, Direction::Outgoing, {"S", "R"}), (Ids{r2, loop, r1}));
  EXPECT_EQ(walk(b, Direction::Incoming, {"R"}), (Ids{r2, r1}));
  // A type name the store has never seen matches nothing, whereas an empty list of types matches
  // everything.
  EXPECT_TRUE(walk(a, Direction::Both, {"Never"}).empty());
  EXPECT_TRUE(walk(99, Direction::Both, {}).empty());

  Ids stopped;
  // The visitor stops at the loop on the outgoing side. The stop must end the whole walk: if only
  // the outgoing half ended, the incoming half would still add the loop and s1.
  store.for_each_relationship(a, Direction::Both, TypeFilter::any(), [&](const Incident& incident) {
    stopped.push_back(incident.relationship);
    return incident.relationship != loop;
  });
  EXPECT_EQ(stopped, (Ids{r2, loop}));
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Lookups by label and property give what a scan with node_property_equals gives, in the same
// order, before and after the writes an index must follow.
TEST(PropertyLookups, AgreeWithAScan) {
  GraphStorage store;
  const std::vector<std::string> person{"Person"}, both{"Person", "Admin"}, other{"Other"};
  // Ids run from 1 in the order of the calls, and the writes at the end name nodes by these
  // numbers, so a node added in the middle would shift them.
  auto node = [&](const std::vector<std::string>& labels, Value k) {
    return store.insert_node(labels, properties_of({{"k", std::move(k)}}));
  };
  node(person, Value::integer(1));
  node(both, Value::floating(1.0));
  node(person, Value::string("1"));
  node(other, Value::integer(1));
  // Negative zero equals both 0 and 0.0 although its bits differ, so a lookup that hashes values
  // must bring all three together.
  NodeId zero = node(person, Value::floating(-0.0));
  node(person, Value::integer(0));
  node(both, Value::boolean(true));
  node(person, Value::null());
  // This node has no k at all, while the one before it stores a null, so the search for null meets
  // both situations.
  store.insert_node(person, PropertyMap{});
  node(person, Value::list({Value::integer(1)}));
  node(person, Value::floating(std::nan("")));
  // 2^53 + 1 rounds to 2^53 when made a double. An index that files both under one key still has
  // to compare the actual values, as the search for 2^53 below shows.
  node(person, Value::integer((std::int64_t{1} << 53) + 1));  // shares a double with 2^53

  const Value wanted[] = {Value::integer(1),
                          Value::floating(1.0),
                          Value::string("1"),
                          Value::integer(0),
                          Value::floating(0.0),
                          Value::boolean(true),
                          Value::null(),
                          Value::floating(std::nan("")),
                          Value::list({Value::floating(1.0)}),
                          Value::integer(std::int64_t{1} << 53),
                          Value::integer(7)};
  // The same two labels appear in both orders, next to an empty set that admits every node and a
  // label nobody has. With the 11 values above that makes 55 lookups in each pass.
  const std::vector<std::string> label_sets[] = {person, both, {"Admin", "Person"}, {}, {"None"}};
  auto check_all = [&](const char* when) {
    for (const auto& labels : label_sets) {
      for (const Value& value : wanted) {
        SCOPED_TRACE(std::string(when) + ": " + std::to_string(labels.size()) + " labels, " +
                     shape(value));
        std::vector<NodeId> scanned;
        for (NodeId id : store.nodes_with_labels(labels)) {
          if (store.node_property_equals(id, "k", value)) scanned.push_back(id);
        }
        // The vectors are compared as they are, so a lookup that finds the right nodes in another
        // order than the scan fails too.
        EXPECT_EQ(store.nodes_with_labels_where(labels, "k", value), scanned);
      }
    }
    auto sound = store.check_invariants();
    EXPECT_TRUE(sound.has_value()) << sound.error();
  };
  // This pass also runs every lookup before the writes, so whatever index the lookups use has been
  // asked for by then and must be kept up to date, not just built correctly afterwards.
  check_all("first");
  // Each write changes what a lookup must find, by value, label or deletion. Among Person nodes
  // the number 1 was held by nodes 1 and 2; afterwards it is held by nodes 3, 4 and 5 and the new
  // one, since node 1 lost the property and node 2 the label.
  ASSERT_TRUE(store.set_node_property(zero, "k", value_to_property(Value::integer(1))));
  ASSERT_TRUE(store.remove_label(2, "Person"));
  ASSERT_TRUE(store.add_label(4, "Person"));
  ASSERT_TRUE(store.remove_node_property(1, "k"));
  ASSERT_TRUE(store.replace_node_properties(3, properties_of({{"k", Value::integer(1)}})));
  ASSERT_TRUE(store.detach_delete_node(6));
  node(both, Value::integer(1));
  check_all("after writes");
}

}  // namespace
}  // namespace tarn
