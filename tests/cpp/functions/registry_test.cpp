// The function registry: lookups by any case, calls, unknown names and the aggregate names.
#include "executor/functions/registry.h"

#include <gtest/gtest.h>

#include "executor/functions/function_messages.h"
#include "value_builders.h"

namespace tarn {
namespace {

using testing::error_text;
using testing::I;
using testing::S;
using testing::same_value;

Result<Value> argument_count(std::span<Value> arguments) {
  return Value::integer(static_cast<std::int64_t>(arguments.size()));
}
Result<Value> first_argument(std::span<Value> arguments) { return std::move(arguments[0]); }
Result<Value> always_fails(std::span<Value>) {
  return std::unexpected(requires_got("failing", "a miracle", Value::null()));
}

constexpr FunctionEntry kTestFunctions[] = {
    {"argcount", argument_count},
    {"first", first_argument},
    {"ns.failing", always_fails},
    {"\u00e4\u00df", first_argument},  // lower-case a-umlaut, sharp s
};

FunctionRegistry test_registry() {
  FunctionRegistry registry;
  registry.add_family(kTestFunctions);
  return registry;
}

TEST(FunctionRegistry, LooksUpNamesInAnyCase) {
  const FunctionRegistry registry = test_registry();
  for (std::string_view name : {"argcount", "ARGCOUNT", "ArgCount", "aRgCoUnT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.find(name), &argument_count);
  }
  EXPECT_EQ(registry.find("NS.Failing"), &always_fails);
  // Lower-casing is Unicode's, not ASCII's.
  EXPECT_EQ(registry.find("\u00c4\u00df"), &first_argument);
  EXPECT_EQ(registry.find_lowered("ARGCOUNT"), nullptr) << "find_lowered must not lower-case";
  EXPECT_EQ(registry.find("argcoun"), nullptr);
  EXPECT_EQ(registry.find("argcountx"), nullptr);
}

TEST(FunctionRegistry, CallPassesArgumentsAndResultsThrough) {
  const FunctionRegistry registry = test_registry();
  std::vector<Value> arguments = {S("a"), I(2)};
  Result<Value> count = call_function(registry, "ArgCount", arguments, false);
  ASSERT_TRUE(count) << error_text(count);
  EXPECT_TRUE(same_value(*count, I(2)));

  Result<Value> first = call_function(registry, "FIRST", arguments, true);
  ASSERT_TRUE(first) << error_text(first);
  EXPECT_TRUE(same_value(*first, S("a")));

  // A function's own error comes back unchanged.
  EXPECT_EQ(error_text(call_function(registry, "ns.failing", {}, false)),
            "Type error: failing() requires a miracle, got NULL");
}

TEST(FunctionRegistry, UnknownNameKeepsTheCallersSpelling) {
  const FunctionRegistry registry = test_registry();
  EXPECT_EQ(error_text(call_function(registry, "foo.bar", {}, false)),
            "Unknown function: foo.bar");
  EXPECT_EQ(error_text(call_function(registry, "NoSuch", {}, false)), "Unknown function: NoSuch");
  // Aggregates are never registry keys, so one reaching a plain call fails the same way.
  const FunctionRegistry built = build_function_registry();
  EXPECT_EQ(error_text(call_function(built, "count", {}, false)), "Unknown function: count");
  EXPECT_EQ(error_text(call_function(built, "sum", {}, false)), "Unknown function: sum");
}

TEST(FunctionRegistry, RefusesADuplicateName) {
  FunctionRegistry registry = test_registry();
  EXPECT_FALSE(registry.add({"first", argument_count}));
  EXPECT_EQ(registry.find("first"), &first_argument) << "the first registration stays";
  ASSERT_EQ(registry.duplicate_names().size(), 1u);
  EXPECT_EQ(registry.duplicate_names()[0], "first");
}

TEST(FunctionRegistry, BuiltRegistryHasNoClashesAndNoAggregates) {
  const FunctionRegistry registry = build_function_registry();
  EXPECT_TRUE(registry.duplicate_names().empty());
  for (std::string_view name : {"count", "sum", "avg", "min", "max", "collect", "stdev", "stdevp",
                                "percentilecont", "percentiledisc"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.find(name), nullptr);
  }
}

TEST(FunctionRegistry, RecognisesAggregateNames) {
  struct Case {
    std::string_view name;
    bool aggregate;
  };
  constexpr Case kCases[] = {
      {"COUNT", true},   {"count", true},          {"percentileCont", true},
      {"StDevP", true},  {"stdev", true},          {"percentileDisc", true},
      {"SUM", true},     {"Avg", true},            {"min", true},
      {"MAX", true},     {"Collect", true},        {"counts", false},
      {"std", false},    {"coun", false},          {"percentile", false},
      {"", false},       {"x.count", false},       {"count ", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_aggregate_function(c.name), c.aggregate);
  }
}

TEST(FunctionMessages, BuildTheSharedShapes) {
  EXPECT_EQ(requires_exactly("abs", 1).text(), "Invalid argument: abs() requires exactly 1 argument");
  EXPECT_EQ(requires_exactly("left", 2).text(),
            "Invalid argument: left() requires exactly 2 arguments");
  EXPECT_EQ(takes_no_arguments("timestamp").text(),
            "Invalid argument: timestamp() takes no arguments");
  EXPECT_EQ(requires_got("size", "a list or string", I(1)).text(),
            "Type error: size() requires a list or string, got INTEGER");
}

}  // namespace
}  // namespace tarn
