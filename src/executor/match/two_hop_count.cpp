// The WHERE's conjuncts are sorted by the nodes they read. One that reads a single node is
// decided over that node's label a run at a time (column_predicate.h): the start's as its label
// is walked, the middle and far node's once for the whole count, into a bit per node slot. One
// that reads two nodes, or that the columns cannot decide, is tested on each pair as the walk
// meets it, from the nodes' stored entries (hop_ends_where.h). None can fail, so the order in
// which the matches are met changes nothing but the order of the additions.
#include "executor/match/two_hop_count.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ast/statement.h"
#include "executor/compiled/column_predicate.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/match/hop_ends_where.h"
#include "executor/match/hop_node_test.h"
#include "executor/match/store_direction.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "graph/property_column.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// The chain's nodes by role.
constexpr int kStart = 0;
constexpr int kMiddle = 1;
constexpr int kFar = 2;

// The middle node of a `*2` step: anonymous, unlabelled.
const ast::NodePattern kAnonymousNode{};

// A conjunct of the WHERE and the roles of the nodes it reads (a bit per role).
struct Conjunct {
  const ast::Expression* expression = nullptr;
  unsigned reads = 0;
};

const ast::NodePattern& node_of(const TwoHopChain& chain, int role) {
  if (role == kStart) return *chain.start;
  if (role == kMiddle) return chain.middle != nullptr ? *chain.middle : kAnonymousNode;
  return *chain.far;
}

// The roles whose nodes `expression` reads, or none when it reads any other name. A closing
// chain's far node is its start.
std::optional<unsigned> roles_read(const TwoHopChain& chain, const ast::Expression& expression) {
  std::vector<std::string> names;
  if (!collect_read_names(expression, names, ReadWalk::WithCalls)) return std::nullopt;
  unsigned reads = 0;
  for (const std::string& name : names) {
    bool known = false;
    for (int role = kStart; role <= kFar; ++role) {
      const std::optional<std::string>& variable = node_of(chain, role).variable;
      if (!variable) continue;
      // `v.key` names stand beside the variable they read.
      if (name == *variable || (name.size() > variable->size() && name.starts_with(*variable) &&
                                name[variable->size()] == '.')) {
        reads |= 1u << role;
        known = true;
        break;
      }
    }
    if (!known) return std::nullopt;
  }
  return reads;
}

// The two roles a conjunct is tested over as a pair: those it reads, made up to two.
std::pair<int, int> pair_roles(unsigned reads) {
  if ((reads & (1u << kFar)) != 0) {
    if ((reads & (1u << kStart)) != 0) return {kStart, kFar};
    return {kMiddle, kFar};
  }
  return {kStart, kMiddle};
}

// The one-hop chain `(x)-->(y)` a pair conjunct is decided over (hop_ends_where.h).
ast::PatternChain pair_chain(const TwoHopChain& chain, std::pair<int, int> roles) {
  ast::PatternChain pair;
  pair.start = node_of(chain, roles.first);
  ast::PatternStep step;
  step.relationship.direction = ast::Direction::Outgoing;
  step.node = node_of(chain, roles.second);
  pair.chain.push_back(std::move(step));
  return pair;
}

// The WHERE's conjuncts with what each reads; none where one fits no pair.
std::optional<std::vector<Conjunct>> where_conjuncts(StatementRuntime& runtime,
                                                     const TwoHopChain& chain,
                                                     const ast::MatchClause& match) {
  std::vector<Conjunct> conjuncts;
  if (!match.where_clause) return conjuncts;
  std::vector<const ast::Expression*> parts;
  collect_conjuncts(*match.where_clause, parts);
  for (const ast::Expression* part : parts) {
    const std::optional<unsigned> reads = roles_read(chain, *part);
    if (!reads || std::popcount(*reads) > 2) return std::nullopt;
    if (!where_of_hop_ends(runtime, pair_chain(chain, pair_roles(*reads)), *part)) {
      return std::nullopt;
    }
    conjuncts.push_back({part, *reads});
  }
  return conjuncts;
}

// A conjunct tested on a pair of the match's nodes.
struct PairTest {
  HopEndsWhere where;
  int start_role;
  int far_role;
};

