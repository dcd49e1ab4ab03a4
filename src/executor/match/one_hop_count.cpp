// Each start node (in the label scan's order, as the matcher takes them) has its outgoing list
// walked, then its incoming list, newest first, as the matcher walks them; an undirected
// pattern takes a self-loop once. The matcher would test the WHERE on the matches in that
// order and stop testing at its first error, which is then the statement's: no other error can
// come from this shape, so the walk may stop there.
#include "executor/match/one_hop_count.h"

#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/match/one_hop_where.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {

std::optional<Result<std::size_t>> count_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 StartCounts* per_start, FarEnds* per_far) {
  if (match.pattern.parts.size() != 1) return std::nullopt;
  const ast::PatternPart& part = match.pattern.parts.front();
  if (part.variable || part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (chain.chain.size() != 1) return std::nullopt;
  const ast::NodePattern& start = chain.start;
  const ast::PatternStep& step = chain.chain.front();
  const ast::RelationshipPattern& relationship = step.relationship;
  if (start.properties || step.node.properties || relationship.properties || relationship.length) {
    return std::nullopt;
  }
  // Variables bound before the MATCH, or named twice, constrain the match: the matcher's work.
  std::vector<const std::string*> names;
  for (const std::optional<std::string>* variable :
       {&start.variable, &relationship.variable, &step.node.variable}) {
    if (!*variable) continue;
    if (runtime.scope().variable(**variable) != nullptr) return std::nullopt;
    for (const std::string* other : names) {
      if (*other == **variable) return std::nullopt;
    }
    names.push_back(&**variable);
  }
  std::optional<OneHopWhere> where;
  if (match.where_clause) {
    if (!relationship.variable) return std::nullopt;
    where = OneHopWhere::of(runtime, *match.where_clause, *relationship.variable);
    if (!where) return std::nullopt;
  }

  const GraphStorage& storage = runtime.storage();
  const TypeFilter types = storage.type_filter(relationship.types);
  std::vector<LabelCode> far_labels;
  for (const std::string& label : step.node.labels) {
    const std::optional<LabelCode> code = storage.find_label(label);
    if (!code) return Result<std::size_t>(0);
    far_labels.push_back(*code);
  }
  // When every live node carries the far end's labels, no entry needs the test.
  if (!far_labels.empty() &&
      storage.label_candidate_count(step.node.labels) == storage.node_count()) {
    far_labels.clear();
  }
  if (types.lets_nothing_through()) return Result<std::size_t>(0);

  // Adjacency entries always lead to live nodes (a node goes only once its relationships
  // have), so the far end needs no liveness test. When every relationship passes the type
  // filter, a walk reads no types: that is a type test's only (random) load.
  const bool every_type = storage.allows_every_relationship(types);
  const ast::Direction direction = relationship.direction;
  const bool every_start = storage.label_candidate_count(start.labels) == storage.node_count();
  // Without a WHERE, a far-end test or a type test, every entry of a list matches, and a
  // directed pattern counts each start node's list by its length.
  const bool lengths_count = !where && every_type && far_labels.empty() &&
                             direction != ast::Direction::Both && per_far == nullptr;
  if (lengths_count && per_start == nullptr && every_start) {
    return Result<std::size_t>(storage.relationship_count());
  }

  std::optional<QueryError> error;
  // Whether the WHERE holds for the relationship with these properties; false after its
  // error, kept in `error`.
  auto holds_in = [&](const PropertyEntries& block) {
    Result<bool> holds = where->holds(block);
    if (!holds) {
      error = std::move(holds.error());
      return false;
    }
    return *holds;
  };
  // A walk over millions of relationships is steps of the statement, so its caller can stop it.
  std::optional<QueryError> stopped;
  auto going = [&] {
    auto polled = runtime.poll_interrupt();
    if (!polled) [[unlikely]]
      stopped = std::move(polled.error());
    return polled.has_value();
  };
  auto far_end = [&](Slot node) {
    for (LabelCode code : far_labels) {
      if (!storage.node_has_label_at(node, code)) return false;
    }
    return true;
  };
  if (per_start == nullptr && per_far == nullptr && every_start) {
    // Every node starts, and a count alone needs no order: the records in slot order (one
    // after another, not one random load each), each relationship taken once for each way
    // round it matches. Only an error needs the walk's order (its first error wins), so after
    // one the ordered walk below runs instead.
    std::size_t counted = 0;
    if (where && far_labels.empty()) {
      // Each relationship of a passing type matches once from each end the pattern may start
      // at (a self-loop once): the loop is the property test.
      const bool both = direction == ast::Direction::Both;
      storage.for_each_relationship_entries_at([&](
          Slot, Slot from, Slot to, TypeCode type,
          const PropertyEntries& block) __attribute__((always_inline)) {
        if (!going()) return false;
        if (!every_type && !types.allows(type)) return true;
        const StoredTruth truth = where->truth(block);
        if (truth == StoredTruth::True) {
          counted += both && from != to ? 2 : 1;
        } else if (truth == StoredTruth::Undecided && !error) [[unlikely]] {
          // After an error nothing counted matters: the walk below runs instead. The block is
          // handed on as a copy, so that the loop's own stays in registers.
          const PropertyEntries undecided = block;
          if (holds_in(undecided)) counted += both && from != to ? 2 : 1;
        }
        return true;
      });
    } else {
      storage.for_each_relationship_entries_at(
          [&](Slot, Slot from, Slot to, TypeCode type, const PropertyEntries& block) {
            if (!going()) return false;
            if (error || (!every_type && !types.allows(type))) return true;
            std::size_t ways = 0;
            if (direction != ast::Direction::Incoming && far_end(to)) ++ways;
            if (direction != ast::Direction::Outgoing &&
                (direction == ast::Direction::Incoming || from != to) && far_end(from)) {
              ++ways;
            }
            if (ways != 0 && (!where || holds_in(block))) counted += ways;
            return true;
          });
    }
    if (stopped) return Result<std::size_t>(std::unexpected(std::move(*stopped)));
    if (!error) return Result<std::size_t>(counted);
    error.reset();
  }

  const std::vector<NodeId> candidates = storage.nodes_with_labels(start.labels);
  std::vector<Slot> slots;
  slots.reserve(candidates.size());
  for (NodeId id : candidates) slots.push_back(storage.slot_of_node(id));
  // Each block starts loading some nodes ahead, so the loads overlap with the walks before.
  constexpr std::size_t kPrefetchDistance = 16;
  auto prefetch = [&](std::size_t i) {
    if (i + kPrefetchDistance < slots.size()) {
      storage.prefetch_relationships_at(slots[i + kPrefetchDistance]);
    }
  };
  std::size_t passed = 0;
  if (lengths_count) {
    const bool outgoing = direction == ast::Direction::Outgoing;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!going()) return Result<std::size_t>(std::unexpected(std::move(*stopped)));
      if (i + kPrefetchDistance < slots.size()) {
        storage.prefetch_adjacency_at(slots[i + kPrefetchDistance]);
      }
      const std::uint64_t length =
          outgoing ? storage.out_degree_at(slots[i]) : storage.in_degree_at(slots[i]);
      passed += length;
      if (per_start != nullptr && length != 0) {
        per_start->add(candidates[i], slots[i], length);
      }
    }
    return Result<std::size_t>(passed);
  }

  // A stop ends the walk as an error does, at the end of the node's list.
  auto visit = [&](const GraphStorage::EntryAt& entry) {
    if (error) return;
    if (!going()) {
      error = std::move(stopped);
      return;
    }
    if (!every_type && !types.allows(entry.type)) return;
    if (!far_end(entry.neighbour)) return;
    if (!where || (!error && holds_in(storage.relationship_properties_at(entry.relationship)))) {
      ++passed;
      if (per_far != nullptr) per_far->add(entry.neighbour);
    }
  };
  auto walk = [&](Slot node, bool outgoing, auto&& each) {
    if (every_type) {
      storage.for_each_untyped_entry_at(node, outgoing, each);
    } else {
      storage.for_each_entry_at(node, outgoing, each);
    }
  };
  for (std::size_t i = 0; i < slots.size() && !error; ++i) {
    prefetch(i);
    const Slot node = slots[i];
    const std::size_t before = passed;
    if (direction != ast::Direction::Incoming) walk(node, true, visit);
    if (direction != ast::Direction::Outgoing) {
      walk(node, false, [&](const GraphStorage::EntryAt& entry) {
        // A self-loop is in both lists; an undirected pattern takes it once.
        if (direction == ast::Direction::Both && entry.neighbour == node) return;
        visit(entry);
      });
    }
    if (per_start != nullptr && passed != before && !error) {
      per_start->add(candidates[i], node, passed - before);
    }
  }
  if (error) return Result<std::size_t>(std::unexpected(std::move(*error)));
  return Result<std::size_t>(passed);
}

}  // namespace tarn
