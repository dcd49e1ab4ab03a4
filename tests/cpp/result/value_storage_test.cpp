// Copying, moving, assigning and freeing values of every kind over values of every kind: the
// unboxed kinds travel as bytes and the boxed ones as a shared payload, so every pairing of the
// two must keep the text, share rather than copy payloads, and free each payload exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "result/value.h"
#include "value_builders.h"

namespace tarn {
namespace {

using namespace tarn::testing;

// One value of each kind, in kind order.
std::vector<Value> one_of_each_kind() {
  PathValue path;
  path.nodes = {node_value(1, {"A"}), node_value(2)};
  path.relationships = {rel_value(9, "R", 1, 2)};
  ExtendedLocalDateTimeValue extended{{-400000, 2, 29}, 23, 59, 58, 7};
  return {
      N(),
      B(true),
      I(-42),
      F(0.5),
      S("a text too long for any small-string buffer"),
      L({I(1), S("x")}),
      M({{"k", I(1)}}),
      node(7, {"Person"}, entries({{"age", I(30)}})),
      rel(8, "KNOWS", 1, 2, entries({{"since", I(2001)}})),
      Value::path(std::move(path)),
      date(2024, 2, 29),
      time(12, 30, 0, 5, 3600),
      local_time(1, 2, 3, 4),
      datetime(cdt(2024, 1, 15, 12, 0, 0), 0, "Europe/Paris"),
      local_datetime(cdt(1999, 12, 31, 23, 59, 59, 999)),
      duration(1, 2, 3, 4),
      ext_date(-400000, 1, 1),
      Value::extended_local_datetime(extended),
      vec(3, {1.0f, 2.0f, 3.0f}),
  };
}

bool is_boxed_kind(ValueKind kind) {
  switch (kind) {
    case ValueKind::String:
    case ValueKind::List:
    case ValueKind::Map:
    case ValueKind::Node:
    case ValueKind::Relationship:
    case ValueKind::Path:
    case ValueKind::DateTime:
    case ValueKind::Duration:
    case ValueKind::ExtendedLocalDateTime:
    case ValueKind::Vector:
      return true;
    default:
      return false;
  }
}

TEST(ValueStorage, SamplesCoverEveryKind) {
  const std::vector<Value> samples = one_of_each_kind();
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(ValueKind::Vector) + 1);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(samples[i].kind()), i) << format_value_debug(samples[i]);
  }
}

TEST(ValueStorage, EveryConstructionAndAssignmentBetweenKindsKeepsTheValue) {
  const std::vector<Value> samples = one_of_each_kind();
  for (const Value& from : samples) {
    const std::string text = format_value_debug(from);
    SCOPED_TRACE(text);

    const Value copied(from);
    EXPECT_EQ(format_value_debug(copied), text);

    Value source(from);
    const Value moved(std::move(source));
    EXPECT_EQ(format_value_debug(moved), text);
    // A moved-from boxed value is Null; an unboxed one keeps its value.
    EXPECT_EQ(format_value_debug(source), is_boxed_kind(from.kind()) ? "Null" : text);

    for (const Value& over : samples) {
      SCOPED_TRACE("over " + format_value_debug(over));
      Value target(over);
      target = from;
      EXPECT_EQ(format_value_debug(target), text);

      Value moved_target(over);
      Value moved_source(from);
      moved_target = std::move(moved_source);
      EXPECT_EQ(format_value_debug(moved_target), text);
      EXPECT_EQ(format_value_debug(moved_source), is_boxed_kind(from.kind()) ? "Null" : text);
    }
  }
  // The sources are untouched by all of it.
  const std::vector<Value> fresh = one_of_each_kind();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(format_value_debug(samples[i]), format_value_debug(fresh[i]));
  }
}

TEST(ValueStorage, SelfAssignmentKeepsTheValue) {
  for (Value value : one_of_each_kind()) {
    const std::string text = format_value_debug(value);
    Value& same = value;
    value = same;
    EXPECT_EQ(format_value_debug(value), text);
    value = std::move(same);
    EXPECT_EQ(format_value_debug(value), text);
  }
}

// Assigning a value its own element drops the only owner of the list holding that element
// while it is being copied: the element must survive until the copy is done.
TEST(ValueStorage, AssigningAnElementOfTheOwnPayloadOverTheOwner) {
  Value value = L({S("a text too long for any small-string buffer"), I(2)});
  value = value.as_list()->front();
  EXPECT_EQ(format_value_debug(value), "String(\"a text too long for any small-string buffer\")");

  value = M({{"inner", L({I(1), I(2)})}});
  value = *value.as_map()->get("inner");
  EXPECT_EQ(format_value_debug(value), "List([Integer(1), Integer(2)])");

  value = L({I(5)});
  value = value.as_list()->front();
  EXPECT_EQ(format_value_debug(value), "Integer(5)");
}

