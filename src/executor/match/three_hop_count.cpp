// Nodes n0 -r1- n1 -r2- n2 -r3- n3. L(n1) is the set of first relationships that reach n1 from a
// passing start, R(n2) the set of third relationships that leave n2 for a passing far node.
// For one second relationship r2 from n1 to n2, the matches through it are the pairs (x, y) of
// L(n1) x R(n2) with x != r2, y != r2 and x != y:
//
//   (|L| - [r2 in L]) * (|R| - [r2 in R]) - |L ∩ R without r2|
//
// r2 lies in L(n1) only where n1's list toward the start holds it (the first hop runs against
// the second, or r2 is a self-loop) and its other end passes as a start; likewise for R. A
// relationship in both L(n1) and R(n2) joins n1 and n2 (n0 = n2 and n3 = n1), which the first
// and third hops can both take only when they run the same way; or, where r2 is a self-loop
// (n1 = n2), it is any relationship of n1 both hops take. The conjuncts read one node each and
// cannot fail, so the order in which the matches are met changes nothing.
#include "executor/match/three_hop_count.h"

#include <algorithm>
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
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/runtime.h"
#include "graph/property_column.h"
#include "graph/storage.h"

namespace tarn {
namespace {

constexpr int kStart = 0;
constexpr int kFar = 3;

// A conjunct of the WHERE and the role of the one node it reads.
struct Conjunct {
  const ast::Expression* expression = nullptr;
  int role = 0;
};

// The role of the one node `expression` reads (the start for none), or none when it reads any
// other name or more than one of the chain's nodes.
std::optional<int> role_read(const ThreeHopChain& chain, const ast::Expression& expression) {
  std::vector<std::string> names;
  if (!collect_read_names(expression, names, ReadWalk::WithCalls)) return std::nullopt;
  std::optional<int> read;
  for (const std::string& name : names) {
    std::optional<int> role;
    for (int at = kStart; at <= kFar; ++at) {
      const std::optional<std::string>& variable = chain.nodes[at]->variable;
      // `v.key` names stand beside the variable they read.
      if (variable &&
          (name == *variable || (name.size() > variable->size() && name.starts_with(*variable) &&
                                 name[variable->size()] == '.'))) {
        role = at;
        break;
      }
    }
    if (!role || (read && *read != *role)) return std::nullopt;
    read = role;
  }
  // A conjunct of constants alone is decided with the start's.
  return read.value_or(kStart);
}

// The one-hop chain `(v)-->()` a conjunct of v alone is checked over (hop_ends_where.h).
ast::PatternChain lone_node_chain(const ast::NodePattern& node) {
  ast::PatternChain chain;
  chain.start = node;
  ast::PatternStep step;
  step.relationship.direction = ast::Direction::Outgoing;
  chain.chain.push_back(std::move(step));
  return chain;
}

std::optional<std::vector<Conjunct>> where_conjuncts(StatementRuntime& runtime,
                                                     const ThreeHopChain& chain,
                                                     const ast::MatchClause& match) {
  std::vector<Conjunct> conjuncts;
  if (!match.where_clause) return conjuncts;
  std::vector<const ast::Expression*> parts;
  collect_conjuncts(*match.where_clause, parts);
  for (const ast::Expression* part : parts) {
    const std::optional<int> role = role_read(chain, *part);
    if (!role || !where_of_hop_ends(runtime, lone_node_chain(*chain.nodes[*role]), *part)) {
      return std::nullopt;
    }
    conjuncts.push_back({part, *role});
  }
  return conjuncts;
}

std::optional<ThreeHopChain> three_hop_chain(StatementRuntime& runtime,
                                             const ast::MatchClause& match) {
  if (match.pattern.parts.size() != 1) return std::nullopt;
  const ast::PatternPart& part = match.pattern.parts.front();
  if (part.variable || part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
  const auto& pattern = std::get<ast::PatternChain>(part.element.value);
  if (pattern.chain.size() != 3) return std::nullopt;
  ThreeHopChain chain;
  chain.nodes[0] = &pattern.start;
  for (std::size_t hop = 0; hop < 3; ++hop) {
    const ast::RelationshipPattern& relationship = pattern.chain[hop].relationship;
    if (relationship.properties || relationship.length ||
        relationship.direction == ast::Direction::Both) {
      return std::nullopt;
    }
    chain.hops[hop] = &relationship;
    chain.nodes[hop + 1] = &pattern.chain[hop].node;
  }
  // Variables bound before the MATCH, or named twice, constrain the match: the matcher's work.
  std::vector<const std::string*> names;
  const auto distinct = [&](const std::optional<std::string>& variable) {
    if (!variable) return true;
    if (runtime.scope().variable(*variable) != nullptr) return false;
    if (std::ranges::any_of(names, [&](const std::string* name) { return *name == *variable; })) {
      return false;
    }
    names.push_back(&*variable);
    return true;
  };
  for (const ast::NodePattern* node : chain.nodes) {
    if (node->properties || !distinct(node->variable)) return std::nullopt;
  }
  for (const ast::RelationshipPattern* hop : chain.hops) {
    if (!distinct(hop->variable)) return std::nullopt;
  }
  return chain;
}

class ThreeHopCount {
 public:
  ThreeHopCount(StatementRuntime& runtime, const ThreeHopChain& chain)
      : runtime_(runtime), storage_(runtime.storage()), chain_(chain) {}

  // Compiles each conjunct into its node's predicates; false where the count must be left to
  // the matcher (then `stopped_` may hold the statement's stop).
  bool plan(const std::vector<Conjunct>& conjuncts) {
    std::size_t reads = 0;
    for (const Conjunct& conjunct : conjuncts) reads += property_reads(*conjunct.expression);
    // Every column asked for must stay live while the count runs.
    if (reads > kMaxColumns) return false;
    const Proceed proceed = [this] { return proceed_(); };
    for (const Conjunct& conjunct : conjuncts) {
      const ast::NodePattern& node = *chain_.nodes[conjunct.role];
      const CompiledExpression& compiled = *compiled_.emplace_back(
          std::make_unique<CompiledExpression>(*conjunct.expression, runtime_));
      std::optional<ColumnPredicate> predicate =
          ColumnPredicate::over(compiled, storage_, node.labels, proceed);
      if (!predicate) return false;
      predicates_[conjunct.role].push_back(std::move(*predicate));
      if (!equated_[conjunct.role] && node.variable) {
        equated_[conjunct.role] = equated_property(runtime_, *conjunct.expression, *node.variable);
      }
    }
    return true;
  }

  // The nodes' tests: the ends' bits with the list of their passing nodes, which the walks
  // start from; the middle nodes' bits where a label or predicate tests them. False where a
  // predicate left a node to the evaluator or the statement was stopped.
  bool plan_node_tests() {
    for (int role = kStart; role <= kFar; ++role) {
      const ast::NodePattern& node = *chain_.nodes[role];
      const std::vector<ColumnPredicate>& predicates = predicates_[role];
      HopNodeTest& test = tests_[role];
      const bool end = role == kStart || role == kFar;
      if (end) {
        test.keep_passing();
      } else if (predicates.empty() &&
                 (node.labels.empty() ||
                  storage_.label_candidate_count(node.labels) == storage_.node_count())) {
        continue;
      }
      bool made = false;
      if (equated_[role] && !node.labels.empty()) {
        std::vector<Slot> slots;
        if (!equals_nothing(equated_[role]->second)) {
          std::optional<std::vector<Slot>> found = slots_where_equal(
              storage_, node.labels, *equated_[role], [this] { return proceed_(); });
          if (!found) return false;
          slots = std::move(*found);
        }
        made = test.make_bits_over(storage_, slots, predicates);
      } else {
        made = test.make_bits(storage_, node.labels, predicates);
      }
      if (!made || stopped_) return false;
    }
    return true;
  }

  std::optional<Result<std::size_t>> count() {
    for (std::size_t hop = 0; hop < 3; ++hop) {
      types_[hop] = storage_.type_filter(chain_.hops[hop]->types);
      if (types_[hop].lets_nothing_through()) return Result<std::size_t>(0);
      typed_[hop] = !storage_.allows_every_relationship(types_[hop]);
      out_[hop] = chain_.hops[hop]->direction == ast::Direction::Outgoing;
    }
    any_typed_ = typed_[0] || typed_[1] || typed_[2];
    const Slot slots = storage_.node_slot_count();
    left_.assign(slots, 0);
    right_.assign(slots, 0);
    std::vector<Slot> middles;
    // L: from each passing start along the first hop.
    if (!each_polled(tests_[kStart].passing(), [&](Slot start) {
          storage_.walk_entries_at(start, out_[0], typed_[0], 0,
                                   [&](const GraphStorage::EntryAt& first) {
                                     ++steps_;
                                     if (fits(0, first.type) && tests_[1].test(first.neighbour) &&
                                         left_[first.neighbour]++ == 0) {
                                       middles.push_back(first.neighbour);
                                     }
                                     return true;
                                   });
        })) {
      return std::unexpected(std::move(*stopped_));
    }
    // R: from each passing far node back along the third hop.
    if (!each_polled(tests_[kFar].passing(), [&](Slot far) {
          storage_.walk_entries_at(far, !out_[2], typed_[2], 0,
                                   [&](const GraphStorage::EntryAt& third) {
                                     ++steps_;
                                     if (fits(2, third.type) && tests_[2].test(third.neighbour)) {
                                       ++right_[third.neighbour];
                                     }
                                     return true;
                                   });
        })) {
      return std::unexpected(std::move(*stopped_));
    }
    std::uint64_t total = 0;
    if (!each_polled(middles, [&](Slot middle) { total += count_through(middle); })) {
      return std::unexpected(std::move(*stopped_));
    }
    return Result<std::size_t>(static_cast<std::size_t>(total));
  }

  std::optional<QueryError>& stopped() { return stopped_; }

 private:
  bool proceed_() {
    auto polled = runtime_.poll_interrupt();
    if (!polled) stopped_ = std::move(polled.error());
    return polled.has_value();
  }

  bool fits(std::size_t hop, TypeCode type) const {
    return !typed_[hop] || types_[hop].allows(type);
  }

  // `visit(slot)` for each of `slots`, the interrupt polled once per run with the steps the
  // walks took; false where the statement was stopped.
  template <class Visit>
  bool each_polled(const std::vector<Slot>& slots, Visit&& visit) {
    for (std::size_t at = 0; at < slots.size(); ++at) {
      visit(slots[at]);
      if ((at + 1) % GraphStorage::kSlotRun == 0 || at + 1 == slots.size()) {
        const auto polled = runtime_.poll_interrupt(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(steps_ + GraphStorage::kSlotRun, UINT32_MAX)));
        steps_ = 0;
        if (!polled) {
          stopped_ = std::move(polled.error());
          return false;
        }
      }
    }
    return true;
  }

  // The matches whose second relationship leaves `middle` (n1, with |L| > 0).
  std::uint64_t count_through(Slot middle) {
    const std::uint64_t left = left_[middle];
    const bool middle_is_far = tests_[kFar].test(middle);
    // Only then may a relationship of L(n1) be one of R(n2), n2 != n1.
    const bool overlaps = out_[0] == out_[2] && middle_is_far;
    bool listed = false;
    std::uint64_t total = 0;
    storage_.walk_entries_at(
        middle, out_[1], any_typed_, 0, [&](const GraphStorage::EntryAt& second) {
          ++steps_;
          if (!fits(1, second.type)) return true;
          const Slot next = second.neighbour;
          const std::uint64_t right = right_[next];
          if (right == 0) return true;
          if (next == middle) {
            total += count_through_loop(middle, second, left, right);
            return true;
          }
          const bool next_starts = tests_[kStart].test(next);
          const std::uint64_t in_left = out_[1] != out_[0] && fits(0, second.type) && next_starts;
          const std::uint64_t in_right =
              out_[2] != out_[1] && fits(2, second.type) && middle_is_far;
          std::uint64_t both = 0;
          if (overlaps && next_starts) {
            if (!listed) list_back(middle);
            listed = true;
            both = back_.count(next, second.relationship);
          }
          total += (left - in_left) * (right - in_right) - both;
          return true;
        });
    return total;
  }

  // The same for a second relationship that is a self-loop of `middle` (n1 = n2).
  std::uint64_t count_through_loop(Slot middle, const GraphStorage::EntryAt& loop,
                                   std::uint64_t left, std::uint64_t right) {
    const std::uint64_t in_left = fits(0, loop.type) && tests_[kStart].test(middle);
    const std::uint64_t in_right = fits(2, loop.type) && tests_[kFar].test(middle);
    // A relationship both the first and the third hop take at n1: any of the list where both
    // read the one list, else a self-loop, which lies in both.
    const bool one_list = !out_[0] == out_[2];
    std::uint64_t both = 0;
    storage_.walk_entries_at(
        middle, !out_[0], any_typed_, 0, [&](const GraphStorage::EntryAt& entry) {
          ++steps_;
          both += entry.relationship != loop.relationship &&
                  (one_list || entry.neighbour == middle) && fits(0, entry.type) &&
                  fits(2, entry.type) && tests_[kStart].test(entry.neighbour) &&
                  tests_[kFar].test(entry.neighbour);
          return true;
        });
    return (left - in_left) * (right - in_right) - both;
  }

  // n1's relationships that both the first and the third hop may take toward n2 != n1: the
  // entries of its list toward the start of types both hops take, whose other end passes as a
  // start, by that end; sorted when long, so each n2 finds its own by a binary search.
  void list_back(Slot middle) {
    back_.clear();
    storage_.walk_entries_at(
        middle, !out_[0], typed_[0] || typed_[2], 0, [&](const GraphStorage::EntryAt& entry) {
          ++steps_;
          if (fits(0, entry.type) && fits(2, entry.type) && tests_[kStart].test(entry.neighbour)) {
            back_.add(entry.neighbour, entry.relationship);
          }
          return true;
        });
    back_.settle();
  }

  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const ThreeHopChain& chain_;
  // The predicates' expressions, which they read in place.
  std::vector<std::unique_ptr<CompiledExpression>> compiled_;
  std::array<std::vector<ColumnPredicate>, 4> predicates_;
  // By role, a predicate's `v.k = c`, whose nodes the index finds.
  std::array<std::optional<std::pair<std::string_view, Value>>, 4> equated_;
  std::array<HopNodeTest, 4> tests_;
  std::array<TypeFilter, 3> types_{TypeFilter::any(), TypeFilter::any(), TypeFilter::any()};
  std::array<bool, 3> typed_{};
  std::array<bool, 3> out_{};
  bool any_typed_ = false;
  // By node slot: |L| of a second node, |R| of a third.
  std::vector<std::uint32_t> left_;
  std::vector<std::uint32_t> right_;
  BackEntries back_;
  std::uint64_t steps_ = 0;
  std::optional<QueryError> stopped_;
};

}  // namespace

std::optional<ThreeHopChain> counts_three_hops(StatementRuntime& runtime,
                                               const ast::MatchClause& match) {
  std::optional<ThreeHopChain> chain = three_hop_chain(runtime, match);
  if (chain && !where_conjuncts(runtime, *chain, match)) return std::nullopt;
  return chain;
}

std::optional<Result<std::size_t>> count_three_hops(StatementRuntime& runtime,
                                                    const ast::MatchClause& match) {
  const std::optional<ThreeHopChain> chain = three_hop_chain(runtime, match);
  if (!chain) return std::nullopt;
  const std::optional<std::vector<Conjunct>> conjuncts = where_conjuncts(runtime, *chain, match);
  if (!conjuncts) return std::nullopt;
  ThreeHopCount count(runtime, *chain);
  if (!count.plan(*conjuncts) || !count.plan_node_tests()) {
    if (count.stopped()) return std::unexpected(std::move(*count.stopped()));
    return std::nullopt;
  }
  return count.count();
}

}  // namespace tarn
