// Interning the runs of nested rules that folded parse nodes stand for.
#include "grammar/folded_rules.h"

#include <limits>

namespace tarn::grammar {

std::optional<FoldedRules::Id> FoldedRules::add_run(Rule outer, Id inner) {
  const Run tail = runs_[inner];  // a copy: reserving below may move the runs
  if (runs_.size() > std::numeric_limits<Id>::max() ||
      tail.length >= std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  if (runs_.size() == 1) {
    // A parse makes a few dozen runs: room for them at once rather than growth step by step.
    runs_.reserve(kFirstRuns);
    first_with_tail_.reserve(kFirstRuns);
    rules_.reserve(4 * kFirstRuns);
  }
  const auto id = static_cast<Id>(runs_.size());
  Run run;
  run.length = static_cast<std::uint16_t>(tail.length + 1);
  run.tail = inner;
  run.next_with_tail = first_with_tail_[inner];
  run.head = outer;
  if (tail.length > 0 && tail.offset + tail.length == rules_.size()) {
    run.offset = tail.offset;
  } else {
    run.offset = static_cast<std::uint32_t>(rules_.size());
    for (std::uint32_t i = 0; i < tail.length; ++i) rules_.push_back(rules_[tail.offset + i]);
  }
  rules_.push_back(outer);
  runs_.push_back(run);
  first_with_tail_.push_back(kNone);
  first_with_tail_[inner] = id;
  return id;
}

}  // namespace tarn::grammar
