// The loops over a list's elements that the evaluator and the aggregating projection share.
// Each caller evaluates the list its own way and decides what null and non-list values give;
// the loops bind each element above `base` and evaluate the rest with the evaluator.
#pragma once

#include <vector>

#include "ast/expression.h"
#include "executor/eval/evaluator.h"
#include "executor/runtime/frame.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// The list of the elements the filter keeps (all without one), each replaced by the
// projection's value when there is one.
[[nodiscard]] Result<Value> comprehend(ExpressionEvaluator& evaluator,
                                       const ast::ListComprehension& comprehension,
                                       const std::vector<Value>& elements, const Frame& base);

enum class QuantifierFold {
  // Every element is tested; a null condition counts apart, so the answer may be null.
  ThreeValued,
  // Testing stops at the element that decides; a null condition counts as false.
  FirstDecides,
};

// all / any / none / single over the condition's value for each element.
[[nodiscard]] Result<Value> fold_quantifier(ExpressionEvaluator& evaluator,
                                            const ast::QuantifierExpression& quantifier,
                                            const std::vector<Value>& elements, const Frame& base,
                                            QuantifierFold fold);

}  // namespace tarn
