// The store's container semantics: ids, slot reuse, adjacency order, the indexes and the
// failures of each change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/storage.h"
#include "graph/store_errors.h"
#include "result/error.h"

namespace tarn {
namespace {

// Gives the tests a node with the listed labels, or none, and no properties. The returned id is
// the handle for every later call, and in a fresh store the first one is 1.
NodeId add_node(GraphStorage& store, std::vector<std::string> labels = {}) {
  return store.insert_node(labels, PropertyMap{});
}

// Inserts a relationship that is expected to succeed. EXPECT_TRUE records a failure but lets the
// test run on, so value_or(0) supplies an id that cannot match a real one, since ids start at 1.
// Tests that want the insert to fail call insert_relationship directly.
RelationshipId add_rel(GraphStorage& store, NodeId from, NodeId to, std::string type = "R") {
  auto id = store.insert_relationship(from, to, type, PropertyMap{});
  EXPECT_TRUE(id.has_value());
  return id.value_or(0);
}

// Keeps the list order, so comparing the result with a vector checks the order of an adjacency
// list as well as its members.
std::vector<RelationshipId> rel_ids(const std::vector<Neighbour>& list) {
  std::vector<RelationshipId> ids;
  for (const Neighbour& n : list) ids.push_back(n.relationship);
  return ids;
}

std::string error_text(const QueryError& error) { return error.text(); }

// "true", "false" or the error text.
std::string removal(Result<bool> result) {
  // The Result has to be tested before it is dereferenced. A Result holding false still tests true
  // here, which keeps "nothing was removed" apart from "the call failed".
  if (!result) return result.error().text();
  return *result ? "true" : "false";
}

// Nodes and relationships draw ids from separate counters that only move forward. Deleting an
// entry lowers the count but does not give its id back.
TEST(Storage, IdsStartAtOneAndAreNeverReused) {
  GraphStorage store;
  EXPECT_EQ(store.node_count(), 0u);
  EXPECT_EQ(store.relationship_count(), 0u);
  NodeId a = add_node(store);
  NodeId b = add_node(store);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(add_rel(store, a, b), 1u);
  // The relationship has to go first, because delete_node refuses a node that still has one.
  ASSERT_TRUE(store.delete_relationship(1).has_value());
  ASSERT_TRUE(store.delete_node(b).has_value());
  // Node 2 is gone, yet the next node gets 3. The relationship counter likewise moves from 1 to 2
  // on the next line.
  EXPECT_EQ(add_node(store), 3u);
  EXPECT_EQ(add_rel(store, a, a), 2u);
  EXPECT_FALSE(store.contains_node(b));
  EXPECT_FALSE(store.contains_relationship(1));
  EXPECT_EQ(store.node_count(), 2u);
  EXPECT_EQ(store.relationship_count(), 1u);
}

// A scan lists nodes by slot; the most recently vacated slot is taken first.
TEST(Storage, SlotsAreReusedMostRecentlyVacatedFirst) {
  GraphStorage store;
  for (int i = 0; i < 5; ++i) add_node(store);  // ids 1..5 in slots 0..4
  // In a fresh store a node's slot is its id minus one, so these deletions vacate slot 1 and then
  // slot 3. The free slots are handed out last in, first out: 3, then 1, and after that the store
  // grows to slot 5.
  ASSERT_TRUE(store.delete_node(2).has_value());
  ASSERT_TRUE(store.delete_node(4).has_value());
  NodeId six = add_node(store);    // takes node 4's slot
  NodeId seven = add_node(store);  // then node 2's
  NodeId eight = add_node(store);  // then a new slot
  EXPECT_EQ(store.slot_of_node(six), 3u);
  EXPECT_EQ(store.slot_of_node(seven), 1u);
  EXPECT_EQ(store.slot_of_node(eight), 5u);
  // Read by slot 0 to 5, this is node 1, node 7 in the old slot of 2, node 3, node 6 in the old
  // slot of 4, node 5 and node 8. A scan therefore does not follow id order once slots have been
  // reused.
  EXPECT_EQ(store.all_nodes(), (std::vector<NodeId>{1, 7, 3, 6, 5, 8}));
}

// Each relationship stands in its start node's outgoing list and its end node's incoming list, and
// a new one goes to the front of both. Deletion has to unlink it from both without disturbing the
// order of the rest.
TEST(Storage, AdjacencyListsRunNewestFirst) {
  GraphStorage store;
  NodeId a = add_node(store);
  NodeId b = add_node(store);
  NodeId c = add_node(store);
  RelationshipId r1 = add_rel(store, a, b);
  RelationshipId r2 = add_rel(store, a, c);
  RelationshipId r3 = add_rel(store, a, b);
  RelationshipId r4 = add_rel(store, c, b);
  EXPECT_EQ(rel_ids(store.outgoing_relationships(a)), (std::vector<RelationshipId>{r3, r2, r1}));
  EXPECT_EQ(rel_ids(store.incoming_relationships(b)), (std::vector<RelationshipId>{r4, r3, r1}));
  // r2 sits in the middle of a's outgoing list, so its neighbours r3 and r1 must be joined up.
  ASSERT_TRUE(store.delete_relationship(r2).has_value());
  EXPECT_EQ(rel_ids(store.outgoing_relationships(a)), (std::vector<RelationshipId>{r3, r1}));
  // r3 is now the head of a's outgoing list but in the middle of b's incoming list, so one
  // deletion covers both ways of unlinking.
  ASSERT_TRUE(store.delete_relationship(r3).has_value());
  EXPECT_EQ(rel_ids(store.incoming_relationships(b)), (std::vector<RelationshipId>{r4, r1}));
  // The other end of each list entry.
  auto incoming = store.incoming_relationships(b);
  EXPECT_EQ(incoming[0].node, c);
  EXPECT_EQ(incoming[1].node, a);
  EXPECT_EQ(store.outgoing_relationships(a)[0].node, b);
}

// A self-loop has the same node at both ends, so it is linked into that node's outgoing and
// incoming lists while remaining a single relationship in the count.
TEST(Storage, SelfLoopStandsInBothListsAndCountsTwice) {
  GraphStorage store;
  NodeId a = add_node(store);
  NodeId b = add_node(store);
  RelationshipId loop = add_rel(store, a, a);
  RelationshipId out = add_rel(store, a, b);
  // The loop adds 2 and the relationship to b adds 1.
  EXPECT_EQ(store.node_degree(a), 3u);
  EXPECT_EQ(store.node_degree(b), 1u);
  auto all = store.node_relationships(a);
  ASSERT_EQ(all.size(), 3u);
  // The outgoing list comes first, newest first (out, loop), followed by the incoming list, which
  // holds only the loop again.
  EXPECT_EQ(all[0].relationship, out);
  EXPECT_EQ(all[1].relationship, loop);
  EXPECT_EQ(all[2].relationship, loop);
  EXPECT_EQ(all[1].start, a);
  EXPECT_EQ(all[1].end, a);
  EXPECT_EQ(store.relationship_endpoints(loop), (Endpoints{a, a}));

  // The loop is met in both lists but must be removed just once, or relationship_count would be
  // off. The relationship to b must also leave b's incoming list, which the degree of 0 confirms.
  ASSERT_TRUE(store.detach_delete_node(a).has_value());
  EXPECT_EQ(store.relationship_count(), 0u);
  EXPECT_EQ(store.node_count(), 1u);
  EXPECT_EQ(store.node_degree(b), 0u);
}

TEST(Storage, DeleteNodeRefusesANodeWithRelationshipsInEitherDirection) {
  GraphStorage store;
  NodeId a = add_node(store, {"A"});
  NodeId b = add_node(store, {"B"});
  RelationshipId r = add_rel(store, a, b);
  // Each node has relationships on one side only, so a check that looked at just one of the lists
  // would let one of these deletions through.
  for (NodeId id : {b, a}) {  // b has only incoming, a only outgoing
    SCOPED_TRACE(id);
    auto refused = store.delete_node(id);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(error_text(refused.error()),
              "Delete error: Cannot delete node " + std::to_string(id) +
                  " because it still has relationships. Use DETACH DELETE.");
  }
  // A refused deletion must leave everything as it was: both nodes, the relationship and the label
  // entries.
  EXPECT_EQ(store.node_count(), 2u);
  EXPECT_EQ(store.relationship_endpoints(r), (Endpoints{a, b}));
  EXPECT_EQ(store.nodes_with_label("A"), (std::vector<NodeId>{a}));
  EXPECT_EQ(store.nodes_with_label("B"), (std::vector<NodeId>{b}));
}

// Detach-delete removes the outgoing list, then the incoming list, each newest first; the
// relationship free list then hands the slots back in the reverse of that order.
TEST(Storage, DetachDeleteRemovesOutgoingThenIncomingNewestFirst) {
  GraphStorage store;
  NodeId a = add_node(store);
  NodeId b = add_node(store);
  NodeId c = add_node(store);
  RelationshipId in_old = add_rel(store, b, a);   // slot 0
  RelationshipId out_old = add_rel(store, a, b);  // slot 1
  RelationshipId loop = add_rel(store, a, a);     // slot 2
  RelationshipId in_new = add_rel(store, c, a);   // slot 3
  RelationshipId keep = add_rel(store, b, c);     // slot 4
  std::vector<Slot> removal_order;                // out: loop, out_old; in: in_new, (loop), in_old
  // The loop is also in a's incoming list, but it has already gone with the outgoing pass, so it
  // appears once here. The slots in removal order are 2, 1, 3, 0.
  for (RelationshipId id : {loop, out_old, in_new, in_old}) {
    // The slots are noted before the deletion, while these ids still exist.
    removal_order.push_back(store.slot_of_relationship(id));
  }
  auto removed = store.detach_delete_node(a);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->id, a);
  EXPECT_EQ(store.relationship_count(), 1u);
  // The other ends are unlinked too: b loses in_old from its outgoing list and out_old from its
  // incoming one, and c loses in_new.
  EXPECT_EQ(rel_ids(store.outgoing_relationships(b)), (std::vector<RelationshipId>{keep}));
  EXPECT_TRUE(store.incoming_relationships(b).empty());
  EXPECT_TRUE(store.outgoing_relationships(c).empty());
  // The last slot vacated is the first reused, so the new relationships land in slots 0, 3, 1 and
  // 2.
  for (auto it = removal_order.rbegin(); it != removal_order.rend(); ++it) {
    EXPECT_EQ(store.slot_of_relationship(add_rel(store, b, c)), *it);
  }
}

// Reads of an unknown id are not errors: lookups come back without a value, lists come back empty
// and the degree is 0.
TEST(Storage, AbsentIdsReadAsNothing) {
  GraphStorage store;
  NodeId a = add_node(store);
  add_rel(store, a, a);
  // Only id 1 exists, for the node and for the relationship alike, so the same values are absent
  // for both. They are the one below the first id, the next unused one, and one too large for 32
  // bits, which would become 0 if it were cut down to that width.
  for (std::uint64_t absent : {std::uint64_t{0}, std::uint64_t{2}, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(store.get_node(absent).has_value());
    EXPECT_FALSE(store.node_value(absent).has_value());
    EXPECT_FALSE(store.relationship_endpoints(absent).has_value());
    EXPECT_FALSE(store.get_relationship(absent).has_value());
    EXPECT_FALSE(store.relationship_value(absent).has_value());
    EXPECT_TRUE(store.outgoing_relationships(absent).empty());
    EXPECT_TRUE(store.incoming_relationships(absent).empty());
    EXPECT_TRUE(store.node_relationships(absent).empty());
    EXPECT_EQ(store.node_degree(absent), 0u);
  }
}

// Unlike reads, changes of an unknown id report an error that names the id. The node id 9 and the
// relationship id 4 differ, so the text shows which one was looked up.
TEST(Storage, ChangesOfAbsentIdsFailAndChangeNothing) {
  GraphStorage store;
  NodeId a = add_node(store, {"A"});
  const NodeId n = 9;
  const RelationshipId r = 4;
  std::vector<std::pair<std::string, Result<void>>> failures;
  // The calls return Results with different value types. Dropping the value and keeping the error
  // lets them share one vector and one checking loop.
  auto to_void = [](auto result) -> Result<void> {
    if (result) return {};
    return std::unexpected(result.error());
  };
  failures.emplace_back("add_label", store.add_label(n, "A"));
  failures.emplace_back("remove_label", to_void(store.remove_label(n, "A")));
  failures.emplace_back("set_node_property", store.set_node_property(n, "k", PropertyValue{}));
  failures.emplace_back("remove_node_property", to_void(store.remove_node_property(n, "k")));
  failures.emplace_back("delete_node", to_void(store.delete_node(n)));
  failures.emplace_back("detach_delete_node", to_void(store.detach_delete_node(n)));
  failures.emplace_back("insert_relationship start",
                        to_void(store.insert_relationship(n, a, "R", PropertyMap{})));
  failures.emplace_back("insert_relationship end",
                        to_void(store.insert_relationship(a, n, "R", PropertyMap{})));
  // With both ends absent the start node is the one reported, so the text names 9 and not 10.
  failures.emplace_back("insert_relationship both",
                        to_void(store.insert_relationship(n, 10, "R", PropertyMap{})));
  for (auto& [name, result] : failures) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(error_text(result.error()), "Node not found: 9");
  }
  std::vector<std::pair<std::string, Result<void>>> relationship_failures;
  relationship_failures.emplace_back("set_relationship_property",
                                     store.set_relationship_property(r, "k", PropertyValue{}));
  relationship_failures.emplace_back("remove_relationship_property",
                                     to_void(store.remove_relationship_property(r, "k")));
  relationship_failures.emplace_back("delete_relationship", to_void(store.delete_relationship(r)));
  for (auto& [name, result] : relationship_failures) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(error_text(result.error()), "Relationship not found: 4");
  }
  // The two replace calls are checked only for a false outcome, with no error text.
  EXPECT_FALSE(store.replace_node_properties(n, PropertyMap{}));
  EXPECT_FALSE(store.replace_relationship_properties(r, PropertyMap{}));
  EXPECT_EQ(store.node_count(), 1u);
  EXPECT_FALSE(store.type_known("R"));  // the failed inserts made no index entry
  // No relationship id was used by the failed inserts.
  EXPECT_EQ(add_rel(store, a, a), 1u);
}

