// Replaying precomputed failure records (of rules, of the leading alternatives of choices, of the
// items of optional and repeated tails), deciding choices of single characters by table, and
// replaying remembered rule results, must give exactly what running the rules gives: the same
// trees and the same error texts. Checked on every prefix of a set of queries, since prefixes
// end at every kind of place a parse can fail.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "grammar/cypher_grammar.h"
#include "grammar/engine/matcher.h"
#include "grammar/parse_limits.h"

namespace tarn::grammar {
namespace {

std::string outcome(const engine::CompiledGrammar& grammar, std::string_view text,
                    bool memoize = true) {
  engine::MatchLimits limits = parse_limits(text.size());
  limits.memoize = memoize;
  // Running every rule again on backtracking takes far more work than the parser allows.
  if (!memoize) limits.max_steps = 1'000'000'000;
  engine::Matcher matcher(grammar, text, limits);
  auto result = matcher.run(static_cast<engine::RuleId>(Rule::script));
  return result ? dump_tree(*result) : result.error().text();
}

// The grammar with choices of single characters, blanks and comments run alternative by
// alternative.
engine::CompiledGrammar without_byte_tables(const engine::CompiledGrammar& grammar) {
  engine::CompiledGrammar plain = grammar;
  for (engine::Expr& expr : plain.exprs) expr.byte_class = engine::CompiledGrammar::kNoByteClass;
  plain.byte_classes.clear();
  plain.whitespace_class = engine::CompiledGrammar::kNoByteClass;
  plain.comment_fail_steps.clear();
  return plain;
}

// The grammar with every choice running its alternatives one by one.
engine::CompiledGrammar without_leading_failures(const engine::CompiledGrammar& grammar) {
  engine::CompiledGrammar plain = grammar;
  for (engine::Expr& expr : plain.exprs)
    expr.leading_failures = engine::CompiledGrammar::kNoLeadingFailures;
  plain.leading_failures.clear();
  return plain;
}

// The grammar with the item of every Optional and ZeroOrMore evaluated where it stands.
engine::CompiledGrammar without_empty_tails(const engine::CompiledGrammar& grammar) {
  engine::CompiledGrammar plain = grammar;
  for (engine::Expr& expr : plain.exprs) expr.empty_tail = engine::CompiledGrammar::kNoEmptyTail;
  plain.empty_tails.clear();
  return plain;
}

// The grammar with every precomputed shortcut taken out: each expression runs as written.
engine::CompiledGrammar without_shortcuts(const engine::CompiledGrammar& grammar) {
  engine::CompiledGrammar plain = without_empty_tails(without_leading_failures(grammar));
  plain.failure_summary.clear();
  return without_byte_tables(plain);
}

// Every way of answering a rule without running it, against running every rule every time.
void expect_same_outcomes(const engine::CompiledGrammar& grammar,
                          const engine::CompiledGrammar& plain, std::string_view text) {
  const std::string reference = outcome(plain, text, false);
  ASSERT_EQ(outcome(grammar, text), reference);
  ASSERT_EQ(outcome(grammar, text, false), reference);
  ASSERT_EQ(outcome(plain, text), reference);
}

TEST(ReplayedResults, MatchFullRuns) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value());
  const engine::CompiledGrammar plain = without_shortcuts(*grammar);

