// Counting the matches of a one-hop MATCH by walking each start node's relationships in place,
// with no matcher state, no row and no neighbour list per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "graph/ids.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
}

// Receives each start node with passing matches, and their number.
class StartCounts {
 public:
  virtual void add(NodeId node, Slot slot, std::uint64_t passed) = 0;

 protected:
  ~StartCounts() = default;
};

// StartCounts calling `add` (a lambda), so a caller needs no class of its own.
template <class Add>
class StartCountsTo final : public StartCounts {
 public:
  explicit StartCountsTo(Add add) : add_(std::move(add)) {}
  void add(NodeId node, Slot slot, std::uint64_t passed) override { add_(node, slot, passed); }

 private:
  Add add_;
};

// The far ends of the passing matches, handed over one per match in match order: each far
// node's number of matches, by slot, and the far nodes in the order of their first matches.
class FarEndCounts {
 public:
  explicit FarEndCounts(std::size_t node_slots) : counts_(node_slots, 0) {}

  void add(Slot far) {
    if (counts_[far]++ == 0) first_matched_.push_back(far);
  }
  std::uint64_t count(Slot far) const { return counts_[far]; }
  const std::vector<Slot>& in_first_match_order() const { return first_matched_; }

 private:
  std::vector<std::uint64_t> counts_;
  std::vector<Slot> first_matched_;
};

// Whether a plain count of `match` is taken far node by far node (count-per-far-node): one hop
// of one direction, with labels and types only, none of its variables bound before, and a far
// node with a label or a WHERE that reads the far node alone and cannot fail. Where every node
// is a start, count_one_hop then reads each far node's list length (its entries' types where
// not every relationship passes) and tests the WHERE once per far node with matches.
bool counts_per_far_node(StatementRuntime& runtime, const ast::MatchClause& match);

// The same hop read from its far end (`(b)<-[r]-(a)` for `(a)-[r]->(b)`), where a plain count
// is taken far node by far node so and not as written: a WHERE that reads the start alone,
// decided on the nodes whose list lengths count. None elsewhere.
std::optional<ast::MatchClause> far_count_turned_round(StatementRuntime& runtime,
                                                       const ast::MatchClause& match);

// Whether count_one_hop decides `match`'s WHERE on the stored entries of the relationship and
// both its ends (hop-ends-where, match/hop_ends_where.h): a WHERE that cannot fail, reads the
// start, relationship and far node only by their properties and is no predicate of the
// relationship alone; plain counts then walk the relationships in slot order.
bool counts_over_hop_ends(StatementRuntime& runtime, const ast::MatchClause& match);

// Whether counts of `match` grouped by its start node walk the relationships in slot order
// (start-tallies-in-slot-order): each start's matches tallied by its slot, then handed over in
// the matcher's order of starts. It does where count_one_hop takes the WHERE (a predicate of
// the relationship, or hop-ends-where); without one the starts' lists are walked.
bool tallies_starts_in_slot_order(StatementRuntime& runtime, const ast::MatchClause& match);

// The number of matches of `match` that pass its WHERE, or the WHERE's first error, when the
// pattern is one chain `(a:L...)-[r:T|...]-(b:L...)` (any direction) with labels and types
// only, none of its variables bound before nor repeated, and the WHERE (if any) is a record
// predicate of `r` in the compiled form (leaves of `r.key` against constants joined by AND, OR,
// XOR and NOT), decided on the relationship's stored cell, or one over the stored properties of
// the relationship and its ends (counts_over_hop_ends), or a plain count takes the far nodes
// one by one (counts_per_far_node). A WHERE of the ends that fails after all hands the query
// back (none), as where a start's counts were handed over already. None when the shape does not
// fit: the caller matches as usual. With `per_start`, each start node with passing matches is
// handed over with their number, in the order the matcher takes start nodes, as the walk finds them
// (so some may be handed over before an error). With `per_far`, so is the far end of each passing
// match, in the matcher's order.
std::optional<Result<std::size_t>> count_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 StartCounts* per_start = nullptr,
                                                 FarEndCounts* per_far = nullptr);

// The far nodes of `match`'s matches in the order for_each_node_slot_with_labels walks the far
// node's labels, not the matcher's, each handed over
// with its number of matches read from its list's length, and the count, when `match` is the
// one-hop chain count_one_hop takes, of one direction, with no WHERE, every relationship of a
// passing type and every node a start. None when it is not: for a caller
// whose answer does not depend on the order in which far nodes come.
std::optional<Result<std::size_t>> count_far_ends_by_lengths(StatementRuntime& runtime,
                                                             const ast::MatchClause& match,
                                                             StartCounts& per_far);

}  // namespace tarn
