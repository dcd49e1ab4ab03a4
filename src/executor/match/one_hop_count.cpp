// Each start node (in the label scan's order, as the matcher takes them) has its outgoing list
// walked, then its incoming list, newest first, as the matcher walks them; an undirected
// pattern takes a self-loop once. The matcher would test the WHERE on the matches in that
// order and stop testing at its first error, which is then the statement's: no other error can
// come from this shape, so the walk may stop there.
#include "executor/match/one_hop_count.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "ast/statement.h"
#include "executor/compiled/column_predicate.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/slot_sources.h"
#include "executor/eval/evaluator.h"
#include "executor/match/hop_ends_where.h"
#include "executor/match/one_hop_chain.h"
#include "executor/match/store_direction.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plan_rule.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// Takes a relationship from `from` to `to` each way round a hop of `direction` matches it (a
// self-loop of an undirected hop once): take(start, far); false where take ended the walk.
template <class Take>
[[gnu::always_inline]] inline bool each_way_round(ast::Direction direction, Slot from, Slot to,
                                                  Take&& take) {
  if (direction != ast::Direction::Incoming && !take(from, to)) return false;
  return direction == ast::Direction::Outgoing ||
         (direction != ast::Direction::Incoming && from == to) || take(to, from);
}

// Whether the compiled WHERE is a predicate of `relationship`'s stored properties alone (its
// leaves decided on the relationship's cell) that may be tested record after record now.
bool tests_relationship_records(StatementRuntime& runtime, const CompiledExpression& where,
                                const std::string& relationship) {
  const std::string* variable = where.record_variable();
  if (variable == nullptr || *variable != relationship || !where.may_test_records()) return false;
  // A `r.key` name bound around the MATCH is what the evaluator reads for the property.
  for (const std::string& column : where.record_columns()) {
    if (runtime.scope().variable(column) != nullptr) return false;
  }
  return true;
}

// Whether the WHERE (if any) of a directed one-hop chain reads the far node alone and cannot
// fail: the count may then take the far nodes one by one, testing it once for each.
bool where_of_far_node(const StatementRuntime& runtime, const ast::PatternChain& chain,
                       const std::optional<ast::Expression>& where) {
  const ast::PatternStep& step = chain.chain.front();
  if (step.relationship.direction == ast::Direction::Both) return false;
  if (!where) return true;
  if (!step.node.variable) return false;
  // No frame: a name bound around the MATCH may fail the check, never pass it.
  BoundNames names(nullptr);
  names.bind(*step.node.variable, BoundKind::Node);
  return cannot_fail(*where, names, runtime);
}

// One count's walk over the store: what each relationship entry must meet, and the WHERE's
// first error or the statement's stop, which end it.
// Each block starts loading some nodes ahead, so the loads overlap with the walks before.
constexpr std::size_t kPrefetchDistance = 16;

class OneHopWalk {
 public:
  OneHopWalk(StatementRuntime& runtime, const ast::PatternChain& chain,
             const CompiledExpression* where, HopEndsWhere* ends = nullptr)
      : runtime_(runtime),
        storage_(runtime.storage()),
        chain_(chain),
        where_(where),
        ends_(ends),
        types_(storage_.type_filter(chain.chain.front().relationship.types)),
        direction_(chain.chain.front().relationship.direction) {
    HopEntryTests tests = hop_entry_tests(storage_, chain, types_);
    far_labels_ = std::move(tests.far_labels);
    finds_nothing_ = tests.finds_nothing;
    every_type_ = tests.every_type;
    every_start_ = storage_.label_candidate_count(chain.start.labels) == storage_.node_count();
    if (!every_start_) {
      for (const std::string& label : chain.start.labels) {
        if (const std::optional<LabelCode> code = storage_.find_label(label)) {
          start_labels_.push_back(*code);
        } else {
          finds_nothing_ = true;
        }
      }
    }
    if (where_ != nullptr) runs_ = where_->record_integer_runs(runs_key_);
    if (ends_ != nullptr) run_ = std::make_unique<MatchRun>();
  }

  // Whether a label or type the pattern names is in no record.
  bool finds_nothing() const { return finds_nothing_; }
  // Whether every entry of a directed list matches, so its length is its count.
  bool lengths_count() const {
    return !has_where() && every_type_ && far_labels_.empty() && direction_ != ast::Direction::Both;
  }
  bool every_start() const { return every_start_; }
  // Whether every entry of a far node's directed list towards the starts matches where every
  // node is a start, so its length is its count.
  bool far_lengths_count() const {
    return !has_where() && every_type_ && direction_ != ast::Direction::Both;
  }

  // Whether the ends' WHERE failed, so the walk's answer stands for nothing: the query is
  // handed back.
  bool handed_back() const { return handed_back_; }
  // Whether the statement was stopped before the walk (few_starts_pass), and its error.
  bool stopped() const { return stopped_.has_value(); }
  QueryError take_stop() { return std::move(*stopped_); }

