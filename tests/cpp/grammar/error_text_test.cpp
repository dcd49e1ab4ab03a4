// The six-line parse-error text: position, source line, underline and the expected list.
#include <gtest/gtest.h>

#include "grammar_test_util.h"

namespace tarn::grammar {
namespace {

using testing::error_message;
using testing::error_text;

struct ErrorTextCase {
  Rule start;
  std::string_view text;
  std::string_view error;
};

const ErrorTextCase kErrorTexts[] = {
    {Rule::script, "MATCH n RETURN n",
     " --> 1:7\n"
     "  |\n"
     "1 | MATCH n RETURN n\n"
     "  |       ^---\n"
     "  |\n"
     "  = expected anonymous_pattern_part"},
    {Rule::script, "",
     " --> 1:1\n"
     "  |\n"
     "1 | \n"
     "  | ^---\n"
     "  |\n"
     "  = expected statement"},
    // Only blanks: the error stands after them.
    {Rule::script, "   ",
     " --> 1:4\n"
     "  |\n"
     "1 |    \n"
     "  |    ^---\n"
     "  |\n"
     "  = expected statement"},
    {Rule::script, "MATCH (n)\nRETURN n\n;;",
     " --> 3:2\n"
     "  |\n"
     "3 | ;;\n"
     "  |  ^---\n"
     "  |\n"
     "  = expected EOI or statement"},
    // "\r\n" is one line end, and the shown line loses it.
    {Rule::script, "RETURN 1\r\n;;",
     " --> 2:2\n"
     "  |\n"
     "2 | ;;\n"
     "  |  ^---\n"
     "  |\n"
     "  = expected EOI or statement"},
    // Tabs are copied into the underline so that it lines up.
    {Rule::script, "RETURN\t\tn +",
     " --> 1:12\n"
     "  |\n"
     "1 | RETURN\t\tn +\n"
     "  |       \t\t   ^---\n"
     "  |\n"
     "  = expected unary_expression"},
    // Columns count characters: the two-byte letter moves the error by one column.
    {Rule::script, "RETURN 'é' +",
     " --> 1:13\n"
     "  |\n"
     "1 | RETURN 'é' +\n"
     "  |             ^---\n"
     "  |\n"
     "  = expected unary_expression"},
    // A text ending in "\n" fails at the start of the empty line after it.
    {Rule::script, "RETURN 1 +\n",
     " --> 2:1\n"
     "  |\n"
     "2 | \n"
     "  | ^---\n"
     "  |\n"
     "  = expected unary_expression"},
    // Another start rule failing at a line end shows the line end as a visible mark.
    {Rule::symbol, "\n",
     " --> 1:1\n"
     "  |\n"
     "1 | \u240A\n"
     "  | ^---\n"
     "  |\n"
     "  = expected symbol"},
    {Rule::symbol, "\r\nx",
     " --> 1:1\n"
     "  |\n"
     "1 | \u240D\u240A\n"
     "  | ^---\n"
     "  |\n"
     "  = expected symbol"},
    // A silent start rule records nothing.
    {Rule::COMMA, "x",
     " --> 1:1\n"
     "  |\n"
     "1 | x\n"
     "  | ^---\n"
     "  |\n"
     "  = unknown parsing error"},
    // Line 12: the margin widens to two blanks.
    {Rule::script, "\n\n\n\n\n\n\n\n\n\n\nRETURN 1 ORDER n",
     "  --> 12:16\n"
     "   |\n"
     "12 | RETURN 1 ORDER n\n"
     "   |                ^---\n"
     "   |\n"
     "   = expected BY"},
};

TEST(GrammarErrorText, SixLineTexts) {
  for (const ErrorTextCase& c : kErrorTexts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_text(c.start, c.text), c.error);
  }
}

TEST(GrammarErrorText, ErrorFields) {
  auto result = parse_rule(Rule::script, "RETURN 1;\n  FOO");
  ASSERT_FALSE(result.has_value());
  const GrammarError& error = result.error();
  EXPECT_EQ(error.kind, GrammarErrorKind::Parsing);
  EXPECT_EQ(error.expected, (std::vector<Rule>{Rule::EOI, Rule::statement}));
  EXPECT_TRUE(error.unexpected.empty());
  EXPECT_EQ(error.position, 12u);
  EXPECT_EQ(error.line, 2u);
  EXPECT_EQ(error.column, 3u);
  EXPECT_EQ(error.source_line, "  FOO");
}

struct MessageCase {
  std::string_view text;
  std::string_view message;
};

// Expected lists: sorted by rule number, each rule once, ", or" before the last of three or more.
const MessageCase kMessages[] = {
    {"RETURN 1; FOO", "expected EOI or statement"},
    {"RETURN 1;;", "expected EOI or statement"},
    {";", "expected statement"},
    {"// note", "expected statement"},
    {"MATCH (n) USING FOO", "expected INDEX, SCAN, or JOIN"},
    {"RETURN 1 UNION", "expected ALL or clause"},
    {"SET n.x += 1", "expected property_lookup"},
    {"DROP INDEX ON :Person", "expected CONSTRAINT"},
    {"CREATE INDEX ON :Person(name) RETURN 1", "expected EOI"},
    {"CREATE CONSTRAINT ON (p:Person) ASSERT p.email IS NULL", "expected UNIQUE or NOT"},
    {"RETURN n ORDER n", "expected BY"},
    {"MATCH (n) RETURN n,", "expected not_expression"},
};

TEST(GrammarErrorText, ExpectedLists) {
  for (const MessageCase& c : kMessages) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_message(Rule::script, c.text), c.message);
  }
}

TEST(GrammarErrorText, PositionsOfNotableFailures) {
  struct Case {
    std::string_view text;
    std::size_t column;
  };
  const Case cases[] = {
      {"SET n.x += 1", 9},    {"DROP INDEX ON :Person", 6},
      {"RETURN 1; FOO", 11},  {"CREATE INDEX ON :Person(name) RETURN 1", 31},
      {"RETURN 1 UNION", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = parse_rule(Rule::script, c.text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().line, 1u);
    EXPECT_EQ(result.error().column, c.column);
  }
}

}  // namespace
}  // namespace tarn::grammar
