// A pattern predicate of one hop out of a node the row binds, such as `(f)-[:KNOWS]->()`,
// `(c)-[:KNOWS]->(a)` or `(p)<-[:IN]-(:City)`, answered on the store's adjacency: the start's
// lists are walked until the first relationship that fits, and no row or value is made. The
// same walk answers `EXISTS { MATCH <such a hop> WHERE w }` and counts the matches of a
// pattern comprehension whose list only has its size taken (`size([(p)-->(f) | f])`), where
// w reads only the hop's stored properties and parameters and cannot fail (hop_condition.h).
//
// The shape taken: one chain of one hop, without a path variable or variable length, with
// property maps of constants only, whose start is a variable with no label, and whose far
// node is anonymous (labels allowed) or a variable (or that hop written the other way round,
// `()-[:KNOWS]->(a)`, its relationship unnamed: only whether it has matches, or how many, is
// asked, and the hop matches the same relationships either way); a relationship variable only in an
// EXISTS body or a comprehension, where it and the far node are the hop's own (not bound by the
// row). Matching such a hop can meet no error, so its first match answers as the whole search
// would, and its matches are the list entries that fit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "executor/compiled/stored_comparison.h"
#include "executor/compiled/stored_test.h"
#include "graph/ids.h"
#include "graph/traversal.h"

namespace tarn {

class GraphStorage;
class HopCondition;
class StatementRuntime;

namespace ast {
struct ExistsSubquery;
struct Pattern;
struct PatternComprehension;
struct PatternPredicate;
}  // namespace ast

class SemiJoin {
 public:
  // The semi-join that decides `predicate`, or none for another shape.
  // REQUIRES: `predicate` outlives the semi-join.
  static std::optional<SemiJoin> of(const ast::PatternPredicate& predicate);
  // The same, with property maps of constants on the relationship and the far node (`{age:
  // 30}`, `{since: $y}`: a boolean, an Integer or a text each) tested on each entry.
  static std::optional<SemiJoin> of(const ast::PatternPredicate& predicate,
                                    const StatementRuntime& runtime);
  // The same for `EXISTS { MATCH <pattern> [WHERE w] }` with no other clause in its body, the
  // WHERE a condition HopCondition::make takes. REQUIRES: `subquery` outlives the semi-join.
  static std::optional<SemiJoin> of(const ast::ExistsSubquery& subquery, StatementRuntime& runtime);
  // The counter of the matches of `comprehension` (count()), its WHERE such a condition and
  // its projection one that cannot fail over any match, for `size()` of it: the list's other
  // elements are never read. REQUIRES: `comprehension` outlives the semi-join.
  static std::optional<SemiJoin> of(const ast::PatternComprehension& comprehension,
                                    StatementRuntime& runtime);
  SemiJoin(SemiJoin&&) noexcept;
  SemiJoin& operator=(SemiJoin&&) noexcept;
  ~SemiJoin();

  const std::string& start_variable() const { return *chain_->start.variable; }
  // The far node's variable; nullptr when the far node is anonymous.
  const std::string* end_variable() const;
  // The names the answer needs unbound by the row: the hop's own variables (where the far
  // node is one, end_variable() among them) and the `v.key` names the condition reads. A row
  // that binds one is left to the general evaluation.
  const std::vector<std::string>& own_names() const { return own_names_; }
  // Whether end_variable() is among own_names(); else a bound far node is one the hop must
  // reach, and an unbound one (in an EXISTS body) is any node.
  bool end_is_own() const { return end_is_own_; }
  // Whether the condition reads the start's properties: then the start must be the stored
  // record itself, not a node value that may differ from it.
  bool reads_start() const;

  // Whether a relationship of `start` fits the hop and leads to `end` (any node when none);
  // none when the condition's evaluation failed.
  std::optional<bool> holds(const GraphStorage& storage, NodeId start,
                            std::optional<NodeId> end) const;
  // The number of the hop's matches from `start` (a self-loop of an undirected hop once, as
  // the matcher meets it); none when the condition's evaluation failed.
  std::optional<std::int64_t> count(const GraphStorage& storage, NodeId start) const;

