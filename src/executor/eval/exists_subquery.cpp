// EXISTS subqueries. Items are named by their alias, else by their expression's debug text.
// A MATCH condition keeps only rows where it is the Boolean true; a WITH replaces the scope by
// its first row, the outer row's bindings included; DISTINCT, ORDER BY, SKIP and LIMIT apply as
// in the clause loop, so `LIMIT 0` yields nothing. A RETURN does not aggregate.
#include "executor/eval/exists_subquery.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "ast/debug_text.h"
#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/functions/aggregate.h"
#include "executor/functions/registry.h"
#include "executor/pattern_matcher.h"
#include "executor/projection.h"
#include "executor/runtime.h"

namespace tarn {
namespace {

QueryError mutating_clause() {
  return QueryError::internal("Mutating clause in read-only EXISTS subquery");
}

std::string item_name(const ast::ProjectionItem& item) {
  if (item.alias) return *item.alias;
  std::string text;
  ast::append_expression_debug(text, item.expression);
  return text;
}

// The subquery's own aggregate test: count(*), an aggregate call, or one below the operands
// of an operator, a call or a list literal.
bool contains_aggregate(const ast::Expression& expression) {
  switch (expression.kind()) {
    case ast::ExpressionKind::CountAll:
      return true;
    case ast::ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      if (is_aggregate_function(ast::function_full_name(call))) return true;
      for (const ast::Expression& argument : call.arguments) {
        if (contains_aggregate(argument)) return true;
      }
      return false;
    }
    case ast::ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return contains_aggregate(*binary.left) || contains_aggregate(*binary.right);
    }
    case ast::ExpressionKind::UnaryOp:
      return contains_aggregate(*expression.as<ast::UnaryOp>()->operand);
    case ast::ExpressionKind::List:
      for (const ast::Expression& item : expression.as<ast::ListLiteral>()->items) {
        if (contains_aggregate(item)) return true;
      }
      return false;
    default:
      return false;
  }
}

bool is_star(const ast::Projection& projection) { return is_star_only(projection); }

class SubqueryRun {
 public:
  SubqueryRun(StatementRuntime& runtime, const Frame& outer)
      : runtime_(runtime), outer_scope_(&outer), scope_(&outer_scope_) {}

  Result<bool> run(const ast::SingleQuery& query) {
    std::vector<Row> rows = unit_rows();
    const ast::Projection* saved_return = nullptr;
    for (const ast::Clause& clause : query.clauses) {
      StatementRuntime::ScopeEntry entry(runtime_, *scope_);
      using Kind = ast::ClauseKind;
      Result<std::vector<Row>> next = std::vector<Row>();
      switch (clause.kind()) {
        case Kind::Match:
        case Kind::OptionalMatch:
          next = match(*clause.match(), clause.kind() == Kind::OptionalMatch, std::move(rows));
          break;
        case Kind::With:
          next = with(clause.get<Kind::With>(), std::move(rows));
          if (next && !next->empty()) {
            // The scope now holds the first row alone; the outer row is no longer seen.
            replaced_.emplace();
            replaced_->replace_with_row(next->front());
            scope_ = &*replaced_;
          }
          break;
        case Kind::Unwind:
          next = execute_unwind_clause(runtime_, clause.get<Kind::Unwind>(), std::move(rows));
          break;
        case Kind::Call:
          next = execute_call_clause(runtime_, clause.get<Kind::Call>(), std::move(rows));
          break;
        case Kind::Return:
          saved_return = &clause.get<Kind::Return>().projection;
          next = std::move(rows);
          break;
        case Kind::Create:
        case Kind::Merge:
        case Kind::Delete:
        case Kind::Set:
        case Kind::Remove:
        case Kind::Foreach:
          return std::unexpected(mutating_clause());
      }
      if (!next) return std::unexpected(std::move(next.error()));
      rows = std::move(*next);
    }
    if (saved_return == nullptr) return false;
    StatementRuntime::ScopeEntry entry(runtime_, *scope_);
    auto returned = project(*saved_return, std::move(rows), false, false);
    if (!returned) return std::unexpected(std::move(returned.error()));
    return !returned->empty();
  }

 private:
  Frame base() const { return Frame(*scope_); }

  Result<bool> where_passes(const ast::Expression& condition, const Frame& frame, bool strict) {
    auto value = runtime_.evaluator().evaluate(condition, frame);
    if (!value) return std::unexpected(std::move(value.error()));
    if (strict) return value->as_boolean() != nullptr && *value->as_boolean();
    return is_truthy(*value);
  }

