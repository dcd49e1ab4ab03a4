// The quick pass must give exactly the matcher's tree with exactly the matcher's work, or give
// up: never a tree where the matcher gives an error, never a different tree. Checked on every
// prefix of queries with blanks, comments and non-ASCII text (prefixes end at every kind of
// place a parse can fail), on random edits, under limits a little short of what a parse needs,
// and on texts that make the matcher remember runs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "grammar/cypher_grammar.h"
#include "grammar/engine/matcher.h"
#include "grammar/engine/quick_matcher.h"
#include "grammar/parse_limits.h"
#include "grammar/parser.h"

namespace tarn::grammar {
namespace {

const auto kScript = static_cast<engine::RuleId>(Rule::script);

const engine::CompiledGrammar& loaded() {
  const auto& grammar = cypher_grammar();
  EXPECT_TRUE(grammar.has_value());
  return *grammar;
}

struct Runs {
  std::string matcher;  // the tree dump or the error text
  std::uint64_t matcher_steps = 0;
  std::optional<std::string> quick;  // the tree dump, when the quick pass vouches for one
  std::uint64_t quick_steps = 0;
};

Runs run_both(std::string_view text, engine::MatchLimits limits) {
  Runs runs;
  engine::Matcher matcher(loaded(), text, limits);
  auto result = matcher.run(kScript);
  runs.matcher = result ? dump_tree(*result) : result.error().text();
  runs.matcher_steps = matcher.steps();
  engine::QuickMatcher quick(loaded(), text, limits);
  if (auto tree = quick.run(kScript)) runs.quick = dump_tree(*tree);
  runs.quick_steps = quick.steps();
  return runs;
}

// What the quick pass gives, it gives exactly; it gives nothing where the matcher fails.
void expect_agrees(std::string_view text, engine::MatchLimits limits) {
  const Runs runs = run_both(text, limits);
  if (!runs.quick) return;
  ASSERT_EQ(*runs.quick, runs.matcher);
  ASSERT_EQ(runs.quick_steps, runs.matcher_steps);
}

const std::string_view kQueries[] = {
    "MATCH (p:Person {id: $id}) WHERE p.age >= $lo AND p.age <= $hi AND p.name STARTS WITH "
    "'Person' RETURN p.id AS id, p.name AS name, p.age + 100001 AS next_age, toUpper(p.name)",
    "MATCH  (a:Person {name: 'Zo\u00eb'})\t-[:KNOWS*1..3]->\n(b) /* c */ WHERE b.age >= 18 // x\n"
    "RETURN b.name AS `n\u00e4me`, count(*) ORDER BY `n\u00e4me` DESC SKIP 1 LIMIT 3  ",
    "MERGE (p:P {id: 1}) ON CREATE SET p.a = 1, p += {b: 2} ON MATCH SET p:Q REMOVE p.c, p:R",
    "UNWIND [x IN l WHERE x > 1 | x * 2] AS y WITH y, [(a)-->(b) | b.v][0..2] AS z WHERE z IS "
    "NOT NULL RETURN CASE y WHEN 1 THEN 'a' ELSE -2^3 END, reduce(s = 0, v IN z | s + v)",
    "CALL db.labels() YIELD label AS l WHERE l =~ 'P.*' RETURN l UNION ALL RETURN 'x' AS l; ",
    "CREATE CONSTRAINT ON ()-[r:KNOWS]->() ASSERT r.since IS NOT NULL; DROP INDEX ON :P(name)",
    "OPTIONAL MATCH p = shortestPath((a)-[*]-(b)) USING INDEX a:A(x) FOREACH (n IN nodes(p) | "
    "SET n.seen = true DETACH DELETE n) RETURN EXISTS { MATCH (a)--() } // end",
    "RETURN {a: [1, 2.5e-3, .5, 0x1F, 'it\\'s', null, true]}, $1, $p.k, n:A:B, l[-1], "
    "f(DISTINCT x), a.b.c(1) /* c */",
};

TEST(QuickPass, GivesTheMatchersTreeOrNothingOnEveryPrefix) {
  for (std::string_view query : kQueries) {
    for (std::size_t length = 0; length <= query.size(); ++length) {
      const std::string_view prefix = query.substr(0, length);
      SCOPED_TRACE(std::string(prefix));
      ASSERT_NO_FATAL_FAILURE(expect_agrees(prefix, parse_limits(prefix.size())));
    }
  }
}

// The pass is only worth having if ordinary queries take it: each whole query above parses, and
// all but the one with comprehensions (which the matcher backtracks over: see below) take it.
TEST(QuickPass, VouchesForOrdinaryQueries) {
  for (std::string_view query : kQueries) {
    if (query.starts_with("UNWIND [x IN")) continue;
    SCOPED_TRACE(std::string(query));
    const Runs runs = run_both(query, parse_limits(query.size()));
    ASSERT_TRUE(runs.quick.has_value()) << runs.matcher;
    EXPECT_EQ(*runs.quick, runs.matcher);
    EXPECT_EQ(runs.quick_steps, runs.matcher_steps);
  }
}

TEST(QuickPass, GivesTheMatchersTreeOrNothingOnEditedQueries) {
  constexpr std::string_view kAlphabet =
      " ()[]{}:,.;|=<>-+*/%^$'\"`\\\n\xc3\xa9"
      "abcxyzMATCHRETURNWHEREAND019_";
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text(kQueries[round % std::size(kQueries)]);
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int edit = 0; edit < edits; ++edit) {
      const std::size_t at = random() % (text.size() + 1);
      const char c = kAlphabet[random() % kAlphabet.size()];
      switch (random() % 3) {
        case 0:
          if (at < text.size()) text[at] = c;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          if (at < text.size()) text.erase(at, 1);
      }
    }
    SCOPED_TRACE(text);
    ASSERT_NO_FATAL_FAILURE(expect_agrees(text, parse_limits(text.size())));
  }
}

