// Expression dispatch: literals, variables, parameters, lists, maps, parentheses, and the
// variants whose rules live in their own files (function calls, operators).
#include "executor/evaluator.h"

#include "ast/expression.h"
#include "ast/statement.h"
#include "executor/depth_guard.h"
#include "executor/predicates/label_check.h"
#include "executor/predicates/membership.h"
#include "executor/predicates/string_predicates.h"
#include "graph/storage.h"

namespace tarn {

// Evaluates an expression tree recursively against a frame. The public entry point counts the
// nesting depth and then dispatches on the expression's kind; child expressions go back through
// that entry point, so the depth limit covers the whole tree. Variables come from the frame,
// parameters and the deleted-entity checks from the frame's context. Errors travel as return
// values, and the first one ends the evaluation. The evaluator keeps references to the store and
// the function registry, so both must outlive it.
ExpressionEvaluator::ExpressionEvaluator(const GraphStorage& storage,
                                         const FunctionRegistry& functions)
    : storage_(storage), functions_(functions) {}

// Builds the whole message from the feature's name: "CASE" gives "CASE is not supported yet".
// Callers wrap the error in std::unexpected themselves.
QueryError not_supported(std::string_view what) {
  return QueryError(QueryErrorKind::InternalError, std::string(what) + " is not supported yet");
}

Result<Value> ExpressionEvaluator::evaluate(const ast::Expression& expression,
                                            const Frame& frame) {
  // The guard stays alive until evaluate_node returns, so nested calls run while this level is
  // still counted. Calling evaluate_node directly for a child would bypass the limit.
  DepthGuard guard(depth_);
  if (guard.too_deep()) {
    return std::unexpected(QueryError(QueryErrorKind::InvalidArgument,
                                      "expression nested too deeply to evaluate"));
  }
  return evaluate_node(expression, frame);
}

namespace {

// Needs neither frame nor evaluator and cannot report an error, hence the plain Value. The final
// else takes the alternative left after null, bool, integer and double, and builds a string from
// it.
Value literal_value(const ast::Literal& literal) {
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value();
        } else if constexpr (std::is_same_v<T, bool>) {
          return Value::boolean(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return Value::integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return Value::floating(v);
        } else {
          return Value::string(v);
        }
      },
      literal.value);
}

}  // namespace