  ClauseRows match(const ast::MatchClause& clause, bool optional, std::vector<Row> rows) {
    std::vector<Row> output;
    const Frame scope_frame = base();
    auto keep = [&](Row row) -> Result<void> {
      if (clause.where_clause) {
        const Frame frame(scope_frame, row);
        auto passes = where_passes(*clause.where_clause, frame, true);
        if (!passes) return std::unexpected(std::move(passes.error()));
        if (!*passes) return {};
      }
      output.push_back(std::move(row));
      return {};
    };
    if (rows.empty()) {
      auto matches = match_pattern(runtime_, clause.pattern, scope_frame, optional);
      if (!matches) return std::unexpected(std::move(matches.error()));
      for (Row& match : *matches) {
        if (auto kept = keep(std::move(match)); !kept)
          return std::unexpected(std::move(kept.error()));
      }
      return output;
    }
    for (const Row& input : rows) {
      const Frame input_frame(scope_frame, input);
      auto matches = match_pattern(runtime_, clause.pattern, input_frame, optional);
      if (!matches) return std::unexpected(std::move(matches.error()));
      if (optional && matches->size() == 1 && matches->front().values.empty()) {
        output.push_back(input);
        continue;
      }
      for (const Row& match : *matches) {
        Row merged = input;
        for (std::size_t i = 0; i < match.values.size(); ++i) {
          insert_value(merged, match.schema->names()[i], match.values[i]);
        }
        if (auto kept = keep(std::move(merged)); !kept) {
          return std::unexpected(std::move(kept.error()));
        }
      }
    }
    return output;
  }

