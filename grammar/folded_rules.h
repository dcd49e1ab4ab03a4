// The runs of nested rules that one stored parse node stands for. A normal rule whose only child
// is a childless node with exactly its span is stored as that one node: the expression ladder
// over a literal (expression, or_expression, ..., atom, literal, number_literal) is one node, not
// sixteen, so a list of a million literals costs a million nodes. A stored node keeps its
// outermost rule and the id of the run of rules inside it, outer to inner; the same ladders
// repeat all through a text, so each run is kept once per parse.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "grammar/rule.h"

namespace tarn::grammar {

class FoldedRules {
 public:
  using Id = std::uint16_t;
  static constexpr Id kNone = 0;  // no rule inside: the node stands for its own rule alone

  FoldedRules() = default;

  // The run of `outer` followed by the rules of `inner`. Nothing when the table is full: the
  // caller then keeps the nodes apart, which reads the same.
  std::optional<Id> wrap(Rule outer, Id inner) {
    if (std::optional<Id> known = find(outer, inner)) return known;
    return add_run(outer, inner);
  }
  // The run of `outer` followed by the rules of `inner`, if it has been made.
  std::optional<Id> find(Rule outer, Id inner) const {
    // A node folds once per enclosing level, so this is asked once per node: the runs wrapping
    // one tail are few (the rules that can hold it alone), and a short walk finds the run.
    for (Id id = first_with_tail_[inner]; id != kNone; id = runs_[id].next_with_tail) {
      if (runs_[id].head == outer) return id;
    }
    return std::nullopt;
  }

  // Runs interned so far, the empty run included.
  std::size_t size() const { return runs_.size(); }
  std::uint32_t length(Id id) const { return runs_[id].length; }
  // REQUIRES: level < length(id). Level 0 is the outermost rule of the run.
  Rule at(Id id, std::uint32_t level) const {
    const Run& run = runs_[id];
    return rules_[run.offset + run.length - 1 - level];
  }
  // REQUIRES: id != kNone. The run without its outermost rule.
  Id tail(Id id) const { return runs_[id].tail; }

 private:
  std::optional<Id> add_run(Rule outer, Id inner);

  // A run's rules stand in rules_ innermost first, so that a run wrapping the run made just
  // before it (the next level of one ladder) shares its rules and adds one.
  struct Run {
    std::uint32_t offset = 0;  // into rules_
    std::uint16_t length = 0;
    Id tail = kNone;
    Id next_with_tail = kNone;  // the next run of the same tail, to find a run by its parts
    Rule head = Rule::EOI;
  };
  static constexpr std::size_t kFirstRuns = 64;
  std::vector<Run> runs_{Run{}};
  std::vector<Id> first_with_tail_{kNone};  // per run: the first run wrapping it
  std::vector<Rule> rules_;
};

}  // namespace tarn::grammar
