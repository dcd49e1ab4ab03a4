// A window's stages: walk the starts' lists (each start's record, then its lists, asked for
// some starts ahead), then test the far nodes' labels and decide the WHERE over the far nodes'
// property columns, each stage over the whole window, what the next stage reads asked for as
// the one before goes. The matcher walks a list outgoing then incoming, each newest first, an
// undirected step taking a self-loop once; the walk here keeps that order.
#include "executor/match/hop_batch.h"

#include <algorithm>
#include <limits>

#include "ast/pattern.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/runtime/runtime.h"
#include "graph/property_column.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// A window closes once it holds kWindowEntries entries or this many starts.
constexpr std::size_t kWindowStarts = 256;
// How far ahead a start's record, then its lists, are asked for.
constexpr std::size_t kRecordsAhead = 16;
constexpr std::size_t kListsAhead = 8;
}  // namespace

HopBatch::HopBatch(StatementRuntime& runtime, const ast::PatternChain& chain,
                   const CompiledExpression* where, bool filtered)
    : runtime_(runtime),
      storage_(runtime.storage()),
      chain_(chain),
      where_(where),
      types_(runtime.storage().type_filter(chain.chain.front().relationship.types)),
      filtered_(filtered) {
  every_type_ = storage_.allows_every_relationship(types_);
  finds_nothing_ = types_.lets_nothing_through();
  const auto codes_of = [&](const std::vector<std::string>& labels, std::vector<LabelCode>& out) {
    for (const std::string& label : labels) {
      const std::optional<LabelCode> code = storage_.find_label(label);
      if (!code) {
        finds_nothing_ = true;
        return;
      }
      out.push_back(*code);
    }
    // When every live node carries the labels, no node needs the test.
    if (!out.empty() && storage_.label_candidate_count(labels) == storage_.node_count()) {
      out.clear();
    }
  };
  codes_of(chain.start.labels, start_labels_);
  codes_of(chain.chain.front().node.labels, far_labels_);
}

void HopBatch::read_far_entries(std::span<const std::string> keys) {
  entries_read_ = true;
  far_keys_.clear();
  for (const std::string& key : keys) far_keys_.push_back(storage_.find_property_key(key));
}

bool HopBatch::far_passes(Slot far) const {
  return std::ranges::all_of(far_labels_,
                             [&](LabelCode code) { return storage_.node_has_label_at(far, code); });
}

std::size_t HopBatch::walk(Slot start, bool outgoing, std::size_t from) {
  // A self-loop is in both lists; an undirected step takes it once, from the outgoing one.
  const bool skips_loops =
      !outgoing && chain_.chain.front().relationship.direction == ast::Direction::Both;
  // The far node's record serves its labels, its id and its block's place.
  const bool far_record_read = !far_labels_.empty() || ids_read_ || far_properties_read_;
  const bool relationship_read = every_type_ && ids_read_;
  if (every_type_ && !skips_loops && !far_record_read && !relationship_read) {
    // Every entry is a candidate and nothing is asked for ahead: the entries alone.
    return storage_.walk_entries_at(
        start, outgoing, false, from, [&](const GraphStorage::EntryAt& entry) {
          entries_.push_back(Entry{entry.relationship, entry.neighbour});
          return entries_.size() < kWindowEntries;
        });
  }
  return storage_.walk_entries_at(start, outgoing, !every_type_, from,
                                  [&](const GraphStorage::EntryAt& entry) {
                                    if (skips_loops && entry.neighbour == start) return true;
                                    if (!every_type_ && !types_.allows(entry.type)) return true;
                                    if (far_record_read)
                                      storage_.prefetch_node_record_at(entry.neighbour);
                                    if (relationship_read)
                                      storage_.prefetch_relationship_record_at(entry.relationship);
                                    entries_.push_back(Entry{entry.relationship, entry.neighbour});
                                    return entries_.size() < kWindowEntries;
                                  });
}