  // The count with no order asked for, from the relationship records in slot order; none when
  // the WHERE failed, as only the ordered walk knows which of its errors is the first.
  std::optional<Result<std::size_t>> count_in_slot_order();
  // The counts per start node from the relationship records in slot order, each start's
  // tally by its slot, then handed to `per_start` in the matcher's order of starts (the order
  // of their first matches); none, nothing handed over, when the WHERE failed.
  std::optional<Result<std::size_t>> count_starts_in_slot_order(StartCounts& per_start);
  // The count of a directed pattern with nothing to test, from the start nodes' list lengths.
  Result<std::size_t> count_lengths(StartCounts* per_start);
  // Each far node with matches, in the store's order, with its list's length towards the
  // starts, when nothing is tested and every node is a start.
  Result<std::size_t> count_far_lengths(StartCounts& per_far);
  // Whether the ends' WHERE rejects enough starts by their own conjuncts that walking the
  // lists of the others is the shorter road than every relationship in slot order: their
  // lists hold less than half the relationships. Decides those conjuncts for every start (so
  // the walk reads each start's truth); false, handed back, where they failed.
  bool few_starts_pass();
  // Decides the ends' start conjuncts for every start, a run at a time, once: passing_starts_
  // then holds the starts they let through, in the matcher's order. False where the
  // statement was stopped (stopped_) or the conjuncts failed (handed back).
  bool sift_starts();
  // The count by walking each start node's lists in the matcher's order.
  Result<std::size_t> count_walking_lists(StartCounts* per_start, FarEndCounts* per_far);
  // count_walking_lists under the ends' WHERE, its matches decided a run at a time, each far
  // end handed to `per_far` (if any) in the matcher's order; nothing per start.
  Result<std::size_t> count_runs_walking_lists(FarEndCounts* per_far);
  // The count far node by far node, when every node is a start: each one's list towards the
  // starts, its length where every type passes, and `far_where` (of the far node alone, which
  // cannot fail) tested once for a far node with matches. None when the WHERE failed after all.
  std::optional<Result<std::size_t>> count_per_far_node(const CompiledExpression* far_where);