  const std::string_view queries[] = {
      "MATCH (a:Person {name: $name})-[:KNOWS*1..3]->(b) WHERE b.age >= 18 AND NOT b.x STARTS WITH "
      "'x' "
      "RETURN b.name AS name, count(*) ORDER BY name DESC SKIP 1 LIMIT 2",
      "MERGE (p:P {id: 1}) ON CREATE SET p.a = 1, p += {b: 2} ON MATCH SET p:Q REMOVE p.c, p:R",
      "UNWIND [x IN l WHERE x > 1 | x * 2] AS y WITH y, [(a)-->(b) | b.v][0..2] AS z WHERE z IS "
      "NOT NULL "
      "RETURN CASE y WHEN 1 THEN 'a' ELSE -2^3 END, reduce(s = 0, v IN z | s + v), all(q IN z "
      "WHERE q)",
      "CALL db.labels() YIELD label AS l WHERE l =~ 'P.*' RETURN l UNION ALL RETURN 'x' AS l; ",
      "CREATE CONSTRAINT ON ()-[r:KNOWS]->() ASSERT r.since IS NOT NULL; DROP INDEX ON "
      ":Person(name)",
      "OPTIONAL MATCH p = shortestPath((a)-[*]-(b)) USING INDEX a:A(x) USING JOIN ON a, b "
      "FOREACH (n IN nodes(p) | SET n.seen = true DETACH DELETE n) RETURN EXISTS { MATCH (a)--() } "
      "// end",
      "RETURN {a: [1, 2.5e-3, .5, 0x1F, 'it\\'s', null, true]}, $1, $p.k, `odd name`, n:A:B, "
      "l[-1], "
      "f(DISTINCT x), a.b.c(1) /* c */",
  };
  for (std::string_view query : queries) {
    for (std::size_t length = 0; length <= query.size(); ++length) {
      std::string_view prefix = query.substr(0, length);
      SCOPED_TRACE(std::string(prefix));
      ASSERT_NO_FATAL_FAILURE(expect_same_outcomes(*grammar, plain, prefix));
    }
  }
}

// The byte tables, the leading failures of choices and the empty tails count the work running
// would have counted, so the work limit trips where it would: the same steps, and the same outcome
// under a limit that stops the parse part way, at every prefix of a query with blanks,
// comments and non-ASCII text.
TEST(ReplayedResults, TablesCountTheSameWork) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value());
  const engine::CompiledGrammar plain =
      without_byte_tables(without_leading_failures(without_empty_tails(*grammar)));
  const std::string query =
      "MATCH  (a:Person {name: 'Zo\u00eb'})\t-[:KNOWS]->\n(b) /* c */ WHERE b.age >= 18 // x\n"
      "RETURN b.name AS `n\u00e4me`, count(*) ORDER BY `n\u00e4me` LIMIT 3  ";
  auto run = [](const engine::CompiledGrammar& g, std::string_view text, std::uint64_t max_steps) {
    engine::MatchLimits limits = parse_limits(text.size());
    if (max_steps != 0) limits.max_steps = max_steps;
    engine::Matcher matcher(g, text, limits);
    auto result = matcher.run(static_cast<engine::RuleId>(Rule::script));
    return std::pair(result ? dump_tree(*result) : result.error().text(), matcher.steps());
  };
  for (std::size_t length = 0; length <= query.size(); ++length) {
    const std::string_view prefix = std::string_view(query).substr(0, length);
    SCOPED_TRACE(std::string(prefix));
    const auto reference = run(plain, prefix, 0);
    ASSERT_EQ(run(*grammar, prefix, 0), reference);
    // A limit a little short of what the whole parse takes.
    const std::uint64_t short_limit = reference.second > 50 ? reference.second - 50 : 1;
    ASSERT_EQ(run(*grammar, prefix, short_limit), run(plain, prefix, short_limit));
  }
}

// A limit that trips among a choice's leading alternatives, or where a comment could begin,
// trips where running the alternatives one by one trips it, with the same furthest position
// in the error: every limit up to the whole parse.
TEST(ReplayedResults, TablesStopAtEveryLimitAsRunningWould) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value());
  const engine::CompiledGrammar plain =
      without_byte_tables(without_leading_failures(without_empty_tails(*grammar)));
  const std::string_view query =
      "MATCH (n) /* c */ WHERE n.a > $x // d\nRETURN f(n.b) AS y, [1, 'z']";
  auto run = [&](const engine::CompiledGrammar& g, std::uint64_t max_steps) {
    engine::MatchLimits limits = parse_limits(query.size());
    if (max_steps != 0) limits.max_steps = max_steps;
    engine::Matcher matcher(g, query, limits);
    auto result = matcher.run(static_cast<engine::RuleId>(Rule::script));
    return std::pair(result ? dump_tree(*result) : result.error().text(), matcher.steps());
  };
  const auto whole = run(plain, 0);
  ASSERT_EQ(run(*grammar, 0), whole);
  for (std::uint64_t limit = 1; limit <= whole.second; ++limit) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(run(*grammar, limit), run(plain, limit));
  }
}

