// Stored property values: the stored forms of every kind, the storability test, and the
// conversions on deep and heavily shared values.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "graph/types.h"
#include "value_shape.h"

namespace tarn {
namespace {

using testing::shape;

// Entries go in one by one through insert_or_assign, so the map keeps the given order, which the
// expected texts below spell out, and a repeated key ends as one entry with the last value.
std::shared_ptr<const ValueMap> props(std::vector<std::pair<std::string, Value>> entries) {
  auto map = std::make_shared<ValueMap>();
  for (auto& [key, value] : entries) map->insert_or_assign(key, value);
  return map;
}

// Only the id differs between two persons. The node and path texts in StoredForms spell out this
// name and age in this order, so a change here must be made there too.
NodeValue person(std::uint64_t id) {
  return NodeValue{
      id, {"Person"}, props({{"name", Value::string("Alice")}, {"age", Value::integer(30)}})};
}

RelationshipValue knows(std::uint64_t id, std::uint64_t from, std::uint64_t to) {
  return RelationshipValue{id, "KNOWS", from, to, props({{"since", Value::integer(2020)}})};
}

// The braces matter: initializers in a braced list run left to right, so size() is read before the
// data is moved away.
VectorValue vector_of(std::vector<float> data) {
  return VectorValue{static_cast<std::uint32_t>(data.size()), std::move(data)};
}

struct ConversionCase {
  const char* name;
  Value input;
  std::string stored;
};

TEST(PropertyConversion, StoredForms) {
  // The extended local date-time case builds its expected text with the formatter itself, so it
  // checks that the conversion uses that form, not that the form is right; the extended date case
  // compares with a literal.
  const ConversionCase cases[] = {
      {"integer", Value::integer(-5), "-5"},
      {"null", Value(), "null"},
      {"node", Value::node(person(3)), R"({_id: 3, _labels: ["Person"], name: "Alice", age: 30})"},
      {"relationship", Value::relationship(knows(7, 1, 2)),
       R"({_id: 7, _type: "KNOWS", _start: 1, _end: 2, since: 2020})"},
      {"path", Value::path(PathValue{{person(1), person(2)}, {knows(5, 1, 2)}}),
       R"({_nodes: [{_id: 1, _labels: ["Person"], name: "Alice", age: 30}, )"
       R"({_id: 2, _labels: ["Person"], name: "Alice", age: 30}], )"
       R"(_relationships: [{_id: 5, _type: "KNOWS", _start: 1, _end: 2, since: 2020}]})"},
      // A property named like a fixed key overwrites its value and keeps the first position.
      {"node property _id",
       Value::node(NodeValue{
           4, {"A", "B"}, props({{"k", Value::integer(1)}, {"_id", Value::string("x")}})}),
       R"({_id: "x", _labels: ["A", "B"], k: 1})"},
      {"relationship property _end",
       Value::relationship(RelationshipValue{2, "T", 1, 1, props({{"_end", Value()}})}),
       R"({_id: 2, _type: "T", _start: 1, _end: null})"},
      // 0.1 as a 32-bit float widens exactly; the dimension is dropped.
      {"vector", Value::vector(vector_of({1.0f, 0.1f, -2.5f})),
       "[1f, 0.10000000149011612f, -2.5f]"},
      {"extended date", Value::extended_date(ExtendedDateValue{-44, 3, 15}), R"("-0044-03-15")"},
      {"extended local date-time",
       Value::extended_local_datetime(ExtendedLocalDateTimeValue{{12345, 1, 2}, 3, 4, 5, 0}),
       "\"" +
           format_extended_local_datetime_value(
               ExtendedLocalDateTimeValue{{12345, 1, 2}, 3, 4, 5, 0}) +
           "\""},
      {"nested in lists and maps",
       Value::list({Value::map([] {
                      ValueMap m;
                      m.insert_or_assign("v", Value::vector(vector_of({2.0f})));
                      // No labels still give an empty _labels list, while an empty property map
                      // adds no key.
                      m.insert_or_assign("n", Value::node(NodeValue{9, {}, empty_value_map()}));
                      return m;
                    }()),
                    Value::integer(1)}),
       R"([{v: [2f], n: {_id: 9, _labels: []}}, 1])"},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    PropertyValue stored = value_to_property(c.input);
    EXPECT_EQ(shape(stored.value()), c.stored);
    // Reading back gives the stored form, never the kind the value had.
    EXPECT_EQ(shape(property_to_value(stored)), c.stored);
  }
}

TEST(PropertyConversion, ExtendedKindsReadBackAsExtendedValues) {
  // The second argument counts seconds of the day: 3661 = 3600 + 60 + 1 reads back as 1:1:1, and
  // the 7 after it prints as .7 without padding.
  EXPECT_EQ(
      shape(property_to_value(PropertyValue::extended_local_datetime({-5000, 1, 1}, 3661, 7))),
      "extendedlocaldatetime(-5000,1:1:1.7)");
  PropertyValue date = PropertyValue::extended_date({1000000, 2, 3});
  EXPECT_EQ(date.kind(), PropertyKind::ExtendedDate);
  EXPECT_EQ(shape(property_to_value(date)), "extendeddate(1000000,2,3)");
  // A value of that kind entering the store becomes text instead.
  EXPECT_EQ(value_to_property(Value::extended_date({1000000, 2, 3})).kind(), PropertyKind::String);
}

TEST(PropertyConversion, Storability) {
  auto map_value = Value::map(ValueMap{});
  // Storable is narrower than convertible: StoredForms turns a node into a map, but here a map,
  // node, relationship or path is refused, and one map deep inside lists refuses the whole value.
  // A vector passes.
  struct Case {
    const char* name;
    Value value;
    bool storable;
  } cases[] = {
      {"null", Value(), true},
      {"empty list", Value::list({}), true},
      {"list of integers", Value::list({Value::integer(1), Value::integer(2)}), true},
      {"vector", Value::vector(vector_of({1.0f})), true},
      {"nested lists", Value::list({Value::list({Value()}), Value::list({})}), true},
      {"map", map_value, false},
      {"node", Value::node(person(1)), false},
      {"relationship", Value::relationship(knows(1, 1, 1)), false},
      {"path", Value::path(PathValue{{person(1)}, {}}), false},
      {"map deep in a list",
       Value::list({Value::integer(1), Value::list({Value::list({map_value})})}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_storable_property(c.value), c.storable);
  }
}

// A list nested far deeper than the call stack could recurse, with a vector at the bottom.
TEST(PropertyConversion, DeepNestingNeedsNoRecursion) {
  constexpr int kDepth = 100'000;
  Value value = Value::vector(vector_of({1.0f}));
  for (int i = 0; i < kDepth; ++i) value = Value::list({value});
  PropertyValue stored = value_to_property(value);
  // Going down by pointer keeps the check itself free of recursion; shape() is called only on the
  // innermost value, where the vector has become a list.
  const Value* at = &stored.value();
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(at->kind(), ValueKind::List);
    at = &at->as_list()->front();
  }
  EXPECT_EQ(shape(*at), "[1f]");
  EXPECT_TRUE(is_storable_property(value));
  // The map sits below 100,000 lists, so a check that gave up at some depth and answered true
  // would fail here.
  Value with_map = Value::map(ValueMap{});
  for (int i = 0; i < kDepth; ++i) with_map = Value::list({with_map});
  EXPECT_FALSE(is_storable_property(with_map));
}

// A list holding the same list twice, 80 levels over, stands for 2^80 leaves; each shared
// payload must be converted once, and the result must share it the same way.
TEST(PropertyConversion, SharedPayloadsConvertOnce) {
  Value value = Value::list({Value::vector(vector_of({3.0f}))});
  Value storable = Value::list({Value::integer(1)});
  for (int i = 0; i < 80; ++i) {
    value = Value::list({value, value});
    storable = Value::list({storable, storable});
  }
  // The limit catches a slowdown that still finishes; a walk over every leaf would never get as
  // far as the check.
  auto started = std::chrono::steady_clock::now();
  PropertyValue stored = value_to_property(value);
  EXPECT_TRUE(is_storable_property(storable));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  const std::vector<Value>& top = *stored.value().as_list();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].as_list(), top[1].as_list());  // still one shared payload
  const Value* at = &stored.value();
  // Eighty steps undo the eighty wraps and leave the starting list, which holds the converted
  // vector: hence two pairs of brackets around 3f.
  for (int i = 0; i < 80; ++i) at = &at->as_list()->back();
  EXPECT_EQ(shape(*at), "[[3f]]");
}

