// A record predicate of a compiled WHERE decided over the store's property columns
// (graph/property_column.h) a run of nodes at a time, for a scan that tests every node of a
// label: each leaf reads its key's column for the whole run, and each connective combines the
// runs' truths with one table look-up per node, so a node costs a few loads from flat arrays
// and no branch on what the test found; a one-hop pattern predicate leaf reads each node's
// list lengths (semi_join.h). The truths are test_record's for each node's block and slot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/constant_divisor.h"
#include "executor/compiled/semi_join.h"
#include "graph/storage.h"

namespace tarn {

class ColumnPredicate {
 public:
  // The predicate of `where` over the nodes storage.for_each_node_slot_run_with_labels(labels)
  // walks, its columns asked of the store (built when missing, `proceed` asked on the way).
  // None when `where` is no root record predicate, or a column's build was stopped.
  // May throw std::bad_alloc.
  static std::optional<ColumnPredicate> over(const CompiledExpression& where,
                                             const GraphStorage& storage,
                                             std::span<const std::string> labels,
                                             const Proceed& proceed);

  // truths[i]: the predicate's truth for the node in slots[i] (True, False, Null, or
  // Undecided where only the general evaluation can tell). REQUIRES: the store has not
  // changed since over(); slots from the walk, at most GraphStorage::kSlotRun of them.
  void decide(std::span<const Slot> slots, StoredTruth* truths) const;
  // Asks for the cells of `slot` a later decide reads, for a caller whose slots lie far apart.
  void prefetch(Slot slot) const {
    for (const Leaf& leaf : leaves_) {
      if (leaf.column != nullptr) leaf.column->prefetch(slot);
    }
  }
  // How many of the store's columns it reads: a scan that asks for more keeps their number
  // within kMaxColumns, so none of these is dropped under it.
  std::size_t column_count() const { return column_count_; }

 private:
  struct Leaf {
    const StoredTest* test = nullptr;
    const SemiJoin* semi_join = nullptr;     // in place of a test: decided on the adjacency
    const PropertyColumn* column = nullptr;  // null for a key no record holds
    std::optional<IntegerPieces> pieces;     // the leaf's truth over Integers, when known
    // A leaf that computes a function of a text or walks it (STARTS WITH, ENDS WITH,
    // CONTAINS): its truth by the code of the cell's text
    // among the column's texts (kUnknown until a cell of that text is decided), so a column
    // of repeated texts computes each once.
    std::vector<std::uint8_t> by_text_code;
    // A leaf of integer arithmetic with a constant whose test's truth over Integers is known:
    // a stored Integer's answer computed here (divided by a reciprocal where it can be) and
    // its truth read from the pieces, a zero divisor's null answer decided once.
    std::optional<StoredTest::Arithmetic> arithmetic;
    std::optional<IntegerPieces> answer_pieces;
    std::optional<ConstantDivisor> divisor;
    StoredTruth null_answer = StoredTruth::Null;
    // A semi-join leaf under the right operand of an AND or OR: the stack places of those
    // connectives' left operands, each with its connective. A node whose left operand decides
    // the connective (False for AND, True for OR) needs no walk of its lists.
    struct Guard {
      std::uint32_t place = 0;
      RecordStep::Kind kind = RecordStep::Kind::And;
    };
    std::vector<Guard> guards;
    // A semi-join leaf's far node conditions decided for every node (SemiJoin::far_slots),
    // once its walks have read enough entries to pay for deciding every far candidate.
    std::optional<SemiJoin::FarSlots> far_slots;
    std::uint64_t entries_walked = 0;
    bool far_slots_given_up = false;  // nothing to decide, or a condition's evaluation failed
  };
  static constexpr std::uint8_t kUnknown = 0xFF;
  using Run = std::array<StoredTruth, GraphStorage::kSlotRun>;

  ColumnPredicate() = default;
  void decide_leaf(Leaf& leaf, std::span<const Slot> slots, StoredTruth* truths) const;
  // decide_leaf for a guarded semi-join leaf: only the nodes whose truth some connective still
  // needs are decided; the others are given False, which the connectives then ignore.
  void decide_guarded_leaf(Leaf& leaf, std::span<const Slot> slots, StoredTruth* truths) const;
  // The far node bits of a semi-join leaf about to walk from `starts`, where they are worth
  // having (built on the way); nullptr otherwise.
  const SemiJoin::FarSlots* far_slots_for(Leaf& leaf, std::span<const Slot> starts) const;
  // Each semi-join leaf's guards, from the program's shape.
  void plan_guards();
  // Gives a leaf of integer arithmetic with a constant the pieces of its answer's test, where
  // they are known, and a reciprocal for dividing by the constant.
  static void plan_arithmetic(Leaf& leaf, const StoredTest& test);
  // decide_leaf for a leaf of arithmetic whose answer_pieces are known.
  void decide_arithmetic_leaf(const Leaf& leaf, std::span<const Slot> slots,
                              StoredTruth* truths) const;
  // decide_leaf for a leaf over a column that computes a function of its text, or decides
  // its texts by their codes.
  void decide_computed_leaf(Leaf& leaf, std::span<const Slot> slots, StoredTruth* truths) const;

  const GraphStorage* storage_ = nullptr;
  RecordProgram program_;
  mutable std::vector<Leaf> leaves_;              // by leaf step, in program order
  const PropertyColumn* whole_column_ = nullptr;  // the one read's, for program_.pieces
  mutable std::vector<Run> stack_;                // the truths of the steps not yet combined
  mutable Run guarded_truths_;                    // decide_guarded_leaf's, before placing them
  std::size_t column_count_ = 0;
};

}  // namespace tarn
