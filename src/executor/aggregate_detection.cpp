// The aggregate test: which projection items aggregate.
#include <algorithm>

#include "ast/statement.h"
#include "executor/functions/aggregate.h"
#include "executor/functions/registry.h"
#include "executor/projection.h"

namespace tarn {

// Walks an expression tree depth first and tells whether an aggregate stands somewhere the search
// may look. Two things make the answer true: a CountAll node, and a call whose full name is
// registered as an aggregate. The other searched kinds only combine the answers of their children,
// stopping at the first true one. Nothing is evaluated and no state is kept, so the answer depends
// on the shape of the expression alone.
bool is_aggregate_expression(const ast::Expression& expression) {
  using ast::ExpressionKind;
  // An empty list gives false, so `[]` or a call without arguments does not aggregate through its
  // children.
  auto any = [](const std::vector<ast::Expression>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const ast::Expression& e) { return is_aggregate_expression(e); });
  };
  // An absent part counts as not aggregating; the first dereference opens the optional, the second
  // the box.
  auto optional = [](const std::optional<ast::Box<ast::Expression>>& e) {
    return e.has_value() && is_aggregate_expression(**e);
  };
  switch (expression.kind()) {
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      // The arguments are searched when the function itself is no aggregate, so `abs(sum(x))` is
      // true because of its inner call.
      return is_aggregate_function(ast::function_full_name(call)) || any(call.arguments);
    }
    case ExpressionKind::PropertyAccess:
      return is_aggregate_expression(*expression.as<ast::PropertyAccess>()->object);
    case ExpressionKind::IndexAccess: {
      const auto& access = *expression.as<ast::IndexAccess>();
      return is_aggregate_expression(*access.object) || is_aggregate_expression(*access.index);
    }
    case ExpressionKind::ListSlice: {
      const auto& slice = *expression.as<ast::ListSlice>();
      return is_aggregate_expression(*slice.object) || optional(slice.start) || optional(slice.end);
    }
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return is_aggregate_expression(*binary.left) || is_aggregate_expression(*binary.right);
    }
    case ExpressionKind::UnaryOp:
      return is_aggregate_expression(*expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::List:
      return any(expression.as<ast::ListLiteral>()->items);
    case ExpressionKind::Map:
      // Only the values are searched; the keys take no part in the answer.
      return any(expression.as<ast::MapLiteral>()->entries.values());
    case ExpressionKind::Case: {
      const auto& case_expression = *expression.as<ast::CaseExpression>();
      // Both optional parts are tested ahead of the alternatives; the order changes only how soon
      // the search ends, not its answer.
      if (optional(case_expression.operand) || optional(case_expression.default_value)) return true;
      for (const ast::CaseAlternative& alternative : case_expression.alternatives) {
        if (is_aggregate_expression(*alternative.when) ||
            is_aggregate_expression(*alternative.then)) {
          return true;
        }
      }
      return false;
    }
    case ExpressionKind::ListComprehension: {
      const auto& comprehension = *expression.as<ast::ListComprehension>();
      return is_aggregate_expression(*comprehension.list) || optional(comprehension.filter) ||
             optional(comprehension.projection);
    }
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      return is_aggregate_expression(*predicate.left) || is_aggregate_expression(*predicate.right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      return is_aggregate_expression(*predicate.element) ||
             is_aggregate_expression(*predicate.list);
    }
    case ExpressionKind::NullPredicate:
      return is_aggregate_expression(*expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::Reduce: {
      const auto& reduce = *expression.as<ast::ReduceExpression>();
      return is_aggregate_expression(*reduce.init) || is_aggregate_expression(*reduce.list) ||
             is_aggregate_expression(*reduce.expression);
    }
    case ExpressionKind::Quantifier: {
      const auto& quantifier = *expression.as<ast::QuantifierExpression>();
      return is_aggregate_expression(*quantifier.list) ||
             is_aggregate_expression(*quantifier.condition);
    }
    // Never searched: `RETURN (count(*))` does not aggregate.
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::Variable:
    case ExpressionKind::LabelCheck:
    case ExpressionKind::PatternComprehension:
    case ExpressionKind::ExistsSubquery:
    case ExpressionKind::PatternPredicate:
    // The search stops here at any depth: `1 + (count(*))` is false as well, since the right
    // operand is a parenthesized node.
    case ExpressionKind::Parenthesized:
      return false;
  }
  // Reached only if the kind is none of those listed. The switch has no default, so a compiler
  // that warns about unhandled enumerators can point out a newly added kind.
  return false;
}

}  // namespace tarn