// Values that need no conversion keep their payloads: storing them copies nothing.
TEST(PropertyConversion, StorableValuesShareTheirPayload) {
  Value list = Value::list({Value::integer(1), Value::list({Value::string("a")})});
  // The original is alive during the comparison, so a copy could not have its address, and equal
  // pointers prove sharing.
  EXPECT_EQ(value_to_property(list).value().as_list(), list.as_list());
  Value text = Value::string("some longer text that does not fit inline");
  EXPECT_EQ(value_to_property(text).value().as_string(), text.as_string());
}

TEST(PropertyMap, SetAndRemoveKeepOrderAndNeverReachEarlierCopies) {
  ValueMap source;
  source.insert_or_assign("a", Value::integer(1));
  source.insert_or_assign("b", Value::vector(vector_of({1.0f})));
  source.insert_or_assign("c", Value::integer(3));
  // The conversion is applied to each entry: b arrives as a vector and is kept as the list [1f].
  PropertyMap map = value_map_to_property_map(std::move(source));
  EXPECT_EQ(shape(*map.shared()), "{a: 1, b: [1f], c: 3}");

  std::shared_ptr<const ValueMap> before = map.shared();
  // Setting an existing key keeps its place, a new key goes last, and a default PropertyValue is a
  // stored null, not a removal.
  map.set("b", value_to_property(Value::string("x")));
  map.set("d", PropertyValue{});
  EXPECT_EQ(shape(*map.shared()), R"({a: 1, b: "x", c: 3, d: null})");
  EXPECT_EQ(shape(*before), "{a: 1, b: [1f], c: 3}");

  std::optional<PropertyValue> removed = map.remove("a");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(shape(removed->value()), "1");
  EXPECT_FALSE(map.remove("absent").has_value());
  EXPECT_EQ(shape(*map.shared()), R"({b: "x", c: 3, d: null})");
  // Taking out the last entry must leave a usable empty map: shared() is dereferenced below, so it
  // may not return null.
  for (const char* key : {"b", "c", "d"}) ASSERT_TRUE(map.remove(key).has_value());
  EXPECT_TRUE(map.empty());
  EXPECT_TRUE(map.shared()->empty());
}

}  // namespace
}  // namespace tarn