 private:
  // A walk over millions of relationships is steps of the statement, so its caller can stop it.
  [[gnu::always_inline]] bool going() {
    auto polled = runtime_.poll_interrupt();
    if (!polled) [[unlikely]]
      stopped_ = std::move(polled.error());
    return polled.has_value();
  }
  // Adds the list lengths of `nodes` (out or in), handing each node with a list to `to` under
  // the id `id_of(i)` gives; false once the statement is stopped.
  template <class IdOf>
  [[gnu::always_inline]] bool add_lengths(std::span<const Slot> nodes, bool outgoing,
                                          StartCounts* to, IdOf id_of, std::size_t& passed) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!going()) return false;
      if (i + kPrefetchDistance < nodes.size()) {
        storage_.prefetch_adjacency_at(nodes[i + kPrefetchDistance]);
      }
      const Slot node = nodes[i];
      const std::uint64_t length =
          outgoing ? storage_.out_degree_at(node) : storage_.in_degree_at(node);
      passed += length;
      if (to != nullptr && length != 0) to->add(id_of(i), node, length);
    }
    return true;
  }
  bool far_end(Slot node) const {
    for (LabelCode code : far_labels_) {
      if (!storage_.node_has_label_at(node, code)) return false;
    }
    return true;
  }
  bool start_end(Slot node) const {
    for (LabelCode code : start_labels_) {
      if (!storage_.node_has_label_at(node, code)) return false;
    }
    return true;
  }
  bool has_where() const { return where_ != nullptr || ends_ != nullptr; }
  // Whether the match from `start` over the relationship (its properties `block`) to `far`
  // passes the WHERE; false after an error (in `error_`) or a failure of the ends' WHERE
  // (`handed_back_`).
  [[gnu::always_inline]] bool passes(Slot start, Slot relationship, const PropertyEntries& block,
                                     Slot far) {
    if (ends_ != nullptr) {
      const std::optional<bool> known = ends_->holds(start, block, far);
      if (!known) [[unlikely]] {
        handed_back_ = true;
        return false;
      }
      return *known;
    }
    return where_ == nullptr || holds(relationship, block);
  }
  // Whether a match from `start` may pass the ends' WHERE: false where its start conjuncts
  // reject the start (its lists passed over whole, one poll for their entries), where they
  // failed (handed back) or the statement was stopped.
  bool start_may_match(Slot start) {
    const std::optional<bool> holds = ends_->start_holds(start);
    if (!holds) {
      handed_back_ = true;
      return false;
    }
    if (*holds) return true;
    const std::uint32_t length =
        (direction_ != ast::Direction::Incoming ? storage_.out_degree_at(start) : 0) +
        (direction_ != ast::Direction::Outgoing ? storage_.in_degree_at(start) : 0);
    if (auto polled = runtime_.poll_interrupt(length + 1); !polled) {
      stopped_ = std::move(polled.error());
    }
    return false;
  }
  // Walks `start`'s lists in the matcher's order, `visit(entry)` for each entry (an undirected
  // pattern's self-loop once), unless the ends' WHERE rejects the start; false where the walk
  // must end (handed back, stopped).
  template <class Visit>
  [[gnu::always_inline]] bool walk_start(Slot start, Visit& visit) {
    if (!start_may_match(start)) return !handed_back_ && !stopped_;
    auto walk = [&](bool outgoing, auto&& each) {
      if (every_type_) {
        storage_.for_each_untyped_entry_at(start, outgoing, each);
      } else {
        storage_.for_each_entry_at(start, outgoing, each);
      }
    };
    if (direction_ != ast::Direction::Incoming) walk(true, visit);
    if (direction_ != ast::Direction::Outgoing) {
      walk(false, [&](const GraphStorage::EntryAt& entry) {
        // A self-loop is in both lists; an undirected pattern takes it once.
        if (direction_ == ast::Direction::Both && entry.neighbour == start) return;
        visit(entry);
      });
    }
    return true;
  }
  // Matches queued for the ends' WHERE to decide together (HopEndsWhere::decide_run).
  struct MatchRun {
    Slot starts[kEntryRun];
    Slot fars[kEntryRun];
    PropertyEntries relationships[kEntryRun];
    // Where the matches were queued by add_slot: their relationships' slots, the cells read
    // only where the ends' conjuncts pass.
    Slot relationship_slots[kEntryRun];
    bool by_slot = false;
    bool passes[kEntryRun];
    std::size_t count = 0;
    // Queues the match; false when the run is full, so it must be decided now.
    [[gnu::always_inline]] bool add(Slot start, const PropertyEntries& relationship, Slot far) {
      starts[count] = start;
      relationships[count] = relationship;
      fars[count] = far;
      return ++count < kEntryRun;
    }
    [[gnu::always_inline]] bool add_slot(Slot start, Slot relationship, Slot far) {
      starts[count] = start;
      relationship_slots[count] = relationship;
      fars[count] = far;
      return ++count < kEntryRun;
    }
  };
  // Decides the queued matches, `matched(start, far)` for each passing one in the order they
  // were queued, and empties the run; false (handed back) when the WHERE failed.
  template <class Matched>
  [[gnu::always_inline]] bool decide(MatchRun& run, Matched& matched) {
    if (!ends_->decide_run(run.starts, run.by_slot ? nullptr : run.relationships, run.fars,
                           run.count, run.passes, run.relationship_slots)) {
      handed_back_ = true;
      return false;
    }
    for (std::size_t i = 0; i < run.count; ++i) {
      if (run.passes[i]) matched(run.starts[i], run.fars[i]);
    }
    run.count = 0;
    return true;
  }
  // for_each_match_in_slot_order under the ends' WHERE, decided a run at a time.
  template <class Matched>
  bool for_each_run_in_slot_order(Matched& matched);
  // for_each_run_in_slot_order where the ends' WHERE is one comparison of two entries
  // (HopEndsWhere::compares_two_entries): decided on each match as the walk meets it.
  template <class Matched>
  bool for_each_compared_in_slot_order(Matched& matched);
  template <class Matched, class Plain>
  bool for_each_compared_in_slot_order(Matched& matched, Plain);
  // `matched(start, far)` for each match in the relationships' slot order that passes the
  // WHERE, each relationship taken once for each way round it matches (a self-loop once);
  // false once the WHERE failed or the statement is stopped.
  template <class Matched>
  bool for_each_match_in_slot_order(Matched&& matched);
  // The WHERE on the relationship's properties `block`, by the compiled form's leaves; none
  // where only the general evaluation can tell.
  [[gnu::always_inline]] std::optional<bool> decided(const PropertyEntries& block) const {
    if (runs_ != nullptr) {
      const StoredProperty entry = block.find_or_null(runs_key_);
      if (is_integer_tag(entry.tag())) return runs_->truth(entry.integer()) == StoredTruth::True;
    }
    return where_->test_record_unchecked(block);
  }
  // Whether the WHERE holds for the relationship, its properties `block`; false after its
  // error, kept in `error_`.
  bool holds(Slot relationship, const PropertyEntries& block) {
    const std::optional<bool> known = decided(block);
    if (known) [[likely]]
      return *known;
    return holds_in_general(relationship);
  }
  // The general evaluation of the WHERE over the relationship's value, where a leaf could not
  // tell on the stored entry.
  bool holds_in_general(Slot relationship);
  // The slots of the start nodes, in the matcher's order, and their ids.
  void find_starts();

  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const ast::PatternChain& chain_;
  const CompiledExpression* where_;
  // A WHERE over the stored properties of the relationship and its ends, instead of where_.
  HopEndsWhere* ends_ = nullptr;
  // The matches waiting for ends_, where there is one.
  std::unique_ptr<MatchRun> run_;
  bool handed_back_ = false;
  // The WHERE's runs over the Integers, when it has them, and the key they read.
  const IntegerPieces* runs_ = nullptr;
  PropertyKey runs_key_ = 0;
  TypeFilter types_;
  ast::Direction direction_;
  std::vector<LabelCode> far_labels_;
  // The start's labels, where some node lacks them.
  std::vector<LabelCode> start_labels_;
  bool finds_nothing_ = false;
  bool every_type_ = false;
  bool every_start_ = false;
  bool starts_found_ = false;
  std::vector<NodeId> starts_;
  std::vector<Slot> start_slots_;
  std::optional<std::vector<Slot>> passing_starts_;  // sift_starts
  std::optional<QueryError> error_;
  std::optional<QueryError> stopped_;
};

bool OneHopWalk::holds_in_general(Slot relationship) {
  auto value = storage_.shared_relationship_value(storage_.relationship_id_at(relationship));
  const Value bound = value ? Value::shared_relationship(std::move(value))
                            : Value::relationship(RelationshipValue{});
  const Frame base(runtime_.scope());
  const Frame frame(base, *chain_.chain.front().relationship.variable, bound);
  auto tested = runtime_.evaluator().evaluate(where_->expression(), frame);
  if (!tested) {
    error_ = std::move(tested.error());
    return false;
  }
  const bool* flag = tested->as_boolean();
  return flag != nullptr && *flag;
}

