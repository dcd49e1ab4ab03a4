// Variable-length steps: following a bound relationship list, and the depth-first search over
// partial paths kept as parent-pointer entries in the chain's arena.
//
// The search takes a partial path, makes its rows when it is long enough and its node passes,
// then lists its extensions in the store's candidate order and takes them from the last one
// back; so results come in depth-first pre-order, the last candidate first. Only the path being
// extended stands in the arena (one entry per relationship, pointing at its parent), with the
// extensions still to take at each of its nodes: memory grows with the path's length and the
// candidates along it, not with the number of paths.
#include <algorithm>
#include <new>

#include "ast/expression.h"
#include "executor/eval/evaluator.h"
#include "executor/match/chain_matcher.h"
#include "executor/plan/planner.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Partial paths one chain may hold at once before the statement ends as out of memory; also
// the partial paths one search may take while its caller keeps the rows it makes, so that a
// search whose rows would outgrow memory ends long before they do.
constexpr std::size_t kMaxArenaEntries = std::size_t{1} << 22;
constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

}  // namespace

bool ChainMatcher::filter_path_relationships(const CompiledExpression& where) {
  std::optional<PathRelationshipFilters> planned =
      plan_path_relationship_filters(runtime_, chain_, path_variable_, where.expression(), frame_);
  if (!planned) return false;
  for (const PathRelationshipFilter& taken : planned->filters) {
    CompiledExpression compiled(*taken.predicate, runtime_);
    const std::string* record = compiled.record_variable();
    const bool reads_record = record != nullptr && *record == taken.variable;
    relationship_filters_.push_back(RelationshipFilter{taken.step, taken.predicate, taken.variable,
                                                       std::move(compiled), reads_record});
    steps_[taken.step].relationships_filtered = true;
  }
  // The conjuncts left, ANDed again in their order.
  if (planned->rest.empty()) return true;
  ast::Expression rest = *planned->rest.front();
  for (std::size_t i = 1; i < planned->rest.size(); ++i) {
    rest = ast::BinaryOp{std::move(rest), ast::BinaryOperator::And, *planned->rest[i]};
  }
  rest_where_text_ = std::make_shared<const ast::Expression>(std::move(rest));
  rest_where_.emplace(*rest_where_text_, runtime_);
  return true;
}

