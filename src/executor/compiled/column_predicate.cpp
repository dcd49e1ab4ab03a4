// Deciding a record predicate over property columns, a run of nodes at a time.
#include "executor/compiled/column_predicate.h"

#include <algorithm>

#include "executor/compiled/integer_arithmetic.h"
#include "executor/compiled/truth_tables.h"

namespace tarn {
namespace {

// Decides a compiled WHERE predicate for a run of node slots by reading property columns. over
// turns the predicate's program, a postfix list of steps, into leaves with prepared plans, or
// gives nothing when there is no program or a column cannot be had. decide then walks the same
// steps: a leaf fills a row of truths on a stack, and a connective folds the top rows together
// through a table. The stack, the leaves' remembered answers and their far slots change during
// const calls, so calls on one predicate must not overlap.
constexpr std::size_t kTruths = 4;  // False, True, Null, Undecided

// A text function's or string predicate's leaf decides each distinct text once where the
// column's cells are at least this many per distinct text.
constexpr std::size_t kRepeatsForCodes = 4;

constexpr std::size_t index_of(StoredTruth truth) { return static_cast<std::size_t>(truth); }

// The connectives' tables over the four truths, by left * 4 + right, as record_truth gives
// them: a left operand that decides AND or OR decides it whatever the right one is.
struct ConnectiveTables {
  std::array<StoredTruth, kTruths> negation{};
  std::array<StoredTruth, kTruths * kTruths> conjunction{};
  std::array<StoredTruth, kTruths * kTruths> disjunction{};
  std::array<StoredTruth, kTruths * kTruths> exclusion{};

  // Undecided is handled here, before truth_and, truth_or and truth_xor are reached, so they see
  // the other three truths alone. The tables are not symmetric: False AND Undecided is False, but
  // Undecided AND False stays Undecided.
  ConnectiveTables() {
    constexpr StoredTruth kUndecided = StoredTruth::Undecided;
    for (std::size_t l = 0; l < kTruths; ++l) {
      const auto left = static_cast<StoredTruth>(l);
      negation[l] = left == kUndecided ? kUndecided : truth_not(left);
      for (std::size_t r = 0; r < kTruths; ++r) {
        const auto right = static_cast<StoredTruth>(r);
        const bool open = left == kUndecided || right == kUndecided;
        StoredTruth& both = conjunction[l * kTruths + r];
        if (left == StoredTruth::False) {
          both = left;
        } else {
          both = open ? kUndecided : truth_and(left, right);
        }
        StoredTruth& either = disjunction[l * kTruths + r];
        if (left == StoredTruth::True) {
          either = left;
        } else {
          either = open ? kUndecided : truth_or(left, right);
        }
        // No single operand settles XOR, so an Undecided on either side leaves it open.
        exclusion[l * kTruths + r] = open ? kUndecided : truth_xor(left, right);
      }
    }
  }
};

// Built on the first call and shared from then on; the language makes that first construction
// happen once even when threads race to it.
const ConnectiveTables& connective_tables() {
  static const ConnectiveTables tables;
  return tables;
}

// Writes the result over the left operand's row. With left True (1) and right Null (2) the entry
// read is 1 * 4 + 2 = 6.
void combine(const std::array<StoredTruth, kTruths * kTruths>& table, StoredTruth* left,
             const StoredTruth* right, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    left[i] = table[index_of(left[i]) * kTruths + index_of(right[i])];
  }
}

}  // namespace

