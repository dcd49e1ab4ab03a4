// Expressions that match patterns or run a query: EXISTS, pattern comprehensions and pattern
// predicates.
#include "ast/statement.h"
#include "executor/eval/exists_subquery.h"
#include "executor/eval/families.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/pattern_matcher.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plan_rule.h"
#include "executor/runtime/runtime.h"

namespace tarn {

Result<Value> evaluate_exists_subquery(ExpressionEvaluator& evaluator,
                                       const ast::ExistsSubquery& exists, const Frame& frame) {
  auto yields = exists_subquery_yields(evaluator.runtime(), *exists.query, frame);
  if (!yields) return std::unexpected(std::move(yields.error()));
  return Value::boolean(*yields);
}

Result<Value> evaluate_pattern_comprehension(ExpressionEvaluator& evaluator,
                                             const ast::PatternComprehension& comprehension,
                                             const Frame& frame) {
  // The comprehension's path variable names the path of the first part.
  std::optional<ast::Pattern> renamed;
  if (comprehension.variable && !comprehension.pattern.parts.empty()) {
    renamed.emplace(ast::Pattern{ast::clone_pattern_parts(comprehension.pattern.parts)});
    renamed->parts.front().variable = comprehension.variable;
  }
  const ast::Pattern& pattern = renamed ? *renamed : comprehension.pattern;
  auto rows = evaluator.runtime().match_pattern(pattern, frame, false);
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<Value> values;
  for (const Row& row : *rows) {
    const Frame row_frame(frame, row);
    if (comprehension.filter) {
      auto keep = evaluator.evaluate(**comprehension.filter, row_frame);
      if (!keep) return keep;
      if (!is_truthy(*keep)) continue;
    }
    auto value = evaluator.evaluate(*comprehension.projection, row_frame);
    if (!value) return value;
    values.push_back(std::move(*value));
  }
  return Value::list(std::move(values));
}

namespace {

// The chain of a pattern of one chain without a path variable, else nullptr.
const ast::PatternChain* single_chain(const ast::Pattern& pattern) {
  if (pattern.parts.size() != 1 || pattern.parts.front().variable) return nullptr;
  return std::get_if<ast::PatternChain>(&pattern.parts.front().element.value);
}

}  // namespace

Result<Value> evaluate_pattern_predicate(ExpressionEvaluator& evaluator,
                                         const ast::PatternPredicate& predicate,
                                         const Frame& frame) {
  StatementRuntime& runtime = evaluator.runtime();
  // The first match answers when matching on could meet no error (its property maps cannot
  // fail): the search stops there instead of making every row of the pattern.
  if (const ast::PatternChain* chain = single_chain(predicate.pattern);
      chain != nullptr && runtime.rules().allows(PlanRule::FirstMatchAnswers) &&
      chain_cannot_fail(*chain, BoundNames(&frame), runtime)) {
    ChainMatcher matcher(runtime, *chain, std::nullopt, frame);
    matcher.keep_no_rows();
    bool found = false;
    auto searched = matcher.stream_matches([&]() {
      found = true;
      matcher.stop();
    });
    if (!searched) return std::unexpected(std::move(searched.error()));
    return Value::boolean(found);
  }
  auto rows = runtime.match_pattern(predicate.pattern, frame, false);
  if (!rows) return std::unexpected(std::move(rows.error()));
  return Value::boolean(!rows->empty());
}

}  // namespace tarn
