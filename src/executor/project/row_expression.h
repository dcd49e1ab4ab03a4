// A per-row expression of a projection, compiled once and bound to each row as it arrives:
// its variables are found once per row layout, its parameters once, instead of by name on
// every row. Values and errors are those of the general evaluator over `Frame(below, row)`.
#pragma once

#include <optional>

#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/slot_sources.h"

namespace tarn {

class RowExpression {
 public:
  // REQUIRES: `expression`, `runtime` and `below` outlive this; `below` binds the same values
  // from the first evaluation on. Not movable once evaluated (the slots point at the form).
  RowExpression(const ast::Expression& expression, StatementRuntime& runtime, const Frame& below)
      : compiled_(expression, runtime), below_(below) {}
  RowExpression(const RowExpression&) = delete;
  const CompiledExpression& compiled() const { return compiled_; }
  RowExpression& operator=(const RowExpression&) = delete;

  [[nodiscard]] Result<Value> evaluate(const Row& row) {
    // Bound on first use: the frame below may be settled only when the first row arrives.
    if (!slots_) slots_.emplace(compiled_, below_);
    slots_->set_row(row);
    return compiled_.evaluate(*slots_);
  }

  // The values evaluate() gives, without a copy (see CompiledExpression::evaluate_view): valid
  // until the next evaluation, and over a match only while the matcher visits it.
  [[nodiscard]] Result<const Value*> evaluate_view(const Row& row) {
    if (!slots_) slots_.emplace(compiled_, below_);
    slots_->set_row(row);
    return compiled_.evaluate_view(*slots_, holder_);
  }
  [[nodiscard]] Result<const Value*> evaluate_view(ChainMatcher& matcher) {
    if (!match_slots_) match_slots_.emplace(compiled_, matcher, below_);
    match_slots_->next_match();
    return compiled_.evaluate_view(*match_slots_, holder_);
  }

  // CompiledExpression::root_record and root_entry over the match `matcher` is visiting.
  StoredEntity root_record(ChainMatcher& matcher) {
    if (!match_slots_) match_slots_.emplace(compiled_, matcher, below_);
    match_slots_->next_match();
    return compiled_.root_record(*match_slots_);
  }
  bool root_entry(ChainMatcher& matcher, std::optional<StoredProperty>& entry) {
    if (!match_slots_) match_slots_.emplace(compiled_, matcher, below_);
    match_slots_->next_match();
    return compiled_.root_entry(*match_slots_, entry);
  }

  // CompiledExpression::integer_value over the row, or the match `matcher` is visiting.
  bool has_integer_form() const { return compiled_.has_integer_form(); }
  std::optional<std::int64_t> integer_value(const Row& row) {
    if (!slots_) slots_.emplace(compiled_, below_);
    slots_->set_row(row);
    return compiled_.integer_value(*slots_);
  }
  std::optional<std::int64_t> integer_value(ChainMatcher& matcher) {
    if (!match_slots_) match_slots_.emplace(compiled_, matcher, below_);
    // The integer form builds no row of the match, so the slots need no reset for it; an
    // evaluation after it resets them itself.
    return compiled_.integer_value(*match_slots_);
  }

  // The value over the match `matcher` is visiting, as over `Frame(below, its row)`, with
  // stored nodes and relationships read in the store. REQUIRES: one matcher for every call.
  [[nodiscard]] Result<Value> evaluate(ChainMatcher& matcher) {
    if (!match_slots_) match_slots_.emplace(compiled_, matcher, below_);
    match_slots_->next_match();
    return compiled_.evaluate(*match_slots_);
  }

 private:
  CompiledExpression compiled_;
  const Frame& below_;
  std::optional<RowSlots> slots_;
  std::optional<MatchSlots> match_slots_;
  Value holder_;  // what evaluate_view points at when the value lies nowhere else
};

}  // namespace tarn