// Every node starts, and a count alone needs no order: the records in slot order (one after
// another, not one random load each), each relationship taken once for each way round it
// matches.
[[gnu::flatten]] std::optional<Result<std::size_t>> OneHopWalk::count_in_slot_order() {
  std::size_t counted = 0;
  if (where_ != nullptr && far_labels_.empty()) {
    // Each relationship of a passing type matches once from each end the pattern may start
    // at (a self-loop once): the loop is the property test.
    // Kept in locals, so that the loop holds them in registers across the calls it makes.
    const bool both = direction_ == ast::Direction::Both;
    const bool every_type = every_type_;
    const TypeFilter types = types_;
    const IntegerPieces* const runs = runs_;
    const PropertyKey runs_key = runs_key_;
    if (every_type && !both && storage_.relationship_slots_all_live()) {
      // Every slot a live relationship that matches once: the property cells alone, in slot
      // order, no record read.
      storage_.for_each_live_relationship_slot_entries([&](
          Slot relationship, const PropertyEntries& block) __attribute__((always_inline)) {
        if (!going()) return false;
        if (runs != nullptr) {
          const StoredProperty entry = block.find_or_null(runs_key);
          if (is_integer_tag(entry.tag())) [[likely]] {
            counted += runs->truth(entry.integer()) == StoredTruth::True ? 1 : 0;
            return true;
          }
        }
        const std::optional<bool> known = where_->test_record_unchecked(block);
        if (known) {
          counted += *known ? 1 : 0;
        } else if (!error_ && holds_in_general(relationship)) [[unlikely]] {
          counted += 1;
        }
        return true;
      });
    } else {
      storage_.for_each_relationship_entries_at([&](
          Slot relationship, Slot from, Slot to, TypeCode type,
          const PropertyEntries& block) __attribute__((always_inline)) {
        if (!going()) return false;
        if (!every_type && !types.allows(type)) return true;
        if (runs != nullptr) {
          const StoredProperty entry = block.find_or_null(runs_key);
          if (is_integer_tag(entry.tag())) [[likely]] {
            if (runs->truth(entry.integer()) == StoredTruth::True) {
              counted += both && from != to ? 2 : 1;
            }
            return true;
          }
        }
        const std::optional<bool> known = where_->test_record_unchecked(block);
        if (known) {
          if (*known) counted += both && from != to ? 2 : 1;
        } else if (!error_ && holds_in_general(relationship)) [[unlikely]] {
          // After an error nothing counted matters: the ordered walk runs instead.
          counted += both && from != to ? 2 : 1;
        }
        return true;
      });
    }
  } else if (ends_ == nullptr) {
    storage_.for_each_relationship_entries_at(
        [&](Slot relationship, Slot from, Slot to, TypeCode type, const PropertyEntries& block) {
          if (!going()) return false;
          if (error_ || (!every_type_ && !types_.allows(type))) return true;
          std::size_t ways = 0;
          if (direction_ != ast::Direction::Incoming && far_end(to)) ++ways;
          if (direction_ != ast::Direction::Outgoing &&
              (direction_ == ast::Direction::Incoming || from != to) && far_end(from)) {
            ++ways;
          }
          if (ways != 0 && (where_ == nullptr || holds(relationship, block))) counted += ways;
          return true;
        });
  } else {
    for_each_match_in_slot_order([&](Slot, Slot) { ++counted; });
  }
  if (stopped_) return Result<std::size_t>(std::unexpected(std::move(*stopped_)));
  if (error_ || handed_back_) {
    error_.reset();
    return std::nullopt;
  }
  return Result<std::size_t>(counted);
}

template <class Matched>
bool OneHopWalk::for_each_match_in_slot_order(Matched&& matched) {
  const bool every_start = every_start_;
  const bool every_type = every_type_;
  const bool every_far = far_labels_.empty();
  const ast::Direction direction = direction_;
  if (ends_ != nullptr) return for_each_run_in_slot_order(matched);
  auto take = [&](Slot start, Slot relationship, const PropertyEntries& block, Slot far)
      __attribute__((always_inline)) {
    if ((!every_start && !start_end(start)) || (!every_far && !far_end(far))) {
      return true;
    }
    if (passes(start, relationship, block, far)) {
      matched(start, far);
      return true;
    }
    return !error_ && !handed_back_;
  };
  storage_.for_each_relationship_entries_at([&](
      Slot relationship, Slot from, Slot to, TypeCode type,
      const PropertyEntries& block) __attribute__((always_inline)) {
    if (!going()) return false;
    if (!every_type && !types_.allows(type)) return true;
    return each_way_round(direction, from, to, [&](Slot start, Slot far) {
      return take(start, relationship, block, far);
    });
  });
  return !stopped_ && !error_ && !handed_back_;
}

