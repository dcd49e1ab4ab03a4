// The names an expression reads from outside it, as the planner's rewrites see them: a name a
// comprehension binds is not read within it (nor is one it hides), a pattern's variables are
// set apart (they are read only where the frame binds them), and what may read more than it
// spells is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ast/builder.h"
#include "ast/statement.h"
#include "executor/plan/read_names.h"
#include "grammar/parser.h"

namespace tarn {
namespace {

// The first item of `RETURN <text>`.
ast::Expression expression_of(std::string_view text) {
  const std::string query = "RETURN " + std::string(text);
  auto tree = grammar::parse_rule(grammar::Rule::script, query);
  EXPECT_TRUE(tree.has_value()) << query;
  auto statements = ast::build_statements(*tree);
  EXPECT_TRUE(statements.has_value()) << query;
  const ast::Clause& clause = statements->front().query()->parts.front().clauses.front();
  const ast::Projection& projection = clause.get<ast::ClauseKind::Return>().projection;
  return std::get<ast::ProjectionItems::Explicit>(projection.items.value).items.front().expression;
}

std::set<std::string> as_set(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

struct ReadCase {
  std::string_view expression;
  bool spelled;  // whether the walk knows every name it reads
  std::set<std::string> read;
  std::set<std::string> matched;
};

TEST(ReadNames, ScopedPartsReadWhatTheyDoNotBind) {
  const ReadCase cases[] = {
      // A pattern comprehension: its pattern's variables set apart, its own reads beside them.
      {"size([(p)-[:KNOWS]->(f:Person) WHERE f.age < $age | f.id])", true, {}, {"p", "f"}},
      {"[(p)-->(g) WHERE g.age < f.age | g.id]", true, {"f", "f.age"}, {"p", "g"}},
      {"[path = (a)-[r]->(b {w: c.w}) | length(path) + r.w]",
       true,
       {"c", "c.w"},
       {"path", "a", "r", "b"}},
      // A list comprehension, quantifier or reduce hides the outer name under its own.
      {"[x IN xs WHERE x > y | x + x.k]", true, {"xs", "y"}, {}},
      {"[x IN [x, x.k] | x]", true, {"x", "x.k"}, {}},
      {"reduce(s = s, x IN l | s + x + z)", true, {"s", "l", "z"}, {}},
      {"any(x IN l WHERE x.a > x) OR none(y IN x WHERE y = 1)", true, {"l", "x"}, {}},
      // A pattern naming a hidden name is that binding: nothing from outside.
      {"[x IN l | [(x)-->(y) | y.v]]", true, {"l"}, {"y"}},
      {"[(a)-->(b) | [(b)-->(c) | c.v + a.v]]", true, {}, {"a", "b", "c"}},
      // EXISTS over MATCH clauses and a pattern predicate.
      {"EXISTS { MATCH (p)-[r]->(q) WHERE r.w > p.w AND q.v = t.v }",
       true,
       {"t", "t.v"},
       {"p", "r", "q"}},
      {"EXISTS { (p)<--(:City) }", true, {}, {"p"}},
      {"EXISTS { MATCH (a)-->(b) OPTIONAL MATCH (b)-->(c) RETURN c.v AS v }",
       true,
       {},
       {"a", "b", "c"}},
      {"NOT (p)-->({w: q.w})", true, {"q", "q.w"}, {"p"}},
      // Maps and slices.
      {"{k: m.x}[key] + l[a..b]", true, {"m", "m.x", "key", "l", "a", "b"}, {}},
      // A body that projects or unwinds may read more than it spells.
      {"EXISTS { MATCH (a)-->(b) WITH a RETURN a }", false, {}, {}},
      {"EXISTS { UNWIND l AS x RETURN x }", false, {}, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.expression);
    const ast::Expression expression = expression_of(c.expression);
    std::vector<std::string> read;
    std::vector<std::string> matched;
    const bool spelled = collect_read_names(expression, read, ReadWalk::WithScopes, &matched);
    EXPECT_EQ(spelled, c.spelled);
    if (!spelled || !c.spelled) continue;
    EXPECT_EQ(as_set(read), c.read);
    EXPECT_EQ(as_set(matched), c.matched);
  }
}

// Without a list of its own, a pattern's variable counts as read; the narrower walks refuse
// what binds names, as every caller of theirs expects.
TEST(ReadNames, NarrowerWalksRefuseScopes) {
  const ast::Expression comprehension = expression_of("[(p)-->(f) WHERE f.v > q | f]");
  std::vector<std::string> read;
  ASSERT_TRUE(collect_read_names(comprehension, read, ReadWalk::WithScopes));
  EXPECT_EQ(as_set(read), (std::set<std::string>{"p", "f", "q"}));
  for (std::string_view text :
       {"[(p)-->(f) | f]", "[x IN l | x]", "EXISTS { (p)-->() }", "(p)-->()", "{k: 1}"}) {
    SCOPED_TRACE(text);
    const ast::Expression expression = expression_of(text);
    for (ReadWalk walk : {ReadWalk::Plain, ReadWalk::WithCalls}) {
      std::vector<std::string> names;
      EXPECT_FALSE(collect_read_names(expression, names, walk));
    }
  }
}

}  // namespace
}  // namespace tarn
