// The function registry: lookups by any case, calls, unknown names and the aggregate names.
#include "executor/functions/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "executor/functions/function_messages.h"
#include "registry_calls.h"
#include "result/unicode.h"
#include "value_builders.h"

namespace tarn {
namespace {

using testing::call_function;
using testing::error_text;
using testing::find_function;
using testing::I;
using testing::N;
using testing::S;
using testing::same_value;

// Counts whatever span reaches it, nulls included, so a test can tell from the result how many
// arguments got through the call: two values in give integer 2.
Result<Value> argument_count(std::span<Value> arguments, const FunctionEntry&) {
  return Value::integer(static_cast<std::int64_t>(arguments.size()));
}
// Moves slot 0 out of the caller's storage, so that element must not be relied on after the call.
// Indexing needs at least one argument; the count rules of the two rows that use this body refuse
// an empty list before it runs.
Result<Value> first_argument(std::span<Value> arguments, const FunctionEntry&) {
  return std::move(arguments[0]);
}
// Builds its error from self.written, so the text carries the spelling stored in the table row,
// and the null value supplies the closing "got NULL".
Result<Value> always_fails(std::span<Value>, const FunctionEntry& self) {
  return std::unexpected(requires_got(self.written, "a miracle", Value::null()));
}

// Rows with this rule run their body even when an argument is null; under GiveNull the call
// answers null and skips the body.
constexpr NullArguments kReachBody = NullArguments::ReachBody;

// Columns are the lookup key, the spelling for messages, the accepted argument count, the null
// rule and the body. Keys must already be lower case, because find_lowered takes the name as it
// stands. The tests compare entry addresses by row index, so a row inserted before the end would
// shift what &kTestFunctions[1] and the later indices mean.
constexpr FunctionEntry kTestFunctions[] = {
    {"argcount", "argCount", any_count(), kReachBody, argument_count},
    {"first", "first", one_of(1, 3), NullArguments::GiveNull, first_argument},
    {"ns.failing", "ns.failing", any_count(), kReachBody, always_fails},
    {"\u00e4\u00df", "\u00e4\u00df", exactly(1), kReachBody, first_argument},  // a-umlaut, sharp s
};

const FunctionEntry* entry_of(BuiltinFunction function) { return function.entry(); }

// Builds a fresh registry over the same static table, so a test that adds entries cannot disturb
// another, while the entry addresses stay the same in every registry made this way.
FunctionRegistry test_registry() {
  FunctionRegistry registry;
  registry.add_family(kTestFunctions);
  return registry;
}

TEST(FunctionRegistry, LooksUpNamesInAnyCase) {
  const FunctionRegistry registry = test_registry();
  for (std::string_view name : {"argcount", "ARGCOUNT", "ArgCount", "aRgCoUnT"}) {
    SCOPED_TRACE(name);
    // Comparing addresses shows that the lookup leads back to the table row itself, not to a copy
    // with equal fields.
    EXPECT_EQ(entry_of(find_function(registry, name)), &kTestFunctions[0]);
  }
  EXPECT_EQ(entry_of(find_function(registry, "NS.Failing")), &kTestFunctions[2]);
  // Lower-casing is Unicode's, not ASCII's.
  EXPECT_EQ(entry_of(find_function(registry, "\u00c4\u00df")), &kTestFunctions[3]);
  // Bypasses find_function, which would lower the name first. The key is "argcount", so the
  // upper-case spelling has to miss.
  EXPECT_EQ(registry.find_lowered("ARGCOUNT"), nullptr) << "find_lowered must not lower-case";
  // One letter short and one letter over must both miss: a key matches as a whole, not by prefix.
  EXPECT_EQ(find_function(registry, "argcoun"), nullptr);
  EXPECT_EQ(find_function(registry, "argcountx"), nullptr);
}

TEST(FunctionRegistry, CallPassesArgumentsAndResultsThrough) {
  const FunctionRegistry registry = test_registry();
  std::vector<Value> arguments = {S("a"), I(2)};
  Result<Value> count = call_function(registry, "ArgCount", arguments);
  ASSERT_TRUE(count) << error_text(count);
  EXPECT_TRUE(same_value(*count, I(2)));

  // first_argument moves the string out of this vector, which is why nothing reads the arguments
  // again after this call.
  Result<Value> first = call_function(registry, "FIRST", arguments);
  ASSERT_TRUE(first) << error_text(first);
  EXPECT_TRUE(same_value(*first, S("a")));

  // A function's own error comes back unchanged.
  EXPECT_EQ(error_text(call_function(registry, "ns.failing", {})),
            "Type error: ns.failing() requires a miracle, got NULL");
}

TEST(FunctionRegistry, UnknownNameKeepsTheCallersSpelling) {
  const FunctionRegistry registry = test_registry();
  EXPECT_EQ(error_text(call_function(registry, "foo.bar", {})), "Unknown function: foo.bar");
  // The lookup uses "nosuch", but the error is built from the name the caller passed, so the
  // capitals survive.
  EXPECT_EQ(error_text(call_function(registry, "NoSuch", {})), "Unknown function: NoSuch");
  // Aggregates are never registry keys, so one reaching a plain call fails the same way.
  const FunctionRegistry built = build_function_registry();
  EXPECT_EQ(error_text(call_function(built, "count", {})), "Unknown function: count");
  EXPECT_EQ(error_text(call_function(built, "sum", {})), "Unknown function: sum");
}

TEST(FunctionRegistry, ChecksTheCountAndTheNullRuleBeforeTheBody) {
  const FunctionRegistry registry = test_registry();
  std::vector<Value> none;
  std::vector<Value> four = {I(1), I(2), I(3), I(4)};
  // With an empty vector the body would index a missing element, so the count has to be checked
  // before the body runs.
  EXPECT_EQ(error_text(call_function(registry, "first", none)),
            "Invalid argument: first() requires 1 or 3 arguments");
  EXPECT_EQ(error_text(call_function(registry, "first", four)),
            "Invalid argument: first() requires 1 or 3 arguments");
  // Any null argument gives null without running the body, whatever its position.
  std::vector<Value> null_last = {S("a"), I(2), N()};
  // The arguments pass the count check, and the body would have answered "a", so a null result
  // shows that the null rule stepped in first.
  Result<Value> null_result = call_function(registry, "first", null_last);
  ASSERT_TRUE(null_result) << error_text(null_result);
  EXPECT_TRUE(same_value(*null_result, N()));
  // A body that lets nulls through sees them.
  std::vector<Value> nulls = {N(), N()};
  // Both arguments are null and the answer is still 2, not null, because this row's rule lets them
  // reach the body.
  Result<Value> counted = call_function(registry, "argcount", nulls);
  ASSERT_TRUE(counted) << error_text(counted);
  EXPECT_TRUE(same_value(*counted, I(2)));
}

// The count's shape picks the wording: 1 takes the singular "argument", 0 becomes "takes no
// arguments" just as no_arguments() does, and the in_words forms spell the number out. Text given
// to counted() follows the "Invalid argument: " prefix as it stands, so it has to name the
// function itself.
TEST(FunctionMessages, WordEveryCountShape) {
  struct Case {
    ArgumentCount count;
    std::string_view text;
  };
  const Case kCases[] = {
      {exactly(1), "Invalid argument: f() requires exactly 1 argument"},
      {exactly(3), "Invalid argument: f() requires exactly 3 arguments"},
      {exactly(0), "Invalid argument: f() takes no arguments"},
      {no_arguments(), "Invalid argument: f() takes no arguments"},
      {one_of(2, 3), "Invalid argument: f() requires 2 or 3 arguments"},
      {exactly_in_words(1), "Invalid argument: f() requires exactly one argument"},
      {exactly_in_words(2), "Invalid argument: f() requires exactly two arguments"},
      {at_least_in_words(1), "Invalid argument: f() requires at least one argument"},
      {counted(3, 3, "f() wants three: a, b, c"), "Invalid argument: f() wants three: a, b, c"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(argument_count_error("f", c.count).text(), c.text);
  }
}

TEST(FunctionRegistry, BuiltEntriesAreLowerCaseAndWrittenAsTheirKeys) {
  const FunctionRegistry registry = build_function_registry();
  for (std::string_view name : registry.names()) {
    SCOPED_TRACE(name);
    const FunctionEntry* entry = registry.find_lowered(name).entry();
    // Stops the test on a miss, since the entry is dereferenced below.
    ASSERT_NE(entry, nullptr);
    // A key with a capital could not be reached through call_function, which lowers the name
    // before looking it up.
    EXPECT_EQ(unicode_lower(name), name);
    // The written form may differ from the key in letter case alone, as "argCount" does from
    // "argcount"; otherwise messages would name a function that callers cannot look up.
    EXPECT_EQ(unicode_lower(entry->written), name);
  }
}

// Exactly the language's 99 names: none missing, none extra.
TEST(FunctionRegistry, BuiltRegistryHoldsTheLanguagesNames) {
  // One line per family, as the families register them.
  // clang-format off
  constexpr std::string_view kNames[] = {
      "id", "type", "labels", "keys", "properties", "coalesce", "timestamp", "tointeger",
      "tofloat", "toboolean", "startnode", "endnode", "between",
      "tostring", "toupper", "tolower", "trim", "ltrim", "rtrim", "replace", "substring", "left",
      "right", "split", "startswith", "endswith", "contains", "reverse",
      "abs", "ceil", "floor", "round", "sign", "sqrt", "log", "log10", "exp", "sin", "cos", "tan",
      "asin", "acos", "atan", "atan2", "pi", "e", "rand",
      "size", "length", "head", "tail", "last", "range", "nodes", "relationships", "extract",
      "date", "time", "localtime", "datetime", "localdatetime", "duration", "truncate",
      "inseconds", "inmonths", "indays",
      "date.truncate", "datetime.truncate", "localdatetime.truncate", "time.truncate",
      "localtime.truncate",
      "duration.inseconds", "duration.inmonths", "duration.indays", "duration.between",
      "date.transaction", "date.statement", "date.realtime", "time.transaction", "time.statement",
      "time.realtime", "localtime.transaction", "localtime.statement", "localtime.realtime",
      "datetime.transaction", "datetime.statement", "datetime.realtime",
      "datetime.fromepoch", "datetime.fromepochmillis",
      "localdatetime.transaction", "localdatetime.statement", "localdatetime.realtime",
      "vector", "cosine_similarity", "euclidean_distance", "dot_product", "vector_magnitude",
      "vector_normalize", "vector_dimensions",
  };
  // clang-format on
  std::vector<std::string_view> expected(std::begin(kNames), std::end(kNames));
  std::vector<std::string_view> registered = build_function_registry().names();
  // Both lists are sorted so that registration order does not matter; comparing them whole then
  // shows a missing, extra or repeated name.
  std::sort(expected.begin(), expected.end());
  std::sort(registered.begin(), registered.end());
  // Guards the hand-written list itself: adding a function means changing the list and this number
  // together.
  ASSERT_EQ(expected.size(), 99u);
  EXPECT_EQ(registered, expected);
}

TEST(FunctionRegistry, RefusesADuplicateName) {
  FunctionRegistry registry = test_registry();
  // Same key as row 1 but a different count rule and body, so the lookup below can tell which
  // registration won.
  static constexpr FunctionEntry kSecondFirst = {"first", "first", any_count(), kReachBody,
                                                 argument_count};
  EXPECT_FALSE(registry.add(kSecondFirst));
  EXPECT_EQ(entry_of(find_function(registry, "first")), &kTestFunctions[1])
      << "the first registration stays";
  // A refused name is recorded as well as reported by add's false result, which lets a clash be
  // found after a whole registry has been built.
  ASSERT_EQ(registry.duplicate_names().size(), 1u);
  EXPECT_EQ(registry.duplicate_names()[0], "first");
}

TEST(FunctionRegistry, BuiltRegistryHasNoClashesAndNoAggregates) {
  const FunctionRegistry registry = build_function_registry();
  // Building from many families would otherwise let a refused entry go unnoticed; an empty list
  // shows that no family's name was dropped.
  EXPECT_TRUE(registry.duplicate_names().empty());
  for (std::string_view name : {"count", "sum", "avg", "min", "max", "collect", "stdev", "stdevp",
                                "percentilecont", "percentiledisc"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_function(registry, name), nullptr);
  }
}

TEST(FunctionRegistry, RecognisesAggregateNames) {
  struct Case {
    std::string_view name;
    bool aggregate;
  };
  // Unlike find_lowered, the check accepts names in any case. It wants the whole name: a longer
  // word, a prefix, a qualified "x.count", a trailing blank and the empty string are all refused.
  constexpr Case kCases[] = {
      {"COUNT", true},  {"count", true},    {"percentileCont", true},
      {"StDevP", true}, {"stdev", true},    {"percentileDisc", true},
      {"SUM", true},    {"Avg", true},      {"min", true},
      {"MAX", true},    {"Collect", true},  {"counts", false},
      {"std", false},   {"coun", false},    {"percentile", false},
      {"", false},      {"x.count", false}, {"count ", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_aggregate_function(c.name), c.aggregate);
  }
}

TEST(FunctionMessages, BuildTheSharedShapes) {
  EXPECT_EQ(requires_exactly("abs", 1).text(),
            "Invalid argument: abs() requires exactly 1 argument");
  EXPECT_EQ(requires_exactly("left", 2).text(),
            "Invalid argument: left() requires exactly 2 arguments");
  EXPECT_EQ(takes_no_arguments("timestamp").text(),
            "Invalid argument: timestamp() takes no arguments");
  // The value contributes its type name alone: integer 1 appears as INTEGER, not as 1.
  EXPECT_EQ(requires_got("size", "a list or string", I(1)).text(),
            "Type error: size() requires a list or string, got INTEGER");
}

}  // namespace
}  // namespace tarn
