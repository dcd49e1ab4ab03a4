// Internals that query text cannot reach directly: the rendering of unnamed expressions, the
// lookup order of binding frames, schema extension, row identity and statistics merging.
#include <gtest/gtest.h>

#include <limits>

#include "ast/expression.h"
#include "ast/statement.h"
#include "executor/clauses/procedures.h"
#include "executor/functions/registry.h"
#include "executor/project/column_names.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "executor/runtime/runtime.h"
#include "executor/runtime/statistics.h"
#include "graph/storage.h"

namespace tarn {
namespace {

ast::Expression integer(std::int64_t i) { return ast::Literal::integer(i); }
ast::Expression variable(std::string name) { return ast::Variable{std::move(name)}; }
ast::Expression binary(ast::Expression left, ast::BinaryOperator op, ast::Expression right) {
  return ast::BinaryOp{std::move(left), op, std::move(right)};
}

TEST(ExpressionText, RendersUnnamedItems) {
  using Op = ast::BinaryOperator;
  ast::MapLiteral map;
  map.entries.insert("a", integer(1));
  map.entries.insert("b", ast::Literal::string("x"));
  ast::FunctionCall truncate{{"date"}, "truncate", {}, false};
  truncate.arguments.push_back(ast::Literal::string("day"));
  truncate.arguments.push_back(variable("d"));
  ast::FunctionCall count{{}, "count", {}, true};
  count.arguments.push_back(variable("x"));

  struct Case {
    ast::Expression expression;
    std::string_view text;
  };
  const Case cases[] = {
      {binary(binary(integer(1), Op::Add, integer(2)), Op::Multiply, integer(3)), "(1 + 2) * 3"},
      {binary(integer(1), Op::Add, binary(integer(2), Op::Multiply, integer(3))), "1 + 2 * 3"},
      {binary(binary(variable("a"), Op::Or, variable("b")), Op::And, variable("c")),
       "(a OR b) AND c"},
      // Equal precedence on the right loses its grouping.
      {binary(integer(1), Op::Subtract, binary(integer(2), Op::Subtract, integer(3))), "1 - 2 - 3"},
      {binary(integer(1), Op::Subtract,
              ast::Parenthesized{binary(integer(2), Op::Subtract, integer(3))}),
       "1 - (2 - 3)"},
      {ast::PropertyAccess{ast::Expression(ast::IndexAccess{variable("l"), integer(0)}), "name"},
       "(l[0]).name"},
      {ast::PropertyAccess{variable("n"), "name"}, "n.name"},
      {ast::ListSlice{variable("l"), integer(1), std::nullopt}, "l[1..]"},
      {truncate, "truncate('day', d)"},
      {count, "count(DISTINCT x)"},
      {ast::Literal::string("it's"), "'it's'"},
      {ast::Literal::floating(3.0), "3"},
      {ast::Literal::floating(0.5), "0.5"},
      {ast::Literal::floating(-2.5e-7), "-0.00000025"},
      {ast::Literal::floating(1e21), "1000000000000000000000"},
      {ast::Literal::integer(-4), "-4"},
      {ast::Literal::null(), "null"},
      {map, "{a: 1, b: 'x'}"},
      {ast::ListLiteral{}, "[]"},
      {ast::UnaryOp{ast::UnaryOperator::Not, binary(variable("a"), Op::And, variable("b"))},
       "NOT a AND b"},
      {ast::NullPredicate{variable("x"), false}, "x IS NOT NULL"},
      {ast::LabelCheck{variable("n"), {"A", "B"}}, "n:A:B"},
      {ast::CountAll{}, "count(*)"},
      {ast::Parameter{"p"}, "$p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expression_to_text(c.expression), c.text);
  }
  EXPECT_EQ(expression_to_text(ast::Literal::floating(std::numeric_limits<double>::quiet_NaN())),
            "NaN");
  EXPECT_EQ(expression_to_text(ast::Literal::floating(-std::numeric_limits<double>::infinity())),
            "-inf");
}

Row row_of(std::vector<std::string> names, std::vector<Value> values) {
  return Row{std::make_shared<const ColumnSchema>(std::move(names)), std::move(values)};
}

TEST(Frames, InnermostBindingWinsAndTheScopeIsLast) {
  Scope scope;
  const Frame base(scope);
  EXPECT_EQ(base.variable("a"), nullptr);

  scope.replace_with_row(row_of({"a", "s"}, {Value::integer(1), Value::integer(2)}));
  const Row input = row_of({"a", "b"}, {Value::integer(10), Value::integer(11)});
  const Row projected = row_of({"b"}, {Value::integer(20)});
  const Frame input_frame(base, input);
  const Frame projected_frame(input_frame, projected);
  const Value bound = Value::integer(30);
  const Frame single(projected_frame, "a", bound);

  EXPECT_EQ(*single.variable("a")->as_integer(), 30);
  EXPECT_EQ(*projected_frame.variable("a")->as_integer(), 10);
  EXPECT_EQ(*projected_frame.variable("b")->as_integer(), 20);
  EXPECT_EQ(*input_frame.variable("b")->as_integer(), 11);
  // A name no row binds falls through to the scope: the previous clause's first row.
  EXPECT_EQ(*single.variable("s")->as_integer(), 2);
  EXPECT_EQ(single.variable("zz"), nullptr);

  // Replacing the scope drops every earlier binding, also names the new row lacks.
  scope.replace_with_row(row_of({"t"}, {Value::integer(3)}));
  EXPECT_EQ(base.variable("s"), nullptr);
  EXPECT_EQ(*base.variable("t")->as_integer(), 3);

  // A subquery's scope falls through to the frame it runs in, after its own row.
  Scope inner(&single);
  inner.replace_with_row(row_of({"b"}, {Value::integer(40)}));
  const Frame inner_base(inner);
  EXPECT_EQ(*inner_base.variable("b")->as_integer(), 40);
  EXPECT_EQ(*inner_base.variable("a")->as_integer(), 30);
  EXPECT_EQ(*inner_base.variable("t")->as_integer(), 3);
  EXPECT_EQ(inner_base.variable("zz"), nullptr);
}

TEST(Runtime, ParametersAndTheScopeOfTheRunningQuery) {
  GraphStorage storage;
  const FunctionRegistry functions;
  const ProcedureRegistry procedures;
  ParameterMap parameters;
  parameters.emplace("p", Value::integer(7));
  StatementRuntime runtime(storage, functions, procedures, parameters, RuntimeServices{});
  EXPECT_EQ(*runtime.parameter("p")->as_integer(), 7);
  EXPECT_EQ(runtime.parameter("q"), nullptr);

  Scope& statement_scope = runtime.scope();
  {
    Scope scope;
    const StatementRuntime::ScopeEntry entered(runtime, scope);
    EXPECT_EQ(&runtime.scope(), &scope);
  }
  EXPECT_EQ(&runtime.scope(), &statement_scope);

  // Services left unset answer with an error instead of crashing.
  const ast::Pattern pattern;
  const Frame base(runtime.scope());
  auto ran = runtime.match_pattern(pattern, base, false);
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().kind(), QueryErrorKind::InternalError);
}

TEST(Rows, ExtensionAndIdentity) {
  Row row = row_of({"a", "b"}, {Value::integer(1), Value::integer(2)});
  SchemaExtender extend_b("b");
  SchemaExtender extend_c("c");
  EXPECT_EQ(extend_b.extend(row.schema).first, 1u);
  EXPECT_EQ(extend_b.extend(row.schema).second.get(), row.schema.get());
  const auto [slot, schema] = extend_c.extend(row.schema);
  EXPECT_EQ(slot, 2u);
  EXPECT_EQ(schema->names(), (std::vector<std::string>{"a", "b", "c"}));

  // A set name keeps its place and takes the value; a new one is appended.
  insert_value(row, "b", Value::integer(5));
  insert_value(row, "c", Value::integer(6));
  EXPECT_EQ(row.schema->names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(*row.find("b")->as_integer(), 5);
  EXPECT_EQ(row.find("d"), nullptr);

  std::vector<std::string> names = {"a", "__sort_0__"};
  EXPECT_EQ(slot_of_column(names, "__sort_0__"), 1u);
  EXPECT_EQ(slot_of_column(names, "z"), 2u);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "__sort_0__", "z"}));
  EXPECT_TRUE(is_hidden_column("__last_node__"));
  EXPECT_FALSE(is_hidden_column("_x"));

