// Loops over a list's elements: list comprehensions, reduce and the quantifiers.
#include "executor/eval/comprehensions.h"

#include "executor/eval/families.h"
#include "executor/functions/size_limits.h"
#include "executor/predicates/arithmetic.h"

namespace tarn {
namespace {

// The list to iterate, evaluated in `frame`: null (the form gives null), or its elements.
Result<const std::vector<Value>*> elements_of(ExpressionEvaluator& evaluator,
                                              const ast::Expression& expression, const Frame& frame,
                                              Value& holder) {
  auto list = evaluator.evaluate(expression, frame);
  if (!list) return std::unexpected(std::move(list.error()));
  holder = std::move(*list);
  if (holder.is_null()) return nullptr;
  const std::vector<Value>* elements = holder.as_list();
  if (elements == nullptr) {
    return std::unexpected(QueryError(QueryErrorKind::TypeMismatch,
                                      "Expected list, got " + std::string(type_name(holder))));
  }
  return elements;
}

// The right operand of a reduce expression of the form `acc + right`, with the accumulator
// alone on the left (and not hidden by the element's name); nullptr for any other form.
const ast::Expression* appended_to_accumulator(const ast::ReduceExpression& reduce) {
  const ast::BinaryOp* binary = reduce.expression->as<ast::BinaryOp>();
  if (binary == nullptr || binary->op != ast::BinaryOperator::Add) return nullptr;
  const ast::Variable* left = binary->left->as<ast::Variable>();
  if (left == nullptr || left->name != reduce.accumulator) return nullptr;
  if (reduce.variable == reduce.accumulator) return nullptr;
  return &*binary->right;
}

// `list + right` as `+` gives it, growing the list's own elements when nothing else shares
// them: a reduce that builds a list one element at a time then costs linear time, not
// quadratic.
Result<Value> appended_in_place(Value list, Value right) {
  if (right.is_null()) return Value();
  const std::vector<Value>* more = right.as_list();
  const std::size_t size = list.as_list()->size() + (more != nullptr ? more->size() : 1);
  if (auto fits = check_joined_list_elements(size); !fits) return std::unexpected(fits.error());
  std::vector<Value> items = std::move(list).take_list_items();
  if (more != nullptr) {
    items.insert(items.end(), more->begin(), more->end());
  } else {
    items.push_back(std::move(right));
  }
  return Value::list(std::move(items));
}

// `text + right` as `+` gives it, the same way: a text built one piece at a time grows its
// own bytes (doubling its room as a string does) instead of being copied on every step.
Result<Value> text_appended_in_place(Value text, const Value& right) {
  const std::string* more = right.as_string();
  if (more == nullptr) return apply_arithmetic(ArithmeticOperator::Add, text, right);
  if (auto fits = check_joined_text_bytes(text.as_string()->size() + more->size()); !fits) {
    return std::unexpected(fits.error());
  }
  std::string joined = std::move(text).take_string();
  joined += *more;
  return Value::string(std::move(joined));
}

}  // namespace

Result<Value> comprehend(ExpressionEvaluator& evaluator,
                         const ast::ListComprehension& comprehension,
                         const std::vector<Value>& elements, const Frame& base) {
  std::vector<Value> kept;
  for (const Value& element : elements) {
    const Frame frame(base, comprehension.variable, element);
    if (comprehension.filter) {
      auto test = evaluator.evaluate(**comprehension.filter, frame);
      if (!test) return test;
      if (!is_truthy(*test)) continue;
    }
    if (comprehension.projection) {
      auto projected = evaluator.evaluate(**comprehension.projection, frame);
      if (!projected) return projected;
      kept.push_back(std::move(*projected));
    } else {
      kept.push_back(element);
    }
  }
  return Value::list(std::move(kept));
}

Result<Value> fold_quantifier(ExpressionEvaluator& evaluator,
                              const ast::QuantifierExpression& quantifier,
                              const std::vector<Value>& elements, const Frame& base,
                              QuantifierFold fold) {
  using ast::QuantifierKind;
  const bool first_decides = fold == QuantifierFold::FirstDecides;
  std::size_t true_count = 0;
  std::size_t false_count = 0;
  std::size_t null_count = 0;
  for (const Value& element : elements) {
    const Frame frame(base, quantifier.variable, element);
    auto test = evaluator.evaluate(*quantifier.condition, frame);
    if (!test) return test;
    if (!first_decides && test->is_null()) {
      ++null_count;
    } else if (is_truthy(*test)) {
      ++true_count;
    } else {
      ++false_count;
    }
    if (!first_decides) continue;
    switch (quantifier.quantifier) {
      case QuantifierKind::All:
        if (false_count > 0) return Value::boolean(false);
        break;
      case QuantifierKind::Any:
        if (true_count > 0) return Value::boolean(true);
        break;
      case QuantifierKind::None:
        if (true_count > 0) return Value::boolean(false);
        break;
      case QuantifierKind::Single:
        if (true_count > 1) return Value::boolean(false);
        break;
    }
  }
  const bool some_null = null_count > 0;
  switch (quantifier.quantifier) {
    case QuantifierKind::All:
      if (false_count > 0) return Value::boolean(false);
      return some_null ? Value() : Value::boolean(true);
    case QuantifierKind::Any:
      if (true_count > 0) return Value::boolean(true);
      return some_null ? Value() : Value::boolean(false);
    case QuantifierKind::None:
      if (true_count > 0) return Value::boolean(false);
      return some_null ? Value() : Value::boolean(true);
    case QuantifierKind::Single:
      if (true_count > 1) return Value::boolean(false);
      if (some_null) return Value();
      return Value::boolean(true_count == 1);
  }
  return Value();
}

Result<Value> evaluate_list_comprehension(ExpressionEvaluator& evaluator,
                                          const ast::ListComprehension& comprehension,
                                          const Frame& frame) {
  Value list;
  auto elements = elements_of(evaluator, *comprehension.list, frame, list);
  if (!elements) return std::unexpected(std::move(elements.error()));
  if (*elements == nullptr) return Value();
  return comprehend(evaluator, comprehension, **elements, frame);
}

Result<Value> evaluate_reduce(ExpressionEvaluator& evaluator, const ast::ReduceExpression& reduce,
                              const Frame& frame) {
  // The list first: over a null list the initial value is never evaluated.
  Value list;
  auto elements = elements_of(evaluator, *reduce.list, frame, list);
  if (!elements) return std::unexpected(std::move(elements.error()));
  if (*elements == nullptr) return Value();
  auto accumulator = evaluator.evaluate(*reduce.init, frame);
  if (!accumulator) return accumulator;
  const ast::Expression* appended = appended_to_accumulator(reduce);
  for (const Value& element : **elements) {
    // The element's frame sits above the accumulator's, so when both have one name the
    // expression sees the element.
    const Frame with_accumulator(frame, reduce.accumulator, *accumulator);
    const Frame bound(with_accumulator, reduce.variable, element);
    if (appended != nullptr && accumulator->as_list() != nullptr) {
      auto right = evaluator.evaluate(*appended, bound);
      if (!right) return right;
      auto joined = appended_in_place(std::move(*accumulator), std::move(*right));
      if (!joined) return joined;
      *accumulator = std::move(*joined);
      continue;
    }
    if (appended != nullptr && accumulator->as_string() != nullptr) {
      auto right = evaluator.evaluate(*appended, bound);
      if (!right) return right;
      auto joined = text_appended_in_place(std::move(*accumulator), *right);
      if (!joined) return joined;
      *accumulator = std::move(*joined);
      continue;
    }
    auto next = evaluator.evaluate(*reduce.expression, bound);
    if (!next) return next;
    *accumulator = std::move(*next);
  }
  return accumulator;
}

Result<Value> evaluate_quantifier(ExpressionEvaluator& evaluator,
                                  const ast::QuantifierExpression& quantifier, const Frame& frame) {
  Value list;
  auto elements = elements_of(evaluator, *quantifier.list, frame, list);
  if (!elements) return std::unexpected(std::move(elements.error()));
  if (*elements == nullptr) return Value();
  return fold_quantifier(evaluator, quantifier, **elements, frame, QuantifierFold::ThreeValued);
}

}  // namespace tarn
