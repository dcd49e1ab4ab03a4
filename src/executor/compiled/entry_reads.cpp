// A compiled expression evaluated over one stored record's entries that its caller read
// (from the store's property columns), with no slot asked and no block looked up.
#include <algorithm>

#include "ast/expression.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Binds nothing: an expression read_entries_of took reads no slot, so nothing asks.
class NoSlots final : public SlotSource {
 public:
  // The frame comes from the statement's scope alone, so frame() has one to return though no row
  // stands behind it.
  explicit NoSlots(const Scope& scope) : frame_(scope) {}
  const Value* value(std::uint32_t) override { return nullptr; }
  StoredEntity stored(std::uint32_t) override { return {}; }
  const Frame& frame() override { return frame_; }

 private:
  Frame frame_;
};

}  // namespace

// The one-variable form: a single name makes an array of one, and the variable's index, which can
// only be 0, is dropped before `place` is called.
bool CompiledExpression::read_entries_of(
    const std::string& variable, const std::function<std::uint32_t(const std::string&)>& place) {
  const std::string* const variables[] = {&variable};
  return read_entries_of(variables,
                         [&](std::size_t, const std::string& key) { return place(key); });
}

// Works in two stages: the whole expression is checked first, then places are given out. A refusal
// comes before entry_places_ is assigned and before `place` is first called, so false leaves
// earlier places as they were and the caller's callback unused.
bool CompiledExpression::read_entries_of(
    std::span<const std::string* const> variables,
    const std::function<std::uint32_t(std::size_t, const std::string&)>& place) {
  // Gives the name's position in `variables`, or variables.size() when it is not among them.
  auto variable_of = [&](const std::string& name) {
    return static_cast<std::size_t>(
        std::ranges::find_if(variables, [&](const std::string* known) { return *known == name; }) -
        variables.begin());
  };
  // Every variable node must be the object of a property read, of one of `variables`.
  std::vector<bool> object(nodes_.size(), false);
  // Marked in a pass of its own, so the check below does not depend on whether a property comes
  // before or after its object in nodes_.
  for (const Node& node : nodes_) {
    if (node.op == Op::Property && nodes_[node.left].op == Op::Variable) object[node.left] = true;
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    switch (node.op) {
      // Refused whatever their operands are.
      case Op::General:
      case Op::SemiJoin:
      case Op::HopCount:
        return false;
      case Op::Variable:
        if (!object[i] || variable_of(*node.name) == variables.size()) return false;
        break;
      default:
        break;
    }
  }
  // Indexed by node, not by read: nodes that are no property read of a variable keep kNone.
  entry_places_.assign(nodes_.size(), kNone);
  struct Asked {
    std::size_t variable;
    const std::string* key;
    std::uint32_t place;
  };
  std::vector<Asked> asked;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    if (node.op != Op::Property || nodes_[node.left].op != Op::Variable) continue;
    const std::size_t variable = variable_of(*nodes_[node.left].name);
    // Keys are compared by text, so `p.age > 3 AND p.age < 9` asks for one place and both nodes
    // share it, while `p.age` and `f.age` get one each.
    const auto known = std::ranges::find_if(asked, [&](const Asked& read) {
      return read.variable == variable && *read.key == *node.name;
    });
    if (known != asked.end()) {
      entry_places_[i] = known->place;
      continue;
    }
    entry_places_[i] = place(variable, *node.name);
    asked.push_back(Asked{variable, node.name, entry_places_[i]});
  }
  return true;
}

// `entries` must be laid out by the places read_entries_of handed out, so that call has to come
// first and must have returned true. Evaluation starts at node 0, the root.
Result<const Value*> CompiledExpression::evaluate_entries(const StoredProperty* entries) const {
  if (running_) return std::unexpected(QueryError::internal("compiled entries read re-entered"));
  NoSlots none(runtime_.scope());
  Evaluation evaluation(*this, none);
  evaluation.entries = entries;
  return eval(0, evaluation);
}