// A cheap atomic match met again at its place (a name tried as a namespace, as a function's
// name, as a variable, as a property key) is replayed rather than run: the same trees, error
// texts and work on every prefix, and the same outcome under every work limit and every nesting
// limit up to what the whole parse takes.
TEST(ReplayedResults, AtomicMatchesReplayAsTheyRan) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value());
  auto run = [&](std::string_view text, bool replay, std::uint64_t max_steps,
                 std::uint32_t max_depth) {
    engine::MatchLimits limits = parse_limits(text.size());
    limits.replay_atomic_matches = replay;
    if (max_steps != 0) limits.max_steps = max_steps;
    if (max_depth != 0) limits.max_depth = max_depth;
    engine::Matcher matcher(*grammar, text, limits);
    auto result = matcher.run(static_cast<engine::RuleId>(Rule::script));
    return std::pair(result ? dump_tree(*result) : result.error().text(), matcher.steps());
  };
  // A name this long takes more work than a replayed match may have taken.
  const std::string long_name(150, 'n');
  const std::string queries[] = {
      "MATCH (p:Person {id: $id}) WHERE p.age >= $lo AND a.b.c(p.name) STARTS WITH 'P' "
      "RETURN p.id AS id, toUpper(p.name) AS n",
      "RETURN " + long_name + "." + long_name + ", " + long_name + "(" + long_name + ".x)",
      "WITH `a b`.c AS x, db.f.g(y.z) AS w UNWIND x.y AS v RETURN v.w, count(*), TRUE, null",
  };
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    const auto whole = run(query, false, 0, 0);
    ASSERT_EQ(whole.first.rfind("script", 0), 0u);
    for (std::size_t length = 0; length <= query.size(); ++length) {
      const std::string_view prefix = std::string_view(query).substr(0, length);
      ASSERT_EQ(run(prefix, true, 0, 0), run(prefix, false, 0, 0)) << prefix;
    }
    for (std::uint64_t limit = 1; limit <= whole.second; ++limit) {
      ASSERT_EQ(run(query, true, limit, 0), run(query, false, limit, 0)) << "steps " << limit;
    }
    for (std::uint32_t depth = 1; depth <= 40; ++depth) {
      ASSERT_EQ(run(query, true, 0, depth), run(query, false, 0, depth)) << "depth " << depth;
    }
  }
}

// Random edits reach failures that prefixes do not: stray operators, unbalanced brackets,
// keywords cut in two.
TEST(ReplayedResults, MatchFullRunsOnEditedQueries) {
  const auto& grammar = cypher_grammar();
  ASSERT_TRUE(grammar.has_value());
  const engine::CompiledGrammar plain = without_shortcuts(*grammar);

  const std::string seeds[] = {
      "MATCH (a:P {x: 1})-[r:T*1..2]->(b) WHERE a.x STARTS WITH 'q' AND NOT b IS NULL "
      "RETURN a, count(*) AS c ORDER BY c DESC LIMIT 3",
      "MERGE (n {id: $1}) ON CREATE SET n += {a: [1, 2.5, .3e2]} WITH n "
      "UNWIND [x IN range(0, 3) WHERE x % 2 = 0 | x] AS y CALL db.p(y) YIELD z RETURN z",
      "CREATE INDEX ON :A(b); FOREACH (i IN l | REMOVE i:L "
      "SET i.v = CASE WHEN i.a THEN -1 ELSE i.b[0..2] END)",
  };
  constexpr std::string_view kAlphabet =
      " ()[]{}:,.;|=<>-+*/%^$'\"`\\\nabcxyzMATCHRETURNWHEREAND019_";
  std::mt19937 random(42);
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[round % 3];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int edit = 0; edit < edits; ++edit) {
      std::size_t at = random() % (text.size() + 1);
      char c = kAlphabet[random() % kAlphabet.size()];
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
    ASSERT_NO_FATAL_FAILURE(expect_same_outcomes(*grammar, plain, text));
  }
}

}  // namespace
}  // namespace tarn::grammar