  // Identity: names and their order, each value's identity (1 and 1.0 differ).
  const Row one = row_of({"x"}, {Value::integer(1)});
  const Row one_float = row_of({"x"}, {Value::floating(1.0)});
  const Row one_y = row_of({"y"}, {Value::integer(1)});
  const Row one_again = row_of({"x"}, {Value::integer(1)});
  EXPECT_TRUE(row_identity_equal(one, one_again));
  EXPECT_EQ(row_identity_hash(one), row_identity_hash(one_again));
  EXPECT_FALSE(row_identity_equal(one, one_float));
  EXPECT_FALSE(row_identity_equal(one, one_y));
  const Row xy = row_of({"x", "y"}, {Value::integer(1), Value::string("s")});
  const Row yx = row_of({"y", "x"}, {Value::string("s"), Value::integer(1)});
  const Row xy_again = row_of({"x", "y"}, {Value::integer(1), Value::string("s")});
  EXPECT_FALSE(row_identity_equal(xy, yx));
  EXPECT_TRUE(row_identity_equal(xy, xy_again));
  EXPECT_EQ(row_identity_hash(xy), row_identity_hash(xy_again));

  std::vector<Row> rows = {one, one_float, one_again, one_y, one};
  std::vector<std::uint32_t> sources = {0, 1, 2, 3, 4};
  ASSERT_TRUE(dedup_rows(rows, &sources));
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(sources, (std::vector<std::uint32_t>{0, 1, 3}));
}

TEST(Statistics, MergeAddsCountersAndUnitesSets) {
  QueryStatistics target = new_query_statistics();
  target.nodes_created = 1;
  target.new_labels = {"A"};
  target.written_node_properties.add(1, "x");
  QueryStatistics other = new_query_statistics();
  other.nodes_created = 2;
  other.relationships_deleted = 3;
  other.new_labels = {"A", "B"};
  other.written_node_properties.add(1, "x");
  other.written_node_properties.add(2, "x");
  other.written_relationship_properties.add(1, "w");
  merge_query_statistics(target, other);
  EXPECT_EQ(target.nodes_created, 3u);
  EXPECT_EQ(target.relationships_deleted, 3u);
  EXPECT_EQ(target.labels_added, 0u);  // derived counters wait for the refresh
  refresh_derived_counters(target);
  EXPECT_EQ(target.labels_added, 2u);
  EXPECT_EQ(target.properties_set, 3u);
  EXPECT_EQ(target.labels_removed, 0u);
}

}  // namespace
}  // namespace tarn