template <class Matched>
bool OneHopWalk::for_each_run_in_slot_order(Matched& matched) {
  const bool every_start = every_start_;
  const bool every_type = every_type_;
  const bool every_far = far_labels_.empty();
  const ast::Direction direction = direction_;
  if (ends_->compares_two_entries()) return for_each_compared_in_slot_order(matched);
  MatchRun& run = *run_;
  run.by_slot = false;  // the walk holds each cell as it meets it
  auto take = [&](Slot start, const PropertyEntries& block, Slot far)
      __attribute__((always_inline)) {
    if ((!every_start && !start_end(start)) || (!every_far && !far_end(far))) return true;
    return run.add(start, block, far) || decide(run, matched);
  };
  storage_.for_each_relationship_entries_at([&](
      Slot, Slot from, Slot to, TypeCode type,
      const PropertyEntries& block) __attribute__((always_inline)) {
    if (!going()) return false;
    if (!every_type && !types_.allows(type)) return true;
    return each_way_round(direction, from, to,
                          [&](Slot start, Slot far) { return take(start, block, far); });
  });
  if (!stopped_ && !handed_back_) decide(run, matched);
  return !stopped_ && !handed_back_;
}

template <class Matched>
bool OneHopWalk::for_each_compared_in_slot_order(Matched& matched) {
  // One loop for each pair of sources the comparison's two entries come from, and one more
  // of them where every relationship is taken once, outgoing, with no label or type to test.
  const bool plain =
      every_start_ && every_type_ && far_labels_.empty() && direction_ == ast::Direction::Outgoing;
  if (plain) return for_each_compared_in_slot_order(matched, std::true_type{});
  return for_each_compared_in_slot_order(matched, std::false_type{});
}

template <class Matched, class Plain>
bool OneHopWalk::for_each_compared_in_slot_order(Matched& matched, Plain) {
  const bool every_start = Plain::value || every_start_;
  const bool every_type = Plain::value || every_type_;
  const bool every_far = Plain::value || far_labels_.empty();
  const ast::Direction direction = Plain::value ? ast::Direction::Outgoing : direction_;
  return ends_->with_compared([&](auto compared) __attribute__((always_inline)) {
    auto take = [&](Slot start, const PropertyEntries& block, Slot far)
        __attribute__((always_inline)) {
      if ((!every_start && !start_end(start)) || (!every_far && !far_end(far))) return true;
      const std::optional<bool> known = compared(start, block, far);
      if (!known) [[unlikely]] {
        handed_back_ = true;
        return false;
      }
      if (*known) matched(start, far);
      return true;
    };
    storage_.for_each_relationship_entries_at([&](
        Slot, Slot from, Slot to, TypeCode type,
        const PropertyEntries& block) __attribute__((always_inline)) {
      if (!going()) return false;
      if (!every_type && !types_.allows(type)) return true;
      return each_way_round(direction, from, to,
                            [&](Slot start, Slot far) { return take(start, block, far); });
    });
    return !stopped_ && !handed_back_;
  });
}

[[gnu::flatten]] std::optional<Result<std::size_t>> OneHopWalk::count_starts_in_slot_order(
    StartCounts& per_start) {
  std::vector<std::uint32_t> tallies(storage_.node_slot_count(), 0);
  std::size_t passed = 0;
  const bool walked = for_each_match_in_slot_order([&](Slot start, Slot) {
    ++tallies[start];
    ++passed;
  });
  if (stopped_) return Result<std::size_t>(std::unexpected(std::move(*stopped_)));
  if (!walked) {
    error_.reset();
    return std::nullopt;
  }
  // The matcher takes the starts in their label's walk, each start's matches together: the
  // groups come in the order of the starts.
  storage_.for_each_node_slot_run_with_labels(chain_.start.labels, [&](std::span<const Slot> run) {
    if (!going()) return false;
    for (const Slot start : run) {
      if (tallies[start] != 0) per_start.add(storage_.node_id_at(start), start, tallies[start]);
    }
    return true;
  });
  if (stopped_) return Result<std::size_t>(std::unexpected(std::move(*stopped_)));
  return Result<std::size_t>(passed);
}

void OneHopWalk::find_starts() {
  if (starts_found_) return;
  starts_found_ = true;
  starts_ = storage_.nodes_with_labels(chain_.start.labels);
  start_slots_.reserve(starts_.size());
  for (NodeId id : starts_) start_slots_.push_back(storage_.slot_of_node(id));
}

bool OneHopWalk::few_starts_pass() {
  if (!ends_->tests_starts() || !sift_starts()) return false;
  std::uint64_t listed = 0;
  for (const Slot start : *passing_starts_) {
    if (direction_ != ast::Direction::Incoming) listed += storage_.out_degree_at(start);
    if (direction_ != ast::Direction::Outgoing) listed += storage_.in_degree_at(start);
  }
  return listed * 2 < storage_.relationship_count();
}

bool OneHopWalk::sift_starts() {
  if (passing_starts_) return true;
  find_starts();
  std::vector<Slot> passing;
  const std::span<const Slot> starts(start_slots_);
  for (std::size_t first = 0; first < starts.size(); first += kEntryRun) {
    const std::span<const Slot> run =
        starts.subspan(first, std::min(kEntryRun, starts.size() - first));
    if (auto polled = runtime_.poll_interrupt(static_cast<std::uint32_t>(run.size())); !polled) {
      stopped_ = std::move(polled.error());
      return false;
    }
    if (!ends_->decide_starts(run)) {
      handed_back_ = true;
      return false;
    }
    for (const Slot start : run) {
      const std::optional<bool> holds = ends_->start_holds(start);
      if (!holds) {
        handed_back_ = true;
        return false;
      }
      if (*holds) passing.push_back(start);
    }
  }
  passing_starts_ = std::move(passing);
  return true;
}