Result<HopBatch::Held> HopBatch::gather(std::span<const NodeId> starts, std::size_t first) {
  start_slots_.clear();
  entries_.clear();
  entry_ends_.clear();
  const ast::Direction direction = chain_.chain.front().relationship.direction;
  // A start the last window cut is taken up where its walk stopped.
  const bool resumed = resume_ && resume_->start == first;
  const Resume from = resumed ? *resume_ : Resume{};
  resume_.reset();
  std::size_t end = first;
  for (; end < starts.size() && !resume_; ++end) {
    if (end > first && (entries_.size() >= kWindowEntries || end - first >= kWindowStarts)) break;
    if (end + kRecordsAhead < starts.size())
      storage_.prefetch_node_record(starts[end + kRecordsAhead]);
    if (end + kListsAhead < starts.size()) storage_.prefetch_adjacency(starts[end + kListsAhead]);
    const std::size_t before = entries_.size();
    const Slot start = storage_.slot_of_node(starts[end]);
    start_slots_.push_back(start);
    if (start_properties_read_) storage_.prefetch_node_block_at(start);
    const bool labelled = std::ranges::all_of(
        start_labels_, [&](LabelCode code) { return storage_.node_has_label_at(start, code); });
    if (!finds_nothing_ && labelled) {
      // The outgoing list, then the incoming one, from where the last window stopped; a full
      // window stops the walk where it is, to be taken up by the next.
      const bool taken_up = resumed && end == first;
      const auto walk_list = [&](bool outgoing, std::size_t at) {
        const std::size_t length =
            outgoing ? storage_.out_degree_at(start) : storage_.in_degree_at(start);
        if (at >= length) return;
        const std::size_t reached =
            entries_.size() < kWindowEntries ? walk(start, outgoing, at) : at;
        if (reached < length) resume_ = Resume{end, outgoing, reached};
      };
      if (direction != ast::Direction::Incoming && !(taken_up && !from.outgoing))
        walk_list(true, taken_up ? from.at : 0);
      if (direction != ast::Direction::Outgoing && !resume_)
        walk_list(false, taken_up && !from.outgoing ? from.at : 0);
    }
    entry_ends_.push_back(entries_.size());
    // The search counts a step per start and per candidate.
    const auto steps = static_cast<std::uint32_t>(
        std::min<std::size_t>((resumed && end == first ? 0 : 1) + entries_.size() - before,
                              std::numeric_limits<std::uint32_t>::max()));
    if (auto polled = runtime_.poll_interrupt(steps); !polled) {
      return std::unexpected(std::move(polled.error()));
    }
  }

  // The far nodes' labels, over the window's records asked for as the lists were walked.
  const StoredTruth untested = filtered_ ? StoredTruth::Undecided : StoredTruth::True;
  ends_.clear();
  if (far_labels_.empty()) {
    // Every entry is a candidate; each place is written, so only new room is filled first.
    const std::size_t count = entries_.size();
    far_slots_.resize(count);
    candidates_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Entry& walked = entries_[i];
      far_slots_[i] = walked.far;
      candidates_[i] = Candidate{walked.relationship, walked.far, untested};
    }
    ends_.assign(entry_ends_.begin(), entry_ends_.end());
    if (start_properties_read_) {
      for (const Slot start : start_slots_) storage_.prefetch_node_properties_at(start);
    }
  } else {
    far_slots_.clear();
    candidates_.clear();
    std::size_t entry = 0;
    for (std::size_t k = 0; k < entry_ends_.size(); ++k) {
      if (start_properties_read_) storage_.prefetch_node_properties_at(start_slots_[k]);
      for (; entry < entry_ends_[k]; ++entry) {
        const Entry& walked = entries_[entry];
        if (!far_passes(walked.far)) continue;
        far_slots_.push_back(walked.far);
        candidates_.push_back(Candidate{walked.relationship, walked.far, untested});
      }
      ends_.push_back(candidates_.size());
    }
  }

  // The WHERE over the far nodes' columns, asked of the store for each window: a projection
  // shown the last window's matches may have asked the store for other columns meanwhile.
  if (where_ != nullptr && !far_slots_.empty()) {
    std::optional<QueryError> stopped;
    const Proceed proceed = [this, &stopped] {
      auto polled = runtime_.poll_interrupt();
      if (!polled) stopped = std::move(polled.error());
      return polled.has_value();
    };
    predicate_ =
        ColumnPredicate::over(*where_, storage_, chain_.chain.front().node.labels, proceed);
    if (stopped) return std::unexpected(std::move(*stopped));
    if (predicate_) {
      for (const Slot far : far_slots_) predicate_->prefetch(far);
      truths_.resize(far_slots_.size());
      for (std::size_t at = 0; at < far_slots_.size(); at += GraphStorage::kSlotRun) {
        const std::size_t count = std::min(GraphStorage::kSlotRun, far_slots_.size() - at);
        predicate_->decide(std::span<const Slot>(far_slots_).subspan(at, count), &truths_[at]);
      }
      for (std::size_t i = 0; i < candidates_.size(); ++i) candidates_[i].truth = truths_[i];
    }
  }
  if (far_properties_read_) {
    // Each may-pass far node's block is asked for, then its bytes some nodes later, once the
    // block's place has come.
    constexpr std::size_t kBytesBehind = 8;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      const StoredTruth truth = candidates_[i].truth;
      if (truth != StoredTruth::True && truth != StoredTruth::Undecided) continue;
      // A reader finds the far node by its id.
      if (ids_read_) storage_.prefetch_node_slot(storage_.node_id_at(candidates_[i].far));
      storage_.prefetch_node_block_at(far_slots_[i]);
      far_slots_[kept++] = far_slots_[i];
      if (kept > kBytesBehind)
        storage_.prefetch_node_properties_at(far_slots_[kept - 1 - kBytesBehind]);
    }
    for (std::size_t i = kept > kBytesBehind ? kept - kBytesBehind : 0; i < kept; ++i) {
      storage_.prefetch_node_properties_at(far_slots_[i]);
    }
  }
  if (entries_read_) {
    if (auto read = gather_far_entries(); !read) return std::unexpected(std::move(read.error()));
  }
  return Held{end - first, resume_.has_value()};
}

