// A pattern predicate of one hop out of a node the row binds, such as `(f)-[:KNOWS]->()`,
// `(c)-[:KNOWS]->(a)` or `(p)<-[:IN]-(:City)`, answered on the store's adjacency: the start's
// lists are walked until the first relationship that fits, and no row or value is made.
//
// The shape taken: one chain of one hop, without a path variable, relationship variable,
// property map or variable length, whose start is a variable with no label, and whose far node
// is anonymous (labels allowed) or a variable. Matching such a hop can meet no error, so its
// first match answers as the whole search would.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "executor/compiled/stored_comparison.h"
#include "graph/ids.h"
#include "graph/traversal.h"

namespace tarn {

class GraphStorage;

namespace ast {
struct ExistsSubquery;
struct Pattern;
struct PatternPredicate;
}  // namespace ast

class SemiJoin {
 public:
  // The semi-join that decides `predicate`, or none for another shape.
  // REQUIRES: `predicate` outlives the semi-join.
  static std::optional<SemiJoin> of(const ast::PatternPredicate& predicate);
  // The same for `EXISTS { MATCH <pattern> }` with nothing else in its body (no WHERE, no
  // other clause), which asks what the pattern predicate does.
  static std::optional<SemiJoin> of(const ast::ExistsSubquery& subquery);

  const std::string& start_variable() const { return *chain_->start.variable; }
  // The far node's variable; nullptr when the far node is anonymous.
  const std::string* end_variable() const;

  // Whether a relationship of `start` fits the hop and leads to `end` (any node when none).
  bool holds(const GraphStorage& storage, NodeId start, std::optional<NodeId> end) const;

  // ---- Decided from the start alone, for a hop whose far node is anonymous ---------------
  // Such a hop reads no variable but its start, so a record predicate of the start may hold it
  // as a leaf beside its stored-property tests.
  bool decided_by_start() const { return end_variable() == nullptr; }
  // holds() for the live node in slot `start`. REQUIRES: decided_by_start().
  bool holds_at(const GraphStorage& storage, Slot start) const;
  // truths[i]: holds_at(starts[i]) as True or False, for a scan over many starts: where the
  // types let every live relationship through and the far node has no label, each start's
  // list lengths answer alone. REQUIRES: decided_by_start(); live nodes' slots.
  void decide_run(const GraphStorage& storage, std::span<const Slot> starts,
                  StoredTruth* truths) const;

 private:
  explicit SemiJoin(const ast::PatternChain& chain);
  static std::optional<SemiJoin> of_pattern(const ast::Pattern& pattern);
  // Looks the hop's type and label names up in the store. Codes are never reused, so once
  // every name is found the codes stay right; a name not found is looked for again on the
  // next call, in case a write has made it since.
  void resolve(const GraphStorage& storage) const;
  // holds() when the types let every live relationship through: the walk reads slots from
  // the start's block alone, no relationship record, and no far node unless one is asked for.
  bool holds_untyped(const GraphStorage& storage, NodeId start, std::optional<NodeId> end) const;
  // Whether an entry of the start in slot `from` fits, its far node `wanted` (any node when
  // kNoSlot); `typed` when the walk must read each relationship's type.
  bool entry_fits_at(const GraphStorage& storage, Slot from, Slot wanted, bool typed) const;

  const ast::PatternChain* chain_;
  Direction direction_;
  mutable bool resolved_ = false;
  mutable bool impossible_ = false;  // a label no node carries yet
  mutable TypeFilter types_ = TypeFilter::any();
  mutable std::vector<LabelCode> labels_;
};

}  // namespace tarn
