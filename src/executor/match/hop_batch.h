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
#include <string>
#include <vector>

#include "executor/compiled/column_predicate.h"
#include "executor/compiled/stored_comparison.h"
#include "graph/ids.h"
#include "graph/property_block.h"
#include "graph/property_keys.h"
#include "graph/traversal.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;
class CompiledExpression;
class GraphStorage;
class PropertyColumn;

namespace ast {
struct PatternChain;
}

class HopBatch {
 public:
  // A candidate of a start: a relationship whose type passes and whose far node has the far
  // pattern's labels, as store slots, with the WHERE's truth on the far node's stored
  // properties (Undecided where only the matcher's own test can tell; True throughout for a
  // matcher with no WHERE).
  struct Candidate {
    Slot relationship;
    Slot far;
    StoredTruth truth;
  };

  // The batch of `chain`, one single hop with no property map or length. With `where`, the
  // WHERE is decided over the far node's property columns (the matcher tests it on the far
  // node's records: ChainMatcher::where_reads_step_node); without, every truth is Undecided
  // where the matcher is `filtered`, True where it is not.
  // REQUIRES: `runtime`, `chain` and `where` outlive the batch; the store does not change.
  HopBatch(StatementRuntime& runtime, const ast::PatternChain& chain,
           const CompiledExpression* where, bool filtered);
  HopBatch(const HopBatch&) = delete;
  HopBatch& operator=(const HopBatch&) = delete;

  // Asks for the stored properties a visitor reads of each match ahead, as a window is
  // gathered: the starts' (`starts`), the far nodes' of the candidates that may pass (`far`).
  void read_properties(bool starts, bool far) {
    start_properties_read_ = starts;
    far_properties_read_ = far;
  }
  // Asks for each candidate's ids ahead, for a caller that shows most candidates to the
  // matcher by id (on unless called).
  void read_ids(bool ids) { ids_read_ = ids; }
  // start-aggregates: with each window, the entries of the far node's properties under `keys`
  // for every True candidate, read from the far label's property columns (far_entries).
  // Called before the first gather.
  void read_far_entries(std::span<const std::string> keys);

  // Finds the candidates of the window of starts that begins at starts[first]: as many starts
  // as keep the window small, at least one, and at most kWindowEntries candidates, so a start
  // with more is cut and taken up by the next window (which then begins at that start and
  // holds its candidates from where this one stopped). The starts it holds, the last of them
  // cut or not, or the statement's stop. REQUIRES: first < starts.size(), and after a cut
  // window, first is its last start; every start is a live node.
  struct Held {
    std::size_t starts;
    bool cut;
  };
  // Enough loads to overlap, few enough that the window's lists stay in the cache between
  // the stages.
  static constexpr std::size_t kWindowEntries = 1024;
  Result<Held> gather(std::span<const NodeId> starts, std::size_t first);
  // The candidates of the window's k-th start, in the search's order.
  std::span<const Candidate> of_start(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return std::span<const Candidate>(candidates_).subspan(begin, ends_[k] - begin);
  }
  // read_far_entries: the number of the window's k-th start's True candidates, and their
  // entries, one per key in the keys' order (entry i * keys + j is the j-th key's of the i-th).
  // Valid until the next gather or write.
  std::size_t passing_count(std::size_t k) const {
    return passing_ends_[k] - (k == 0 ? 0 : passing_ends_[k - 1]);
  }
  std::span<const StoredProperty> far_entries_of_start(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : passing_ends_[k - 1];
    const std::size_t keys = far_keys_.size();
    return std::span<const StoredProperty>(far_entries_)
        .subspan(begin * keys, (passing_ends_[k] - begin) * keys);
  }

 private:
  struct Entry {
    Slot relationship;
    Slot far;
  };

  // Appends the entries of one start's list from position `from` on that the type filter
  // passes, in the search's order, asking for what the later stages read of each, until the
  // window is full: the position reached.
  std::size_t walk(Slot start, bool outgoing, std::size_t from);
  // Where the walk of a cut start goes on.
  struct Resume {
    std::size_t start = 0;
    bool outgoing = true;
    std::size_t at = 0;
  };
  bool far_passes(Slot far) const;
  // read_far_entries' part of a window.
  Result<void> gather_far_entries();

  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const ast::PatternChain& chain_;
  const CompiledExpression* where_;
  TypeFilter types_;
  bool every_type_ = false;
  bool finds_nothing_ = false;
  bool start_properties_read_ = false;
  bool far_properties_read_ = false;
  bool ids_read_ = true;
  bool filtered_ = false;
  bool entries_read_ = false;
  std::vector<std::optional<PropertyKey>> far_keys_;  // none: a key no record holds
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
  std::vector<std::size_t> passing_ends_;
  std::vector<StoredProperty> far_entries_;
  std::vector<const PropertyColumn*> far_columns_;
  std::optional<Resume> resume_;
};

}  // namespace tarn