[[gnu::flatten]] Result<std::size_t> OneHopWalk::count_lengths(StartCounts* per_start) {
  find_starts();
  std::size_t passed = 0;
  if (!add_lengths(
          start_slots_, direction_ == ast::Direction::Outgoing, per_start,
          [&](std::size_t i) { return starts_[i]; }, passed)) {
    return std::unexpected(std::move(*stopped_));
  }
  return passed;
}

[[gnu::flatten]] Result<std::size_t> OneHopWalk::count_runs_walking_lists(FarEndCounts* per_far) {
  find_starts();
  std::size_t passed = 0;
  MatchRun& run = *run_;
  run.by_slot = true;
  auto matched = [&](Slot, Slot far) {
    ++passed;
    if (per_far != nullptr) per_far->add(far);
  };
  // The starts the ends' WHERE may pass, decided before any list is walked: the lists (and
  // their loads ahead) are then only those of the passing starts.
  const bool sifted = ends_->tests_starts();
  if (sifted && !sift_starts()) {
    if (stopped_) return std::unexpected(std::move(*stopped_));
    return passed;
  }
  const std::vector<Slot>& walked = sifted ? *passing_starts_ : start_slots_;
  Slot start = kNoSlot;
  bool walking = true;
  auto visit = [&](const GraphStorage::EntryAt& entry) {
    if (!walking) return;
    if (!going()) {
      walking = false;
      return;
    }
    if (!every_type_ && !types_.allows(entry.type)) return;
    if (!far_end(entry.neighbour)) return;
    // The relationship's cell is a random load: read (by its slot) only where the WHERE
    // reads it, for the matches whose ends pass.
    if (!run.add_slot(start, entry.relationship, entry.neighbour) && !decide(run, matched)) {
      walking = false;
    }
  };
  for (std::size_t i = 0; i < walked.size() && walking; ++i) {
    if (i + kPrefetchDistance < walked.size()) {
      storage_.prefetch_relationships_at(walked[i + kPrefetchDistance]);
    }
    const Slot node = walked[i];
    start = node;
    if (!walk_start(node, visit)) walking = false;
  }
  if (walking) decide(run, matched);
  if (stopped_) return std::unexpected(std::move(*stopped_));
  return passed;
}

[[gnu::flatten]] Result<std::size_t> OneHopWalk::count_walking_lists(StartCounts* per_start,
                                                                     FarEndCounts* per_far) {
  if (ends_ != nullptr && per_start == nullptr) return count_runs_walking_lists(per_far);
  find_starts();
  std::size_t passed = 0;
  Slot start = kNoSlot;
  const bool reads_relationship = ends_ == nullptr || ends_->reads_relationship();
  // A stop ends the walk as an error does, at the end of the node's list.
  auto visit = [&](const GraphStorage::EntryAt& entry) {
    if (error_ || handed_back_) return;
    if (!going()) {
      error_ = std::move(stopped_);
      return;
    }
    if (!every_type_ && !types_.allows(entry.type)) return;
    if (!far_end(entry.neighbour)) return;
    // The relationship's cell is a random load: read only where the WHERE reads it.
    if (!has_where() ||
        passes(start, entry.relationship,
               reads_relationship ? storage_.relationship_properties_at(entry.relationship)
                                  : PropertyEntries(nullptr),
               entry.neighbour)) {
      ++passed;
      if (per_far != nullptr) per_far->add(entry.neighbour);
    }
  };
  auto walk = [&](Slot node, bool outgoing, auto&& each) {
    if (every_type_) {
      storage_.for_each_untyped_entry_at(node, outgoing, each);
    } else {
      storage_.for_each_entry_at(node, outgoing, each);
    }
  };
  // Far ends with nothing to test: each directed list is handed over whole, one poll for it.
  if (per_far != nullptr && per_start == nullptr && !has_where() && every_type_ &&
      far_labels_.empty() && direction_ != ast::Direction::Both) {
    const bool outgoing = direction_ == ast::Direction::Outgoing;
    for (std::size_t i = 0; i < start_slots_.size(); ++i) {
      if (i + kPrefetchDistance < start_slots_.size()) {
        storage_.prefetch_relationships_at(start_slots_[i + kPrefetchDistance]);
      }
      const Slot node = start_slots_[i];
      const std::uint32_t length =
          outgoing ? storage_.out_degree_at(node) : storage_.in_degree_at(node);
      if (auto polled = runtime_.poll_interrupt(length + 1); !polled) {
        return std::unexpected(std::move(polled.error()));
      }
      storage_.for_each_untyped_entry_at(node, outgoing, [&](const GraphStorage::EntryAt& entry) {
        per_far->add(entry.neighbour);
      });
      passed += length;
    }
    return passed;
  }
  for (std::size_t i = 0; i < start_slots_.size() && !error_ && !handed_back_; ++i) {
    if (i + kPrefetchDistance < start_slots_.size()) {
      storage_.prefetch_relationships_at(start_slots_[i + kPrefetchDistance]);
    }
    const Slot node = start_slots_[i];
    start = node;
    if (ends_ != nullptr && !start_may_match(node)) {
      if (handed_back_) break;
      if (stopped_) return std::unexpected(std::move(*stopped_));
      continue;
    }
    const std::size_t before = passed;
    if (direction_ != ast::Direction::Incoming) walk(node, true, visit);
    if (direction_ != ast::Direction::Outgoing) {
      walk(node, false, [&](const GraphStorage::EntryAt& entry) {
        // A self-loop is in both lists; an undirected pattern takes it once.
        if (direction_ == ast::Direction::Both && entry.neighbour == node) return;
        visit(entry);
      });
    }
    if (per_start != nullptr && passed != before && !error_ && !handed_back_) {
      per_start->add(starts_[i], node, passed - before);
    }
  }
  if (error_) return std::unexpected(std::move(*error_));
  return passed;
}

