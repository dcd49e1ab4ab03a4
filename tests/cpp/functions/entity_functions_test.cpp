// The registered bodies over relationships and paths, called with values built here: the
// evaluator answers startNode and endNode from the store, so these bodies serve the calls
// that reach the registry directly.
#include <gtest/gtest.h>

#include "executor/functions/registry.h"
#include "registry_calls.h"
#include "value_test_prelude.h"

namespace tarn {
namespace {

// Checks what the registered functions answer for hand-built relationships and paths. Two small
// builders supply the entities, and one helper calls a function by name, with a single argument,
// through a registry that the tests here share. Checks that expect a value go through a wrapper
// that first requires success, while error cases compare the error text of the raw result.
RelationshipValue knows(std::uint64_t id, std::uint64_t from, std::uint64_t to) {
  ValueMap properties;
  properties.insert_or_assign("since", I(2020));
  // The null entry tells two functions apart below: keys leaves it out, while properties returns
  // it with its null.
  properties.insert_or_assign("note", N());
  RelationshipValue relationship;
  relationship.id = id;
  relationship.rel_type = "KNOWS";
  relationship.start_node_id = from;
  relationship.end_node_id = to;
  relationship.properties = std::make_shared<const ValueMap>(std::move(properties));
  return relationship;
}

NodeValue node(std::uint64_t id, std::string label) {
  NodeValue value;
  value.id = id;
  value.labels = {std::move(label)};
  return value;
}

Result<Value> call(std::string_view name, Value argument) {
  // Built on the first call and then reused, so the tests pay for the registry once.
  static const FunctionRegistry registry = build_function_registry();
  std::vector<Value> arguments = {std::move(argument)};
  return testing::call_function(registry, name, arguments);
}

void expect_value(std::string_view name, const Value& argument, const Value& expected) {
  SCOPED_TRACE(name);
  Result<Value> result = call(name, argument);
  // A failed ASSERT returns from this helper only, so the calling test still goes on to its next
  // check.
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_TRUE(same_value(*result, expected));
}

TEST(EntityFunctions, Relationship) {
  const Value relationship = Value::relationship(knows(7, 1, 2));
  expect_value("id", relationship, I(7));
  expect_value("type", relationship, S("KNOWS"));
  expect_value("keys", relationship, L({S("since")}));  // the null entry is no key
  expect_value("properties", relationship, M({{"since", I(2020)}, {"note", N()}}));
  EXPECT_EQ(error_text(call("labels", relationship)),
            "Type error: labels() requires a node, got RELATIONSHIP");
  EXPECT_EQ(error_text(call("toString", relationship)),
            "Type error: toString() cannot be applied to RELATIONSHIP");
}

TEST(EntityFunctions, EndsOfARelationshipCarryOnlyTheirIds) {
  const Value relationship = Value::relationship(knows(7, 1, 2));
  // The relationship runs from 1 to 2, so startNode must give id 1 and endNode id 2.
  for (const auto& [name, id] : {std::pair{"startNode", 1}, std::pair{"endNode", 2}}) {
    SCOPED_TRACE(name);
    Result<Value> end = call(name, relationship);
    ASSERT_TRUE(end) << error_text(end);
    const NodeValue* end_node = end->as_node();
    ASSERT_NE(end_node, nullptr);
    EXPECT_EQ(end_node->id, static_cast<std::uint64_t>(id));
    EXPECT_TRUE(end_node->labels.empty());
    EXPECT_TRUE(end_node->properties->empty());
  }
}

TEST(EntityFunctions, Path) {
  PathValue path;
  path.nodes = {node(1, "A"), node(2, "B"), node(3, "C")};
  // Each relationship joins two neighbours in nodes, 1 to 2 and then 2 to 3. Three nodes therefore
  // go with two relationships, and length counts the relationships, giving 2.
  path.relationships = {knows(10, 1, 2), knows(11, 2, 3)};
  const Value value = Value::path(path);
  expect_value("length", value, I(2));
  Result<Value> nodes = call("nodes", value);
  ASSERT_TRUE(nodes) << error_text(nodes);
  ASSERT_EQ(nodes->as_list()->size(), 3u);
  EXPECT_EQ((*nodes->as_list())[2].as_node()->labels, std::vector<std::string>{"C"});
  Result<Value> relationships = call("relationships", value);
  ASSERT_TRUE(relationships) << error_text(relationships);
  ASSERT_EQ(relationships->as_list()->size(), 2u);
  EXPECT_EQ((*relationships->as_list())[1].as_relationship()->id, 11u);

  // With one node and no relationships the length is 0, not 1.
  PathValue single;
  single.nodes = {node(1, "A")};
  expect_value("length", Value::path(single), I(0));
  EXPECT_EQ(error_text(call("size", value)),
            "Type error: size() requires a list or string, got PATH");
  EXPECT_EQ(error_text(call("head", value)), "Type error: head() requires a list, got PATH");
}

}  // namespace
}  // namespace tarn