class TwoHopCount {
 public:
  TwoHopCount(StatementRuntime& runtime, const TwoHopChain& chain)
      : runtime_(runtime), storage_(runtime.storage()), chain_(chain) {}

  // Plans the tests; false where the count must be left to the matcher (then `stopped_` may
  // hold the statement's stop).
  bool plan(const std::vector<Conjunct>& conjuncts) {
    std::size_t reads = 0;
    for (const Conjunct& conjunct : conjuncts) reads += property_reads(*conjunct.expression);
    // Every column asked for must stay live while the count runs.
    if (reads > kMaxColumns) return false;
    const Proceed proceed = [this] {
      auto polled = runtime_.poll_interrupt();
      if (!polled) stopped_ = std::move(polled.error());
      return polled.has_value();
    };
    std::array<std::vector<const ast::Expression*>, 3> single;
    for (const Conjunct& conjunct : conjuncts) {
      if (std::popcount(conjunct.reads) == 1) {
        const int role = std::countr_zero(conjunct.reads);
        const CompiledExpression& compiled = *compiled_.emplace_back(
            std::make_unique<CompiledExpression>(*conjunct.expression, runtime_));
        std::optional<ColumnPredicate> predicate =
            ColumnPredicate::over(compiled, storage_, node_of(chain_, role).labels, proceed);
        if (stopped_) return false;
        if (predicate) {
          predicates_[role].push_back(std::move(*predicate));
          if (const std::optional<std::string>& variable = node_of(chain_, role).variable;
              !equated_[role] && variable) {
            equated_[role] = equated_property(runtime_, *conjunct.expression, *variable);
          }
          continue;
        }
      }
      const std::pair<int, int> roles = pair_roles(conjunct.reads);
      std::optional<HopEndsWhere> where =
          HopEndsWhere::make(runtime_, pair_chain(chain_, roles), *conjunct.expression, stopped_);
      if (!where) return false;
      auto& tests = roles.second == kFar ? far_tests_ : middle_tests_;
      tests.push_back(PairTest{std::move(*where), roles.first, roles.second});
    }
    return true;
  }

  // How the middle and far node are tested, once the starts are known: each node met where
  // the starts the index found are few beside the nodes a role's bits would be worked out over.
  bool plan_node_tests() { return node_test(kMiddle, middle_test_) && node_test(kFar, far_test_); }

