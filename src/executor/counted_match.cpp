// Counting the rows of a MATCH without keeping them. The clause-by-clause run would match
// every row first, then test each against the WHERE, then count: a matching error therefore
// wins over a WHERE error, which this run keeps by testing no further row once the WHERE has
// failed and reporting its error only when the match itself ends well.
#include "executor/counted_match.h"

#include <algorithm>
#include <unordered_map>

#include "ast/statement.h"
#include "executor/aggregation.h"
#include "executor/chain_matcher.h"
#include "executor/column_names.h"
#include "executor/projection.h"
#include "executor/runtime.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// count(*), or count(v) of a variable in `bound`.
bool is_plain_count(const ast::Expression& expression, const std::vector<std::string>& bound) {
  if (expression.kind() == ast::ExpressionKind::CountAll) return true;
  if (expression.kind() != ast::ExpressionKind::FunctionCall) return false;
  const auto& call = *expression.as<ast::FunctionCall>();
  if (call.distinct || !call.namespace_parts.empty() || call.arguments.size() != 1) return false;
  if (unicode_lower(call.name) != "count") return false;
  const ast::Expression& argument = call.arguments.front();
  if (argument.kind() != ast::ExpressionKind::Variable) return false;
  const std::string& name = argument.as<ast::Variable>()->name;
  return std::find(bound.begin(), bound.end(), name) != bound.end();
}

// Adds the variables `expression` names to `names` and says whether that is all it can read:
// operators, property access and literals only (no subquery, comprehension or function,
// which could bind or reach further).
bool collect_plain_variables(const ast::Expression& expression, std::vector<std::string>& names) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
      return true;
    case ExpressionKind::Variable:
      names.push_back(expression.as<ast::Variable>()->name);
      return true;
    case ExpressionKind::PropertyAccess:
      return collect_plain_variables(*expression.as<ast::PropertyAccess>()->object, names);
    case ExpressionKind::Parenthesized:
      return collect_plain_variables(*expression.as<ast::Parenthesized>()->inner, names);
    case ExpressionKind::UnaryOp:
      return collect_plain_variables(*expression.as<ast::UnaryOp>()->operand, names);
    case ExpressionKind::NullPredicate:
      return collect_plain_variables(*expression.as<ast::NullPredicate>()->operand, names);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return collect_plain_variables(*binary.left, names) &&
             collect_plain_variables(*binary.right, names);
    }
    default:
      return false;
  }
}

// The grouped form: grouping items beside the counts, with DISTINCT, ORDER BY, SKIP and
// LIMIT as the projection applies them. Each row is tested and grouped as it is found; a
// group keeps its first row, on which its grouping items are evaluated for the output, as the
// aggregating projection does. Errors keep the clause-by-clause precedence: the match's, then
// the WHERE's, then the grouping items'. The scope takes the first row that passes the WHERE,
// as the clause loop gives it the MATCH's first row.
Result<QueryRows> grouped_counts(StatementRuntime& runtime, const ast::MatchClause& match,
                                 const ast::Projection& projection) {
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::size_t> grouping;
  std::vector<std::size_t> counts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    (is_aggregate_expression(items[i].expression) ? counts : grouping).push_back(i);
  }
  const ast::PatternPart& part = match.pattern.parts.front();
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                       input_frame);
  // When the WHERE and the grouping items read only the variables they name, the rows hold
  // just those (the scope still gets the whole first row).
  std::vector<std::string> read;
  bool pruned = !match.where_clause || collect_plain_variables(*match.where_clause, read);
  for (std::size_t item : grouping) {
    pruned = pruned && collect_plain_variables(items[item].expression, read);
  }
  ExpressionEvaluator& evaluator = runtime.evaluator();
  std::unordered_map<std::vector<Value>, std::uint32_t, GroupKeyHash, GroupKeyEqual> group_of_key;
  std::vector<Row> first_rows;
  std::vector<std::int64_t> sizes;
  std::vector<Value> key;
  bool any_passed = false;
  std::optional<QueryError> where_error;
  std::optional<QueryError> key_error;
  const ChainMatcher::RowVisitor visit = [&](const Row& row) {
    if (where_error) return;
    if (match.where_clause) {
      const Frame frame(input_frame, row);
      auto test = evaluator.evaluate(*match.where_clause, frame);
      if (!test) {
        where_error = std::move(test.error());
        return;
      }
      if (!is_truthy(*test)) return;
    }
    if (!any_passed) {
      runtime.scope().replace_with_row(pruned ? matcher.full_row() : row);
      any_passed = true;
    }
    if (key_error) return;
    const Frame frame(base, row);
    key.clear();
    for (std::size_t item : grouping) {
      auto value = evaluator.evaluate(items[item].expression, frame);
      if (!value) {
        key_error = std::move(value.error());
        return;
      }
      key.push_back(std::move(*value));
    }
    auto found = group_of_key.find(std::span<const Value>(key));
    if (found == group_of_key.end()) {
      found = group_of_key.emplace(key, static_cast<std::uint32_t>(first_rows.size())).first;
      first_rows.push_back(row);
      sizes.push_back(0);
    }
    ++sizes[found->second];
  };
  auto matched = matcher.stream(&visit, pruned ? &read : nullptr);
  if (!matched) return std::unexpected(std::move(matched.error()));
  if (where_error) return std::unexpected(std::move(*where_error));
  if (key_error) return std::unexpected(std::move(*key_error));

  std::vector<std::string> names;
  std::vector<std::size_t> slot_of_item(items.size());
  for (std::size_t item : grouping) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
  }
  for (std::size_t item : counts) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
  }
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));
  std::vector<Row> output;
  output.reserve(first_rows.size());
  for (std::size_t g = 0; g < first_rows.size(); ++g) {
    Row row{schema, std::vector<Value>(schema->size())};
    const Frame frame(base, first_rows[g]);
    for (std::size_t item : grouping) {
      auto value = evaluator.evaluate(items[item].expression, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      row.values[slot_of_item[item]] = std::move(*value);
    }
    for (std::size_t item : counts) row.values[slot_of_item[item]] = Value::integer(sizes[g]);
    output.push_back(std::move(row));
  }
  if (projection.order_by) add_grouped_sort_keys(runtime, projection, output);
  auto finished =
      finish_projection(runtime, projection, std::move(output), projection.distinct, nullptr);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows = std::move(*finished);
  return result;
}

}  // namespace

