// Variable-length steps: following a bound relationship list, and the depth-first search over
// partial paths kept as parent-pointer entries in the chain's arena.
//
// The search pops the newest partial path, records it as a result when it is long enough and
// its node passes, then pushes its extensions in the store's candidate order; so the last
// candidate is explored first and results come in depth-first pre-order. Each partial path is
// one arena entry pointing at its parent, so a path costs one entry however long it is.
#include <algorithm>
#include <new>
#include <unordered_map>

#include "executor/chain_matcher.h"
#include "executor/runtime.h"

namespace tarn {
namespace {

// Partial paths one chain may hold at once before the statement ends as out of memory.
constexpr std::size_t kMaxArenaEntries = std::size_t{1} << 22;
constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

}  // namespace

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
  std::vector<std::uint32_t>& results = results_[step];
  results.clear();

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
  // The ids a popped entry's path holds join the sorted prefix once per pop, so testing its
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

  const auto root = static_cast<std::uint32_t>(arena_.size());
  arena_.push_back(ChainEntry{kNoParent, 0, 0, from});
  auto finish = [&](Result<void> outcome) {
    arena_.resize(base);
    return outcome;
  };
  if (plan.min == 0 && storage_.contains_node(from)) {
    auto passes = plan.node_test.test_stored(from);
    if (!passes) return finish(std::unexpected(std::move(passes.error())));
    if (*passes) results.push_back(root);
  }
  const std::uint32_t shortest_result = std::max<std::uint32_t>(plan.min, 1);
  std::vector<Neighbour>& candidates = neighbours_[step];
  plan.stack.clear();
  plan.stack.push_back(root);
  while (!plan.stack.empty()) {
    if (auto polled = runtime_.poll_interrupt(); !polled) return finish(std::move(polled));
    const std::uint32_t index = plan.stack.back();
    plan.stack.pop_back();
    const ChainEntry entry = arena_[index];
    if (entry.length >= shortest_result) {
      auto passes = plan.node_test.test_stored(entry.node);
      if (!passes) return finish(std::unexpected(std::move(passes.error())));
      if (*passes) results.push_back(index);
    }
    if (entry.length >= plan.max) continue;
    collect_neighbours(storage_, entry.node, plan.relationship->direction, candidates);
    if (!candidates.empty()) take_path_of(index);
    for (const Neighbour& candidate : candidates) {
      if (taken(candidate.relationship)) continue;
      if (!plan.relationship_test.type_passes(candidate.type)) continue;
      auto passes = plan.relationship_test.properties_pass(candidate.relationship);
      if (!passes) return finish(std::unexpected(std::move(passes.error())));
      if (!*passes) continue;
      if (arena_.size() >= kMaxArenaEntries) throw std::bad_alloc();
      plan.stack.push_back(static_cast<std::uint32_t>(arena_.size()));
      arena_.push_back(ChainEntry{index, entry.length + 1, candidate.relationship, candidate.node});
    }
  }
  if (plan.relationship->direction == ast::Direction::Both) dedup_undirected(from, results);

  // Deeper steps search with scratch of their own and truncate the arena back to where they
  // found it, so these results and their entries stand while the rows below them are made.
  const std::optional<NodeId> required = required_node(step);
  for (std::size_t i = 0; i < results.size() && !stopped_; ++i) {
    const std::uint32_t result = results[i];
    const NodeId node = arena_[result].node;
    if (required && *required != node) continue;
    Binding& binding = bindings_[step];
    binding.kind = Binding::Kind::Chain;
    binding.entry = result;
    binding.node = node;
    binding.node_made = false;
    if (auto expanded = expand(step + 1); !expanded) return finish(std::move(expanded));
  }
  return finish({});
}

// Keeps the first result of each undirected key: the two end ids in ascending order and the
// relationship ids in whichever direction reads smaller. Two results share a key only when
// they walk the same relationships in opposite orders between the same ends.
void ChainMatcher::dedup_undirected(NodeId from, std::vector<std::uint32_t>& results) {
  std::vector<std::uint64_t> pool;
  std::unordered_multimap<std::size_t, std::pair<std::size_t, std::size_t>> seen;
  std::vector<std::uint64_t> key;
  std::size_t kept = 0;
  for (std::uint32_t result : results) {
    key.clear();
    const NodeId end = arena_[result].node;
    key.push_back(std::min(from, end));
    key.push_back(std::max(from, end));
    for (std::uint32_t e = result; arena_[e].length > 0; e = arena_[e].parent) {
      key.push_back(arena_[e].relationship);
    }
    // The walk was read backwards; keep whichever of the two orders is smaller.
    auto ids = key.begin() + 2;
    if (std::lexicographical_compare(key.rbegin(), std::make_reverse_iterator(ids), ids,
                                     key.end())) {
      std::reverse(ids, key.end());
    }
    std::size_t hash = key.size();
    for (std::uint64_t part : key) hash = (hash ^ part) * 0x100000001b3ull;
    bool duplicate = false;
    auto [first, last] = seen.equal_range(hash);
    for (auto it = first; it != last && !duplicate; ++it) {
      const auto [offset, size] = it->second;
      duplicate =
          size == key.size() &&
          std::equal(key.begin(), key.end(), pool.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    if (duplicate) continue;
    seen.emplace(hash, std::pair{pool.size(), key.size()});
    pool.insert(pool.end(), key.begin(), key.end());
    results[kept++] = result;
  }
  results.resize(kept);
}

}  // namespace tarn
