// The evaluator's entry: the depth guard, then one case per expression kind, each handed to
// its family (eval/).
#include "executor/eval/evaluator.h"

#include <algorithm>

#include "ast/expression.h"
#include "executor/eval/depth_guard.h"
#include "executor/eval/families.h"
#include "executor/runtime/runtime.h"

namespace tarn {

// Walks a syntax tree by mutual recursion: `evaluate` makes the checks common to every node,
// `dispatch` picks the function for the node's kind, and that function calls `evaluate` again for
// its operands. The interrupt poll, depth limit and bound-node lookup therefore apply at each
// nested `evaluate` call. The depth counter and the current node binding are evaluator state
// shared by the whole recursion, so each change to them must be undone on the way out.
ExpressionEvaluator::ExpressionEvaluator(StatementRuntime& runtime,
                                         const FunctionRegistry& functions)
    : runtime_(runtime), call_sites_(functions) {}

const GraphStorage& ExpressionEvaluator::storage() const { return runtime_.storage(); }

QueryError nested_too_deeply() {
  return QueryError(QueryErrorKind::InvalidArgument, "expression nested too deeply to evaluate");
}

// Binary search by node address, which relies on `nodes` being sorted. `std::less` is used because
// it orders unrelated pointers consistently, which the built-in `<` doesn't promise.
const Value* NodeValues::find(const ast::Expression& node) const {
  const auto found = std::lower_bound(nodes.begin(), nodes.end(), &node, std::less<>());
  // The search gives the first address not below the wanted one, which may be another node: with
  // nodes at 10 and 30, looking for 20 lands on 30.
  if (found == nodes.end() || *found != &node) return nullptr;
  return &values[static_cast<std::size_t>(found - nodes.begin())];
}

Result<Value> ExpressionEvaluator::evaluate(const ast::Expression& expression, const Frame& frame) {
  // Polling at each node lets an interrupt end a long evaluation from inside a single expression.
  if (auto polled = runtime_.poll_interrupt(); !polled) return std::unexpected(polled.error());
  // Counts this level before testing it; the destructor takes it back on every return below.
  DepthGuard guard(depth_, stack_floor_);
  if (guard.too_deep()) return std::unexpected(nested_too_deeply());
  // Comes before dispatch so that a bound node's subtree isn't evaluated at all; an aggregate
  // already computed for a group must not be run again as an ordinary call.
  if (bound_nodes_ != nullptr) {
    if (const Value* value = bound_nodes_->find(expression)) return *value;
  }
  return dispatch(expression, frame);
}

Result<Value> ExpressionEvaluator::evaluate_below(const ast::Expression& expression,
                                                  const Frame& frame, int levels) {
  // At depth 3 with `levels` 4, the guard in `evaluate` tests level 8: 3 + 4, plus one for the
  // expression itself. The guard undoes its own step, so subtracting `levels` restores 3, for an
  // error result too.
  depth_ += levels;
  auto value = evaluate(expression, frame);
  depth_ -= levels;
  return value;
}

// Call it only through `evaluate`, as it makes no depth or binding check itself. Each `as` is
// dereferenced without a null test because the case has already established the kind.
Result<Value> ExpressionEvaluator::dispatch(const ast::Expression& expression, const Frame& frame) {
  using ast::ExpressionKind;
  ExpressionEvaluator& self = *this;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
      return evaluate_literal(*expression.as<ast::Literal>());
    case ExpressionKind::Parameter:
      return evaluate_parameter(self, *expression.as<ast::Parameter>(), frame);
    case ExpressionKind::Variable:
      return evaluate_variable(self, *expression.as<ast::Variable>(), frame);
    case ExpressionKind::PropertyAccess:
      return evaluate_property_access(self, *expression.as<ast::PropertyAccess>(), frame);
    case ExpressionKind::IndexAccess:
      return evaluate_index_access(self, *expression.as<ast::IndexAccess>(), frame);
    case ExpressionKind::ListSlice:
      return evaluate_list_slice(self, *expression.as<ast::ListSlice>(), frame);
    case ExpressionKind::LabelCheck:
      return evaluate_label_check(self, *expression.as<ast::LabelCheck>(), frame);
    case ExpressionKind::BinaryOp:
      return evaluate_binary(self, *expression.as<ast::BinaryOp>(), frame);
    case ExpressionKind::UnaryOp:
      return evaluate_unary(self, *expression.as<ast::UnaryOp>(), frame);
    case ExpressionKind::FunctionCall:
      return evaluate_function_call(self, *expression.as<ast::FunctionCall>(), frame);
    case ExpressionKind::List:
      return evaluate_list_literal(self, *expression.as<ast::ListLiteral>(), frame);
    case ExpressionKind::Map:
      return evaluate_map_literal(self, *expression.as<ast::MapLiteral>(), frame);
    case ExpressionKind::Case:
      return evaluate_case(self, *expression.as<ast::CaseExpression>(), frame);
    case ExpressionKind::ListComprehension:
      return evaluate_list_comprehension(self, *expression.as<ast::ListComprehension>(), frame);
    case ExpressionKind::PatternComprehension:
      return evaluate_pattern_comprehension(self, *expression.as<ast::PatternComprehension>(),
                                            frame);
    case ExpressionKind::ExistsSubquery:
      return evaluate_exists_subquery(self, *expression.as<ast::ExistsSubquery>(), frame);
    case ExpressionKind::CountAll:
      return evaluate_count_all(self, *expression.as<ast::CountAll>(), frame);
    case ExpressionKind::StringPredicate:
      return evaluate_string_predicate(self, *expression.as<ast::StringPredicate>(), frame);
    case ExpressionKind::InPredicate:
      return evaluate_in_predicate(self, *expression.as<ast::InPredicate>(), frame);
    case ExpressionKind::NullPredicate:
      return evaluate_null_predicate(self, *expression.as<ast::NullPredicate>(), frame);
    case ExpressionKind::Reduce:
      return evaluate_reduce(self, *expression.as<ast::ReduceExpression>(), frame);
    case ExpressionKind::Quantifier:
      return evaluate_quantifier(self, *expression.as<ast::QuantifierExpression>(), frame);
    case ExpressionKind::PatternPredicate:
      return evaluate_pattern_predicate(self, *expression.as<ast::PatternPredicate>(), frame);
    // Goes back through `evaluate`, so each pair of parentheses costs a level: `((x))` takes
    // three. The inner node can also be a bound one.
    case ExpressionKind::Parenthesized:
      return evaluate(*expression.as<ast::Parenthesized>()->inner, frame);
  }
  // Reached only when the kind matches no case. A new kind needs its own case above, or evaluating
  // it ends here.
  return std::unexpected(QueryError(QueryErrorKind::InternalError, "unknown expression kind"));
}

}  // namespace tarn
