// A predicate over the stored entries its caller read (CompiledExpression::read_entries_of),
// as steps in postfix order decided on the entries alone: a leaf compares one entry with a
// constant (stored_test.h) or two Integer (or two text) entries with each other, a connective
// takes the one (NOT) or two truths before it. Undecided where only the general evaluation can
// tell (two entries neither both Integers nor both texts, a boxed value a leaf cannot read); a
// connective with an Undecided operand is Undecided, but for AND after a False and OR after a
// True, which the evaluator decides without its right operand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "executor/compiled/integer_pieces.h"
#include "executor/compiled/stored_test.h"
#include "executor/compiled/truth_tables.h"
#include "executor/predicates/comparison.h"
#include "graph/property_block.h"

namespace tarn {

struct EntryStep {
  // SkipIfFalse (before an AND's right operand) and SkipIfTrue (before an OR's) pass over
  // the `other` steps after them, the right operand's and the connective, when the truth
  // before them decides the connective; the truth stays.
  enum class Kind : std::uint8_t { Test, Compare, Not, And, Or, Xor, SkipIfFalse, SkipIfTrue };
  Kind kind = Kind::Test;
  ComparisonOperator comparison = ComparisonOperator::Equal;  // Compare
  std::uint32_t place = 0;  // Test and Compare: the (left) entry's place
  // Compare: the right entry's place; a skip: the steps it passes over.
  std::uint32_t other = 0;
  const StoredTest* test = nullptr;  // Test: owned by the compiled form
};

// At most this many steps, so the truths fit a stack on the stack.
inline constexpr std::size_t kMaxEntrySteps = 32;

// Two stored texts compare by their bytes, as two text values do (`order_of_texts`).
[[gnu::always_inline]] inline bool text_comparison_holds(ComparisonOperator comparison,
                                                         const StoredProperty& left,
                                                         const StoredProperty& right) {
  const int order = left.text().compare(right.text());
  switch (comparison) {
    case ComparisonOperator::Equal:
      return order == 0;
    case ComparisonOperator::NotEqual:
      return order != 0;
    case ComparisonOperator::LessThan:
      return order < 0;
    case ComparisonOperator::LessThanOrEqual:
      return order <= 0;
    case ComparisonOperator::GreaterThan:
      return order > 0;
    case ComparisonOperator::GreaterThanOrEqual:
      return order >= 0;
  }
  return false;
}

// Two Integer entries, or two stored texts, compared; Undecided for any other pair.
[[gnu::always_inline]] inline StoredTruth compare_stored_entries(ComparisonOperator comparison,
                                                                 const StoredProperty& left,
                                                                 const StoredProperty& right) {
  if (!is_integer_tag(left.tag()) || !is_integer_tag(right.tag())) {
    if (left.tag() != PropertyTag::Text || right.tag() != PropertyTag::Text) {
      return StoredTruth::Undecided;
    }
    return text_comparison_holds(comparison, left, right) ? StoredTruth::True : StoredTruth::False;
  }
  const std::int64_t a = left.integer();
  const std::int64_t b = right.integer();
  bool holds = false;
  switch (comparison) {
    case ComparisonOperator::Equal:
      holds = a == b;
      break;
    case ComparisonOperator::NotEqual:
      holds = a != b;
      break;
    case ComparisonOperator::LessThan:
      holds = a < b;
      break;
    case ComparisonOperator::LessThanOrEqual:
      holds = a <= b;
      break;
    case ComparisonOperator::GreaterThan:
      holds = a > b;
      break;
    case ComparisonOperator::GreaterThanOrEqual:
      holds = a >= b;
      break;
  }
  return holds ? StoredTruth::True : StoredTruth::False;
}

// The program's truth over `entries` (by place; a Null entry for a key the record lacks).
// REQUIRES: a program entry_program() made, of at most kMaxEntrySteps steps.
[[gnu::always_inline]] inline StoredTruth entry_truth(std::span<const EntryStep> steps,
                                                      const StoredProperty* entries) {
  // A lone comparison needs no stack.
  if (steps.size() == 1 && steps[0].kind == EntryStep::Kind::Compare) {
    return compare_stored_entries(steps[0].comparison, entries[steps[0].place],
                                  entries[steps[0].other]);
  }
  StoredTruth truths[kMaxEntrySteps];
  std::size_t top = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const EntryStep& step = steps[i];
    switch (step.kind) {
      case EntryStep::Kind::SkipIfFalse:
        if (truths[top - 1] == StoredTruth::False) i += step.other;
        break;
      case EntryStep::Kind::SkipIfTrue:
        if (truths[top - 1] == StoredTruth::True) i += step.other;
        break;
      case EntryStep::Kind::Test: {
        const StoredProperty& entry = entries[step.place];
        truths[top++] = step.test->decide(entry.tag() == PropertyTag::Null ? nullptr : &entry);
        break;
      }
      case EntryStep::Kind::Compare:
        truths[top++] =
            compare_stored_entries(step.comparison, entries[step.place], entries[step.other]);
        break;
      case EntryStep::Kind::Not:
        if (truths[top - 1] != StoredTruth::Undecided) truths[top - 1] = truth_not(truths[top - 1]);
        break;
      default: {
        const StoredTruth right = truths[--top];
        const StoredTruth left = truths[top - 1];
        StoredTruth& out = truths[top - 1];
        if (left == StoredTruth::Undecided || right == StoredTruth::Undecided) {
          out = StoredTruth::Undecided;
        } else if (step.kind == EntryStep::Kind::And) {
          out = truth_and(left, right);
        } else if (step.kind == EntryStep::Kind::Or) {
          out = truth_or(left, right);
        } else {
          out = truth_xor(left, right);
        }
        break;
      }
    }
  }
  return truths[0];
}

