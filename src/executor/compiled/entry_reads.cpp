// A compiled expression evaluated over one stored record's entries that its caller read
// (from the store's property columns), with no slot asked and no block looked up.
#include <algorithm>

#include "executor/compiled/compiled_expression.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Binds nothing: an expression read_entries_of took reads no slot, so nothing asks.
class NoSlots final : public SlotSource {
 public:
  explicit NoSlots(const Scope& scope) : frame_(scope) {}
  const Value* value(std::uint32_t) override { return nullptr; }
  StoredEntity stored(std::uint32_t) override { return {}; }
  const Frame& frame() override { return frame_; }

 private:
  Frame frame_;
};

}  // namespace

bool CompiledExpression::read_entries_of(
    const std::string& variable, const std::function<std::uint32_t(const std::string&)>& place) {
  // Every variable node must be the object of a property read, of `variable`.
  std::vector<bool> object(nodes_.size(), false);
  for (const Node& node : nodes_) {
    if (node.op == Op::Property && nodes_[node.left].op == Op::Variable) object[node.left] = true;
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    switch (node.op) {
      case Op::General:
      case Op::SemiJoin:
        return false;
      case Op::Variable:
        if (!object[i] || *node.name != variable) return false;
        break;
      default:
        break;
    }
  }
  entry_places_.assign(nodes_.size(), kNone);
  std::vector<std::pair<const std::string*, std::uint32_t>> asked;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    if (node.op != Op::Property || nodes_[node.left].op != Op::Variable) continue;
    const auto known =
        std::ranges::find_if(asked, [&](const auto& pair) { return *pair.first == *node.name; });
    if (known != asked.end()) {
      entry_places_[i] = known->second;
      continue;
    }
    entry_places_[i] = place(*node.name);
    asked.emplace_back(node.name, entry_places_[i]);
  }
  return true;
}

Result<const Value*> CompiledExpression::evaluate_entries(const StoredProperty* entries) const {
  if (running_) return std::unexpected(QueryError::internal("compiled entries read re-entered"));
  NoSlots none(runtime_.scope());
  Evaluation evaluation(*this, none);
  evaluation.entries = entries;
  return eval(0, evaluation);
}

bool CompiledExpression::has_varying_call() const {
  return std::ranges::any_of(compounds_, [](const Compound& compound) {
    return compound.function && varies_between_calls(*compound.function.entry());
  });
}

}  // namespace tarn
