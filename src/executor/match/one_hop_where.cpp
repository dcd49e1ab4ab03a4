// Each connective reads its left side first and its right side only where the left does not
// decide it, as the evaluator's; the truth tables are the evaluator's own (predicates/logic.h).
#include "executor/match/one_hop_where.h"

#include "ast/expression.h"
#include "executor/eval/evaluator.h"
#include "executor/plan/plain_form.h"
#include "executor/predicates/logic.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// Small enough that the evaluator's nesting bound is never near (with brackets counted).
constexpr int kMaxDepth = 8;

// Undecided has no value of its own here and would come out as false, so a caller has to rule it
// out first, as value_at does.
Value truth_value(StoredTruth truth) {
  return truth == StoredTruth::Null ? Value::null() : Value::boolean(truth == StoredTruth::True);
}

}  // namespace

std::optional<OneHopWhere> OneHopWhere::of(StatementRuntime& runtime, const ast::Expression& where,
                                           const std::string& relationship) {
  // Declines before building anything when the evaluator, at its present depth, has no room left
  // for the deepest tree add() accepts, each level counted with its brackets.
  if (runtime.evaluator().too_deep_at(runtime.evaluator().depth() +
                                      kMaxDepth * (kMaxPlainBrackets + 1) + 4)) {
    return std::nullopt;
  }
  OneHopWhere test;
  const std::optional<std::uint32_t> root = test.add(runtime, where, relationship, 0);
  if (!root) return std::nullopt;
  test.root_ = *root;
  // Comes last because integer_pieces() reads the finished nodes_, read_count_ and root_.
  test.pieces_ = test.integer_pieces();
  return test;
}

// Gathers the integers at which the comparisons change their answer, then has the whole tree
// evaluated through truth_at for the runs between them. With one key every comparison has read 0,
// so the address of a single entry serves as the array of reads.
std::optional<IntegerPieces> OneHopWhere::integer_pieces() const {
  if (read_count_ != 1) return std::nullopt;
  std::vector<std::int64_t> changes;
  for (const Node& node : nodes_) {
    if (node.kind == Kind::Compare && !node.comparison->integer_changes(changes)) {
      return std::nullopt;
    }
  }
  return IntegerPieces::of(std::move(changes),
                           [&](const StoredProperty& entry) { return truth_at(root_, &entry); });
}

StoredTruth OneHopWhere::tree_truth(const PropertyEntries& block) const {
  // A lone node is a comparison, since NOT and the connectives are added after their operands, and
  // its read is 0.
  if (nodes_.size() == 1) {
    const StoredProperty property = read(0, block);
    return nodes_[0].comparison->compare(&property);
  }
  // Three nodes under a connective are its left comparison at 0, its right at 1 and itself at 2,
  // as in `r.a > 1 AND r.a < 9`. The test for Not keeps out a doubled NOT over one comparison,
  // which also makes three nodes.
  if (read_count_ == 1 && nodes_.size() == 3 && nodes_[root_].kind != Kind::Not) {
    // One connective over two comparisons of one key, the common shape, without the walk.
    const StoredProperty property = read(0, block);
    return joined(nodes_[root_].kind, nodes_[0].comparison->compare(&property),
                  [&] { return nodes_[1].comparison->compare(&property); });
  }
  const StoredProperty none(PropertyTag::Null, nullptr);
  // The list holds one null per slot, so it has to change together with kMaxReads. Slots from
  // read_count_ on stay null and no node refers to them.
  std::array<StoredProperty, kMaxReads> reads{none, none, none, none, none, none, none, none};
  for (std::size_t i = 0; i < read_count_; ++i) reads[i] = read(i, block);
  return truth_at(root_, reads.data());
}

