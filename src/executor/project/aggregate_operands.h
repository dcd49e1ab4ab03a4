// The operands of an expression in which an aggregating projection looks for aggregates: every
// operand except those evaluated in a scope that binds variables of its own (the filter and
// projection of a list comprehension, the expression of reduce, the condition of a quantifier,
// the bodies of pattern comprehensions, pattern predicates and EXISTS), where an aggregate would
// have no group of rows to run over.
#pragma once

#include "ast/expression.h"

namespace tarn {

// Calls `visit` on each searched operand of `expression`, in the order the evaluator evaluates
// them, until a call returns false; false then, true otherwise. `Node` is ast::Expression,
// const or not, so a caller may also replace the operands it visits.
template <class Node, class Visit>
bool visit_searched_operands(Node& expression, Visit&& visit) {
  using ast::ExpressionKind;
  auto each = [&](auto& expressions) {
    for (auto& operand : expressions) {
      if (!visit(operand)) return false;
    }
    return true;
  };
  auto present = [&](auto& operand) { return !operand.has_value() || visit(**operand); };
  switch (expression.kind()) {
    case ExpressionKind::PropertyAccess:
      return visit(*expression.template as<ast::PropertyAccess>()->object);
    case ExpressionKind::IndexAccess: {
      auto& access = *expression.template as<ast::IndexAccess>();
      return visit(*access.object) && visit(*access.index);
    }
    case ExpressionKind::ListSlice: {
      auto& slice = *expression.template as<ast::ListSlice>();
      return visit(*slice.object) && present(slice.start) && present(slice.end);
    }
    case ExpressionKind::LabelCheck:
      return visit(*expression.template as<ast::LabelCheck>()->object);
    case ExpressionKind::BinaryOp: {
      auto& binary = *expression.template as<ast::BinaryOp>();
      return visit(*binary.left) && visit(*binary.right);
    }
    case ExpressionKind::UnaryOp:
      return visit(*expression.template as<ast::UnaryOp>()->operand);
    case ExpressionKind::FunctionCall:
      return each(expression.template as<ast::FunctionCall>()->arguments);
    case ExpressionKind::List:
      return each(expression.template as<ast::ListLiteral>()->items);
    case ExpressionKind::Map:
      return each(expression.template as<ast::MapLiteral>()->entries.values());
    case ExpressionKind::Case: {
      auto& case_expression = *expression.template as<ast::CaseExpression>();
      if (!present(case_expression.operand)) return false;
      for (auto& alternative : case_expression.alternatives) {
        if (!visit(*alternative.when) || !visit(*alternative.then)) return false;
      }
      return present(case_expression.default_value);
    }
    case ExpressionKind::ListComprehension:
      return visit(*expression.template as<ast::ListComprehension>()->list);
    case ExpressionKind::StringPredicate: {
      auto& predicate = *expression.template as<ast::StringPredicate>();
      return visit(*predicate.left) && visit(*predicate.right);
    }
    case ExpressionKind::InPredicate: {
      auto& predicate = *expression.template as<ast::InPredicate>();
      return visit(*predicate.element) && visit(*predicate.list);
    }
    case ExpressionKind::NullPredicate:
      return visit(*expression.template as<ast::NullPredicate>()->operand);
    case ExpressionKind::Reduce: {
      // The list first, as the evaluator takes it.
      auto& reduce = *expression.template as<ast::ReduceExpression>();
      return visit(*reduce.list) && visit(*reduce.init);
    }
    case ExpressionKind::Quantifier:
      return visit(*expression.template as<ast::QuantifierExpression>()->list);
    case ExpressionKind::Parenthesized:
      return visit(*expression.template as<ast::Parenthesized>()->inner);
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::Variable:
    case ExpressionKind::CountAll:
    case ExpressionKind::PatternComprehension:
    case ExpressionKind::ExistsSubquery:
    case ExpressionKind::PatternPredicate:
      return true;
  }
  return true;
}

}  // namespace tarn
