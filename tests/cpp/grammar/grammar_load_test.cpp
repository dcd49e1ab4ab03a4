// Loading grammars: the embedded grammar loads and matches the rule table; broken grammars are
// refused with a message naming the fault; the engine's bookkeeping on small grammars.
#include <gtest/gtest.h>

#include <string>

#include "grammar/cypher_grammar.h"
#include "grammar/engine/grammar_loader.h"
#include "grammar/engine/matcher.h"

namespace tarn::grammar {
namespace {

TEST(GrammarLoad, EmbeddedGrammarLoads) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value()) << grammar.error();
  EXPECT_EQ(grammar->rules.size(), kRuleCount);
  EXPECT_EQ(grammar->rules[static_cast<std::size_t>(Rule::COMMA)].name, "COMMA");
}

TEST(GrammarLoad, RuleNames) {
  EXPECT_EQ(rule_name(Rule::EOI), "EOI");
  EXPECT_EQ(rule_name(Rule::NULL_), "NULL");
  EXPECT_EQ(rule_name(Rule::namespace_), "namespace");
  EXPECT_EQ(rule_name(Rule::create_constraint), "create_constraint");
  EXPECT_EQ(rule_name(Rule::USING), "USING");
  EXPECT_EQ(static_cast<int>(Rule::COMMA), 207);
}

struct BrokenGrammar {
  std::string_view text;
  std::string_view error;
};

const BrokenGrammar kBroken[] = {
    {"a, normal: b", "rule a (line 1): undefined rule `b`"},
    {"a, normal: (\"x\"?)*", "rule a repeats an expression that can match empty"},
    {"a, normal: b+\nb, normal: \"x\"*", "rule a repeats an expression that can match empty"},
    {"a, normal: a \"x\" | \"y\"", "rule a is left-recursive"},
    {"a, normal: b\nb, normal: \"x\"? !\"z\" a", "rule a is left-recursive"},
    {"a, normal: \"x\"\na, normal: \"y\"", "rule a is defined twice"},
    {"a, normal: \"x", "rule a (line 1): unclosed literal"},
    {"a, loud: \"x\"", "rule a: unknown kind `loud`"},
    {"a normal \"x\"", "line 1: expected `name, kind: body`"},
    {"a, normal: ( )", "rule a (line 1): empty sequence"},
    {"a, normal: 'z'..'a'", "rule a (line 1): empty character range"},
    {"  \"x\"", "line 1: continuation without a rule"},
    {"# nothing but a comment", "the grammar defines no rule"},
    {"a, normal: \"\\u{zz}\"", "rule a (line 1): bad `\\u{hex}`"},
    {"a, normal: \"\\q\"", "rule a (line 1): unknown escape `\\q`"},
    {"WHITESPACE, silent atomic: \" \"?\na, normal: \"x\"", "rule WHITESPACE can match empty"},
};

TEST(GrammarLoad, BrokenGrammarsAreRefused) {
  for (const BrokenGrammar& c : kBroken) {
    SCOPED_TRACE(c.text);
    auto grammar = engine::load_grammar(c.text);
    ASSERT_FALSE(grammar.has_value());
    EXPECT_EQ(grammar.error(), c.error);
  }
}

TEST(GrammarLoad, CypherGrammarMustFollowTheRuleTable) {
  std::string text(cypher_grammar_text());
  // Swap the order of two rules.
  std::size_t unique_at = text.find("\nUNIQUE, atomic:");
  std::size_t query_at = text.find("\nquery, normal:");
  ASSERT_NE(unique_at, std::string::npos);
  ASSERT_NE(query_at, std::string::npos);
  std::string unique_line = text.substr(unique_at, query_at - unique_at);
  std::string swapped = text;
  swapped.erase(unique_at, unique_line.size());
  std::size_t regular_at = swapped.find("\nregular_query, normal:");
  swapped.insert(regular_at, unique_line);
  auto reordered = load_cypher_grammar(swapped);
  ASSERT_FALSE(reordered.has_value());
  EXPECT_EQ(reordered.error(), "rule 14 is query, the rule table has UNIQUE");

  std::string shorter = text.substr(0, text.rfind("\nCOMMA, silent:") + 1);
  auto missing = load_cypher_grammar(shorter);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "the grammar defines 207 rules, the rule table has 208");
}

std::expected<ParseTree, GrammarError> run(const engine::CompiledGrammar& grammar,
                                           std::string_view text) {
  engine::Matcher matcher(grammar, text, engine::MatchLimits{1000, 100000});
  return matcher.run(0);
}

TEST(GrammarEngine, RuleSucceedingInsideNegativeLookaheadIsUnexpected) {
  // Rule 0 fails where rule 1 matches inside its negative lookahead.
  auto grammar = engine::load_grammar("top, normal: !word ANY\nword, normal: \"a\"");
  ASSERT_TRUE(grammar.has_value()) << grammar.error();
  auto failed = run(*grammar, "a");
  ASSERT_FALSE(failed.has_value());
  // The one attempt recorded inside the failing top rule stands for it.
  EXPECT_TRUE(failed.error().expected.empty());
  EXPECT_EQ(failed.error().unexpected, (std::vector<Rule>{static_cast<Rule>(1)}));
  EXPECT_TRUE(run(*grammar, "b").has_value());
}

// The tree as `rule"text"(children)`, rules by number.
void append_outline(NodeView node, std::string& out) {
  out += std::to_string(static_cast<int>(node.rule()));
  out += '"';
  out += node.text();
  out += '"';
  if (node.children().empty()) return;
  out += '(';
  bool first = true;
  for (NodeView child : node.children()) {
    if (!first) out += ' ';
    first = false;
    append_outline(child, out);
  }
  out += ')';
}