// Near the work and nesting limits the pass must not answer where the matcher runs out: its
// table answers and replayed runs count the same work and check the same depth the runs they
// stand for would.
TEST(QuickPass, GivesUpWhereTheMatcherMeetsALimit) {
  for (std::string_view query : kQueries) {
    SCOPED_TRACE(std::string(query));
    const Runs full = run_both(query, parse_limits(query.size()));
    if (!full.quick) continue;
    for (std::uint64_t short_by = 0; short_by <= 40; ++short_by) {
      engine::MatchLimits limits = parse_limits(query.size());
      limits.max_steps = full.matcher_steps - short_by;
      const Runs runs = run_both(query, limits);
      if (short_by == 0) {
        EXPECT_TRUE(runs.quick.has_value());
      } else {
        EXPECT_FALSE(runs.quick.has_value()) << "limit " << limits.max_steps;
        EXPECT_NE(runs.matcher.find("call limit reached"), std::string::npos);
      }
    }
  }
  // Nested brackets and parentheses, with the nesting limit swept across what they need.
  const std::string nestings[] = {
      "RETURN " + std::string(12, '(') + "1" + std::string(12, ')'),
      "RETURN " + std::string(12, '[') + "1" + std::string(12, ']'),
      "MATCH " + std::string(12, '(') + "a" + std::string(12, ')') + " RETURN a",
      // `a` is read as a function's name first, then again as a variable: a replayed run.
      "RETURN " + std::string(12, '(') + "a.b" + std::string(12, ')'),
  };
  for (const std::string& text : nestings) {
    for (std::uint32_t depth = 1; depth <= 250; ++depth) {
      engine::MatchLimits limits = parse_limits(text.size());
      limits.max_depth = depth;
      SCOPED_TRACE(text + " at depth " + std::to_string(depth));
      const Runs runs = run_both(text, limits);
      if (runs.matcher.find("call limit reached") != std::string::npos) {
        EXPECT_FALSE(runs.quick.has_value());
      } else if (runs.quick) {
        EXPECT_EQ(*runs.quick, runs.matcher);
      }
    }
  }
}

// Texts that backtrack over long runs make the matcher remember them, and what it counts for a
// remembered run depends on the bookkeeping: the pass gives up there, and parse_rule still
// answers as the matcher does. A list comprehension is first tried as a list literal.
TEST(QuickPass, GivesUpWhereTheMatcherRemembersRuns) {
  const std::string texts[] = {
      "RETURN [x IN range(1, 10) WHERE x > 1 AND x < 9 | x * 2] AS y",
      "RETURN [" + std::string(30, '[') + "x IN l | x" + std::string(30, ']') + "]",
      "RETURN [" + std::string(30, '(') + "a" + std::string(30, ')') + " | 1]",
      "UNWIND W1[[[O[[O[[O[[[[[[z",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Runs runs = run_both(text, parse_limits(text.size()));
    EXPECT_FALSE(runs.quick.has_value());
    auto parsed = parse_rule(Rule::script, text);
    EXPECT_EQ(parsed ? dump_tree(*parsed) : parsed.error().text(), runs.matcher);
  }
}

}  // namespace
}  // namespace tarn::grammar
