// The expression evaluator: turns one syntax-tree expression into a value against a frame of
// bindings. Evaluation never changes the store or the bindings it is given.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "executor/context.h"
#include "executor/functions/registry.h"
#include "executor/predicates/regex_match.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class GraphStorage;

namespace ast {
struct Expression;
struct FunctionCall;
struct BinaryOp;
struct UnaryOp;
enum class BinaryOperator;
enum class UnaryOperator;
}  // namespace ast

// The evaluation environment of one query: read access to the store and the call's function
// registry, plus caches that only save work (a call site's resolved function, compiled regular
// expressions) and the recursion depth. Not thread-safe; one per running statement.
class ExpressionEvaluator {
 public:
  ExpressionEvaluator(const GraphStorage& storage, const FunctionRegistry& functions);
  ExpressionEvaluator(const ExpressionEvaluator&) = delete;
  ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

  // The first error in evaluation order (left to right) ends the evaluation and is returned
  // unchanged. Nesting deeper than kMaxEvaluationDepth fails instead of overflowing the stack.
  [[nodiscard]] Result<Value> evaluate(const ast::Expression& expression, const Frame& frame);

  const GraphStorage& storage() const { return storage_; }
  const FunctionRegistry& functions() const { return functions_; }

  // Calls a registered function by its already lower-cased name, resolving it once per name.
  [[nodiscard]] Result<Value> call_lowered(const std::string& lower_name,
                                           std::span<Value> arguments);

 private:
  struct ResolvedCall {
    // The call as written: a cache entry keyed by a node's address is trusted only when these
    // match, since a temporary tree (a rewritten sort key) may reuse a freed node's address.
    std::vector<std::string> namespace_parts;
    std::string name;
    std::string lower_name;
    BuiltinFunction function = nullptr;  // null: not in the registry
  };

  Result<Value> evaluate_node(const ast::Expression& expression, const Frame& frame);
  Result<Value> evaluate_function_call(const ast::FunctionCall& call, const Frame& frame);
  Result<Value> evaluate_binary(const ast::BinaryOp& binary, const Frame& frame);
  Result<Value> evaluate_unary(const ast::UnaryOp& unary, const Frame& frame);
  Result<Value> evaluate_intercepted(const ResolvedCall& resolved, std::span<Value> arguments,
                                     const Frame& frame, bool& handled);
  const ResolvedCall& resolve(const ast::FunctionCall& call);

 public:
  RegexCache& regex_cache() { return regex_cache_; }

 private:

  const GraphStorage& storage_;
  const FunctionRegistry& functions_;
  int depth_ = 0;
  RegexCache regex_cache_;
  std::unordered_map<const ast::FunctionCall*, ResolvedCall> call_sites_;
  std::unordered_map<std::string, BuiltinFunction> lowered_names_;
};

// Whether a filter keeps a row for `value`: null and false never; numbers when non-zero
// (-0.0 is falsy, NaN truthy); texts, lists, maps and vectors when non-empty; everything else
// always.
bool is_truthy(const Value& value);

// One operator over evaluated operands, with the full three-valued tables for AND and OR
// (callers that short-circuit decide before evaluating the right side).
[[nodiscard]] Result<Value> apply_binary_operator(ast::BinaryOperator op, const Value& left,
                                                  const Value& right, RegexCache& regex_cache);
[[nodiscard]] Result<Value> apply_unary_operator(ast::UnaryOperator op, Value operand);

// The error for an expression or clause form this executor does not run yet.
QueryError not_supported(std::string_view what);

}  // namespace tarn
