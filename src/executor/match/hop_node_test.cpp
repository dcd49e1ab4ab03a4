/*
 * Decides which nodes pass a set of labels and column predicates, either ahead of a walk into one
 * bit per node slot or on each node as it is met. The bitmap builders feed runs of slots through
 * set_passing, while test_each_met only stores what test_met reads later; both routes end in
 * decide_all. One Undecided truth voids the answer: the builders return false, and test_met raises
 * undecided_, which the caller must check.
 */
#include "executor/match/hop_node_test.h"

#include <algorithm>
#include <array>

#include "ast/expression.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"

namespace tarn {

std::size_t property_reads(const ast::Expression& conjunct) {
  std::vector<std::string> names;
  collect_read_names(conjunct, names, ReadWalk::WithCalls);
  // A dot marks a property read: `v`, `v.a` and `v.b` count as 2.
  return static_cast<std::size_t>(std::ranges::count_if(
      names, [](const std::string& name) { return name.find('.') != std::string::npos; }));
}

bool decide_all(const std::vector<ColumnPredicate>& predicates, std::span<const Slot> run,
                StoredTruth* passes) {
  // Predicates only ever lower a True, so with none each node passes.
  std::fill_n(passes, run.size(), StoredTruth::True);
  std::array<StoredTruth, GraphStorage::kSlotRun> truths;
  for (const ColumnPredicate& predicate : predicates) {
    predicate.decide(run, truths.data());
    for (std::size_t i = 0; i < run.size(); ++i) {
      // Gives up even on a node an earlier predicate rejected; passes is then half worked out and
      // must not be read.
      if (truths[i] == StoredTruth::Undecided) return false;
      if (truths[i] != StoredTruth::True) passes[i] = StoredTruth::False;
    }
  }
  return true;
}

std::optional<std::pair<std::string_view, Value>> equated_property(StatementRuntime& runtime,
                                                                   const ast::Expression& conjunct,
                                                                   const std::string& variable) {
  const auto* equal = without_brackets(conjunct).as<ast::BinaryOp>();
  if (equal == nullptr || equal->op != ast::BinaryOperator::Equal) return std::nullopt;
  // Side 0 looks for the property on the left, side 1 on the right, so `5 = v.k` matches on the
  // second turn.
  for (int side = 0; side < 2; ++side) {
    const auto* access =
        without_brackets(side == 0 ? *equal->left : *equal->right).as<ast::PropertyAccess>();
    if (access == nullptr) continue;
    const auto* object = without_brackets(*access->object).as<ast::Variable>();
    if (object == nullptr || object->name != variable) continue;
    std::optional<Value> value = scalar_constant(runtime, side == 0 ? *equal->right : *equal->left);
    // The key is a view, so the expression must outlive the result.
    if (value) return std::pair<std::string_view, Value>(access->key, std::move(*value));
  }
  return std::nullopt;
}

std::optional<std::vector<Slot>> slots_where_equal(
    const GraphStorage& storage, const std::vector<std::string>& labels,
    const std::pair<std::string_view, Value>& equated, const Proceed& proceed) {
  bool stopped = false;
  const std::vector<NodeId> found =
      storage.nodes_with_labels_where(labels, equated.first, equated.second, [&] {
        // Once proceed says no, stopped stays set and proceed is not asked again.
        stopped = stopped || !proceed();
        return !stopped;
      });
  // A stopped search may have found only some nodes; an empty vector means that none matched.
  if (stopped) return std::nullopt;
  std::vector<Slot> slots;
  slots.reserve(found.size());
  for (NodeId id : found) slots.push_back(storage.slot_of_node(id));
  return slots;
}

bool HopNodeTest::make_bits(const GraphStorage& storage, const std::vector<std::string>& labels,
                            const std::vector<ColumnPredicate>& predicates) {
  mode_ = Mode::Bits;
  // The extra word covers the remainder of the division: 130 slots need 3 words, where 130 / 64
  // gives 2.
  words_.assign(storage.node_slot_count() / 64 + 1, 0);
  bool decided = true;
  storage.for_each_node_slot_run_with_labels(labels, [&](std::span<const Slot> run) {
    decided = set_passing(predicates, run);
    return decided;
  });
  return decided;
}

bool HopNodeTest::make_bits_over(const GraphStorage& storage, const std::vector<Slot>& slots,
                                 const std::vector<ColumnPredicate>& predicates) {
  mode_ = Mode::Bits;
  words_.assign(storage.node_slot_count() / 64 + 1, 0);
  // Cut into runs of at most kSlotRun, the size of the arrays that set_passing and decide_all
  // fill.
  for (std::size_t at = 0; at < slots.size(); at += GraphStorage::kSlotRun) {
    const std::span<const Slot> run(slots.data() + at,
                                    std::min(GraphStorage::kSlotRun, slots.size() - at));
    if (!set_passing(predicates, run)) return false;
  }
  return true;
}

bool HopNodeTest::test_each_met(const GraphStorage& storage, const std::vector<std::string>& labels,
                                const std::vector<ColumnPredicate>& predicates) {
  mode_ = Mode::EachMet;
  storage_ = &storage;
  // Only pointers are kept, so storage and predicates must outlive the walk.
  predicates_ = &predicates;
  for (const std::string& label : labels) {
    const std::optional<LabelCode> code = storage.find_label(label);
    if (!code) return false;
    labels_.push_back(*code);
  }
  return true;
}

bool HopNodeTest::test_met(Slot slot) {
  for (LabelCode label : labels_) {
    if (!storage_->node_has_label_at(slot, label)) return false;
  }
  StoredTruth pass;
  if (!decide_all(*predicates_, std::span<const Slot>(&slot, 1), &pass)) {
    // This false is no rejection, and the flag stays set for the rest of the walk.
    undecided_ = true;
    return false;
  }
  return pass == StoredTruth::True;
}

bool HopNodeTest::set_passing(const std::vector<ColumnPredicate>& predicates,
                              std::span<const Slot> run) {
  std::array<StoredTruth, GraphStorage::kSlotRun> passes;
  if (!decide_all(predicates, run, passes.data())) return false;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (passes[i] != StoredTruth::True) continue;
    // Slot 130 is bit 2 of word 2.
    words_[run[i] / 64] |= std::uint64_t{1} << (run[i] % 64);
    if (keep_passing_) passing_.push_back(run[i]);
  }
  return true;
}

}  // namespace tarn