// Works in postorder: operands are added first and the index of the new node is returned. A
// refusal can leave nodes and keys already added behind, so of() drops the whole test when it gets
// none.
std::optional<std::uint32_t> OneHopWhere::add(StatementRuntime& runtime,
                                              const ast::Expression& expression,
                                              const std::string& relationship, int depth) {
  // The root is at depth 0, so nine levels are accepted. Brackets are stripped without adding to
  // the depth.
  if (depth > kMaxDepth) return std::nullopt;
  const ast::Expression& plain = without_brackets(expression);
  Node node;
  if (const auto* unary = plain.as<ast::UnaryOp>()) {
    if (unary->op != ast::UnaryOperator::Not) return std::nullopt;
    const std::optional<std::uint32_t> operand =
        add(runtime, *unary->operand, relationship, depth + 1);
    if (!operand) return std::nullopt;
    node.kind = Kind::Not;
    node.left = *operand;
  } else if (const auto* binary = plain.as<ast::BinaryOp>()) {
    if (const std::optional<ComparisonOperator> op = comparison_operator(binary->op)) {
      // `r.key <op> constant`, or the constant first.
      auto key_of = [&](const ast::Expression& side) -> const std::string* {
        const auto* access = without_brackets(side).as<ast::PropertyAccess>();
        if (access == nullptr) return nullptr;
        const auto* variable = without_brackets(*access->object).as<ast::Variable>();
        return variable != nullptr && variable->name == relationship ? &access->key : nullptr;
      };
      // The left side is tried as the property first, the right only if that fails. The operator
      // is kept as written for `5 < r.k`; constant_first tells the comparison that its sides are
      // exchanged.
      const std::string* key = key_of(*binary->left);
      const bool constant_first = key == nullptr;
      if (constant_first) key = key_of(*binary->right);
      if (key == nullptr) return std::nullopt;
      std::optional<Value> constant =
          statement_constant(runtime, constant_first ? *binary->left : *binary->right);
      if (!constant) return std::nullopt;
      // Ends on the slot already holding this key, or on read_count_, the next free one. `r.a > 1
      // AND r.b = 2 AND r.a < 9` gives reads 0, 1 and 0, with two keys kept.
      node.read = 0;
      while (node.read < read_count_ && *key_names_[node.read] != *key) ++node.read;
      if (node.read == read_count_) {
        if (read_count_ == kMaxReads) return std::nullopt;
        // Points into the expression tree, not at a copy. The names are compared only while the
        // tree is being built; later reads go through keys_.
        key_names_[read_count_] = key;
        keys_[read_count_++] = runtime.storage().find_property_key(*key);
      }
      node.comparison.emplace(*op, std::move(*constant), constant_first);
    } else {
      switch (binary->op) {
        case ast::BinaryOperator::And:
          node.kind = Kind::And;
          break;
        case ast::BinaryOperator::Or:
          node.kind = Kind::Or;
          break;
        case ast::BinaryOperator::Xor:
          node.kind = Kind::Xor;
          break;
        default:
          return std::nullopt;
      }
      const std::optional<std::uint32_t> left =
          add(runtime, *binary->left, relationship, depth + 1);
      if (!left) return std::nullopt;
      const std::optional<std::uint32_t> right =
          add(runtime, *binary->right, relationship, depth + 1);
      if (!right) return std::nullopt;
      node.left = *left;
      node.right = *right;
    }
  } else {
    return std::nullopt;
  }
  // Pushing after the operands keeps their indexes below this node's and puts the root last, an
  // order tree_truth's short cuts rely on.
  nodes_.push_back(std::move(node));
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// `reads` must hold an entry for each slot the nodes under `index` name.
StoredTruth OneHopWhere::truth_at(std::uint32_t index, const StoredProperty* reads) const {
  const Node& node = nodes_[index];
  switch (node.kind) {
    case Kind::Compare:
      return node.comparison->compare(&reads[node.read]);
    case Kind::Not: {
      const StoredTruth operand = truth_at(node.left, reads);
      if (operand == StoredTruth::True) return StoredTruth::False;
      if (operand == StoredTruth::False) return StoredTruth::True;
      // Null and Undecided pass through NOT unchanged.
      return operand;
    }
    case Kind::And:
    case Kind::Or:
    case Kind::Xor:
      // The left truth is computed before the call, the right only if joined() asks for it.
      return joined(node.kind, truth_at(node.left, reads),
                    [&] { return truth_at(node.right, reads); });
  }
  return StoredTruth::Undecided;
}

// Unlike truth_at, this settles undecided comparisons with the general one and so can return an
// error. It looks a key up at each comparison it reaches, not once beforehand.
Result<Value> OneHopWhere::value_at(std::uint32_t index, const PropertyEntries& block) const {
  const Node& node = nodes_[index];
  switch (node.kind) {
    case Kind::Compare: {
      const StoredProperty property = read(node.read, block);
      const StoredTruth truth = node.comparison->compare(&property);
      if (truth != StoredTruth::Undecided) return truth_value(truth);
      // Only a boxed value is undecided; it is compared in place, not copied.
      return node.comparison->evaluate(property.boxed());
    }
    case Kind::Not: {
      Result<Value> operand = value_at(node.left, block);
      if (!operand) return operand;
      return not_value(*operand);
    }
    case Kind::And:
    case Kind::Or:
    case Kind::Xor: {
      Result<Value> left = value_at(node.left, block);
      // An error on the left ends the connective before the right side is evaluated.
      if (!left) return left;
      if (node.kind == Kind::And) {
        // When the left decides, the right is not evaluated, so an error it would give does not
        // surface. XOR has no such short cut and needs both sides.
        if (std::optional<Value> decided = and_decided_by_left(*left)) return std::move(*decided);
      } else if (node.kind == Kind::Or) {
        if (std::optional<Value> decided = or_decided_by_left(*left)) return std::move(*decided);
      }
      Result<Value> right = value_at(node.right, block);
      if (!right) return right;
      if (node.kind == Kind::And) return and_values(*left, *right);
      if (node.kind == Kind::Or) return or_values(*left, *right);
      return xor_values(*left, *right);
    }
  }
  return std::unexpected(QueryError::internal("unknown one-hop test"));
}

Result<bool> OneHopWhere::holds(const PropertyEntries& block) const {
  // The value goes in as a callback, not computed up front. When called, it walks the tree again
  // from the root and reuses nothing truth() found.
  return passes_where(truth(block), [&] { return value_at(root_, block); });
}

}  // namespace tarn