// Turns the tree into a flat list of steps, operands before their operator. It needs the places
// set by read_entries_of. Nesting is asked about once, for the greatest depth, because
// add_entry_steps checks none itself; steps gathered before a refusal are thrown away.
std::optional<std::vector<EntryStep>> CompiledExpression::entry_program() const {
  if (!may_read_directly(max_depth_)) return std::nullopt;
  std::vector<EntryStep> steps;
  if (!add_entry_steps(0, steps)) return std::nullopt;
  return steps;
}

// Appends the steps of the subtree at `index`. A stored test on `p.age` joined by AND to `NOT
// f.age < p.age` gives Test, SkipIfFalse, Compare, Not, And. The skip sits at 1 and the right
// operand ends at size 4, so its `other` is 4 - 1 = 3, and 1 + 3 is the index of And.
bool CompiledExpression::add_entry_steps(std::uint32_t index, std::vector<EntryStep>& steps) const {
  auto read_place = [&](std::uint32_t at) -> std::optional<std::uint32_t> {
    const Node& node = nodes_[at];
    if (node.op != Op::Property || nodes_[node.left].op != Op::Variable) return std::nullopt;
    return entry_places_[at];
  };
  const Node& node = nodes_[index];
  // Checked before a step is added, so a leaf cannot pass the limit; operators add theirs after
  // their operands and check the size again.
  if (steps.size() >= kMaxEntrySteps || !node.truth_valued) return false;
  EntryStep step;
  if (node.stored_test != kNone) {
    const std::optional<std::uint32_t> place = read_place(node.stored_property);
    if (!place) return false;
    // The step points into stored_tests_, so a program is good only while this expression keeps
    // those tests in place.
    step.test = &stored_tests_[node.stored_test];
    step.place = *place;
    steps.push_back(step);
    return true;
  }
  // Only property against property becomes a Compare step; any other operand refuses the whole
  // program.
  if (node.comparison) {
    const std::optional<std::uint32_t> left = read_place(node.left);
    const std::optional<std::uint32_t> right = read_place(node.right);
    if (!left || !right) return false;
    step.kind = EntryStep::Kind::Compare;
    step.comparison = *node.comparison;
    step.place = *left;
    step.other = *right;
    steps.push_back(step);
    return true;
  }
  if (node.op == Op::Unary) {
    if (!add_entry_steps(node.left, steps)) return false;
    step.kind = EntryStep::Kind::Not;
    steps.push_back(step);
    return steps.size() <= kMaxEntrySteps;
  }
  if (node.op != Op::Binary) return false;
  switch (static_cast<ast::BinaryOperator>(node.detail)) {
    case ast::BinaryOperator::And:
      step.kind = EntryStep::Kind::And;
      break;
    case ast::BinaryOperator::Or:
      step.kind = EntryStep::Kind::Or;
      break;
    case ast::BinaryOperator::Xor:
      step.kind = EntryStep::Kind::Xor;
      break;
    default:
      return false;
  }
  if (!add_entry_steps(node.left, steps)) return false;
  // AND after a False and OR after a True pass over their right operand's steps.
  const std::size_t guard = steps.size();
  // XOR gets no skip, as its answer needs both operands.
  if (step.kind != EntryStep::Kind::Xor) {
    EntryStep over;
    over.kind = step.kind == EntryStep::Kind::And ? EntryStep::Kind::SkipIfFalse
                                                  : EntryStep::Kind::SkipIfTrue;
    steps.push_back(over);
  }
  if (!add_entry_steps(node.right, steps)) return false;
  if (step.kind != EntryStep::Kind::Xor) {
    // Filled in only now that the right operand's length is known, and through an index because
    // push_back may have moved the steps.
    steps[guard].other = static_cast<std::uint32_t>(steps.size() - guard);
  }
  steps.push_back(step);
  return steps.size() <= kMaxEntrySteps;
}

// Compounds that hold no function are passed over.
bool CompiledExpression::has_varying_call() const {
  return std::ranges::any_of(compounds_, [](const Compound& compound) {
    return compound.function && varies_between_calls(*compound.function.entry());
  });
}

}  // namespace tarn
