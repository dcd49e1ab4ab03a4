// The expression families the evaluator dispatches to, one file each in this folder. Each
// takes the evaluator (for nested evaluation, its caches and the runtime behind it), the node
// of its kind and the frame of bindings.
#pragma once

#include <string>
#include <string_view>

#include "ast/expression.h"
#include "executor/eval/evaluator.h"
#include "executor/runtime/frame.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

// access.cpp: names and the parts of values.
QueryError unbound_parameter(std::string_view name);  // "parameter $<name>"
QueryError unbound_variable(std::string_view name);
// The column name an unaliased projection of `variable.key` makes: a property read on a
// variable gives that column's value first, when a frame holds it.
std::string projected_column_name(std::string_view variable, std::string_view key);
Result<Value> evaluate_parameter(ExpressionEvaluator& evaluator, const ast::Parameter& parameter,
                                 const Frame& frame);
Result<Value> evaluate_variable(ExpressionEvaluator& evaluator, const ast::Variable& variable,
                                const Frame& frame);
Result<Value> evaluate_property_access(ExpressionEvaluator& evaluator,
                                       const ast::PropertyAccess& access, const Frame& frame);
Result<Value> evaluate_index_access(ExpressionEvaluator& evaluator, const ast::IndexAccess& access,
                                    const Frame& frame);
Result<Value> evaluate_list_slice(ExpressionEvaluator& evaluator, const ast::ListSlice& slice,
                                  const Frame& frame);

// literals.cpp: literals, list and map literals.
Result<Value> evaluate_literal(const ast::Literal& literal);
Result<Value> evaluate_list_literal(ExpressionEvaluator& evaluator, const ast::ListLiteral& list,
                                    const Frame& frame);
Result<Value> evaluate_map_literal(ExpressionEvaluator& evaluator, const ast::MapLiteral& map,
                                   const Frame& frame);

// operators.cpp: operators and predicates.
Result<Value> evaluate_binary(ExpressionEvaluator& evaluator, const ast::BinaryOp& binary,
                              const Frame& frame);
Result<Value> evaluate_unary(ExpressionEvaluator& evaluator, const ast::UnaryOp& unary,
                             const Frame& frame);
Result<Value> evaluate_string_predicate(ExpressionEvaluator& evaluator,
                                        const ast::StringPredicate& predicate, const Frame& frame);
Result<Value> evaluate_in_predicate(ExpressionEvaluator& evaluator,
                                    const ast::InPredicate& predicate, const Frame& frame);
Result<Value> evaluate_null_predicate(ExpressionEvaluator& evaluator,
                                      const ast::NullPredicate& predicate, const Frame& frame);
Result<Value> evaluate_label_check(ExpressionEvaluator& evaluator, const ast::LabelCheck& check,
                                   const Frame& frame);

// case.cpp
Result<Value> evaluate_case(ExpressionEvaluator& evaluator, const ast::CaseExpression& expression,
                            const Frame& frame);

// comprehensions.cpp: loops over a list's elements.
Result<Value> evaluate_list_comprehension(ExpressionEvaluator& evaluator,
                                          const ast::ListComprehension& comprehension,
                                          const Frame& frame);
Result<Value> evaluate_reduce(ExpressionEvaluator& evaluator, const ast::ReduceExpression& reduce,
                              const Frame& frame);
Result<Value> evaluate_quantifier(ExpressionEvaluator& evaluator,
                                  const ast::QuantifierExpression& quantifier, const Frame& frame);

// subqueries.cpp: expressions that match patterns or run queries, through the runtime.
Result<Value> evaluate_exists_subquery(ExpressionEvaluator& evaluator,
                                       const ast::ExistsSubquery& exists, const Frame& frame);
Result<Value> evaluate_pattern_comprehension(ExpressionEvaluator& evaluator,
                                             const ast::PatternComprehension& comprehension,
                                             const Frame& frame);
Result<Value> evaluate_pattern_predicate(ExpressionEvaluator& evaluator,
                                         const ast::PatternPredicate& predicate,
                                         const Frame& frame);

// function_call.cpp: calls of registered functions and the names the evaluator answers.
Result<Value> evaluate_function_call(ExpressionEvaluator& evaluator, const ast::FunctionCall& call,
                                     const Frame& frame);
Result<Value> evaluate_count_all(ExpressionEvaluator& evaluator, const ast::CountAll& count,
                                 const Frame& frame);

}  // namespace tarn
