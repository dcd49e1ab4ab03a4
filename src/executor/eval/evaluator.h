// The expression evaluator: turns one syntax-tree expression into a value against a frame of
// bindings. It dispatches on the expression's kind to the family that evaluates it (eval/);
// everything else a family needs (the store, the registry, the parameters, pattern matching,
// subqueries) it reaches through the statement's runtime.
#pragma once

#include <span>
#include <string>

#include "executor/eval/call_sites.h"
#include "executor/eval/depth_guard.h"
#include "executor/predicates/comparison.h"
#include "executor/predicates/regex_match.h"
#include "executor/runtime/frame.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class GraphStorage;
class StatementRuntime;

namespace ast {
struct Expression;
enum class BinaryOperator;
enum class UnaryOperator;
enum class StringOperator;
}  // namespace ast

// Values standing for nodes of a syntax tree while bound to an evaluator (NodeBinding):
// evaluating such a node gives its value and evaluates nothing below it. The aggregating
// projection binds an item's aggregates, computed over a group, and evaluates the item.
struct NodeValues {
  std::span<const ast::Expression* const> nodes;  // sorted by address
  std::span<const Value> values;                  // values[i] stands for nodes[i]

  const Value* find(const ast::Expression& node) const;
};

// Owned by the statement's runtime, one per running statement; not thread-safe. Holds only
// what saves work (resolved call sites, compiled regular expressions) and the recursion depth.
class ExpressionEvaluator {
 public:
  // REQUIRES: `runtime` outlives the evaluator.
  ExpressionEvaluator(StatementRuntime& runtime, const FunctionRegistry& functions);
  ExpressionEvaluator(const ExpressionEvaluator&) = delete;
  ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

  // The first error in evaluation order (left to right) ends the evaluation and is returned
  // unchanged. Nesting deeper than kMaxEvaluationDepth fails instead of overflowing the stack.
  [[nodiscard]] Result<Value> evaluate(const ast::Expression& expression, const Frame& frame);
  // As evaluate, for an expression nested `levels` below one evaluated at the current depth
  // by other means (a compiled expression): the depth limit counts those levels too.
  [[nodiscard]] Result<Value> evaluate_below(const ast::Expression& expression, const Frame& frame,
                                             int levels);
  // The nesting depth of the evaluation under way (0 outside any).
  int depth() const { return depth_; }
  // The stack of the thread running the statement.
  const StackFloor& stack_floor() const { return stack_floor_; }
  // Whether an evaluation at nesting level `level` must end with nested_too_deeply().
  bool too_deep_at(int level) const { return tarn::too_deep_at(level, stack_floor_); }

  StatementRuntime& runtime() { return runtime_; }
  const GraphStorage& storage() const;
  RegexCache& regex_cache() { return regex_cache_; }
  CallSites& call_sites() { return call_sites_; }

  // Calls a registered function by its already lower-cased name, resolving it once per name.
  [[nodiscard]] Result<Value> call_lowered(const std::string& lower_name,
                                           std::span<Value> arguments) {
    return call_sites_.call_lowered(lower_name, arguments);
  }

  // Binds `values` for the guard's life; the binding before it (if any) returns after it.
  // REQUIRES: `values` outlives the guard.
  class NodeBinding {
   public:
    NodeBinding(ExpressionEvaluator& evaluator, const NodeValues& values)
        : evaluator_(evaluator), previous_(evaluator.bound_nodes_) {
      evaluator.bound_nodes_ = &values;
    }
    ~NodeBinding() { evaluator_.bound_nodes_ = previous_; }
    NodeBinding(const NodeBinding&) = delete;
    NodeBinding& operator=(const NodeBinding&) = delete;

   private:
    ExpressionEvaluator& evaluator_;
    const NodeValues* previous_;
  };

 private:
  Result<Value> dispatch(const ast::Expression& expression, const Frame& frame);

  StatementRuntime& runtime_;
  int depth_ = 0;
  const NodeValues* bound_nodes_ = nullptr;
  StackFloor stack_floor_;
  RegexCache regex_cache_;
  CallSites call_sites_;
};

// The error of an evaluation nested deeper than the evaluator allows.
QueryError nested_too_deeply();

// One operator over evaluated operands, with the full three-valued tables for AND and OR
// (callers that short-circuit decide before evaluating the right side).
[[nodiscard]] Result<Value> apply_binary_operator(ast::BinaryOperator op, const Value& left,
                                                  const Value& right, RegexCache& regex_cache);
[[nodiscard]] Result<Value> apply_unary_operator(ast::UnaryOperator op, Value operand);
// The comparison a binary operator is, or none for the others.
std::optional<ComparisonOperator> comparison_operator(ast::BinaryOperator op);
Value apply_string_operator(ast::StringOperator op, const Value& left, const Value& right);

}  // namespace tarn
