// Integer arithmetic over slots, stored properties and constants, computed without values.
// It never fails: where the general evaluation could give anything but an Integer (or an
// error), the integer form gives up and the caller evaluates the general way, which reads the
// same slots and the same store and so gives the answer the form would not.
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/integer_arithmetic.h"
#include "executor/compiled/stored_comparison.h"
#include "executor/eval/evaluator.h"
#include "executor/runtime/runtime.h"
#include "graph/property_block.h"

namespace tarn {

bool CompiledExpression::integer_shape(std::uint32_t index) const {
  const Node& node = nodes_[index];
  switch (node.op) {
    case Op::Constant:
      return node.constant->as_integer() != nullptr;
    case Op::Variable:
      return true;
    case Op::Property:
      return nodes_[node.left].op == Op::Variable;
    case Op::Binary:
      return !node.comparison &&
             is_integer_operator(static_cast<ast::BinaryOperator>(node.detail)) &&
             integer_shape(node.left) && integer_shape(node.right);
    default:
      return false;
  }
}

std::optional<std::int64_t> CompiledExpression::integer_value(SlotSource& source) const {
  // A form being evaluated is left alone, as evaluate() leaves it.
  if (!integer_form_ || running_) return std::nullopt;
  return integer_at(0, source, runtime_.evaluator().depth());
}

// Node by node as eval() goes: the same nesting levels are checked, the same slots and
// records read, and the left operand before the right.
std::optional<std::int64_t> CompiledExpression::integer_at(std::uint32_t index, SlotSource& source,
                                                           int base) const {
  const Node& node = nodes_[index];
  if (too_deep_at(base + node.depth + 1)) return std::nullopt;
  switch (node.op) {
    case Op::Constant:
      return *node.constant->as_integer();
    case Op::Variable: {
      const Value* value = source.value(node.slot);
      const std::int64_t* integer = value != nullptr ? value->as_integer() : nullptr;
      if (integer == nullptr) return std::nullopt;
      return *integer;
    }
    case Op::Property: {
      // A `v.key` column is read before the record; the record's entry where it lies.
      if (too_deep_at(base + nodes_[node.left].depth + 1)) return std::nullopt;
      if (node.slot != kNone && source.value(node.slot) != nullptr) return std::nullopt;
      PropertyEntries block;
      if (!record_block(source, nodes_[node.left].slot, block)) return std::nullopt;
      const std::optional<StoredProperty> entry = entry_of(node, block);
      if (!entry) return std::nullopt;
      return stored_integer(*entry);
    }
    case Op::Binary: {
      const std::optional<std::int64_t> left = integer_at(node.left, source, base);
      if (!left) return std::nullopt;
      // A constant right operand (`p.id % 10`) is taken without a call of its own.
      const Node& right_node = nodes_[node.right];
      std::optional<std::int64_t> right;
      if (right_node.op == Op::Constant && !too_deep_at(base + right_node.depth + 1)) {
        right = *right_node.constant->as_integer();
      } else {
        right = integer_at(node.right, source, base);
      }
      if (!right) return std::nullopt;
      return integer_answer(static_cast<ast::BinaryOperator>(node.detail), *left, *right);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace tarn
