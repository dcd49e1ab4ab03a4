// A predicate over the stored entries its caller read (CompiledExpression::read_entries_of),
// as steps in postfix order decided on the entries alone: a leaf compares one entry with a
// constant (stored_test.h) or two Integer entries with each other, a connective takes the one
// (NOT) or two truths before it. Undecided where only the general evaluation can tell (two
// entries not both Integers, a boxed value a leaf cannot read); a connective with an
// Undecided operand is Undecided, but for AND after a False and OR after a True, which the
// evaluator decides without its right operand.
#pragma once

#include <cstdint>
#include <span>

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

[[gnu::always_inline]] inline StoredTruth compare_integer_entries(ComparisonOperator comparison,
                                                                  const StoredProperty& left,
                                                                  const StoredProperty& right) {
  if (!is_integer_tag(left.tag()) || !is_integer_tag(right.tag())) return StoredTruth::Undecided;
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
    return compare_integer_entries(steps[0].comparison, entries[steps[0].place],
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
            compare_integer_entries(step.comparison, entries[step.place], entries[step.other]);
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

}  // namespace tarn
