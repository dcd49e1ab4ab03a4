// hop-batches: the one hop of an optional match started at each of many stored nodes in turn
// (start-node-ids), its candidates found for a window of starts at once instead of by one search
// per start. One start's candidates wait on loads that each depend on the one before (the
// start's record, its lists, each far node's record, the far node's property), and a start has
// only a few: walking a window's lists into one list, then testing the whole list one stage at
// a time (the far nodes' labels, the WHERE over the far nodes' property columns), keeps many of
// those loads in flight at once. The matcher still tests and shows each candidate
// (ChainMatcher::show_hop), in the search's order, so rows, order and errors are the search's.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "executor/compiled/column_predicate.h"
#include "executor/scan/stored_comparison.h"
#include "graph/ids.h"
#include "graph/traversal.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;
class CompiledExpression;
class GraphStorage;

namespace ast {
struct PatternChain;
}

class HopBatch {
 public:
  // A candidate of a start: a relationship whose type passes and whose far node has the far
  // pattern's labels, with the WHERE's truth on the far node's stored properties (Undecided
  // where only the matcher's own test can tell).
  struct Candidate {
    RelationshipId relationship;
    NodeId far;
    StoredTruth truth;
  };

  // The batch of `chain`, one single hop with no property map or length. With `where`, the
  // WHERE is decided over the far node's property columns (the matcher tests it on the far
  // node's records: ChainMatcher::where_reads_step_node); without, every truth is Undecided.
  // REQUIRES: `runtime`, `chain` and `where` outlive the batch; the store does not change.
  HopBatch(StatementRuntime& runtime, const ast::PatternChain& chain,
           const CompiledExpression* where);
  HopBatch(const HopBatch&) = delete;
  HopBatch& operator=(const HopBatch&) = delete;

  // Asks for the stored properties a visitor reads of each match ahead, as a window is
  // gathered: the starts' (`starts`), the far nodes' of the candidates that may pass (`far`).
  void read_properties(bool starts, bool far) {
    start_properties_read_ = starts;
    far_properties_read_ = far;
  }

  // Finds the candidates of the window of starts that begins at starts[first]: as many starts
  // as keep the window small, at least one. The number of starts it holds, or the statement's
  // stop. REQUIRES: first < starts.size(); every start is a live node.
  Result<std::size_t> gather(std::span<const NodeId> starts, std::size_t first);
  // The candidates of the window's k-th start, in the search's order.
  std::span<const Candidate> of_start(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return std::span<const Candidate>(candidates_).subspan(begin, ends_[k] - begin);
  }

 private:
  struct Entry {
    Slot relationship;
    Slot far;
  };

  // Appends the entries of one start's list that the type filter passes, in the search's order,
  // asking for what the later stages read of each.
  void walk(Slot start, bool outgoing);
  bool far_passes(Slot far) const;

  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const ast::PatternChain& chain_;
  const CompiledExpression* where_;
  TypeFilter types_;
  bool every_type_ = false;
  bool finds_nothing_ = false;
  bool start_properties_read_ = false;
  bool far_properties_read_ = false;
  std::vector<LabelCode> start_labels_;
  std::vector<LabelCode> far_labels_;  // empty when every live node has them
  std::optional<ColumnPredicate> predicate_;
  // Per window: the entries walked and where each start's end; the candidates and theirs.
  std::vector<Slot> start_slots_;
  std::vector<Entry> entries_;
  std::vector<std::size_t> entry_ends_;
  std::vector<Slot> far_slots_;
  std::vector<StoredTruth> truths_;
  std::vector<Candidate> candidates_;
  std::vector<std::size_t> ends_;
};

}  // namespace tarn