Result<void> HopBatch::gather_far_entries() {
  passing_ends_.clear();
  far_entries_.clear();
  // The columns are asked for after the WHERE's, whose cells they then do not displace.
  std::optional<QueryError> stopped;
  const Proceed proceed = [this, &stopped] {
    auto polled = runtime_.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  std::vector<const PropertyColumn*>& columns = far_columns_;
  columns.assign(far_keys_.size(), nullptr);
  for (std::size_t j = 0; j < far_keys_.size(); ++j) {
    if (!far_keys_[j]) continue;
    columns[j] =
        storage_.node_property_column(chain_.chain.front().node.labels, *far_keys_[j], proceed);
    if (stopped) return std::unexpected(std::move(*stopped));
  }
  const StoredProperty absent(PropertyTag::Null, nullptr);
  std::size_t passing = 0;
  if (far_keys_.empty()) {
    // Plain counts read no entry: each start's number of True candidates alone.
    std::size_t i = 0;
    for (const std::size_t end : ends_) {
      for (; i < end; ++i) passing += candidates_[i].truth == StoredTruth::True;
      passing_ends_.push_back(passing);
    }
    return {};
  }
  for (std::size_t k = 0; k < ends_.size(); ++k) {
    for (std::size_t i = k == 0 ? 0 : ends_[k - 1]; i < ends_[k]; ++i) {
      const Candidate& candidate = candidates_[i];
      if (candidate.truth != StoredTruth::True) continue;
      ++passing;
      for (std::size_t j = 0; j < far_keys_.size(); ++j) {
        if (!far_keys_[j]) {
          far_entries_.push_back(absent);
        } else if (columns[j] != nullptr) {
          far_entries_.push_back(columns[j]->entry(candidate.far));
        } else {
          far_entries_.push_back(
              storage_.node_properties_at(candidate.far).find_or_null(*far_keys_[j]));
        }
      }
    }
    passing_ends_.push_back(passing);
  }
  return {};
}

}  // namespace tarn