  // ---- Decided from the start alone, for a hop whose far node is anonymous or its own -----
  // Such a hop reads no variable of the row but its start, so a record predicate of the start
  // may hold it as a leaf beside its stored-property tests.
  bool decided_by_start() const { return end_variable() == nullptr || end_is_own_; }
  // holds() for the live node in slot `start`. REQUIRES: decided_by_start().
  std::optional<bool> holds_at(const GraphStorage& storage, Slot start) const;
  // truths[i]: holds_at(starts[i]) as True or False (Undecided where the condition's
  // evaluation failed), for a scan over many starts: where the types let every live
  // relationship through, the far node has no label and nothing is tested, each start's list
  // lengths answer alone. REQUIRES: decided_by_start(); live nodes' slots.
  // The far node's own conditions (its labels, its property map, the conjuncts of the WHERE
  // that read it alone) decided once for every node, a bit per node slot: a scan over many
  // starts tests each entry's bit in place of reading the far node's labels and block.
  // Where nothing but the relationship's type and property map is left to test on an entry
  // and few nodes pass, the starts are marked from the far side instead: each passing far
  // node's lists walked the other way, a bit per start slot reached.
  struct FarSlots {
    std::vector<std::uint64_t> bits;
    std::vector<std::uint64_t> starts;  // empty: not marked
    static bool has(const std::vector<std::uint64_t>& set, Slot slot) {
      return (set[slot >> 6] >> (slot & 63)) & 1;
    }
    bool has(Slot slot) const { return has(bits, slot); }
  };
  // Whether the far node has conditions of its own that far_slots() would decide.
  bool far_tested(const GraphStorage& storage) const;
  // far_slots over the store as it is; none where a condition's evaluation failed (the walks
  // then test each entry). REQUIRES: far_tested(); the store does not change while it is used.
  // May throw std::bad_alloc.
  std::optional<FarSlots> far_slots(const GraphStorage& storage) const;
  // How many nodes far_slots() decides: the far label's, or every live node.
  std::uint64_t far_candidates(const GraphStorage& storage) const;
  // The number of list entries a walk from each of `starts` may read.
  std::uint64_t entries_of(const GraphStorage& storage, std::span<const Slot> starts) const;
  // `far`: the far node's conditions decided by far_slots() over the same store, or none.
  void decide_run(const GraphStorage& storage, std::span<const Slot> starts, StoredTruth* truths,
                  const FarSlots* far = nullptr) const;

 private:
  explicit SemiJoin(const ast::PatternChain& chain);
  // `runtime`: where property maps of constants are taken (none: no property map).
  static std::optional<SemiJoin> of_pattern(const ast::Pattern& pattern, bool own_variables,
                                            const StatementRuntime* runtime = nullptr);
  // A property map's tests; false when a value is no constant the tests take.
  bool take_map(const std::optional<ast::Properties>& properties, bool far,
                const StatementRuntime& runtime);
  // Marks in far.starts each start slot a passing far node is reached from.
  void mark_starts(const GraphStorage& storage, FarSlots& far) const;
  // Whether an entry's relationship cell is read: a property map or the condition reads it.
  bool reads_relationships() const;
  // Whether anything is asked of an entry beyond its type, far node and labels.
  bool tests_entries() const { return condition_ != nullptr || !map_tests_.empty(); }
  // Takes `where` (none: no condition) as the condition and names the hop's own variables;
  // false when the condition is not one HopCondition takes.
  bool take_condition(const ast::Expression* where, StatementRuntime& runtime);
  // Looks the hop's type and label names up in the store. Codes are never reused, so once
  // every name is found the codes stay right; a name not found is looked for again on the
  // next call, in case a write has made it since.
  void resolve(const GraphStorage& storage) const;
  // Whether the far node's labels need a test per entry: not when every live node has them.
  bool far_labels_tested(const GraphStorage& storage) const;
  // The entries of the start in slot `from` that fit, far node `wanted` (any node when
  // kNoSlot), until `visit(...)` returns false: `typed` when the walk must read each
  // relationship's type; a self-loop of an undirected hop is shown once. False when the
  // condition's evaluation failed.
  // `far`: as decide_run's; where given, an entry's far node is tested by its bit alone and
  // the condition by the conjuncts the bit leaves.
  template <class Visit>
  bool walk_fitting(const GraphStorage& storage, Slot from, Slot wanted, bool typed,
                    const FarSlots* far, Visit&& visit) const;
  std::optional<bool> holds_from(const GraphStorage& storage, Slot from, Slot wanted,
                                 const FarSlots* far = nullptr) const;
  // Splits the condition's WHERE into its conjuncts that read the far node alone and the
  // others, where each is one HopCondition takes (else the condition stays whole).
  void split_condition(const ast::Expression& where, StatementRuntime& runtime);

  const ast::PatternChain* chain_;
  // The hop turned round, when it was written from an anonymous node to the row's: chain_.
  std::unique_ptr<const ast::PatternChain> reversed_;
  Direction direction_;
  std::unique_ptr<HopCondition> condition_;  // none: every relationship that fits matches
  // The condition's conjuncts, where split_condition could split it: those of the far node
  // alone, decided by far_slots(), and the others, tested on each entry after the bit.
  std::vector<std::unique_ptr<HopCondition>> far_conjuncts_;
  std::vector<std::unique_ptr<HopCondition>> rest_conjuncts_;
  bool split_ = false;
  // A property map's entry, `key = constant` as a map compares (an absent key never matches).
  struct MapTest {
    bool far = true;  // the far node's, else the relationship's
    const std::string* key_name = nullptr;
    mutable std::optional<PropertyKey> key;  // looked for again while the store lacks it
    std::shared_ptr<const StoredTest> test;
  };
  std::vector<MapTest> map_tests_;
  std::vector<std::string> own_names_;
  bool end_is_own_ = false;
  mutable bool resolved_ = false;
  mutable bool impossible_ = false;  // a label no node carries yet
  mutable TypeFilter types_ = TypeFilter::any();
  mutable std::vector<LabelCode> labels_;
};

}  // namespace tarn