std::optional<ColumnPredicate> ColumnPredicate::over(const CompiledExpression& where,
                                                     const GraphStorage& storage,
                                                     std::span<const std::string> labels,
                                                     const Proceed& proceed) {
  std::optional<RecordProgram> program = where.record_program();
  if (!program) return std::nullopt;
  ColumnPredicate predicate;
  // The predicate keeps pointers to the store and to its columns, so it must not be used once the
  // store is gone.
  predicate.storage_ = &storage;
  // Each read's column, asked once: the store keeps enough columns for every read at once.
  std::vector<const PropertyColumn*> columns;
  for (const std::string* key : program->keys) {
    const std::optional<PropertyKey> code = storage.find_property_key(*key);
    // Stays null for a key the store does not know. That is no reason to give up: decide_leaf
    // treats the property as absent from every node.
    const PropertyColumn* column = nullptr;
    if (code) {
      column = storage.node_property_column(labels, *code, proceed);
      if (column == nullptr) return std::nullopt;
    }
    if (column != nullptr && std::find(columns.begin(), columns.end(), column) == columns.end()) {
      ++predicate.column_count_;
    }
    // Pushed for each key, null or repeated, because a step's read is an index into this list.
    // column_count_ above counts distinct columns instead.
    columns.push_back(column);
  }
  // Replays the postfix steps to find how many rows of truths are needed at once. For a AND b AND
  // c, grouped from the left, the depth goes 1, 2, 1, 2, 1 and two rows do; a AND (b AND c) needs
  // three.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (const RecordStep& step : program->steps) {
    switch (step.kind) {
      case RecordStep::Kind::Leaf: {
        Leaf leaf;
        leaf.test = step.test;
        leaf.semi_join = step.semi_join;
        leaf.column = step.test != nullptr ? columns[step.read] : nullptr;
        std::vector<std::int64_t> changes;
        // Where the test can name the integers at which its answer changes, the truth of each
        // piece between them is worked out now, and integer cells later need no call to the test.
        if (step.test != nullptr && step.test->integer_changes(changes)) {
          leaf.pieces = IntegerPieces::of(std::move(changes), [&](const StoredProperty& entry) {
            return step.test->decide(&entry);
          });
        }
        if (step.test != nullptr) plan_arithmetic(leaf, *step.test);
        // Worth it where texts repeat: over texts that mostly differ, the look-ups and the
        // table only add to the function's own work.
        if (leaf.column != nullptr && (step.test->computes_function() || step.test->walks_text()) &&
            leaf.column->texts().live() * kRepeatsForCodes <= leaf.column->size()) {
          // Sized by all the text codes, not just the live ones, since a cell's code is the index.
          // The condition lets 100 cells with 25 live texts through (25 * 4 = 100), but not with
          // 26.
          leaf.by_text_code.assign(leaf.column->texts().size(), kUnknown);
        }
        // Leaves are stored in the order of their steps; decide and plan_guards rely on that to
        // pair the two.
        predicate.leaves_.push_back(std::move(leaf));
        deepest = std::max(deepest, ++depth);
        break;
      }
      // Negation overwrites its operand's row, so the depth stays the same.
      case RecordStep::Kind::Not:
        break;
      default:
        // A binary connective takes two rows and leaves one.
        --depth;
        break;
    }
  }
  // Must be read before the program is moved away below. It is null when the key is unknown, and
  // decide then goes through the steps.
  if (program->pieces != nullptr) predicate.whole_column_ = columns.front();
  predicate.program_ = std::move(*program);
  predicate.stack_.resize(deepest);
  // Needs program_ and leaves_ in place, so it comes last.
  predicate.plan_guards();
  return predicate;
}

// Finds, for each semi-join leaf, the left operands that can make its answer irrelevant. In a AND
// NOT s the steps are a, s, NOT, AND, with places 0, 1, 1, 0. Climbing from s, NOT gives no guard,
// but NOT is the right operand of AND, so s gets a guard on place 0: where a is False, s need not
// be decided.
void ColumnPredicate::plan_guards() {
  constexpr std::size_t kNoStep = static_cast<std::size_t>(-1);
  // The program's tree: each step's parent and operands, and the stack place of its truth.
  struct Built {
    std::size_t parent = kNoStep;
    std::size_t left = kNoStep;
    std::size_t right = kNoStep;
    std::uint32_t place = 0;
  };
  const std::vector<RecordStep>& steps = program_.steps;
  std::vector<Built> tree(steps.size());
  std::vector<std::size_t> open;  // the steps whose truths are on the stack, bottom first
  std::vector<std::size_t> leaf_steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    switch (steps[i].kind) {
      case RecordStep::Kind::Leaf:
        tree[i].place = static_cast<std::uint32_t>(open.size());
        open.push_back(i);
        leaf_steps.push_back(i);
        break;
      case RecordStep::Kind::Not:
        tree[open.back()].parent = i;
        tree[i].place = tree[open.back()].place;
        open.back() = i;
        break;
      default: {
        const std::size_t right = open.back();
        open.pop_back();
        const std::size_t left = open.back();
        tree[left].parent = i;
        tree[right].parent = i;
        tree[i].left = left;
        tree[i].right = right;
        // The result takes over the left operand's place, just as decide writes it there.
        tree[i].place = tree[left].place;
        open.back() = i;
        break;
      }
    }
  }
  for (std::size_t leaf = 0; leaf < leaves_.size(); ++leaf) {
    if (leaves_[leaf].semi_join == nullptr) continue;
    // The climb goes on to the root, through NOT, XOR and left operands, because an AND or OR
    // further out can still guard the leaf.
    for (std::size_t at = leaf_steps[leaf]; tree[at].parent != kNoStep; at = tree[at].parent) {
      const std::size_t parent = tree[at].parent;
      const RecordStep::Kind kind = steps[parent].kind;
      if ((kind == RecordStep::Kind::And || kind == RecordStep::Kind::Or) &&
          tree[parent].right == at) {
        // The left operand is finished before the right one starts, and its row is not overwritten
        // until their connective runs, so the leaf can read it at this place.
        leaves_[leaf].guards.push_back(Leaf::Guard{tree[tree[parent].left].place, kind});
      }
    }
  }
}

