// The near node's conjuncts are decided over its label's columns a run at a time as the label
// is walked, the far node's once for the whole count into a bit per node slot (hop_node_test.h).
// Nothing can fail, so the order the pairs are met in changes nothing but the additions'.
#include "executor/match/pattern_join_count.h"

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
#include "executor/match/counted_match.h"
#include "executor/match/hop_node_test.h"
#include "executor/match/store_direction.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/pattern_predicate_join.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/project/projection.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "graph/property_column.h"
#include "graph/storage.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// The walk starts from the near node, the first part unless only the second has conjuncts of
// its own; the far node is the one its lists reach.
constexpr int kNear = 0;
constexpr int kFar = 1;

struct Layout {
  std::array<const ast::NodePattern*, 2> nodes{};
  std::array<std::vector<const ast::Expression*>, 2> own;
  const ast::RelationshipPattern* hop = nullptr;
  ast::Direction from_near = ast::Direction::Both;  // the hop read from the near node
};

bool is_bare(const ast::NodePattern& node) { return node.labels.empty() && !node.properties; }

// The lone node of a part: named, labels only.
const ast::NodePattern* lone_node(const ast::PatternPart& part) {
  const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
  if (part.variable || chain == nullptr || !chain->chain.empty() || !chain->start.variable ||
      chain->start.properties) {
    return nullptr;
  }
  return &chain->start;
}

std::optional<Layout> layout_of(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (!match.where_clause || match.pattern.parts.size() != 2 ||
      !unconnected_chains(match.pattern)) {
    return std::nullopt;
  }
  Layout layout;
  const Frame scope(runtime.scope());
  BoundNames bound(&scope);
  for (int role : {kNear, kFar}) {
    const ast::PatternPart& part = match.pattern.parts[static_cast<std::size_t>(role)];
    layout.nodes[role] = lone_node(part);
    if (layout.nodes[role] == nullptr || scope.variable(*layout.nodes[role]->variable) != nullptr) {
      return std::nullopt;
    }
    bound.bind_chain(std::get<ast::PatternChain>(part.element.value), part.variable);
  }
  if (!cannot_fail(*match.where_clause, bound, runtime)) return std::nullopt;
  const std::string& near = *layout.nodes[kNear]->variable;
  const std::string& far = *layout.nodes[kFar]->variable;
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(*match.where_clause, conjuncts);
  for (const ast::Expression* conjunct : conjuncts) {
    if (const ast::PatternChain* hop = pattern_predicate_hop(*conjunct)) {
      const std::string& from = *hop->start.variable;
      const std::string& to = *hop->chain.front().node.variable;
      const ast::RelationshipPattern& relationship = hop->chain.front().relationship;
      if ((from == near && to == far) || (from == far && to == near)) {
        if (layout.hop != nullptr || relationship.variable || relationship.properties ||
            !is_bare(hop->start) || !is_bare(hop->chain.front().node)) {
          return std::nullopt;
        }
        layout.hop = &relationship;
        layout.from_near =
            from == near ? relationship.direction : turned_round(relationship.direction);
        continue;
      }
    }
    const CompiledExpression compiled(*conjunct, runtime);
    const std::string* variable = compiled.record_variable();
    if (variable == nullptr || (*variable != near && *variable != far)) return std::nullopt;
    // A bound `v.key` name would be read in place of the property.
    for (const std::string& column : compiled.record_columns()) {
      if (scope.variable(column) != nullptr) return std::nullopt;
    }
    layout.own[*variable == near ? kNear : kFar].push_back(conjunct);
  }
  if (layout.hop == nullptr) return std::nullopt;
  // The pairs are the same read from either end: walk from the part whose own conjuncts may
  // leave few nodes to walk, the other decided once into its bits.
  if (layout.own[kNear].empty() && !layout.own[kFar].empty()) {
    std::swap(layout.nodes[kNear], layout.nodes[kFar]);
    std::swap(layout.own[kNear], layout.own[kFar]);
    layout.from_near = turned_round(layout.from_near);
  }
  return layout;
}

// The node `count(DISTINCT v)` counts, one of the two; none for any other item.
const std::string* distinct_counted(const ast::Expression& written, const Layout& layout) {
  const auto* call = without_brackets(written).as<ast::FunctionCall>();
  if (call == nullptr || !call->distinct || !call->namespace_parts.empty() ||
      call->arguments.size() != 1 || unicode_lower(call->name) != "count") {
    return nullptr;
  }
  const auto* variable = without_brackets(call->arguments.front()).as<ast::Variable>();
  if (variable == nullptr) return nullptr;
  for (const ast::NodePattern* node : layout.nodes) {
    if (*node->variable == variable->name) return &*node->variable;
  }
  return nullptr;
}

bool counts_only(const ast::MatchClause& match, const ast::Projection& projection,
                 const Layout& layout) {
  if (projection.has_star || is_star_only(projection) || projection.distinct ||
      projection.order_by || projection.skip || projection.limit) {
    return false;
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  return std::ranges::all_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
    return is_plain_count(item.expression, bound) ||
           distinct_counted(item.expression, layout) != nullptr;
  });
}

// What the walk counts: the pairs, the near nodes with a pair, the far nodes with one.
struct Counts {
  std::size_t pairs = 0;
  std::size_t near = 0;
  std::size_t far = 0;
};

class PatternJoinCount {
 public:
  PatternJoinCount(StatementRuntime& runtime, const Layout& layout)
      : runtime_(runtime), storage_(runtime.storage()), layout_(layout) {}