// Follows one label index through insertion, node deletion, label removal and re-adding. Members
// are listed in the order they gained the label, and a label stays known after its last node has
// lost it.
TEST(Storage, LabelIndexFollowsLabelsAndKeepsEmptyEntries) {
  GraphStorage store;
  // The repeated "A" is stored once, and the first appearance of each label decides its place.
  NodeId a = add_node(store, {"A", "B", "A"});
  NodeId b = add_node(store, {"B"});
  NodeId c = add_node(store, {"B", "C"});
  ASSERT_TRUE(store.get_node(a).has_value());
  EXPECT_EQ(store.get_node(a)->labels, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(store.nodes_with_label("B"), (std::vector<NodeId>{a, b, c}));

  ASSERT_TRUE(store.delete_node(b).has_value());
  EXPECT_EQ(store.nodes_with_label("B"), (std::vector<NodeId>{a, c}));
  // The first call takes the label off. The second finds the node but not the label, which is a
  // successful call that returns false, as is removing a label no node has ever had.
  EXPECT_EQ(removal(store.remove_label(a, "B")), "true");
  EXPECT_EQ(removal(store.remove_label(a, "B")), "false");
  EXPECT_EQ(removal(store.remove_label(a, "Never")), "false");
  EXPECT_EQ(store.nodes_with_label("B"), (std::vector<NodeId>{c}));
  ASSERT_TRUE(store.add_label(a, "B").has_value());
  ASSERT_TRUE(store.add_label(a, "B").has_value());  // already there: no change
  // Re-adding puts a at the end, behind c, although its id is lower and it once stood first.
  EXPECT_EQ(store.nodes_with_label("B"), (std::vector<NodeId>{c, a}));
  EXPECT_EQ(store.get_node(a)->labels, (std::vector<std::string>{"A", "B"}));

  // The last node labelled A loses it, the one labelled C is deleted: both entries stay, empty.
  EXPECT_EQ(removal(store.remove_label(a, "A")), "true");
  ASSERT_TRUE(store.delete_node(c).has_value());
  // An entry that exists but is empty counts as known and not as in use. "Never" below has no
  // entry at all, and asking for its nodes does not fail either.
  for (const char* label : {"A", "C"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(store.nodes_with_label(label).empty());
    EXPECT_TRUE(store.label_known(label));
    EXPECT_FALSE(store.label_in_use(label));
  }
  EXPECT_TRUE(store.nodes_with_label("Never").empty());
  EXPECT_FALSE(store.label_known("Never"));
  EXPECT_TRUE(store.label_in_use("B"));
  EXPECT_TRUE(store.node_has_label(a, "B"));
  EXPECT_FALSE(store.node_has_label(a, "A"));
}

// Many removals compact an index set; the members keep their order and stay removable.
TEST(Storage, LabelIndexKeepsInsertionOrderThroughCompaction) {
  GraphStorage store;
  std::vector<NodeId> expected;
  // Id is i + 1, so "Odd" goes to the even ids and "Even" to the odd ones, 100 nodes each.
  for (int i = 0; i < 200; ++i) add_node(store, {"L", i % 2 ? "Odd" : "Even"});
  for (NodeId id = 1; id <= 200; ++id) {
    // Every fifth node keeps the label, so 160 of the 200 members leave the set and 40 remain, in
    // ascending id order.
    if (id % 5 != 0) {
      ASSERT_EQ(removal(store.remove_label(id, "L")), "true");
    } else {
      expected.push_back(id);
    }
  }
  EXPECT_EQ(store.nodes_with_label("L"), expected);
  // The survivors now leave through node deletion, which must still find each of them in the set
  // after the earlier removals.
  for (NodeId id : expected) ASSERT_TRUE(store.delete_node(id).has_value());
  EXPECT_TRUE(store.nodes_with_label("L").empty());
  // Of the 40 deleted nodes, the 20 whose ids are multiples of 10 carried "Odd", leaving 100 - 20
  // = 80.
  EXPECT_EQ(store.nodes_with_label("Odd").size(), 80u);
}

// The type index is kept in insertion order and must follow both direct deletion and the removals
// made by a detach-delete.
TEST(Storage, TypeIndexFollowsRelationships) {
  GraphStorage store;
  NodeId a = add_node(store);
  NodeId b = add_node(store);
  RelationshipId r1 = add_rel(store, a, b, "KNOWS");
  add_rel(store, b, a, "LIKES");
  // A self-loop stands twice in the adjacency lists but only once in the type index.
  RelationshipId r3 = add_rel(store, b, b, "KNOWS");
  EXPECT_EQ(store.relationships_with_type("KNOWS"), (std::vector<RelationshipId>{r1, r3}));
  ASSERT_TRUE(store.delete_relationship(r1).has_value());
  EXPECT_EQ(store.relationships_with_type("KNOWS"), (std::vector<RelationshipId>{r3}));
  ASSERT_TRUE(store.detach_delete_node(a).has_value());  // takes r2
  EXPECT_TRUE(store.relationships_with_type("LIKES").empty());
  EXPECT_TRUE(store.type_known("LIKES"));
  EXPECT_EQ(store.relationships_with_type("KNOWS"), (std::vector<RelationshipId>{r3}));
  // The deleted relationship is handed back, with its id and type still readable after it has left
  // the store.
  auto removed = store.delete_relationship(r3);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->id, r3);
  EXPECT_EQ(removed->rel_type, "KNOWS");
}

// Reaching the limit throws SlotLimitError instead of returning an error Result. The throw must
// come before any id is used or index entry made, so the store can carry on once a slot is free.
TEST(Storage, SlotLimitIsFatalAndChangesNothing) {
  // The limit of 2 applies to nodes and relationships separately: two of each fit.
  GraphStorage store(2);
  NodeId a = add_node(store, {"A"});
  NodeId b = add_node(store);
  EXPECT_THROW(add_node(store, {"New"}), SlotLimitError);
  EXPECT_EQ(store.node_count(), 2u);
  EXPECT_FALSE(store.label_known("New"));
  add_rel(store, a, b);
  add_rel(store, b, a);
  // Both ends exist, so the full relationship storage is the only reason to fail. The cast
  // discards the unused return value.
  EXPECT_THROW((void)store.insert_relationship(a, a, "T", PropertyMap{}), SlotLimitError);
  EXPECT_EQ(store.relationship_count(), 2u);
  EXPECT_FALSE(store.type_known("T"));
  // A freed slot makes room again, and the failed attempts used no id.
  ASSERT_TRUE(store.delete_relationship(1).has_value());
  // Ids 1 and 2 were used and the failed "T" insert took none, so the next is 3, even though the
  // slot it fills is the one relationship 1 left.
  EXPECT_EQ(add_rel(store, a, a), 3u);
  // Node b still has relationship 2, so a plain delete_node would be refused. The new node then
  // gets id 3, because the failed "New" insert used none.
  ASSERT_TRUE(store.detach_delete_node(b).has_value());
  EXPECT_EQ(add_node(store), 3u);
}

}  // namespace
}  // namespace tarn