// Returns the far slots decided up front, or null to have the semi-join test far nodes as it
// walks. Both the slots and the decision to give up are kept in the leaf, so neither is worked out
// again.
const SemiJoin::FarSlots* ColumnPredicate::far_slots_for(Leaf& leaf,
                                                         std::span<const Slot> starts) const {
  if (leaf.far_slots) return &*leaf.far_slots;
  if (leaf.far_slots_given_up) return nullptr;
  const SemiJoin& semi_join = *leaf.semi_join;
  if (!semi_join.far_tested(*storage_)) {
    leaf.far_slots_given_up = true;
    return nullptr;
  }
  // Deciding a far candidate in slot order costs about what testing a walked entry's far node,
  // read at random, does: worth it once the walks have read half as many entries.
  leaf.entries_walked += semi_join.entries_of(*storage_, starts);
  // The current run is already counted. With 1000 far candidates, 499 entries walked give 998 and
  // keep walking; 500 give 1000 and the slots are built.
  if (leaf.entries_walked * 2 < semi_join.far_candidates(*storage_)) return nullptr;
  leaf.far_slots = semi_join.far_slots(*storage_);
  if (!leaf.far_slots) {
    leaf.far_slots_given_up = true;
    return nullptr;
  }
  return &*leaf.far_slots;
}

// Runs the semi-join on just those slots whose answer can still matter, then puts the truths back
// in their places. The local arrays hold kSlotRun entries, so a run must not be longer.
void ColumnPredicate::decide_guarded_leaf(Leaf& leaf, std::span<const Slot> slots,
                                          StoredTruth* truths) const {
  std::array<Slot, GraphStorage::kSlotRun> needed;
  std::array<std::uint16_t, GraphStorage::kSlotRun> places;
  std::size_t count = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    bool decided = false;
    for (const Leaf::Guard& guard : leaf.guards) {
      const StoredTruth left = stack_[guard.place][i];
      // One deciding guard is enough. A left truth of Null or Undecided decides nothing, so the
      // semi-join still runs.
      decided |= guard.kind == RecordStep::Kind::And ? left == StoredTruth::False
                                                     : left == StoredTruth::True;
    }
    // A placeholder for decided slots: whatever it becomes on the way up, the guarding connective
    // takes its left operand's truth. The other slots are overwritten at the end.
    truths[i] = StoredTruth::False;
    needed[count] = slots[i];
    places[count] = static_cast<std::uint16_t>(i);
    // The slot is written without a branch and kept only if count moves on. For slots 7, 8, 9 with
    // left truths False, True, False under AND, needed ends with 8 alone, at place 1.
    count += decided ? 0 : 1;
  }
  if (count == 0) return;
  const std::span<const Slot> starts(needed.data(), count);
  leaf.semi_join->decide_run(*storage_, starts, guarded_truths_.data(),
                             far_slots_for(leaf, starts));
  for (std::size_t k = 0; k < count; ++k) truths[places[k]] = guarded_truths_[k];
}

