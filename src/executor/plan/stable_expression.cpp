// Expressions that give one value per frame.
#include "executor/plan/stable_expression.h"

#include <algorithm>

#include "ast/expression.h"

namespace tarn {

// Walks the expression tree and accepts it only when the kind of each node is listed in the switch
// and its sub-expressions pass the same test. Literals, parameters and variables end the recursion
// with true. Kinds with parts hand them back to the function, directly or through the two small
// lambdas, and the first part refused settles the answer. Nothing is evaluated and no frame is
// consulted, so the answer depends on the form of the expression alone.
bool is_stable(const ast::Expression& expression) {
  auto stable = [](const ast::Box<ast::Expression>& inner) { return is_stable(*inner); };
  // An absent part counts as stable, since there is nothing to evaluate: a slice without an end,
  // or a CASE without ELSE.
  auto stable_if_present = [](const std::optional<ast::Box<ast::Expression>>& inner) {
    return !inner || is_stable(**inner);
  };
  switch (expression.kind()) {
    case ast::ExpressionKind::Literal:
    case ast::ExpressionKind::Parameter:
    // The name is not looked at, so keeping out variables of the pattern being matched is up to
    // the caller.
    case ast::ExpressionKind::Variable:
      return true;
    case ast::ExpressionKind::PropertyAccess:
      return stable(expression.as<ast::PropertyAccess>()->object);
    case ast::ExpressionKind::IndexAccess: {
      const auto* access = expression.as<ast::IndexAccess>();
      return stable(access->object) && stable(access->index);
    }
    case ast::ExpressionKind::ListSlice: {
      const auto* slice = expression.as<ast::ListSlice>();
      return stable(slice->object) && stable_if_present(slice->start) &&
             stable_if_present(slice->end);
    }
    case ast::ExpressionKind::LabelCheck:
      return stable(expression.as<ast::LabelCheck>()->object);
    case ast::ExpressionKind::BinaryOp: {
      const auto* op = expression.as<ast::BinaryOp>();
      return stable(op->left) && stable(op->right);
    }
    case ast::ExpressionKind::StringPredicate: {
      const auto* predicate = expression.as<ast::StringPredicate>();
      return stable(predicate->left) && stable(predicate->right);
    }
    case ast::ExpressionKind::InPredicate: {
      const auto* predicate = expression.as<ast::InPredicate>();
      return stable(predicate->element) && stable(predicate->list);
    }
    case ast::ExpressionKind::NullPredicate:
      return stable(expression.as<ast::NullPredicate>()->operand);
    // Branches count even if they would not be taken: CASE WHEN true THEN 1 ELSE rand() END is
    // refused for its ELSE.
    case ast::ExpressionKind::Case: {
      const auto* choice = expression.as<ast::CaseExpression>();
      return stable_if_present(choice->operand) && stable_if_present(choice->default_value) &&
             std::ranges::all_of(choice->alternatives, [&](const ast::CaseAlternative& branch) {
               return stable(branch.when) && stable(branch.then);
             });
    }
    case ast::ExpressionKind::Parenthesized:
      return stable(expression.as<ast::Parenthesized>()->inner);
    case ast::ExpressionKind::UnaryOp:
      return stable(expression.as<ast::UnaryOp>()->operand);
    case ast::ExpressionKind::List:
      return std::ranges::all_of(expression.as<ast::ListLiteral>()->items, is_stable);
    case ast::ExpressionKind::Map:
      return std::ranges::all_of(expression.as<ast::MapLiteral>()->entries.values(), is_stable);
    // Function calls land here whatever their name, and so does a kind added later until it gets a
    // case of its own.
    default:
      return false;
  }
}

}  // namespace tarn