  std::optional<Result<std::size_t>> count() {
    const TypeFilter first_types = storage_.type_filter(chain_.first->types);
    const TypeFilter second_types = storage_.type_filter(chain_.second->types);
    if (first_types.lets_nothing_through() || second_types.lets_nothing_through()) {
      return Result<std::size_t>(0);
    }
    first_typed_ = !storage_.allows_every_relationship(first_types);
    second_typed_ = !storage_.allows_every_relationship(second_types);
    first_out_ = chain_.first->direction == ast::Direction::Outgoing;
    second_out_ = chain_.second->direction == ast::Direction::Outgoing;
    std::array<StoredTruth, GraphStorage::kSlotRun> passes;
    std::size_t total = 0;
    bool undecided = false;
    const auto count_run = [&](std::span<const Slot> run) {
      if (!decide_all(predicates_[kStart], run, passes.data())) {
        undecided = true;
        return false;
      }
      std::uint64_t steps = run.size();
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (passes[i] != StoredTruth::True) continue;
        const std::optional<std::size_t> from_start =
            count_from(run[i], first_types, second_types, steps);
        if (!from_start) {
          undecided = true;
          return false;
        }
        total += *from_start;
      }
      const auto polled = runtime_.poll_interrupt(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, UINT32_MAX)));
      if (!polled) {
        stopped_ = std::move(polled.error());
        return false;
      }
      return true;
    };
    if (sought_) {
      for (std::size_t at = 0; at < sought_->size(); at += GraphStorage::kSlotRun) {
        const std::size_t size = std::min(GraphStorage::kSlotRun, sought_->size() - at);
        if (!count_run(std::span<const Slot>(sought_->data() + at, size))) break;
      }
    } else {
      storage_.for_each_node_slot_run_with_labels(chain_.start->labels, count_run);
    }
    if (stopped_) return std::unexpected(std::move(*stopped_));
    if (undecided || middle_test_.undecided() || far_test_.undecided()) return std::nullopt;
    return Result<std::size_t>(total);
  }

  // where-index-seek: the starts are the nodes the index finds for the value a WHERE conjunct
  // equates the start's property with (none for a null or NaN, which `=` makes no match of),
  // in the label's order; a value the index does not decide leaves the label walked.
  bool seek_starts(const ast::MatchClause& match) {
    const std::vector<WhereSeek> seeks = plan_where_seeks(runtime_, match, false);
    if (seeks.empty()) return true;
    const Frame base(runtime_.scope());
    const Row unit{empty_schema(), {}};
    const std::optional<StartSeek> seek =
        evaluate_where_seeks(runtime_, seeks, 1, Frame(base, unit)).front().start;
    if (!seek) return true;
    std::vector<Slot>& sought = sought_.emplace();
    if (equals_nothing(seek->wanted)) return true;
    std::optional<std::vector<Slot>> found =
        index_slots(chain_.start->labels, {seek->key, seek->wanted});
    if (!found) return false;
    sought = std::move(*found);
    return true;
  }

  std::optional<QueryError>& stopped() { return stopped_; }

 private:
  // The role's test; every node passing where its labels hold every live node and no predicate
  // tests it. A closing chain's far node is tested on the start, by its labels. A label no node
  // carries takes the bits, which its walk leaves clear.
  bool node_test(int role, HopNodeTest& test) {
    const ast::NodePattern& node = node_of(chain_, role);
    const std::vector<ColumnPredicate>& predicates = predicates_[role];
    const std::uint64_t candidates = storage_.label_candidate_count(node.labels);
    if (predicates.empty() && (node.labels.empty() || candidates == storage_.node_count())) {
      return true;
    }
    if (sought_ && sought_->size() * kStartsPerBits < candidates &&
        test.test_each_met(storage_, node.labels, predicates)) {
      return true;
    }
    if (equated_[role] && !node.labels.empty()) {
      return found_bits(node.labels, *equated_[role], predicates, test);
    }
    return test.make_bits(storage_, node.labels, predicates);
  }

  // The bits of a role one of whose predicates equates a property with a constant, over the
  // nodes the index finds for it (none for a null or NaN, which `=` makes no match of).
  bool found_bits(const std::vector<std::string>& labels,
                  const std::pair<std::string_view, Value>& equated,
                  const std::vector<ColumnPredicate>& predicates, HopNodeTest& test) {
    std::vector<Slot> slots;
    if (!equals_nothing(equated.second)) {
      const std::optional<std::vector<Slot>> found = index_slots(labels, equated);
      if (!found) return false;
      slots = std::move(*found);
    }
    return test.make_bits_over(storage_, slots, predicates);
  }

  // The slots of the nodes of `labels` whose property equals the value, in the label's order;
  // none where the statement was stopped meanwhile.
  std::optional<std::vector<Slot>> index_slots(const std::vector<std::string>& labels,
                                               const std::pair<std::string_view, Value>& equated) {
    return slots_where_equal(storage_, labels, equated, [this] {
      auto polled = runtime_.poll_interrupt();
      if (!polled) stopped_ = std::move(polled.error());
      return polled.has_value();
    });
  }

  // Whether every pair test holds over the match's nodes in `slots`; none where one failed.
  static std::optional<bool> pairs_hold(std::vector<PairTest>& tests,
                                        const std::array<Slot, 3>& slots) {
    for (PairTest& test : tests) {
      const std::optional<bool> held =
          test.where.holds(slots[test.start_role], PropertyEntries(), slots[test.far_role]);
      if (!held || !*held) return held;
    }
    return true;
  }

  // The matches from the start in `start`; none where a test could not answer.
  std::optional<std::size_t> count_from(Slot start, const TypeFilter& first_types,
                                        const TypeFilter& second_types, std::uint64_t& steps) {
    if (chain_.closing && !far_test_.test(start)) return 0;
    std::array<Slot, 3> slots{start, kNoSlot, start};
    // Where nothing tests the second relationship or the far node, the middle node's list
    // length counts them.
    const bool counts_by_degree =
        !chain_.closing && !second_typed_ && far_test_.passes_every() && far_tests_.empty();
    std::size_t total = 0;
    bool failed = false;
    bool back_listed = false;
    storage_.walk_entries_at(
        start, first_out_, first_typed_, 0, [&](const GraphStorage::EntryAt& first) {
          ++steps;
          if (first_typed_ && !first_types.allows(first.type)) return true;
          if (!middle_test_.test(first.neighbour)) return true;
          slots[kMiddle] = first.neighbour;
          if (!middle_tests_.empty()) {
            const std::optional<bool> held = pairs_hold(middle_tests_, slots);
            if (!held) {
              failed = true;
              return false;
            }
            if (!*held) return true;
          }
          if (chain_.closing) {
            if (!back_listed) {
              list_back(start, second_types, steps);
              back_listed = true;
            }
            total += back_.count(first.neighbour, first.relationship);
            return true;
          }
          if (counts_by_degree) {
            // Every entry of the middle node's list is a second relationship but the first
            // itself, which that list holds where the hops meet there or the first is a loop.
            const std::uint32_t degree = second_out_ ? storage_.out_degree_at(first.neighbour)
                                                     : storage_.in_degree_at(first.neighbour);
            const bool holds_first = second_out_ != first_out_ || first.neighbour == start;
            total += degree - (holds_first ? 1 : 0);
            return true;
          }
          storage_.walk_entries_at(first.neighbour, second_out_, second_typed_, 0,
                                   [&](const GraphStorage::EntryAt& second) {
                                     ++steps;
                                     if (second.relationship == first.relationship ||
                                         (second_typed_ && !second_types.allows(second.type)) ||
                                         !far_test_.test(second.neighbour)) {
                                       return true;
                                     }
                                     if (!far_tests_.empty()) {
                                       slots[kFar] = second.neighbour;
                                       const std::optional<bool> far_held =
                                           pairs_hold(far_tests_, slots);
                                       if (!far_held) {
                                         failed = true;
                                         return false;
                                       }
                                       if (!*far_held) return true;
                                     }
                                     ++total;
                                     return true;
                                   });
          return !failed;
        });
    if (failed) return std::nullopt;
    return total;
  }

  // A closing chain's second relationships seen from the start: the entries of its list
  // opposite the second step's direction that pass the second step's types, by their far
  // node; sorted when long, so each middle node finds its own by a binary search.
  void list_back(Slot start, const TypeFilter& second_types, std::uint64_t& steps) {
    back_.clear();
    storage_.walk_entries_at(start, !second_out_, second_typed_, 0,
                             [&](const GraphStorage::EntryAt& entry) {
                               if (!second_typed_ || second_types.allows(entry.type)) {
                                 back_.add(entry.neighbour, entry.relationship);
                               }
                               return true;
                             });
    steps += back_.size();
    back_.settle();
  }

  // Starts the index found, each with its walks, cost about what this many nodes' bits cost.
  static constexpr std::uint64_t kStartsPerBits = 64;

  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const TwoHopChain& chain_;
  // The predicates' expressions, which they read in place.
  std::vector<std::unique_ptr<CompiledExpression>> compiled_;
  std::array<std::vector<ColumnPredicate>, 3> predicates_;
  // By role, a predicate's `v.k = c`, whose nodes the index finds.
  std::array<std::optional<std::pair<std::string_view, Value>>, 3> equated_;
  std::vector<PairTest> middle_tests_;  // over the start and middle node
  std::vector<PairTest> far_tests_;     // over the far node and one other
  HopNodeTest middle_test_;
  HopNodeTest far_test_;
  std::optional<std::vector<Slot>> sought_;  // the starts the index found, where it was asked
  BackEntries back_;
  bool first_typed_ = false;
  bool second_typed_ = false;
  bool first_out_ = true;
  bool second_out_ = true;
  std::optional<QueryError> stopped_;
};

}  // namespace