void ColumnPredicate::decide_leaf(Leaf& leaf, std::span<const Slot> slots,
                                  StoredTruth* truths) const {
  const std::size_t count = slots.size();
  if (leaf.semi_join != nullptr) {
    leaf.semi_join->decide_run(*storage_, slots, truths, far_slots_for(leaf, slots));
    return;
  }
  // An unknown key gives the same answer for every node, so the test is asked once, on a Null
  // entry.
  if (leaf.column == nullptr) {
    const StoredProperty absent(PropertyTag::Null, nullptr);
    std::fill_n(truths, count, leaf.test->decide(&absent));
    return;
  }
  const PropertyColumn& column = *leaf.column;
  const StoredTest& test = *leaf.test;
  // The order of these cases matters: integer arithmetic has its own plan and must be caught
  // before the general route for computed tests.
  if (leaf.answer_pieces) {
    decide_arithmetic_leaf(leaf, slots, truths);
    return;
  }
  if (test.computes_function() || !leaf.by_text_code.empty()) {
    decide_computed_leaf(leaf, slots, truths);
    return;
  }
  if (leaf.pieces) {
    const IntegerPieces& pieces = *leaf.pieces;
    for (std::size_t i = 0; i < count; ++i) {
      const Slot slot = slots[i];
      if (column.tag(slot) == PropertyTag::Int64) {
        truths[i] = pieces.truth(column.integer(slot));
      } else {
        const StoredProperty entry = column.entry(slot);
        truths[i] = test.decide_in_place(&entry);
      }
    }
    return;
  }
  // No plan applies, so the test reads each entry where it lies in the column.
  for (std::size_t i = 0; i < count; ++i) {
    const StoredProperty entry = column.entry(slots[i]);
    truths[i] = test.decide_in_place(&entry);
  }
}

// Gives a leaf of integer arithmetic with a constant the pieces of its answer's test, where
// they are known, and a reciprocal for dividing by the constant.
void ColumnPredicate::plan_arithmetic(Leaf& leaf, const StoredTest& test) {
  const std::optional<StoredTest::Arithmetic> arithmetic = test.arithmetic();
  if (!arithmetic) return;
  std::vector<std::int64_t> changes;
  // Without known changes the leaf keeps no arithmetic plan, and decide_leaf takes one of its
  // other routes.
  if (!arithmetic->of_answer->integer_changes(changes)) return;
  // These pieces are over the result of the arithmetic, not over the property as in leaf.pieces.
  leaf.answer_pieces = IntegerPieces::of(std::move(changes), [&](const StoredProperty& entry) {
    return arithmetic->of_answer->decide(&entry);
  });
  leaf.arithmetic = arithmetic;
  leaf.null_answer = arithmetic->of_answer->decide(nullptr);
  const bool divides = arithmetic->op == ast::BinaryOperator::Modulo ||
                       arithmetic->op == ast::BinaryOperator::Divide;
  // The reciprocal fits only a constant on the right: x % 7 can use it, 7 % x cannot.
  if (divides && !arithmetic->constant_first)
    leaf.divisor = ConstantDivisor::of(arithmetic->constant);
}

void ColumnPredicate::decide_arithmetic_leaf(const Leaf& leaf, std::span<const Slot> slots,
                                             StoredTruth* truths) const {
  const std::size_t count = slots.size();
  const PropertyColumn& column = *leaf.column;
  const StoredTest::Arithmetic& arithmetic = *leaf.arithmetic;
  const IntegerPieces& pieces = *leaf.answer_pieces;
  for (std::size_t i = 0; i < count; ++i) {
    const Slot slot = slots[i];
    // Cells that are not integers go to the full test, which does its own computing.
    if (column.tag(slot) != PropertyTag::Int64) {
      const StoredProperty entry = column.entry(slot);
      truths[i] = leaf.test->decide_computed(&entry);
      continue;
    }
    const std::int64_t property = column.integer(slot);
    std::int64_t answer = 0;
    // The reciprocal is used only for properties that fit 32 bits: 2147483647 survives the cast,
    // while 2147483648 does not and takes the general arithmetic. For x % 10 with x = 23 the
    // answer is 3, and the pieces are asked about 3.
    if (leaf.divisor && property == static_cast<std::int32_t>(property)) {
      answer = arithmetic.op == ast::BinaryOperator::Modulo ? leaf.divisor->remainder(property)
                                                            : leaf.divisor->quotient(property);
    } else if (arithmetic.constant_first
                   ? !integer_answer_into(arithmetic.op, arithmetic.constant, property, answer)
                   : !integer_answer_into(arithmetic.op, property, arithmetic.constant, answer)) {
      truths[i] = leaf.null_answer;
      continue;
    }
    truths[i] = pieces.truth(answer);
  }
}