[[gnu::flatten]] Result<std::size_t> OneHopWalk::count_far_lengths(StartCounts& per_far) {
  const bool far_outgoing = direction_ == ast::Direction::Incoming;
  std::size_t passed = 0;
  storage_.for_each_node_slot_run_with_labels(
      chain_.chain.front().node.labels, [&](std::span<const Slot> run) {
        return add_lengths(
            run, far_outgoing, &per_far, [&](std::size_t i) { return storage_.node_id_at(run[i]); },
            passed);
      });
  if (stopped_) return std::unexpected(std::move(*stopped_));
  return passed;
}

[[gnu::flatten]] std::optional<Result<std::size_t>> OneHopWalk::count_per_far_node(
    const CompiledExpression* far_where) {
  const ast::PatternStep& step = chain_.chain.front();
  // The far node's list that holds the matches' relationships.
  const bool far_outgoing = direction_ == ast::Direction::Incoming;
  const auto matches_at = [&](Slot node) {
    std::size_t matches = far_outgoing ? storage_.out_degree_at(node) : storage_.in_degree_at(node);
    if (matches == 0 || every_type_) return matches;
    matches = 0;
    storage_.for_each_entry_at(node, far_outgoing, [&](const GraphStorage::EntryAt& entry) {
      if (types_.allows(entry.type)) ++matches;
    });
    return matches;
  };
  const Frame below(runtime_.scope());
  std::optional<StoredNodeSlots> slots;
  if (far_where != nullptr) slots.emplace(*far_where, storage_, *step.node.variable, below);
  // A far node the columns leave undecided is tested whole; the WHERE cannot fail.
  const auto holds_at = [&](Slot node) -> std::optional<bool> {
    slots->set_node(storage_.node_id_at(node));
    const Result<bool> holds = far_where->test(*slots);
    if (!holds) return std::nullopt;
    return *holds;
  };
  std::optional<ColumnPredicate> columns;
  if (far_where != nullptr) {
    const Proceed proceed = [this] { return going(); };
    columns = ColumnPredicate::over(*far_where, storage_, step.node.labels, proceed);
    if (stopped_) return Result<std::size_t>(std::unexpected(std::move(*stopped_)));
  }
  if (columns) {
    // The far WHERE decided a run of nodes at a time over the store's columns.
    std::size_t passed = 0;
    bool undecidable = false;
    std::array<StoredTruth, GraphStorage::kSlotRun> truths;
    storage_.for_each_node_slot_run_with_labels(step.node.labels, [&](std::span<const Slot> run) {
      if (auto polled = runtime_.poll_interrupt(static_cast<std::uint32_t>(run.size())); !polled) {
        stopped_ = std::move(polled.error());
        return false;
      }
      columns->decide(run, truths.data());
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (truths[i] == StoredTruth::Undecided) {
          const std::optional<bool> holds = holds_at(run[i]);
          if (!holds) {
            undecidable = true;
            return false;
          }
          if (!*holds) continue;
        } else if (truths[i] != StoredTruth::True) {
          continue;
        }
        passed += matches_at(run[i]);
      }
      return true;
    });
    if (stopped_) return Result<std::size_t>(std::unexpected(std::move(*stopped_)));
    if (undecidable) return std::nullopt;
    return Result<std::size_t>(passed);
  }
  const std::vector<NodeId> far_nodes = storage_.nodes_with_labels(step.node.labels);
  std::size_t passed = 0;
  for (std::size_t i = 0; i < far_nodes.size(); ++i) {
    if (!going()) return Result<std::size_t>(std::unexpected(std::move(*stopped_)));
    const Slot node = storage_.slot_of_node(far_nodes[i]);
    const std::size_t matches = matches_at(node);
    if (matches == 0) continue;
    if (slots) {
      const std::optional<bool> holds = holds_at(node);
      if (!holds) return std::nullopt;
      if (!*holds) continue;
    }
    passed += matches;
  }
  return Result<std::size_t>(passed);
}
}  // namespace

bool counts_per_far_node(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (!runtime.rules().allows(PlanRule::CountPerFarNode)) return false;
  const ast::PatternChain* chain = one_hop_chain(runtime, match);
  return chain != nullptr && (match.where_clause || !chain->chain.front().node.labels.empty()) &&
         where_of_far_node(runtime, *chain, match.where_clause);
}

std::optional<ast::MatchClause> far_count_turned_round(StatementRuntime& runtime,
                                                       const ast::MatchClause& match) {
  if (!match.where_clause || one_hop_chain(runtime, match) == nullptr ||
      counts_per_far_node(runtime, match)) {
    return std::nullopt;
  }
  ast::MatchClause turned = turned_round(match);
  if (!counts_per_far_node(runtime, turned)) return std::nullopt;
  return turned;
}