  // One new row per input row, in order.
  ClauseRows plain_items(const ast::Projection& projection, const std::vector<Row>& rows) {
    if (is_star(projection)) return rows;
    const auto& items = explicit_items(projection);
    std::vector<std::string> names;
    for (const ast::ProjectionItem& item : items) names.push_back(item_name(item));
    std::vector<Row> output;
    output.reserve(rows.size());
    const Frame scope_frame = base();
    for (const Row& input : rows) {
      const Frame frame(scope_frame, input);
      Row row{empty_schema(), {}};
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto value = runtime_.evaluator().evaluate(items[i].expression, frame);
        if (!value) return std::unexpected(std::move(value.error()));
        insert_value(row, names[i], std::move(*value));
      }
      output.push_back(std::move(row));
    }
    return output;
  }

  ClauseRows grouped_items(const ast::Projection& projection, const std::vector<Row>& rows) {
    const auto& items = explicit_items(projection);
    std::vector<std::size_t> grouping;
    std::vector<std::size_t> aggregating;
    for (std::size_t i = 0; i < items.size(); ++i) {
      (contains_aggregate(items[i].expression) ? aggregating : grouping).push_back(i);
    }
    const Frame scope_frame = base();
    // Groups by the identity of their grouping values, in the order first seen.
    std::vector<std::vector<const Row*>> groups;
    std::unordered_multimap<std::size_t, std::size_t> by_key;
    std::vector<Row> keys;
    for (const Row& input : rows) {
      const Frame frame(scope_frame, input);
      Row key{empty_schema(), {}};
      for (std::size_t i : grouping) {
        auto value = runtime_.evaluator().evaluate(items[i].expression, frame);
        if (!value) return std::unexpected(std::move(value.error()));
        key.values.push_back(std::move(*value));
      }
      const std::size_t hash = row_identity_hash(key);
      std::optional<std::size_t> found;
      auto [first, last] = by_key.equal_range(hash);
      for (auto it = first; it != last && !found; ++it) {
        if (row_identity_equal(keys[it->second], key)) found = it->second;
      }
      if (!found) {
        found = groups.size();
        by_key.emplace(hash, *found);
        keys.push_back(std::move(key));
        groups.emplace_back();
      }
      groups[*found].push_back(&input);
    }
    if (rows.empty() && grouping.empty()) groups.emplace_back();

    std::vector<Row> output;
    for (const std::vector<const Row*>& group : groups) {
      Row row{empty_schema(), {}};
      if (!group.empty()) {
        const Frame frame(scope_frame, *group.front());
        for (std::size_t i : grouping) {
          auto value = runtime_.evaluator().evaluate(items[i].expression, frame);
          if (!value) return std::unexpected(std::move(value.error()));
          insert_value(row, item_name(items[i]), std::move(*value));
        }
      }
      for (std::size_t i : aggregating) {
        auto value = aggregate(items[i].expression, group, scope_frame);
        if (!value) return std::unexpected(std::move(value.error()));
        insert_value(row, item_name(items[i]), std::move(*value));
      }
      output.push_back(std::move(row));
    }
    return output;
  }

  Result<Value> aggregate(const ast::Expression& expression, const std::vector<const Row*>& group,
                          const Frame& scope_frame) {
    ExpressionEvaluator& evaluator = runtime_.evaluator();
    if (expression.kind() == ast::ExpressionKind::CountAll) {
      return Value::integer(static_cast<std::int64_t>(group.size()));
    }
    if (const auto* call = expression.as<ast::FunctionCall>();
        call != nullptr && is_aggregate_function(call->name)) {
      std::vector<Value> extra;
      for (std::size_t a = 1; a < call->arguments.size(); ++a) {
        auto value = evaluator.evaluate(call->arguments[a], scope_frame);
        if (!value) return value;
        extra.push_back(std::move(*value));
      }
      auto accumulator = create_accumulator(ast::function_full_name(*call), call->distinct, extra);
      if (!accumulator) return std::unexpected(std::move(accumulator.error()));
      for (const Row* row : group) {
        Value fed = Value::integer(1);
        if (!call->arguments.empty()) {
          const Frame frame(scope_frame, *row);
          auto value = evaluator.evaluate(call->arguments.front(), frame);
          if (!value) return value;
          fed = std::move(*value);
        }
        if (auto added = accumulator->add(std::move(fed)); !added) {
          return std::unexpected(std::move(added.error()));
        }
      }
      return std::move(*accumulator).finish();
    }
    if (group.empty()) return Value();
    const Frame frame(scope_frame, *group.front());
    return evaluator.evaluate(expression, frame);
  }

  // Sort keys as the clause loop's projection keeps them, evaluated over the projected row
  // above its input row; a key that fails sorts as null.
  void add_sort_keys(const ast::Projection& projection, std::vector<Row>& projected,
                     const std::vector<Row>* inputs) {
    if (!projection.order_by) return;
    const Frame scope_frame = base();
    for (std::size_t r = 0; r < projected.size(); ++r) {
      std::optional<Frame> input_frame;
      if (inputs != nullptr) input_frame.emplace(scope_frame, (*inputs)[r]);
      const Frame frame(input_frame ? *input_frame : scope_frame, projected[r]);
      std::vector<Value> keys;
      for (const ast::OrderItem& item : *projection.order_by) {
        auto key = runtime_.evaluator().evaluate(item.expression, frame);
        keys.push_back(key ? std::move(*key) : Value());
      }
      for (std::size_t k = 0; k < keys.size(); ++k) {
        insert_value(projected[r], sort_key_name(k), std::move(keys[k]));
      }
    }
  }

  // A WITH groups when an item aggregates; a RETURN never does.
  static bool groups(const ast::Projection& projection) {
    if (is_star(projection)) return false;
    const auto& items = explicit_items(projection);
    return std::any_of(items.begin(), items.end(), [](const ast::ProjectionItem& item) {
      return contains_aggregate(item.expression);
    });
  }

  // The items of a WITH or RETURN, then DISTINCT (unless withheld), ORDER BY, SKIP and LIMIT.
  ClauseRows project(const ast::Projection& projection, std::vector<Row> rows, bool grouped,
                     bool withhold_distinct) {
    auto projected = grouped ? grouped_items(projection, rows) : plain_items(projection, rows);
    if (!projected) return projected;
    add_sort_keys(projection, *projected, grouped ? nullptr : &rows);
    return finish_projection(runtime_, projection, std::move(*projected),
                             projection.distinct && !withhold_distinct, nullptr);
  }

  ClauseRows with(const ast::WithClause& clause, std::vector<Row> rows) {
    const ast::Projection& projection = clause.projection;
    const bool grouped = groups(projection);
    if (!clause.where_clause) return project(projection, std::move(rows), grouped, false);
    // The condition sees the new row alone above the scope; a non-grouping WITH applies its
    // DISTINCT to the rows that pass.
    auto projected = project(projection, std::move(rows), grouped, !grouped);
    if (!projected) return projected;
    std::vector<Row> kept;
    const Frame scope_frame = base();
    for (Row& row : *projected) {
      const Frame frame(scope_frame, row);
      auto passes = where_passes(*clause.where_clause, frame, false);
      if (!passes) return std::unexpected(std::move(passes.error()));
      if (*passes) kept.push_back(std::move(row));
    }
    if (!grouped && projection.distinct) dedup_rows(kept);
    return kept;
  }

  StatementRuntime& runtime_;
  Scope outer_scope_;
  std::optional<Scope> replaced_;
  Scope* scope_;
};

}  // namespace

Result<bool> exists_subquery_yields(StatementRuntime& runtime, const ast::Query& query,
                                    const Frame& outer) {
  // Every part runs in full and in order; the first error ends the subquery. Union
  // de-duplication cannot empty a non-empty result, so only the parts' answers are kept.
  bool yields = false;
  for (const ast::SingleQuery& part : query.parts) {
    auto answer = SubqueryRun(runtime, outer).run(part);
    if (!answer) return answer;
    yields = yields || *answer;
  }
  return yields;
}

}  // namespace tarn
