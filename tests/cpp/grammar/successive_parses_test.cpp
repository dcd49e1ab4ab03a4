// Parses on one thread share their bookkeeping lists and folded runs with the parses before
// them: whatever a thread parsed before, a text gives the tree or the error text it gives on a
// fresh thread, and a tree reads the same however many parses follow it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "grammar/parse_tree.h"
#include "grammar/parser.h"

namespace tarn::grammar {
namespace {

std::string outcome(std::string_view text) {
  auto tree = parse_rule(Rule::script, text);
  if (!tree) return "error: " + tree.error().text();
  return dump_tree(*tree);
}

std::string outcome_on_fresh_thread(std::string_view text) {
  std::string result;
  std::thread([&] { result = outcome(text); }).join();
  return result;
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Texts that remember many runs and backtrack over them, texts that fail at various depths
// (their expected lists are the remembered bookkeeping), texts past the first kilobyte (whose
// remembered runs sit in later pages) and texts whose ladders fold into runs no earlier text made.
std::vector<std::string> texts() {
  return {
      "MATCH (p:Person {id: $id}) WHERE p.age >= $lo AND p.age <= $hi AND p.name STARTS WITH "
      "'Person' RETURN p.id AS id, p.name AS name, p.age + 100000 AS next_age, toUpper(p.name)",
      "RETURN l[(l[(l[(l[0])])])]",
      "RETURN [x IN [y IN [z IN l | z] | y] | x]",
      "RETURN CASE WHEN (CASE WHEN (1) THEN 1 END) THEN 1 END",
      "RETURN [" + repeat("l[(l[0])], ", 200) + "1]",
      "MATCH (a)-[:R*1..3]->(b) WHERE NOT EXISTS { MATCH (b)-->(c) } RETURN b ORDER BY b.x",
      "RETURN 1 +",
      "MATCH (a RETURN a",
      "RETURN [x IN l | x",
      "RETURN l[(l[(l[0])]",
      "RETURN " + repeat("f(", 60) + "1" + repeat(")", 59),
      "UNWIND [1, 2] AS x WITH x WHERE x % 2 = 0 RETURN -x ^ 2, x IS NULL, x =~ 'a.*'",
      "RETURN {a: {b: [1, 2.5, 'c', true, null]}} AS m, $p[0..2], count(*)",
      "CREATE (a:A {k: 1})-[:T {w: 0.5}]->(b:B) SET a.x = b.y REMOVE b:B DELETE a",
  };
}

TEST(SuccessiveParses, GiveWhatAFreshThreadGives) {
  const std::vector<std::string> all = texts();
  std::vector<std::string> expected;
  for (const std::string& text : all) expected.push_back(outcome_on_fresh_thread(text));
  // In order, in reverse, and each text twice over, all on this thread.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < all.size(); ++i) order.push_back(i);
  for (std::size_t i = all.size(); i-- > 0;) order.push_back(i);
  for (std::size_t i = 0; i < all.size(); ++i) {
    order.push_back(i);
    order.push_back(i);
  }
  for (std::size_t i : order) {
    SCOPED_TRACE(all[i].substr(0, 60));
    EXPECT_EQ(outcome(all[i]), expected[i]);
  }
}

TEST(SuccessiveParses, LeaveEarlierTreesAsTheyRead) {
  const std::string first_text = "RETURN a.b + 1 AS c";
  auto first = parse_rule(Rule::script, first_text);
  ASSERT_TRUE(first.has_value());
  const std::string first_dump = dump_tree(*first);
  const std::vector<std::string> later = texts();
  std::vector<ParseTree> kept;
  for (const std::string& text : later) {
    auto tree = parse_rule(Rule::script, text);
    if (tree) kept.push_back(std::move(*tree));
  }
  EXPECT_EQ(dump_tree(*first), first_dump);
  // Trees made later read the same on another thread, which parses meanwhile.
  std::vector<std::string> dumps;
  for (const ParseTree& tree : kept) dumps.push_back(dump_tree(tree));
  std::vector<std::string> read_elsewhere;
  std::thread([&] {
    for (const std::string& text : later) (void)parse_rule(Rule::script, text);
    for (const ParseTree& tree : kept) read_elsewhere.push_back(dump_tree(tree));
  }).join();
  EXPECT_EQ(read_elsewhere, dumps);
}

}  // namespace
}  // namespace tarn::grammar