// Copies share one payload; the payload goes once the last value holding it is overwritten,
// moved out or destroyed, however it left.
TEST(ValueStorage, PayloadsAreSharedAndFreedByTheLastHolder) {
  std::weak_ptr<const NodeValue> watched;
  {
    Value first = node(3, {"A"});
    watched = first.node_payload();
    Value second = first;
    EXPECT_EQ(first.as_node(), second.as_node());
    EXPECT_EQ(watched.use_count(), 2);

    Value third = std::move(second);
    EXPECT_EQ(watched.use_count(), 2);
    second = third;
    EXPECT_EQ(watched.use_count(), 3);
    second = I(1);
    EXPECT_EQ(watched.use_count(), 2);
    third = std::move(second);
    EXPECT_EQ(watched.use_count(), 1);
    first = Value();
    EXPECT_TRUE(watched.expired());
  }

  {
    std::vector<Value> values;
    Value held = node(4);
    watched = held.node_payload();
    // Growing the vector relocates every element: unboxed and boxed mixed.
    for (int i = 0; i < 100; ++i) values.push_back(i % 3 == 0 ? held : I(i));
    EXPECT_EQ(watched.use_count(), 35);
    EXPECT_EQ(format_value_debug(values[99]), format_value_debug(held));
    EXPECT_EQ(format_value_debug(values[98]), "Integer(98)");
    held = Value();
    values.erase(values.begin(), values.begin() + 50);
    EXPECT_EQ(watched.use_count(), 17);
    values.clear();
    EXPECT_TRUE(watched.expired());
  }
}

TEST(ValueStorage, AccessorsAnswerOnlyForTheirOwnKind) {
  for (const Value& value : one_of_each_kind()) {
    SCOPED_TRACE(format_value_debug(value));
    const ValueKind kind = value.kind();
    EXPECT_EQ(value.as_boolean() != nullptr, kind == ValueKind::Boolean);
    EXPECT_EQ(value.as_integer() != nullptr, kind == ValueKind::Integer);
    EXPECT_EQ(value.as_float() != nullptr, kind == ValueKind::Float);
    EXPECT_EQ(value.as_string() != nullptr, kind == ValueKind::String);
    EXPECT_EQ(value.as_list() != nullptr, kind == ValueKind::List);
    EXPECT_EQ(value.as_map() != nullptr, kind == ValueKind::Map);
    EXPECT_EQ(value.as_node() != nullptr, kind == ValueKind::Node);
    EXPECT_EQ(value.as_relationship() != nullptr, kind == ValueKind::Relationship);
    EXPECT_EQ(value.as_path() != nullptr, kind == ValueKind::Path);
    EXPECT_EQ(value.as_date() != nullptr, kind == ValueKind::Date);
    EXPECT_EQ(value.as_time() != nullptr, kind == ValueKind::Time);
    EXPECT_EQ(value.as_local_time() != nullptr, kind == ValueKind::LocalTime);
    EXPECT_EQ(value.as_datetime() != nullptr, kind == ValueKind::DateTime);
    EXPECT_EQ(value.as_local_datetime() != nullptr, kind == ValueKind::LocalDateTime);
    EXPECT_EQ(value.as_duration() != nullptr, kind == ValueKind::Duration);
    EXPECT_EQ(value.as_extended_date() != nullptr, kind == ValueKind::ExtendedDate);
    EXPECT_EQ(value.as_extended_local_datetime() != nullptr,
              kind == ValueKind::ExtendedLocalDateTime);
    EXPECT_EQ(value.as_vector() != nullptr, kind == ValueKind::Vector);
    EXPECT_EQ(value.map_payload() != nullptr, kind == ValueKind::Map);
    EXPECT_EQ(value.node_payload() != nullptr, kind == ValueKind::Node);
    EXPECT_EQ(value.relationship_payload() != nullptr, kind == ValueKind::Relationship);
  }
  EXPECT_EQ(*Value::integer(-7).as_integer(), -7);
  EXPECT_EQ(*Value::floating(-0.25).as_float(), -0.25);
  EXPECT_FALSE(*Value::boolean(false).as_boolean());
  EXPECT_EQ(Value::extended_date({-400000, 3, 4}).as_extended_date()->year, -400000);
}

}  // namespace
}  // namespace tarn