std::string outline(const std::expected<ParseTree, GrammarError>& tree) {
  if (!tree) return "error";
  std::string out;
  for (NodeView root : tree->roots()) append_outline(root, out);
  return out;
}

TEST(GrammarEngine, NodesAreRecordedOnlyOutsideAtomicRulesAndLookaheads) {
  auto grammar = engine::load_grammar(
      "top, normal: &inner inner word\n"
      "inner, normal: \"x\"\n"
      "word, atomic: inner inner");
  ASSERT_TRUE(grammar.has_value()) << grammar.error();
  // top, one inner (the lookahead's is dropped), word without children.
  EXPECT_EQ(outline(run(*grammar, "xxx")), "0\"xxx\"(1\"x\" 2\"xx\")");
}

TEST(GrammarEngine, BacktrackingDropsNodes) {
  auto grammar = engine::load_grammar(
      "top, normal: item item \"!\" | item\n"
      "item, normal: \"x\"");
  ASSERT_TRUE(grammar.has_value()) << grammar.error();
  EXPECT_EQ(outline(run(*grammar, "xx?")), "0\"x\"(1\"x\")");
}

// A rule whose only child has the same span is stored as one node with it. The rules inside
// keep their own remembered matches: backtracking over the folded node and invoking one of them
// again at the same place gives its own nodes, as running it does.
TEST(GrammarEngine, FoldedNodesReplayAsTheRulesInsideThem) {
  // Long enough that every run is worth remembering.
  const std::string xs(2 * engine::Matcher::kMemoMinSteps, 'x');
  std::string items;  // more children than a fold moves
  for (char c : xs) items += std::string(items.empty() ? "" : " ") + "4\"" + c + '"';
  const struct {
    std::string rules, text, outline;
  } leaves[] = {
      {"leaf, atomic: \"x\"+", xs, "3\"" + xs + '"'},
      {"leaf, normal: part \"-\" part\npart, atomic: \"x\"+", xs + "-" + xs,
       "3\"" + xs + "-" + xs + "\"(4\"" + xs + "\" 4\"" + xs + "\")"},
      {"leaf, normal: item+\nitem, normal: \"x\"", xs, "3\"" + xs + "\"(" + items + ")"},
  };
  for (const auto& leaf : leaves) {
    SCOPED_TRACE(leaf.rules);
    auto grammar = engine::load_grammar(
        "top, normal: wrap \"!\" | inner \"?\" | leaf \";\" | wrap\n"
        "wrap, normal: inner\n"
        "inner, normal: leaf\n" +
        leaf.rules);
    ASSERT_TRUE(grammar.has_value()) << grammar.error();
    const std::string& l = leaf.text;
    const std::string q = '"' + l + '"';
    const struct {
      std::string text, outline;
    } cases[] = {
        {l + "!", "0\"" + l + "!\"(1" + q + "(2" + q + "(" + leaf.outline + ")))"},
        {l + "?", "0\"" + l + "?\"(2" + q + "(" + leaf.outline + "))"},
        {l + ";", "0\"" + l + ";\"(" + leaf.outline + ")"},
        {l, "0" + q + "(1" + q + "(2" + q + "(" + leaf.outline + ")))"},
        {l + "#", "0" + q + "(1" + q + "(2" + q + "(" + leaf.outline + ")))"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text.substr(l.size()));
      for (bool memoize : {true, false}) {
        engine::Matcher matcher(*grammar, c.text, engine::MatchLimits{1000, 100000, memoize});
        EXPECT_EQ(outline(matcher.run(0)), c.outline);
      }
    }
  }
}

TEST(GrammarEngine, ChoicesOfSingleCharactersGetByteTables) {
  // Only the first rule's choice is all single characters; a two-byte literal, a rule reference
  // or a sequence among the alternatives leaves a choice to run alternative by alternative.
  auto grammar = engine::load_grammar(
      "top, normal: (\"x\" | 'b'..'d' | ^\"q\") other\n"
      "other, normal: \"x\" | \"yz\" | other2 | (\"a\" \"b\")\nother2, normal: \"w\"");
  ASSERT_TRUE(grammar.has_value()) << grammar.error();
  ASSERT_EQ(grammar->byte_classes.size(), 1u);
  const engine::ByteClass& table = grammar->byte_classes.front();
  // byte -> whether it matches, and how many alternatives the plain run tries.
  const std::pair<char, std::pair<bool, int>> cases[] = {
      {'x', {true, 1}},  {'c', {true, 2}},  {'Q', {true, 3}},   {'q', {true, 3}},
      {'a', {false, 3}}, {'e', {false, 3}}, {'\0', {false, 3}},
  };
  for (const auto& [byte, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(byte));
    EXPECT_EQ(table.matches.test(static_cast<unsigned char>(byte)), expected.first);
    EXPECT_EQ(table.steps[static_cast<unsigned char>(byte)], expected.second);
  }
  EXPECT_EQ(table.steps_at_end, 3u);
}

TEST(GrammarEngine, LiteralEscapesAndCharacterRanges) {
  auto grammar = engine::load_grammar("top, normal: \"\\u{e9}\\t\" ('\u00e0'..'\u00ff')+ !ANY");
  ASSERT_TRUE(grammar.has_value()) << grammar.error();
  EXPECT_TRUE(run(*grammar, "\u00e9\t\u00e0\u00ff").has_value());
  EXPECT_FALSE(run(*grammar, "\u00e9\t\u00df").has_value());  // below the range
  EXPECT_FALSE(run(*grammar, "e\t\u00e0").has_value());
}

}  // namespace
}  // namespace tarn::grammar
