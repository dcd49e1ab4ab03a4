// Syntax-tree values themselves: deep copies, the debug text of hand-built values, the
// expression map, and the lookups the executor makes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "ast/builder.h"
#include "ast/debug_text.h"
#include "grammar/parser.h"

namespace tarn::ast {
namespace {

// Most checks here compare debug texts, since one string covers a whole tree: print, then copy,
// change or destroy, then print again. Trees come either from a query sent through the parser and
// builder or from values put together by hand. A query that fails to parse or build is recorded as
// a non-fatal failure and yields an empty vector, so callers test the size or use at(0), which
// throws instead of reading past the end. The accessors below return references into a statement,
// which must outlive them.
std::vector<Statement> build(std::string_view query) {
  auto tree = grammar::parse_rule(grammar::Rule::script, query);
  EXPECT_TRUE(tree.has_value()) << query;
  if (!tree) return {};
  auto statements = build_statements(*tree);
  // The streamed error is evaluated only when the expectation fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(statements.has_value()) << statements.error().text();
  return statements ? std::move(*statements) : std::vector<Statement>{};
}

// Reads the last clause of the first part, which must be a RETURN. In a UNION the later parts are
// not looked at.
const Projection& return_projection(const Statement& statement) {
  return statement.query()->parts.front().clauses.back().get<ClauseKind::Return>().projection;
}

const Expression& first_item(const Statement& statement) {
  return std::get<ProjectionItems::Explicit>(return_projection(statement).items.value)
      .items.at(0)
      .expression;
}

// One query touching every kind of node that owns children.
constexpr std::string_view kEverything =
    "MATCH p = shortestPath((a:A {k: [1, {m: $x}]})-[r:T*1..2 {w: 1.5}]->(b)) "
    "USING INDEX a:A(k) WHERE a.x STARTS WITH 'q' AND NOT b:B "
    "OPTIONAL MATCH (c) "
    "MERGE (d {k: 1}) ON CREATE SET d.x = 1, d += {y: 2} ON MATCH SET d:L "
    "FOREACH (i IN range(1, 2) | CREATE (:N {v: i}) REMOVE d.x, d:L DETACH DELETE c) "
    "WITH DISTINCT *, a AS e ORDER BY e.x DESC SKIP 1 LIMIT 2 WHERE e IS NOT NULL "
    "UNWIND [x IN l WHERE x > 1 | x] AS u "
    "CALL db.p(u) YIELD v AS w WHERE w "
    "RETURN CASE u WHEN 1 THEN l[1..2] ELSE reduce(s = 0, y IN l | s + y) END AS c1, "
    "[(a)-->(z) WHERE z.q | z] AS c2, any(y IN l WHERE y IN [1]), "
    "EXISTS { MATCH (a)-->(z) RETURN z UNION ALL MATCH (z) RETURN z }, "
    "EXISTS { (a)--() WHERE a.v =~ 'x' }, count(DISTINCT u), count(*), -u ^ 2 % 3 "
    "UNION RETURN 1 AS c1";

TEST(TreeCopies, SurviveTheSourceAndPrintTheSame) {
  // The optional lets the test destroy the source at a chosen point while the copies are still in
  // scope.
  std::optional<std::vector<Statement>> source = build(kEverything);
  ASSERT_EQ(source->size(), 1u);
  const std::string text = debug_text(source->at(0));
  std::vector<Statement> copy = *source;
  // Item 3 is the first EXISTS; the CASE, the pattern comprehension and any() are items 0 to 2. It
  // owns a whole nested query, so its copy must reach through that too.
  Expression exists_copy =
      std::get<ProjectionItems::Explicit>(return_projection(source->at(0)).items.value)
          .items.at(3)
          .expression;
  Projection projection_copy = return_projection(source->at(0));
  // The reference texts are taken while the source is alive, because nothing can be read from it
  // after the reset.
  const std::string projection_text = debug_text(return_projection(source->at(0)));
  const std::string exists_text = debug_text(exists_copy);
  source.reset();  // copies must own everything they print
  EXPECT_EQ(debug_text(copy.at(0)), text);
  EXPECT_EQ(debug_text(projection_copy), projection_text);
  EXPECT_EQ(debug_text(exists_copy), exists_text);
  // Confirms that index 3 still picks the EXISTS holding a full query, should the items of the big
  // query be reordered.
  EXPECT_TRUE(exists_text.starts_with("ExistsSubquery(Query { parts: [SingleQuery"));
}

TEST(TreeCopies, ChangingACopyLeavesTheSourceAlone) {
  std::vector<Statement> source = build("MATCH (a {k: 1})-[:T]->(b) RETURN [x IN a.l | x] AS y");
  const std::string before = debug_text(source.at(0));
  std::vector<Statement> copy = source;
  Query& query = std::get<Query>(copy.at(0).value);
  // The enum value serves as the variant index, so the clause alternatives must stand in the same
  // order as ClauseKind. Going through the variant gives a mutable reference into the copy.
  auto& match =
      std::get<static_cast<std::size_t>(ClauseKind::Match)>(query.parts.at(0).clauses.at(0).value);
  PatternChain& chain = std::get<PatternChain>(match.pattern.parts.at(0).element.value);
  // The three edits reach owners at different depths: a node's variable, a value inside its
  // property map (k goes from 1 to 2) and the variable of a comprehension held by an expression. A
  // copy that shared any of these with the source would change the source's text as well.
  chain.start.variable = "changed";
  std::get<Properties::Map>(chain.start.properties->value).entries.values().at(0) =
      Literal::integer(2);
  auto& items =
      std::get<ProjectionItems::Explicit>(std::get<static_cast<std::size_t>(ClauseKind::Return)>(
                                              query.parts.at(0).clauses.at(1).value)
                                              .projection.items.value)
          .items;
  items.at(0).expression.as<ListComprehension>()->variable = "z";
  EXPECT_EQ(debug_text(source.at(0)), before);
  // Shows that the edits took effect; without it the check on the source would also pass if
  // nothing had changed.
  EXPECT_NE(debug_text(copy.at(0)), before);

  std::vector<PatternPart> parts =
      clone_pattern_parts(std::get<static_cast<std::size_t>(ClauseKind::Match)>(
                              source.at(0).query()->parts.at(0).clauses.at(0).value)
                              .pattern.parts);
  // The name is still "a", not "changed", because the parts were cloned from the source. The
  // relationship has no variable and adds no entry.
  EXPECT_EQ(collect_pattern_variables(Pattern{parts}), (std::vector<std::string>{"a", "b"}));
}

std::string literal_text(Literal literal) { return debug_text(Expression(std::move(literal))); }

TEST(DebugText, ScalarsAndIdentity) {
  struct Case {
    Literal literal;
    std::string text;
  };
  // Negating it flips the sign bit, and both forms must print as NaN, while negative zero and
  // negative infinity keep their sign.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {Literal::floating(1.0), "Literal(Float(1.0))"},
      {Literal::floating(-2.5), "Literal(Float(-2.5))"},
      {Literal::floating(100.0), "Literal(Float(100.0))"},
      {Literal::floating(123.456), "Literal(Float(123.456))"},
      {Literal::floating(0.0001), "Literal(Float(0.0001))"},
      {Literal::floating(0.00000015), "Literal(Float(1.5e-7))"},
      {Literal::floating(9999999999999998.0), "Literal(Float(9999999999999998.0))"},
      {Literal::floating(1.5e16), "Literal(Float(1.5e16))"},
      {Literal::floating(std::numeric_limits<double>::max()),
       "Literal(Float(1.7976931348623157e308))"},
      {Literal::floating(std::numeric_limits<double>::denorm_min()), "Literal(Float(5e-324))"},
      {Literal::floating(1.0 / 3.0), "Literal(Float(0.3333333333333333))"},
      {Literal::floating(0.0), "Literal(Float(0.0))"},
      {Literal::floating(-0.0), "Literal(Float(-0.0))"},
      {Literal::floating(nan), "Literal(Float(NaN))"},
      {Literal::floating(-nan), "Literal(Float(NaN))"},
      {Literal::floating(-std::numeric_limits<double>::infinity()), "Literal(Float(-inf))"},
      {Literal::integer(std::numeric_limits<std::int64_t>::min()),
       "Literal(Integer(-9223372036854775808))"},
      {Literal::integer(1), "Literal(Integer(1))"},
      {Literal::boolean(false), "Literal(Boolean(false))"},
      {Literal::null(), "Literal(Null)"},
      // A text can never close its own quotes.
      {Literal::string("\"\\\n"), "Literal(String(\"\\\"\\\\\\n\"))"},
      {Literal::string(std::string("a\0b\tc\r", 6)), "Literal(String(\"a\\0b\\tc\\r\"))"},
      {Literal::string("\xc2\xa0\xc2\xad\xe2\x80\x8b\xe2\x80\xa8\x7f"),
       "Literal(String(\"\\u{a0}\\u{ad}\\u{200b}\\u{2028}\\u{7f}\"))"},
      {Literal::string("e\xcc\x81 '\xc3\xa9\xe6\x97\xa5"),
       "Literal(String(\"e\\u{301} '\xc3\xa9\xe6\x97\xa5\"))"},
  };
  for (const Case& c : cases) EXPECT_EQ(literal_text(c.literal), c.text);
}

TEST(DebugText, EmptyAndAbsentParts) {
  // The alias is absent but the original text is present and empty, so they must print
  // differently: None against Some("").
  ProjectionItem item{Expression(Variable{"n"}), std::nullopt, std::string()};
  // Fields are given by position. The order list is present but empty and prints Some([]), not
  // None; the second false has no counterpart in the expected text.
  Projection projection{false,        ProjectionItems{ProjectionItems::Explicit{{item}}},
                        false,        std::vector<OrderItem>{},
                        std::nullopt, std::nullopt};
  EXPECT_EQ(
      debug_text(projection),
      "Projection { distinct: false, items: Explicit([ProjectionItem { expression: "
      "Variable(\"n\"), "
      "alias: None, original_text: Some(\"\") }]), order_by: Some([]), skip: None, limit: None }");
  EXPECT_EQ(debug_text(Expression(MapLiteral{})), "Map({})");
  EXPECT_EQ(debug_text(Expression(ListLiteral{})), "List([])");
  // The command's name prints twice, once for the variant alternative and once for the struct
  // inside it.
  Statement drop{SchemaCommand{DropConstraint{"n", "L", "p", ConstraintType::NotNull}}};
  EXPECT_EQ(debug_text(drop),
            "SchemaCommand(DropConstraint(DropConstraint { variable: \"n\", label: \"L\", "
            "property: \"p\", "
            "constraint_type: NotNull }))");
}

TEST(ExpressionMap, RepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
  ExpressionMap map;
  map.insert("b", Literal::integer(1));
  map.insert("a", Literal::integer(2));
  // Overwrites the value in the first slot instead of appending, so the order stays b, a and b now
  // holds 3.
  map.insert("b", Literal::integer(3));
  EXPECT_EQ(debug_text(Expression(MapLiteral{map})),
            "Map({\"b\": Literal(Integer(3)), \"a\": Literal(Integer(2))})");
  // A fatal check, because the next line dereferences the pointer; a missing key gives null.
  ASSERT_NE(map.find("a"), nullptr);
  EXPECT_EQ(debug_text(*map.find("a")), "Literal(Integer(2))");
  EXPECT_EQ(map.find("c"), nullptr);
}

TEST(Lookups, PatternVariablesAndFullNames) {
  struct VariablesCase {
    std::string pattern;
    std::vector<std::string> variables;
  };
  // Variables are listed in order of appearance with repeats kept, and a path variable comes
  // before those of its own elements. In the first case a is listed twice because it is written
  // twice, while the empty brackets add nothing. Quoted names come back without their backticks.
  const std::vector<VariablesCase> cases = {
      {"p = (a)-[r]->(b)<-[]-(a), (c)", {"p", "a", "r", "b", "a", "c"}},
      {"p = shortestPath((a)-[*]-(b))", {"p", "a", "b"}},
      {"allShortestPaths((a)-[e*]-(b))", {"a", "e", "b"}},
      {"()-[]->()", {}},
      {"(a)-->(a)", {"a", "a"}},
      {"(`x y`)-[`r s`]->()", {"x y", "r s"}},
  };
  for (const VariablesCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<Statement> statements = build("MATCH " + c.pattern);
    ASSERT_EQ(statements.size(), 1u);
    const MatchClause* match = statements[0].query()->parts.at(0).clauses.at(0).match();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(collect_pattern_variables(match->pattern), c.variables);
  }

  // The names keep their case and join the namespace with dots. The last item shows that x.y.z()
  // builds as a call, not as a chain of property accesses; the loop below dereferences
  // as<FunctionCall>() on that basis.
  std::vector<Statement> calls = build("RETURN Math.Max(x), count(n), x.y.z()");
  const auto& items =
      std::get<ProjectionItems::Explicit>(return_projection(calls.at(0)).items.value).items;
  std::vector<std::string> names;
  for (const ProjectionItem& item : items)
    names.push_back(function_full_name(*item.expression.as<FunctionCall>()));
  EXPECT_EQ(names, (std::vector<std::string>{"Math.Max", "count", "x.y.z"}));

  // std::pair deduces const char* for both members whatever the literal lengths, so the three
  // pairs share one type and can form a list. The last case has neither a namespace nor
  // parentheses.
  for (auto [query, name] : {std::pair{"CALL db.labels()", "db.labels"},
                             std::pair{"CALL a.b.c()", "a.b.c"}, std::pair{"CALL p", "p"}}) {
    std::vector<Statement> statements = build(query);
    const CallClause& call =
        statements.at(0).query()->parts.at(0).clauses.at(0).get<ClauseKind::Call>();
    EXPECT_EQ(procedure_full_name(call.procedure), name);
  }

  std::vector<Statement> three = build("MATCH (n) WITH n RETURN n");
  // Wraps one part as a query of its own. The part keeps its three clauses, MATCH, WITH and
  // RETURN, and union_all is false as there is nothing to join.
  Query wrapped = query_of_single(three.at(0).query()->parts.at(0));
  EXPECT_EQ(wrapped.parts.size(), 1u);
  EXPECT_EQ(wrapped.parts.at(0).clauses.size(), 3u);
  EXPECT_FALSE(wrapped.union_all);
  EXPECT_EQ(debug_text(first_item(three.at(0))), "Variable(\"n\")");
}

}  // namespace
}  // namespace tarn::ast

namespace tarn::ast {
namespace {

TEST(SymbolText, RemovesOuterBackticksAndUndoublesInnerOnes) {
  // Backticks come off only as a pair around the text, so a lone one or one at a single end stays.
  // Six backticks lose the outer two, and the remaining four are two doubled pairs, giving two. In
  // the last case the outer pair goes first, leaving a and a doubled backtick, which becomes one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "abc"},    {"`my name`", "my name"},
      {"`a``b`", "a`b"}, {"``", ""},
      {"``````", "``"},  {"`", "`"},
      {"`abc", "`abc"},  {"a`", "a`"},
      {"`a```", "a`"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(symbol_text(text), name) << text;
}

}  // namespace
}  // namespace tarn::ast
