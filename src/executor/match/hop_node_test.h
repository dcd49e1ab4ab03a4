// What the counts of chains of hops (two_hop_count.h, three_hop_count.h) ask of a node a walk
// meets: its labels and the WHERE conjuncts that read it alone, decided over its label's
// property columns (column_predicate.h) into a bit per node slot before the walk, or on each
// node as it is met.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "executor/compiled/column_predicate.h"
#include "graph/ids.h"
#include "graph/storage.h"
#include "result/value.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Expression;
}  // namespace ast

// How many `v.key` properties `conjunct` reads: a count keeps a column live for each.
std::size_t property_reads(const ast::Expression& conjunct);

// Each node's truth over every predicate of the run: True where all are True; false where a
// predicate left one to the evaluator.
bool decide_all(const std::vector<ColumnPredicate>& predicates, std::span<const Slot> run,
                StoredTruth* passes);

// `v.k = c` (either way round, brackets looked through) for the node `variable` and a scalar
// constant c: the key and the value, which the store's equality index finds the nodes of.
std::optional<std::pair<std::string_view, Value>> equated_property(StatementRuntime& runtime,
                                                                   const ast::Expression& conjunct,
                                                                   const std::string& variable);

// The slots of the nodes of `labels` whose property `equated.first` equals `equated.second`, in
// the label's order, found by the store's equality index; none where `proceed` said no meanwhile.
std::optional<std::vector<Slot>> slots_where_equal(
    const GraphStorage& storage, const std::vector<std::string>& labels,
    const std::pair<std::string_view, Value>& equated, const Proceed& proceed);

// The entries of one node's list a count looks back through, each a neighbour and the
// relationship that leads there, sorted once where there are enough that a search beats a walk.
class BackEntries {
 public:
  void clear() { entries_.clear(); }
  void add(Slot neighbour, Slot relationship) { entries_.emplace_back(neighbour, relationship); }
  std::size_t size() const { return entries_.size(); }
  // Called once every entry is added, before count().
  void settle() {
    sorted_ = entries_.size() > kLinear;
    if (sorted_) std::ranges::sort(entries_);
  }
  // How many lead to `neighbour` by a relationship other than `other`.
  std::uint64_t count(Slot neighbour, Slot other) const {
    std::span<const std::pair<Slot, Slot>> candidates(entries_);
    if (sorted_) {
      const auto lower = std::ranges::lower_bound(entries_, std::pair<Slot, Slot>(neighbour, 0));
      const auto upper =
          std::ranges::upper_bound(entries_, std::pair<Slot, Slot>(neighbour, kNoSlot));
      candidates = std::span<const std::pair<Slot, Slot>>(lower, upper);
    }
    std::uint64_t found = 0;
    for (const auto& [at, relationship] : candidates)
      found += at == neighbour && relationship != other;
    return found;
  }

 private:
  static constexpr std::size_t kLinear = 16;
  std::vector<std::pair<Slot, Slot>> entries_;
  bool sorted_ = false;
};

// Whether a node met in a walk passes a role's labels and single-node conjuncts: every node,
// a bit per node slot worked out over the role's label before the walk (for a walk from many
// starts), or the labels and predicates asked of each node as it is met (from few).
class HopNodeTest {
 public:
  enum class Mode : std::uint8_t { Every, Bits, EachMet };

  // Keeps, besides the bits, the slots of the passing nodes in the order they were decided
  // (passing()), for a walk that starts from them.
  void keep_passing() { keep_passing_ = true; }

  // Where the walk has many starts, the bits over the nodes of `labels`; false where a
  // predicate left one to the evaluator.
  bool make_bits(const GraphStorage& storage, const std::vector<std::string>& labels,
                 const std::vector<ColumnPredicate>& predicates);
  // The same over the nodes in `slots` alone, each carrying the role's labels.
  bool make_bits_over(const GraphStorage& storage, const std::vector<Slot>& slots,
                      const std::vector<ColumnPredicate>& predicates);
  // Else each node met tested; false where a label no node carries is asked.
  bool test_each_met(const GraphStorage& storage, const std::vector<std::string>& labels,
                     const std::vector<ColumnPredicate>& predicates);

  [[gnu::always_inline]] bool test(Slot slot) {
    if (mode_ == Mode::Bits) [[likely]]
      return (words_[slot / 64] >> (slot % 64) & 1u) != 0;
    return mode_ == Mode::Every || test_met(slot);
  }
  // Whether every node passes: nothing is tested.
  bool passes_every() const { return mode_ == Mode::Every; }
  // Whether a predicate left a node met to the evaluator: the count is not to be trusted.
  bool undecided() const { return undecided_; }
  // The passing nodes, where keep_passing() was asked before the bits were made.
  const std::vector<Slot>& passing() const { return passing_; }

 private:
  bool test_met(Slot slot);
  // Sets the bits of the nodes in `run` that pass every predicate; false where a predicate left
  // one to the evaluator.
  bool set_passing(const std::vector<ColumnPredicate>& predicates, std::span<const Slot> run);

  Mode mode_ = Mode::Every;
  bool keep_passing_ = false;
  std::vector<std::uint64_t> words_;
  std::vector<Slot> passing_;
  const GraphStorage* storage_ = nullptr;
  const std::vector<ColumnPredicate>* predicates_ = nullptr;
  std::vector<LabelCode> labels_;
  bool undecided_ = false;
};

}  // namespace tarn