void ColumnPredicate::decide_computed_leaf(Leaf& leaf, std::span<const Slot> slots,
                                           StoredTruth* truths) const {
  const std::size_t count = slots.size();
  const PropertyColumn& column = *leaf.column;
  const StoredTest& test = *leaf.test;
  if (!leaf.by_text_code.empty()) {
    // decide() answers either kind of leaf: one of a text's walk comes here only by its codes.
    std::uint8_t* known = leaf.by_text_code.data();
    const std::size_t codes = leaf.by_text_code.size();
    for (std::size_t i = 0; i < count; ++i) {
      const Slot slot = slots[i];
      const std::uint32_t code = column.text_code(slot);
      const StoredProperty entry = column.entry(slot);
      if (code >= codes) {  // no text
        truths[i] = test.decide(&entry);
        continue;
      }
      // The table belongs to the leaf, so a text decided in one run is not decided again in later
      // runs.
      if (known[code] == kUnknown) known[code] = static_cast<std::uint8_t>(test.decide(&entry));
      truths[i] = static_cast<StoredTruth>(known[code]);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const StoredProperty entry = column.entry(slots[i]);
    truths[i] = test.decide_computed(&entry);
  }
}

// Fills truths with one entry per slot, in the order of slots.
void ColumnPredicate::decide(std::span<const Slot> slots, StoredTruth* truths) const {
  const std::size_t count = slots.size();
  if (whole_column_ != nullptr) {
    // One key, and its Integers answered by their run: the common range or IN list.
    const PropertyColumn& column = *whole_column_;
    const IntegerPieces& pieces = *program_.pieces;
    bool all_integers = true;
    for (std::size_t i = 0; i < count; ++i) {
      const Slot slot = slots[i];
      all_integers &= column.tag(slot) == PropertyTag::Int64;
      // Written for every slot without looking at its tag. If one cell is not an integer, these
      // truths are dropped and the whole run is decided again by the steps below.
      truths[i] = pieces.truth(column.integer(slot));
    }
    if (all_integers) return;
  }
  const ConnectiveTables& tables = connective_tables();
  std::size_t top = 0;  // the steps' truths not yet combined: stack_[0, top)
  std::size_t leaf = 0;
  for (const RecordStep& step : program_.steps) {
    switch (step.kind) {
      case RecordStep::Kind::Leaf: {
        // Advances in step with the Leaf steps, matching the order in which over stored the
        // leaves.
        Leaf& decided = leaves_[leaf++];
        if (decided.guards.empty()) {
          decide_leaf(decided, slots, stack_[top++].data());
        } else {
          decide_guarded_leaf(decided, slots, stack_[top++].data());
        }
        break;
      }
      case RecordStep::Kind::Not: {
        StoredTruth* operand = stack_[top - 1].data();
        for (std::size_t i = 0; i < count; ++i) operand[i] = tables.negation[index_of(operand[i])];
        break;
      }
      case RecordStep::Kind::And:
        // The right operand's row is given up, and the result lands in the left one's.
        --top;
        combine(tables.conjunction, stack_[top - 1].data(), stack_[top].data(), count);
        break;
      case RecordStep::Kind::Or:
        --top;
        combine(tables.disjunction, stack_[top - 1].data(), stack_[top].data(), count);
        break;
      case RecordStep::Kind::Xor:
        --top;
        combine(tables.exclusion, stack_[top - 1].data(), stack_[top].data(), count);
        break;
    }
  }
  // A complete postfix program leaves exactly one row, at the bottom of the stack.
  std::copy_n(stack_[0].data(), count, truths);
}

}  // namespace tarn