// Picks the rule for the expression's kind. Each case reads the node as the type belonging to that
// kind, so the kind and the type in as<> must be kept matched when a case is added.
Result<Value> ExpressionEvaluator::evaluate_node(const ast::Expression& expression,
                                                 const Frame& frame) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
      return literal_value(*expression.as<ast::Literal>());
    case ExpressionKind::Parameter: {
      const std::string& name = expression.as<ast::Parameter>()->name;
      // The pointer separates a missing parameter from one bound to null: the latter is found and
      // returned as a null value. Only a missing name is an error, and its message carries the $
      // to tell it from a variable.
      if (const Value* value = frame.context().parameter(name)) return *value;
      return std::unexpected(
          QueryError(QueryErrorKind::VariableNotFound, "parameter $" + name));
    }
    case ExpressionKind::Variable: {
      const std::string& name = expression.as<ast::Variable>()->name;
      // As with parameters, a variable bound to null is a normal result and only an unbound name
      // fails.
      if (const Value* value = frame.variable(name)) return *value;
      return std::unexpected(QueryError(QueryErrorKind::VariableNotFound, name));
    }
    case ExpressionKind::FunctionCall:
      return evaluate_function_call(*expression.as<ast::FunctionCall>(), frame);
    case ExpressionKind::List: {
      const auto& items = expression.as<ast::ListLiteral>()->items;
      std::vector<Value> values;
      values.reserve(items.size());
      for (const ast::Expression& item : items) {
        auto value = evaluate(item, frame);
        // Returning here drops the items gathered so far; a list is never returned partly filled.
        if (!value) return value;
        values.push_back(std::move(*value));
      }
      return Value::list(std::move(values));
    }
    case ExpressionKind::Map: {
      const ast::ExpressionMap& entries = expression.as<ast::MapLiteral>()->entries;
      ValueMap map;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        auto value = evaluate(entries.values()[i], frame);
        if (!value) return value;
        // A repeated key keeps its last value, so the order of the entries matters.
        map.insert_or_assign(entries.keys()[i], std::move(*value));
      }
      return Value::map(std::move(map));
    }
    case ExpressionKind::BinaryOp:
      return evaluate_binary(*expression.as<ast::BinaryOp>(), frame);
    case ExpressionKind::UnaryOp:
      return evaluate_unary(*expression.as<ast::UnaryOp>(), frame);
    case ExpressionKind::CountAll:
      // count(*) needs a group of rows, while this evaluator sees a single frame, so it answers
      // with an error.
      return std::unexpected(QueryError(QueryErrorKind::InternalError,
                                        "count(*) not supported in basic evaluator"));
    case ExpressionKind::Parenthesized:
      // Parentheses go through evaluate and so use up depth: ((1)) takes three levels, two for the
      // pairs and one for the literal.
      return evaluate(*expression.as<ast::Parenthesized>()->inner, frame);
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      auto left = evaluate(*predicate.left, frame);
      if (!left) return left;
      auto right = evaluate(*predicate.right, frame);
      if (!right) return right;
      // Contains stands unless one of the two tests below replaces it, so any further string
      // operator would be run as Contains until it gets a line here.
      StringPredicate op = StringPredicate::Contains;
      if (predicate.op == ast::StringOperator::StartsWith) op = StringPredicate::StartsWith;
      if (predicate.op == ast::StringOperator::EndsWith) op = StringPredicate::EndsWith;
      return evaluate_string_predicate(op, *left, *right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      auto element = evaluate(*predicate.element, frame);
      if (!element) return element;
      // Evaluated after the element, whose error therefore wins, and evaluated even when the
      // element is null.
      auto collection = evaluate(*predicate.list, frame);
      if (!collection) return collection;
      return evaluate_in(*element, *collection);
    }
    case ExpressionKind::NullPredicate: {
      const auto& predicate = *expression.as<ast::NullPredicate>();
      auto operand = evaluate(*predicate.operand, frame);
      // An error in the operand is passed on, so testing an unbound variable for null fails
      // instead of answering true.
      if (!operand) return operand;
      return evaluate_null_predicate(*operand, predicate.is_null);
    }
    case ExpressionKind::LabelCheck: {
      const auto& check = *expression.as<ast::LabelCheck>();
      auto value = evaluate(*check.object, frame);
      if (!value) return value;
      // The deleted checks come before the label check, so a deleted entity gives a not-found
      // error instead of an answer from the labels its value still holds.
      if (const NodeValue* node = value->as_node();
          node != nullptr && frame.context().is_node_deleted(node->id)) {
        return std::unexpected(QueryError::node_not_found(node->id));
      }
      if (const RelationshipValue* relationship = value->as_relationship();
          relationship != nullptr && frame.context().is_relationship_deleted(relationship->id)) {
        return std::unexpected(QueryError::relationship_not_found(relationship->id));
      }
      return evaluate_label_check(*value, check.labels);
    }
    // The kinds from here on fail before any of their parts are evaluated, so an error inside
    // them, such as an unbound variable, does not show. They are listed one by one without a
    // default, which lets compilers warn about a kind that has no case.
    case ExpressionKind::PropertyAccess: return std::unexpected(not_supported("Property access"));
    case ExpressionKind::IndexAccess: return std::unexpected(not_supported("Index access"));
    case ExpressionKind::ListSlice: return std::unexpected(not_supported("List slicing"));
    case ExpressionKind::Case: return std::unexpected(not_supported("CASE"));
    case ExpressionKind::ListComprehension:
      return std::unexpected(not_supported("List comprehension"));
    case ExpressionKind::PatternComprehension:
      return std::unexpected(not_supported("Pattern comprehension"));
    case ExpressionKind::ExistsSubquery: return std::unexpected(not_supported("EXISTS"));
    case ExpressionKind::Reduce: return std::unexpected(not_supported("reduce"));
    case ExpressionKind::Quantifier: return std::unexpected(not_supported("Quantifier"));
    case ExpressionKind::PatternPredicate:
      return std::unexpected(not_supported("Pattern predicate"));
  }
  // Reached only when kind() returns a value outside the cases above; without it the function
  // could end without a result.
  return std::unexpected(QueryError(QueryErrorKind::InternalError, "unknown expression kind"));
}

}  // namespace tarn

namespace tarn {

// Forwards to the value-level rule, so filters that call this and code that calls value_is_truthy
// directly agree.
bool is_truthy(const Value& value) { return value_is_truthy(value); }

}  // namespace tarn