  // The tests planned; false where the count is left to the clause loop (then `stopped_` may
  // hold the statement's stop).
  bool plan() {
    std::size_t reads = 0;
    for (const auto& own : layout_.own) {
      for (const ast::Expression* conjunct : own) reads += property_reads(*conjunct);
    }
    // Every column asked for must stay live while the count runs.
    if (reads > kMaxColumns) return false;
    const Proceed proceed = [this] {
      auto polled = runtime_.poll_interrupt();
      if (!polled) stopped_ = std::move(polled.error());
      return polled.has_value();
    };
    for (int role : {kNear, kFar}) {
      for (const ast::Expression* conjunct : layout_.own[role]) {
        const CompiledExpression& compiled =
            *compiled_.emplace_back(std::make_unique<CompiledExpression>(*conjunct, runtime_));
        std::optional<ColumnPredicate> predicate =
            ColumnPredicate::over(compiled, storage_, layout_.nodes[role]->labels, proceed);
        if (!predicate) return false;
        predicates_[role].push_back(std::move(*predicate));
      }
    }
    const std::vector<std::string>& far_labels = layout_.nodes[kFar]->labels;
    if (predicates_[kFar].empty() &&
        (far_labels.empty() ||
         storage_.label_candidate_count(far_labels) == storage_.node_count())) {
      return true;
    }
    return far_test_.make_bits(storage_, far_labels, predicates_[kFar]);
  }

  // None where a stored value left a conjunct to the evaluator.
  std::optional<Result<Counts>> count(bool keeps_far) {
    Counts counts;
    const TypeFilter types = storage_.type_filter(layout_.hop->types);
    if (types.lets_nothing_through()) return Result<Counts>(counts);
    const bool typed = !storage_.allows_every_relationship(types);
    const bool outgoing = layout_.from_near != ast::Direction::Incoming;
    const bool incoming = layout_.from_near != ast::Direction::Outgoing;
    // A neighbour is counted once per near node however many relationships lead to it: the
    // predicate is true or false per pair.
    std::vector<std::uint32_t> seen(storage_.node_slot_count(), 0);
    std::vector<std::uint64_t> far_met;
    if (keeps_far) far_met.assign(storage_.node_slot_count() / 64 + 1, 0);
    std::uint32_t stamp = 0;
    std::array<StoredTruth, GraphStorage::kSlotRun> passes;
    bool undecided = false;
    const auto count_run = [&](std::span<const Slot> run) {
      if (!decide_all(predicates_[kNear], run, passes.data())) {
        undecided = true;
        return false;
      }
      std::uint64_t steps = run.size();
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (passes[i] != StoredTruth::True) continue;
        ++stamp;
        std::size_t found = 0;
        const auto meet = [&](const GraphStorage::EntryAt& entry) {
          if ((typed && !types.allows(entry.type)) || seen[entry.neighbour] == stamp) return true;
          seen[entry.neighbour] = stamp;
          if (!far_test_.test(entry.neighbour)) return true;
          ++found;
          if (keeps_far)
            far_met[entry.neighbour / 64] |= std::uint64_t{1} << (entry.neighbour % 64);
          return true;
        };
        if (outgoing) steps += storage_.walk_entries_at(run[i], true, typed, 0, meet);
        if (incoming) steps += storage_.walk_entries_at(run[i], false, typed, 0, meet);
        counts.pairs += found;
        counts.near += found > 0 ? 1 : 0;
      }
      const auto polled = runtime_.poll_interrupt(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, UINT32_MAX)));
      if (!polled) {
        stopped_ = std::move(polled.error());
        return false;
      }
      return true;
    };
    storage_.for_each_node_slot_run_with_labels(layout_.nodes[kNear]->labels, count_run);
    if (stopped_) return std::unexpected(std::move(*stopped_));
    if (undecided || far_test_.undecided()) return std::nullopt;
    for (const std::uint64_t word : far_met)
      counts.far += static_cast<std::size_t>(std::popcount(word));
    return Result<Counts>(counts);
  }

  std::optional<QueryError>& stopped() { return stopped_; }

 private:
  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const Layout& layout_;
  // The predicates' expressions, which they read in place.
  std::vector<std::unique_ptr<CompiledExpression>> compiled_;
  std::array<std::vector<ColumnPredicate>, 2> predicates_;
  HopNodeTest far_test_;
  std::optional<QueryError> stopped_;
};

}  // namespace

bool counts_pattern_join(StatementRuntime& runtime, const ast::MatchClause& match,
                         const ast::Projection& projection) {
  const std::optional<Layout> layout = layout_of(runtime, match);
  return layout && counts_only(match, projection, *layout);
}

std::optional<Result<QueryRows>> count_pattern_join(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection) {
  const std::optional<Layout> layout = layout_of(runtime, match);
  if (!layout || !counts_only(match, projection, *layout)) return std::nullopt;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  const bool keeps_far = std::ranges::any_of(items, [&](const ast::ProjectionItem& item) {
    const std::string* counted = distinct_counted(item.expression, *layout);
    return counted != nullptr && *counted == *layout->nodes[kFar]->variable;
  });
  PatternJoinCount count(runtime, *layout);
  if (!count.plan()) {
    if (count.stopped()) return std::unexpected(std::move(*count.stopped()));
    return std::nullopt;
  }
  std::optional<Result<Counts>> counted = count.count(keeps_far);
  if (!counted) return std::nullopt;
  if (!*counted) return std::unexpected(std::move(counted->error()));
  std::vector<std::size_t> values;
  for (const ast::ProjectionItem& item : items) {
    const std::string* distinct = distinct_counted(item.expression, *layout);
    if (distinct == nullptr) {
      values.push_back((*counted)->pairs);
    } else {
      values.push_back(*distinct == *layout->nodes[kNear]->variable ? (*counted)->near
                                                                    : (*counted)->far);
    }
  }
  return counts_row(projection, values);
}

}  // namespace tarn