// The most matches entry_truths decides at once.
inline constexpr std::size_t kEntryRun = 256;

// A run of matches' entries by place, each also as a typed column: whether it is an Integer,
// and its number where it is.
struct EntryColumns {
  const StoredProperty* const* entries = nullptr;  // [place][match]
  const std::uint8_t* const* integral = nullptr;   // [place][match]: 1 for an Integer
  const std::int64_t* const* integers = nullptr;   // [place][match]: the Integer's number
  // By step: a Test's truth by the run of Integers its constants cut (null where it has none).
  const IntegerPieces* const* pieces = nullptr;
};

// The truths a Test step gives a stored Integer, by the run of integers it falls in; none
// where its truths are not known that way.
inline std::optional<IntegerPieces> entry_test_pieces(const StoredTest& test) {
  std::vector<std::int64_t> changes;
  if (!test.integer_changes(changes)) return std::nullopt;
  return IntegerPieces::of(std::move(changes),
                           [&](const StoredProperty& entry) { return test.decide(&entry); });
}

// entry_truth() for `count` matches at once, each step over them all before the next, and
// `out[i]` gets match i's truth. A skip step decides nothing here (both operands are decided
// for every match); an AND whose left operand is False is False and an OR whose left is True
// is True, as entry_truth gives.
// REQUIRES: a program entry_program() made, of at most kMaxEntrySteps steps; count <= kEntryRun.
inline void entry_truths(std::span<const EntryStep> steps, const EntryColumns& columns,
                         std::size_t count, StoredTruth* out) {
  // A lone step writes straight into `out`.
  StoredTruth stack[kMaxEntrySteps][kEntryRun];
  std::size_t top = 0;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const EntryStep& step = steps[s];
    StoredTruth* const into = steps.size() == 1 ? out : stack[top];
    switch (step.kind) {
      case EntryStep::Kind::SkipIfFalse:
      case EntryStep::Kind::SkipIfTrue:
        continue;
      case EntryStep::Kind::Test: {
        const StoredProperty* const entries = columns.entries[step.place];
        const std::uint8_t* const integral = columns.integral[step.place];
        const std::int64_t* const integers = columns.integers[step.place];
        const StoredTest& test = *step.test;
        auto decide = [&](std::size_t i) {
          return test.decide(entries[i].tag() == PropertyTag::Null ? nullptr : &entries[i]);
        };
        if (const IntegerPieces* pieces = columns.pieces[s]) {
          for (std::size_t i = 0; i < count; ++i) {
            into[i] = integral[i] != 0 ? pieces->truth(integers[i]) : decide(i);
          }
        } else {
          for (std::size_t i = 0; i < count; ++i) into[i] = decide(i);
        }
        ++top;
        continue;
      }
      case EntryStep::Kind::Compare: {
        const std::uint8_t* const left_integral = columns.integral[step.place];
        const std::uint8_t* const right_integral = columns.integral[step.other];
        const std::int64_t* const left = columns.integers[step.place];
        const std::int64_t* const right = columns.integers[step.other];
        // The operator chosen once, outside the loop over the matches.
        auto each = [&](auto holds) {
          for (std::size_t i = 0; i < count; ++i) {
            into[i] = (left_integral[i] & right_integral[i]) == 0 ? StoredTruth::Undecided
                      : holds(left[i], right[i])                  ? StoredTruth::True
                                                                  : StoredTruth::False;
          }
        };
        switch (step.comparison) {
          case ComparisonOperator::Equal:
            each([](std::int64_t a, std::int64_t b) { return a == b; });
            break;
          case ComparisonOperator::NotEqual:
            each([](std::int64_t a, std::int64_t b) { return a != b; });
            break;
          case ComparisonOperator::LessThan:
            each([](std::int64_t a, std::int64_t b) { return a < b; });
            break;
          case ComparisonOperator::LessThanOrEqual:
            each([](std::int64_t a, std::int64_t b) { return a <= b; });
            break;
          case ComparisonOperator::GreaterThan:
            each([](std::int64_t a, std::int64_t b) { return a > b; });
            break;
          case ComparisonOperator::GreaterThanOrEqual:
            each([](std::int64_t a, std::int64_t b) { return a >= b; });
            break;
        }
        // Two stored texts, which the typed columns do not hold, by their bytes.
        const StoredProperty* const left_entries = columns.entries[step.place];
        const StoredProperty* const right_entries = columns.entries[step.other];
        for (std::size_t i = 0; i < count; ++i) {
          if (into[i] == StoredTruth::Undecided && left_entries[i].tag() == PropertyTag::Text &&
              right_entries[i].tag() == PropertyTag::Text) {
            into[i] = text_comparison_holds(step.comparison, left_entries[i], right_entries[i])
                          ? StoredTruth::True
                          : StoredTruth::False;
          }
        }
        ++top;
        continue;
      }
      case EntryStep::Kind::Not: {
        StoredTruth* const truths = stack[top - 1];
        for (std::size_t i = 0; i < count; ++i) {
          if (truths[i] != StoredTruth::Undecided) truths[i] = truth_not(truths[i]);
        }
        continue;
      }
      default: {
        const StoredTruth* const right = stack[--top];
        StoredTruth* const left = stack[top - 1];
        for (std::size_t i = 0; i < count; ++i) {
          if (step.kind == EntryStep::Kind::And && left[i] == StoredTruth::False) continue;
          if (step.kind == EntryStep::Kind::Or && left[i] == StoredTruth::True) continue;
          if (left[i] == StoredTruth::Undecided || right[i] == StoredTruth::Undecided) {
            left[i] = StoredTruth::Undecided;
          } else if (step.kind == EntryStep::Kind::And) {
            left[i] = truth_and(left[i], right[i]);
          } else if (step.kind == EntryStep::Kind::Or) {
            left[i] = truth_or(left[i], right[i]);
          } else {
            left[i] = truth_xor(left[i], right[i]);
          }
        }
        continue;
      }
    }
  }
  if (steps.size() != 1) std::copy_n(stack[0], count, out);
}

}  // namespace tarn