Result<bool> ChainMatcher::relationship_passes(std::size_t step, RelationshipId id) {
  for (const RelationshipFilter& filter : relationship_filters_) {
    if (filter.step != step) continue;
    std::optional<bool> holds;
    if (filter.reads_record) {
      holds = filter.compiled.test_record(storage_.relationship_property_block(id));
    }
    if (!holds) {
      const Value relationship = relationship_of(id);
      const Frame frame(frame_, filter.variable, relationship);
      auto value = runtime_.evaluator().evaluate(*filter.predicate, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      holds = is_truthy(*value);
    }
    if (!*holds) return false;
  }
  return true;
}

Result<void> ChainMatcher::expand_variable(std::size_t step) {
  StepPlan& plan = steps_[step];
  if (plan.relationship->variable) {
    // A variable already bound to a list of relationships is followed instead of searched.
    if (plan.relationship_holder.kind == Holder::Kind::List) {
      std::vector<Value> list;
      append_step_relationships(static_cast<std::size_t>(plan.relationship_holder.step), list);
      if (!list.empty()) return follow_bound_list(step, list);
    } else if (plan.relationship_holder.kind == Holder::Kind::None && !plan.context_list.empty()) {
      return follow_bound_list(step, plan.context_list);
    }
  }
  return search(step, node_at(static_cast<int>(step) - 1));
}

Result<void> ChainMatcher::follow_bound_list(std::size_t step, const std::vector<Value>& list) {
  StepPlan& plan = steps_[step];
  NodeId current = node_at(static_cast<int>(step) - 1);
  for (const Value& value : list) {
    const RelationshipValue& relationship = *value.as_relationship();
    const bool forward = relationship.start_node_id == current;
    const bool backward = relationship.end_node_id == current;
    switch (plan.relationship->direction) {
      case ast::Direction::Outgoing:
        if (!forward) return {};
        current = relationship.end_node_id;
        break;
      case ast::Direction::Incoming:
        if (!backward) return {};
        current = relationship.start_node_id;
        break;
      case ast::Direction::Both:
        if (forward) {
          current = relationship.end_node_id;
        } else if (backward) {
          current = relationship.start_node_id;
        } else {
          return {};
        }
        break;
    }
  }
  if (!storage_.contains_node(current)) return {};
  auto passes = plan.node_test.test_stored(current);
  if (!passes) return std::unexpected(std::move(passes.error()));
  if (!*passes) return {};
  if (auto required = required_node(step); required && *required != current) return {};
  Binding& binding = bindings_[step];
  binding.kind = Binding::Kind::List;
  binding.list = list;
  binding.node = current;
  binding.node_made = false;
  return expand(step + 1);
}

Result<void> ChainMatcher::search(std::size_t step, NodeId from) {
  StepPlan& plan = steps_[step];
  const std::size_t base = arena_.size();

  // Relationships earlier steps took and relationships later steps must take.
  plan.used.clear();
  for (std::size_t j = 0; j < step; ++j) {
    if (bindings_[j].kind == Binding::Kind::Single) {
      plan.used.push_back(bindings_[j].relationship);
      continue;
    }
    if (bindings_[j].kind == Binding::Kind::Chain) {
      for (std::uint32_t e = bindings_[j].entry; arena_[e].length > 0; e = arena_[e].parent) {
        plan.used.push_back(arena_[e].relationship);
      }
      continue;
    }
    for (const Value& value : bindings_[j].list) plan.used.push_back(value.as_relationship()->id);
  }
  plan.used.insert(plan.used.end(), plan.later_bound.begin(), plan.later_bound.end());
  const std::size_t prefix_used = plan.used.size();
  std::sort(plan.used.begin(), plan.used.end());
  // The ids an opened entry's path holds join the sorted prefix once per entry, so testing its
  // candidates costs a binary search instead of a walk up the arena per candidate.
  auto take_path_of = [&](std::uint32_t entry) {
    plan.used.resize(prefix_used);
    for (std::uint32_t e = entry; arena_[e].length > 0; e = arena_[e].parent) {
      plan.used.push_back(arena_[e].relationship);
    }
    std::sort(plan.used.begin() + static_cast<std::ptrdiff_t>(prefix_used), plan.used.end());
  };
  auto taken = [&](RelationshipId id) {
    const auto path_begin = plan.used.begin() + static_cast<std::ptrdiff_t>(prefix_used);
    return std::binary_search(plan.used.begin(), path_begin, id) ||
           std::binary_search(path_begin, plan.used.end(), id);
  };

  const std::size_t frontier_base = plan.frontier.size();
  const std::size_t levels_base = plan.levels.size();
  auto finish = [&](Result<void> outcome) {
    arena_.resize(base);
    plan.frontier.resize(frontier_base);
    plan.levels.resize(levels_base);
    return outcome;
  };

  // A result's rows are made as it is found. The collecting order would finish this search
  // before making any, so a failure below it waits until the search has ended well: a search
  // failure comes first. After it no further result is expanded.
  const std::optional<NodeId> required = required_node(step);
  std::optional<QueryError> deeper_failure;
  auto found = [&](std::uint32_t entry) -> Result<void> {
    if (deeper_failure || stopped_) return {};
    const NodeId node = arena_[entry].node;
    if (required && *required != node) return {};
    if (plan.relationship->direction == ast::Direction::Both && reverse_found_first(entry)) {
      return {};
    }
    Binding& binding = bindings_[step];
    binding.kind = Binding::Kind::Chain;
    binding.entry = entry;
    binding.node = node;
    binding.node_made = false;
    auto expanded = expand(step + 1);
    if (expanded) return {};
    if (expanded.error().kind() == QueryErrorKind::Interrupted) return expanded;
    deeper_failure = std::move(expanded.error());
    return {};
  };

  const auto root = static_cast<std::uint32_t>(arena_.size());
  arena_.push_back(ChainEntry{kNoParent, 0, 0, from});
  if (plan.min == 0 && storage_.contains_node(from)) {
    auto passes = plan.node_test.test_stored(from);
    if (!passes) return finish(std::unexpected(std::move(passes.error())));
    if (*passes) {
      if (auto outcome = found(root); !outcome) return finish(std::move(outcome));
    }
  }
  const std::uint32_t shortest_result = std::max<std::uint32_t>(plan.min, 1);
  std::vector<Neighbour>& candidates = neighbours_[step];
  // An entry is tested as a result, then the candidates it may extend by go on the frontier,
  // in the store's order, with a level that takes them from the last one back.
  auto open = [&](std::uint32_t index) -> Result<void> {
    const ChainEntry entry = arena_[index];
    if (entry.length >= shortest_result) {
      auto passes = plan.node_test.test_stored(entry.node);
      if (!passes) return std::unexpected(std::move(passes.error()));
      if (*passes) {
        if (auto outcome = found(index); !outcome) return outcome;
      }
    }
    const auto first = static_cast<std::uint32_t>(plan.frontier.size());
    if (entry.length < plan.max) {
      collect_neighbours(storage_, entry.node, plan.relationship->direction, candidates);
      if (!candidates.empty()) take_path_of(index);
      // Written in place: the frontier is sized for every candidate, then cut to those kept.
      std::size_t kept = first;
      plan.frontier.resize(first + candidates.size());
      for (const Neighbour& candidate : candidates) {
        if (taken(candidate.relationship)) continue;
        if (!plan.relationship_test.type_passes(candidate.type)) continue;
        auto passes = plan.relationship_test.properties_pass(candidate.relationship);
        if (!passes) return std::unexpected(std::move(passes.error()));
        if (*passes && plan.relationships_filtered) {
          // A path through a relationship the WHERE's quantifier fails on cannot pass.
          passes = relationship_passes(step, candidate.relationship);
          if (!passes) return std::unexpected(std::move(passes.error()));
        }
        if (*passes) plan.frontier[kept++] = candidate;
      }
      plan.frontier.resize(kept);
    }
    if (plan.frontier.size() == first) {
      // Nothing extends it: it leaves the path at once (the root stays until the end).
      if (index != root) arena_.resize(index);
      return {};
    }
    plan.levels.push_back(
        SearchLevel{index, first, static_cast<std::uint32_t>(plan.frontier.size())});
    return {};
  };

  std::size_t taken_paths = 0;
  if (auto opened = open(root); !opened) return finish(std::move(opened));
  while (plan.levels.size() > levels_base && !stopped_) {
    if (auto polled = runtime_.poll_interrupt(); !polled) return finish(std::move(polled));
    SearchLevel& level = plan.levels.back();
    if (level.next == level.first) {
      // Every extension of this entry is done: it leaves the path.
      arena_.resize(level.entry);
      plan.frontier.resize(level.first);
      plan.levels.pop_back();
      continue;
    }
    const Neighbour candidate = plan.frontier[--level.next];
    const std::uint32_t parent = level.entry;
    if (arena_.size() >= kMaxArenaEntries || (row_budget_ && ++taken_paths >= kMaxArenaEntries)) {
      throw std::bad_alloc();
    }
    const auto index = static_cast<std::uint32_t>(arena_.size());
    arena_.push_back(
        ChainEntry{parent, arena_[parent].length + 1, candidate.relationship, candidate.node});
    if (auto opened = open(index); !opened) return finish(std::move(opened));
  }
  if (deeper_failure) return finish(std::unexpected(std::move(*deeper_failure)));
  return finish({});
}

// An undirected walk and the same relationships walked the other way round share one result:
// the one the search meets first. The reverse of a walk from the step's start begins there too
// only when it leads back to the same end (a cycle, or parallel relationships between the two
// ends); then both are results, and the search, visiting the candidates of a node from the last
// one back, meets first the one whose first relationship comes later in the start's candidates.
bool ChainMatcher::reverse_found_first(std::uint32_t entry) {
  const std::uint32_t length = arena_[entry].length;
  if (length < 2) return false;
  // The walk's nodes n0..nk and relationships r1..rk (relationship i joins nodes i-1 and i).
  std::vector<NodeId>& nodes = walk_nodes_;
  std::vector<RelationshipId>& relationships = walk_relationships_;
  nodes.assign(length + 1, 0);
  relationships.assign(length, 0);
  std::uint32_t e = entry;
  for (std::uint32_t i = length; i > 0; --i, e = arena_[e].parent) {
    nodes[i] = arena_[e].node;
    relationships[i - 1] = arena_[e].relationship;
  }
  nodes[0] = arena_[e].node;
  NodeId current = nodes[0];
  for (std::uint32_t i = length; i > 0; --i) {
    if (current == nodes[i - 1]) {
      current = nodes[i];
    } else if (current == nodes[i]) {
      current = nodes[i - 1];
    } else {
      return false;
    }
  }
  if (current != nodes[length]) return false;
  // No relationship repeats, so the two walks part at their first step.
  std::vector<Neighbour>& around = walk_neighbours_;
  collect_neighbours(storage_, nodes[0], ast::Direction::Both, around);
  std::size_t mine = 0;
  std::size_t reversed = 0;
  for (std::size_t i = 0; i < around.size(); ++i) {
    if (around[i].relationship == relationships.front()) mine = i;
    if (around[i].relationship == relationships.back()) reversed = i;
  }
  return reversed > mine;
}

}  // namespace tarn
