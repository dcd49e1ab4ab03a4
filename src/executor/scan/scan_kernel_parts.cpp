/*
 * Recognises query shapes simple enough for a scan loop, by inspecting the syntax tree without
 * touching a stored node. A MATCH yields its scanned variable, a WHERE is flattened into
 * comparison leaves, and other expressions are checked for reads of that variable. Anything
 * outside the accepted shapes gives null, false or no value, so a caller can decline before doing
 * work. Returned names and keys are pointers into the tree, which must outlive them.
 */
#include "executor/scan/scan_kernel_parts.h"

#include <algorithm>

#include "ast/statement.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {

const std::string* scanned_node_variable(StatementRuntime& runtime, const ast::MatchClause& match,
                                         bool needs_label) {
  if (match.pattern.parts.size() != 1) return nullptr;
  const ast::PatternPart& part = match.pattern.parts.front();
  if (part.variable || part.element.kind() != ast::PatternElementKind::Chain) return nullptr;
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (!chain.chain.empty() || !chain.start.variable || chain.start.properties ||
      (needs_label && chain.start.labels.empty())) {
    return nullptr;
  }
  if (Frame(runtime.scope()).variable(*chain.start.variable) != nullptr) return nullptr;
  return &*chain.start.variable;
}

bool may_read(const std::optional<ast::Expression>& expression, const std::string& variable) {
  if (!expression) return false;
  std::vector<std::string> names;
  // When the names cannot be collected in full the answer is true, so doubt makes a caller decline
  // rather than miss a read.
  if (!collect_read_names(*expression, names)) return true;
  return std::find(names.begin(), names.end(), variable) != names.end();
}

const std::string* property_of(const ast::Expression& expression, const std::string& variable) {
  const auto* access = without_brackets(expression).as<ast::PropertyAccess>();
  if (access == nullptr) return nullptr;
  const auto* object = without_brackets(*access->object).as<ast::Variable>();
  return object != nullptr && object->name == variable ? &access->key : nullptr;
}

namespace {

// Walks the left side of an AND before the right, which keeps the leaves in written order. On
// false, `leaves` may hold a partial list, which condition_leaves drops.
bool collect_leaves(const ast::Expression& expression, const std::string& variable,
                    std::size_t max_leaves,
                    const std::function<std::optional<Value>(const ast::Expression&)>& constant_of,
                    std::vector<ConditionLeaf>& leaves) {
  const auto* binary = without_brackets(expression).as<ast::BinaryOp>();
  // Checked before each comparison is added: with a limit of 2, `v.a > 1 AND v.b < 2 AND v.c = 3`
  // fails on reaching `v.c`.
  if (binary == nullptr || leaves.size() >= max_leaves) return false;
  if (binary->op == ast::BinaryOperator::And) {
    return collect_leaves(*binary->left, variable, max_leaves, constant_of, leaves) &&
           collect_leaves(*binary->right, variable, max_leaves, constant_of, leaves);
  }
  const std::optional<ComparisonOperator> op = comparison_operator(binary->op);
  if (!op) return false;
  // For `5 < v.a` the left side is no property, so the key is `a`, the constant 5 and
  // constant_first true. The operator stays as written, so a reader of the leaf must mirror it to
  // put the property first.
  const bool constant_first = property_of(*binary->left, variable) == nullptr;
  const std::string* key = property_of(constant_first ? *binary->right : *binary->left, variable);
  if (key == nullptr) return false;
  std::optional<Value> constant = constant_of(constant_first ? *binary->left : *binary->right);
  if (!constant) return false;
  leaves.push_back(ConditionLeaf{key, *op, std::move(*constant), constant_first});
  return true;
}

}  // namespace

std::optional<std::vector<ConditionLeaf>> condition_leaves(
    const ast::Expression& where, const std::string& variable, std::size_t max_leaves,
    const std::function<std::optional<Value>(const ast::Expression&)>& constant_of) {
  std::vector<ConditionLeaf> leaves;
  if (!collect_leaves(where, variable, max_leaves, constant_of, leaves)) return std::nullopt;
  return leaves;
}

}  // namespace tarn