std::optional<TwoHopChain> two_hop_chain(StatementRuntime& runtime, const ast::MatchClause& match,
                                         bool fixed_length) {
  if (match.pattern.parts.size() != 1) return std::nullopt;
  const ast::PatternPart& part = match.pattern.parts.front();
  if (part.variable || part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
  const auto& pattern = std::get<ast::PatternChain>(part.element.value);
  TwoHopChain chain;
  chain.start = &pattern.start;
  const auto directed = [](const ast::RelationshipPattern& relationship) {
    return !relationship.properties && relationship.direction != ast::Direction::Both;
  };
  if (pattern.chain.size() == 2) {
    chain.first = &pattern.chain[0].relationship;
    chain.second = &pattern.chain[1].relationship;
    chain.middle = &pattern.chain[0].node;
    chain.far = &pattern.chain[1].node;
    if (chain.first->length || chain.second->length) return std::nullopt;
  } else if (pattern.chain.size() == 1 && fixed_length) {
    const ast::RelationshipPattern& step = pattern.chain[0].relationship;
    if (!step.length || step.length->min != 2u || step.length->max != 2u) return std::nullopt;
    chain.first = chain.second = &step;
    chain.far = &pattern.chain[0].node;
    chain.fixed_length = true;
  } else {
    return std::nullopt;
  }
  if (!directed(*chain.first) || !directed(*chain.second)) return std::nullopt;
  for (const ast::NodePattern* node : {chain.start, chain.middle, chain.far}) {
    if (node != nullptr && node->properties) return std::nullopt;
  }
  // Variables bound before the MATCH, or named twice (but for a far node naming the start),
  // constrain the match: the matcher's work.
  chain.closing = chain.start->variable && chain.far->variable == chain.start->variable;
  std::vector<const std::string*> names;
  for (const std::optional<std::string>* variable :
       {&chain.start->variable, &chain.first->variable,
        chain.middle != nullptr ? &chain.middle->variable : nullptr,
        chain.fixed_length ? nullptr : &chain.second->variable,
        chain.closing ? nullptr : &chain.far->variable}) {
    if (variable == nullptr || !*variable) continue;
    if (runtime.scope().variable(**variable) != nullptr) return std::nullopt;
    if (std::ranges::any_of(names, [&](const std::string* name) { return *name == **variable; })) {
      return std::nullopt;
    }
    names.push_back(&**variable);
  }
  return chain;
}

std::optional<TwoHopChain> counts_two_hops(StatementRuntime& runtime, const ast::MatchClause& match,
                                           bool fixed_length) {
  std::optional<TwoHopChain> chain = two_hop_chain(runtime, match, fixed_length);
  if (chain && !where_conjuncts(runtime, *chain, match)) return std::nullopt;
  return chain;
}

std::optional<Result<std::size_t>> count_two_hops(StatementRuntime& runtime,
                                                  const ast::MatchClause& match,
                                                  bool fixed_length) {
  const std::optional<TwoHopChain> chain = two_hop_chain(runtime, match, fixed_length);
  if (!chain) return std::nullopt;
  const std::optional<std::vector<Conjunct>> conjuncts = where_conjuncts(runtime, *chain, match);
  if (!conjuncts) return std::nullopt;
  // The count of `written`'s matches, none where its tests are left to the matcher.
  const auto count_of = [&](const TwoHopChain& shape, const std::vector<Conjunct>& tests,
                            const ast::MatchClause& written) -> std::optional<Result<std::size_t>> {
    TwoHopCount count(runtime, shape);
    if (!count.plan(tests) || !count.seek_starts(written) || !count.plan_node_tests()) {
      if (count.stopped()) return std::unexpected(std::move(*count.stopped()));
      return std::nullopt;
    }
    return count.count();
  };
  // The walk goes from the start: where only the far node is tested alone, the same matches
  // read from the far node walk only from those that pass.
  const auto tests_alone = [&](int role) {
    return std::ranges::any_of(
        *conjuncts, [&](const Conjunct& conjunct) { return conjunct.reads == 1u << role; });
  };
  if (!chain->closing && tests_alone(kFar) && !tests_alone(kStart)) {
    const ast::MatchClause turned = turned_round(match);
    const std::optional<TwoHopChain> turned_chain = two_hop_chain(runtime, turned, fixed_length);
    const std::optional<std::vector<Conjunct>> turned_conjuncts =
        turned_chain ? where_conjuncts(runtime, *turned_chain, turned) : std::nullopt;
    if (turned_conjuncts) {
      if (std::optional<Result<std::size_t>> counted =
              count_of(*turned_chain, *turned_conjuncts, turned)) {
        return counted;
      }
    }
  }
  return count_of(*chain, *conjuncts, match);
}

}  // namespace tarn