std::optional<Result<QueryRows>> try_counted_match(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query) {
  if (query.clauses.size() != 2 || query.clauses[0].kind() != ast::ClauseKind::Match ||
      query.clauses[1].kind() != ast::ClauseKind::Return) {
    return std::nullopt;
  }
  const auto& match = query.clauses[0].get<ast::ClauseKind::Match>();
  const ast::Projection& projection = query.clauses[1].get<ast::ClauseKind::Return>().projection;
  if (match.pattern.parts.size() != 1 ||
      match.pattern.parts.front().element.kind() != ast::PatternElementKind::Chain) {
    return std::nullopt;
  }
  if (projection.has_star || is_star_only(projection)) return std::nullopt;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  bool grouped = false;
  bool counted = false;
  for (const ast::ProjectionItem& item : items) {
    if (is_plain_count(item.expression, bound)) {
      counted = true;
    } else if (is_aggregate_expression(item.expression)) {
      return std::nullopt;
    } else {
      grouped = true;
    }
  }
  if (!counted) return std::nullopt;
  if (grouped) return grouped_counts(runtime, match, projection);
  if (projection.distinct || projection.order_by || projection.skip || projection.limit) {
    return std::nullopt;
  }

  const ast::PatternPart& part = match.pattern.parts.front();
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                       input_frame);
  std::size_t passed = 0;
  std::optional<QueryError> where_error;
  Result<std::size_t> matched = 0;
  if (match.where_clause) {
    ExpressionEvaluator& evaluator = runtime.evaluator();
    const ChainMatcher::RowVisitor visit = [&](const Row& row) {
      if (where_error) return;
      const Frame frame(input_frame, row);
      auto test = evaluator.evaluate(*match.where_clause, frame);
      if (!test) {
        where_error = std::move(test.error());
      } else if (is_truthy(*test)) {
        ++passed;
      }
    };
    // A WHERE that can only read the variables it names sees a row of just those.
    std::vector<std::string> read;
    const bool plain = collect_plain_variables(*match.where_clause, read);
    matched = matcher.stream(&visit, plain ? &read : nullptr);
  } else {
    matched = matcher.stream(nullptr);
    if (matched) passed = *matched;
  }
  if (!matched) return std::unexpected(std::move(matched.error()));
  if (where_error) return std::unexpected(std::move(*where_error));

  // One row of counts, laid out as the aggregating projection lays out its items.
  std::vector<std::string> names;
  std::vector<std::size_t> slots;
  for (const ast::ProjectionItem& item : items) {
    slots.push_back(slot_of_column(names, projection_item_name(item)));
  }
  Row row{std::make_shared<const ColumnSchema>(std::move(names)), {}};
  row.values.resize(row.schema->size());
  for (std::size_t slot : slots)
    row.values[slot] = Value::integer(static_cast<std::int64_t>(passed));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows.push_back(std::move(row));
  return result;
}

}  // namespace tarn
