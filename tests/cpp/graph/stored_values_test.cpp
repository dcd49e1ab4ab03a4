// Node and relationship values made from the store: copies that later changes do not reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/stored_values.h"
#include "property_maps.h"
#include "value_shape.h"

namespace tarn {
namespace {

using testing::properties_of;
using testing::shape;

// Each test fills its own GraphStorage, turns nodes or relationships into result values and
// compares them with expected ids, labels and property text. Values come by two routes: straight
// from the store by id, or from a stored record fetched first. The properties are compared through
// shape, which writes keys in iteration order, so a reordered key fails just as a wrong value
// does.
TEST(StoredValues, NodeValueKeepsIdLabelsAndPropertyOrder) {
  GraphStorage store;
  // These inserts push the node under test to id 4, so a conversion that returned a fixed or first
  // id would fail.
  for (int i = 0; i < 3; ++i) store.insert_node({}, PropertyMap{});
  std::vector<std::string> labels{"Person", "Admin"};
  NodeId id = store.insert_node(
      labels, properties_of({{"name", Value::string("Ann")}, {"age", Value::integer(40)}}));
  ASSERT_EQ(id, 4u);
  // Both copies must be taken before the changes below, or they could not show that they are
  // independent of the store.
  NodeValue from_store = store.node_value(id).value();
  NodeValue from_record = node_value_from_stored(store.get_node(id).value());
  for (const NodeValue& value : {from_store, from_record}) {
    EXPECT_EQ(value.id, 4u);
    EXPECT_EQ(value.labels, labels);
    EXPECT_EQ(shape(*value.properties), R"({name: "Ann", age: 40})");
  }
  // Later changes reach neither copy.
  ASSERT_TRUE(
      store.set_node_property(id, "age", value_to_property(Value::integer(41))).has_value());
  ASSERT_TRUE(store.remove_label(id, "Admin").has_value());
  EXPECT_EQ(shape(*from_store.properties), R"({name: "Ann", age: 40})");
  EXPECT_EQ(from_record.labels, labels);
  EXPECT_EQ(shape(*store.node_value(id)->properties), R"({name: "Ann", age: 41})");
  EXPECT_EQ(store.node_value(id)->labels, std::vector<std::string>{"Person"});
}

TEST(StoredValues, RelationshipEndpointsComeFromTheStore) {
  GraphStorage store;
  NodeId n1 = store.insert_node({}, PropertyMap{});
  NodeId n2 = store.insert_node({}, PropertyMap{});
  RelationshipId forward =
      store.insert_relationship(n2, n1, "T", properties_of({{"w", Value::integer(2)}})).value();
  RelationshipId loop = store.insert_relationship(n1, n1, "L", PropertyMap{}).value();
  // The records are fetched while both relationships exist; after the delete, the second is a
  // record with no match in the store.
  std::vector<StoredRelationship> stored{store.get_relationship(forward).value(),
                                         store.get_relationship(loop).value()};
  // A record the store no longer holds reads as endpoints 0 and 0.
  ASSERT_TRUE(store.delete_relationship(loop).has_value());
  // The deleted relationship is not skipped: two records give two values in input order, and the
  // second keeps its own id.
  auto values = relationship_values_from_stored(store, stored);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].id, forward);
  EXPECT_EQ(values[0].rel_type, "T");
  // The relationship runs from the later node to the earlier one, so swapped endpoints would show
  // here.
  EXPECT_EQ(values[0].start_node_id, n2);
  EXPECT_EQ(values[0].end_node_id, n1);
  EXPECT_EQ(shape(*values[0].properties), "{w: 2}");
  EXPECT_EQ(values[1].id, loop);
  EXPECT_EQ(values[1].start_node_id, 0u);
  EXPECT_EQ(values[1].end_node_id, 0u);

  RelationshipValue direct = store.relationship_value(forward).value();
  EXPECT_EQ(direct.start_node_id, n2);
  EXPECT_EQ(direct.end_node_id, n1);
  // A live self-loop reports its node at both ends, unlike the deleted loop above with its zeros.
  RelationshipId self = store.insert_relationship(n2, n2, "L", PropertyMap{}).value();
  EXPECT_EQ(store.relationship_value(self)->start_node_id, n2);
  EXPECT_EQ(store.relationship_value(self)->end_node_id, n2);
}

TEST(StoredValues, PropertyChangesKeepKeyOrder) {
  GraphStorage store;
  NodeId id = store.insert_node(
      {}, properties_of(
              {{"a", Value::integer(1)}, {"b", Value::integer(2)}, {"c", Value::integer(3)}}));
  // Overwriting a key keeps its place: a stays first with 9.
  ASSERT_TRUE(store.set_node_property(id, "a", value_to_property(Value::integer(9))).has_value());
  EXPECT_EQ(shape(*store.node_value(id)->properties), "{a: 9, b: 2, c: 3}");
  // The outer result tells whether the call succeeded, the inner one whether the key existed. The
  // removed value is the current 9, not the original 1.
  auto removed = store.remove_node_property(id, "a");
  ASSERT_TRUE(removed.has_value() && removed->has_value());
  EXPECT_EQ(shape((*removed)->value()), "9");
  EXPECT_EQ(shape(*store.node_value(id)->properties), "{b: 2, c: 3}");
  // Removing an unknown key succeeds with an empty inner result.
  auto absent = store.remove_node_property(id, "zz");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
  // A removed key that is set again goes to the end, and a null is stored as a value rather than
  // dropping the key.
  ASSERT_TRUE(store.set_node_property(id, "a", PropertyValue{}).has_value());
  EXPECT_EQ(shape(*store.node_value(id)->properties), "{b: 2, c: 3, a: null}");
  // Replacing discards the earlier keys instead of merging.
  EXPECT_TRUE(store.replace_node_properties(id, properties_of({{"z", Value::integer(0)}})));
  EXPECT_EQ(shape(*store.node_value(id)->properties), "{z: 0}");
  EXPECT_TRUE(store.replace_node_properties(id, PropertyMap{}));
  EXPECT_TRUE(store.node_value(id)->properties->empty());
}

}  // namespace
}  // namespace tarn