bool counts_over_hop_ends(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (!runtime.rules().allows(PlanRule::HopEndsWhere) || !match.where_clause) return false;
  const ast::PatternChain* chain = one_hop_chain(runtime, match);
  if (chain == nullptr) return false;
  // A start found in the equality index is the shorter road.
  if (!plan_where_seeks(runtime, match, false).empty()) return false;
  if (const std::optional<std::string>& relationship = chain->chain.front().relationship.variable) {
    const CompiledExpression where(*match.where_clause, runtime);
    if (tests_relationship_records(runtime, where, *relationship)) return false;
  }
  return where_of_hop_ends(runtime, *chain, *match.where_clause);
}

bool tallies_starts_in_slot_order(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (!runtime.rules().allows(PlanRule::StartTalliesInSlotOrder) || !match.where_clause) {
    return false;
  }
  const ast::PatternChain* chain = one_hop_chain(runtime, match);
  if (chain == nullptr) return false;
  if (const std::optional<std::string>& relationship = chain->chain.front().relationship.variable) {
    const CompiledExpression where(*match.where_clause, runtime);
    if (tests_relationship_records(runtime, where, *relationship)) return true;
  }
  return counts_over_hop_ends(runtime, match);
}

std::optional<Result<std::size_t>> count_far_ends_by_lengths(StatementRuntime& runtime,
                                                             const ast::MatchClause& match,
                                                             StartCounts& per_far) {
  if (match.where_clause) return std::nullopt;
  const ast::PatternChain* chain = one_hop_chain(runtime, match);
  if (chain == nullptr) return std::nullopt;
  OneHopWalk walk(runtime, *chain, nullptr);
  if (walk.finds_nothing()) return Result<std::size_t>(0);
  if (!walk.far_lengths_count() || !walk.every_start()) return std::nullopt;
  return walk.count_far_lengths(per_far);
}

std::optional<Result<std::size_t>> count_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 StartCounts* per_start, FarEndCounts* per_far) {
  const ast::PatternChain* chain = one_hop_chain(runtime, match);
  if (chain == nullptr) return std::nullopt;
  // A WHERE of the start alone: the same hop read from its far end, each node there its list
  // length, the WHERE decided where that walk decides the far node's.
  if (per_start == nullptr && per_far == nullptr) {
    if (const std::optional<ast::MatchClause> turned = far_count_turned_round(runtime, match)) {
      OneHopWalk walk(runtime, *one_hop_chain(runtime, *turned), nullptr);
      if (walk.finds_nothing()) return Result<std::size_t>(0);
      if (walk.every_start()) {
        const CompiledExpression far_where(*match.where_clause, runtime);
        return walk.count_per_far_node(&far_where);
      }
    }
  }
  if (per_start == nullptr && per_far == nullptr && counts_per_far_node(runtime, match)) {
    OneHopWalk walk(runtime, *chain, nullptr);
    if (walk.finds_nothing()) return Result<std::size_t>(0);
    // Without a WHERE and a far label to test, the lengths of the starts' lists answer; where
    // some nodes are no start, the starts' lists are the shorter walk.
    if (walk.every_start() && (match.where_clause || !walk.lengths_count())) {
      std::optional<CompiledExpression> far_where;
      if (match.where_clause) far_where.emplace(*match.where_clause, runtime);
      return walk.count_per_far_node(far_where ? &*far_where : nullptr);
    }
  }
  std::optional<CompiledExpression> where;
  std::optional<HopEndsWhere> ends;
  if (match.where_clause) {
    const std::optional<std::string>& relationship = chain->chain.front().relationship.variable;
    if (relationship) {
      where.emplace(*match.where_clause, runtime);
      if (!tests_relationship_records(runtime, *where, *relationship)) where.reset();
    }
    if (!where) {
      if (!counts_over_hop_ends(runtime, match)) return std::nullopt;
      std::optional<QueryError> stopped;
      std::optional<HopEndsWhere> made =
          HopEndsWhere::make(runtime, *chain, *match.where_clause, stopped);
      if (stopped) return Result<std::size_t>(std::unexpected(std::move(*stopped)));
      if (!made) return std::nullopt;
      ends.emplace(std::move(*made));
    }
  }
  OneHopWalk walk(runtime, *chain, where ? &*where : nullptr, ends ? &*ends : nullptr);
  if (walk.finds_nothing()) return Result<std::size_t>(0);
  const bool ordered = per_start != nullptr || per_far != nullptr;
  if (walk.lengths_count() && per_far == nullptr) {
    if (!ordered && walk.every_start()) {
      return Result<std::size_t>(runtime.storage().relationship_count());
    }
    return walk.count_lengths(per_start);
  }
  if (!ordered && (walk.every_start() || ends)) {
    if (ends && walk.few_starts_pass()) {
      Result<std::size_t> counted = walk.count_walking_lists(nullptr, nullptr);
      if (walk.handed_back()) return std::nullopt;
      return counted;
    }
    if (walk.stopped()) return Result<std::size_t>(std::unexpected(walk.take_stop()));
    if (walk.handed_back()) return std::nullopt;
    if (auto counted = walk.count_in_slot_order()) return counted;
    if (walk.handed_back()) return std::nullopt;
  }
  if (per_start != nullptr && per_far == nullptr && match.where_clause &&
      runtime.rules().allows(PlanRule::StartTalliesInSlotOrder)) {
    if (auto counted = walk.count_starts_in_slot_order(*per_start)) return counted;
    if (walk.handed_back()) return std::nullopt;
  }
  Result<std::size_t> counted = walk.count_walking_lists(per_start, per_far);
  if (walk.handed_back()) return std::nullopt;
  return counted;
}

}  // namespace tarn
