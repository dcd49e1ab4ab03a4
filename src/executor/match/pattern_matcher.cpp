// Pattern parts, shortest-path parts and the join of a pattern's parts.
#include "executor/match/pattern_matcher.h"

#include <algorithm>
#include <optional>
#include <set>

#include "ast/pattern.h"
#include "executor/match/chain_matcher.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/part_filters.h"
#include "executor/plan/planner.h"
#include "executor/plan/shortest_path_rule.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/runtime.h"
#include "graph/stored_values.h"

namespace tarn {
namespace {

QueryError invalid_shortest_path_element() {
  return QueryError::internal("Invalid shortest path element");
}

QueryError shortest_path_without_relationship() {
  return QueryError(QueryErrorKind::PathError, "shortestPath requires at least one relationship");
}

// The candidate rows of a node pattern alone: a chain without steps, its node sought as
// `seek` says.
Result<std::vector<Row>> node_rows(StatementRuntime& runtime, const ast::NodePattern& node,
                                   const Frame& frame, const std::optional<StartSeek>& seek) {
  static const std::optional<std::string> no_path;
  ast::PatternChain chain{node, {}};
  ChainMatcher matcher(runtime, chain, no_path, frame);
  matcher.seek_start(seek);
  return matcher.run();
}

// The node where a row's match ends: `__last_node__`, else the first column holding a node.
const NodeValue* last_node_of_row(const Row& row) {
  if (const Value* last = row.find(kLastNodeColumn); last != nullptr && last->as_node()) {
    return last->as_node();
  }
  for (const Value& value : row.values) {
    if (const NodeValue* node = value.as_node()) return node;
  }
  return nullptr;
}

Value path_from_store(const GraphStorage& storage, const StoredPath& stored) {
  PathValue path;
  path.nodes = node_values_from_stored(stored.nodes);
  path.relationships = relationship_values_from_stored(storage, stored.relationships);
  return Value::path(std::move(path));
}

// An undirected way from a node back to itself is found once each way round; keeps the first,
// as an undirected variable-length step does.
void drop_reversed_cycles(std::vector<StoredPath>& paths) {
  std::set<std::vector<RelationshipId>> reversed_kept;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::vector<RelationshipId> ids;
    ids.reserve(paths[i].relationships.size());
    for (const StoredRelationship& relationship : paths[i].relationships) {
      ids.push_back(relationship.id);
    }
    if (reversed_kept.contains(ids)) continue;
    std::reverse(ids.begin(), ids.end());
    reversed_kept.insert(std::move(ids));
    if (kept != i) paths[kept] = std::move(paths[i]);
    ++kept;
  }
  paths.resize(kept);
}

// Whether `row` agrees with `left` on every visible column both hold, as the join compares.
bool agrees_with(const Row& left, const Row& row) {
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    const std::string& name = row.schema->names()[i];
    if (is_hidden_column(name)) continue;
    const Value* mine = left.find(name);
    if (mine != nullptr && !value_equals(*mine, row.values[i])) return false;
  }
  return true;
}

// A shortest-path part: the end node patterns give the ends, and the relationship pattern what
// lies between them. No relationship variable is bound. A chain of several steps has no one
// relationship pattern: it is searched along outgoing relationships of any type.
//
// With `left`, the rows of the parts before it, each left row is joined at once with the paths
// between the ends that agree with it, and the joined rows come back: the rows the join of all
// the part's rows would give, in the same order, with only those ends searched. With `seeks`,
// the ends' candidates are sought (where-index-seek).
Result<std::vector<Row>> shortest_path_rows(StatementRuntime& runtime, const ast::PatternPart& part,
                                            bool all, const Frame& frame,
                                            const std::vector<Row>* left = nullptr,
                                            const PartSeeks* seeks = nullptr) {
  const ast::PatternElement& inner =
      all ? *std::get<ast::AllShortestPaths>(part.element.value).element
          : *std::get<ast::ShortestPath>(part.element.value).element;
  const auto* chain = std::get_if<ast::PatternChain>(&inner.value);
  if (chain == nullptr) return std::unexpected(invalid_shortest_path_element());
  if (chain->chain.empty()) return std::unexpected(shortest_path_without_relationship());
  static const PartSeeks no_seeks;
  const PartSeeks& sought = seeks != nullptr ? *seeks : no_seeks;
  auto starts = node_rows(runtime, chain->start, frame, sought.start);
  if (!starts) return starts;
  auto ends = node_rows(runtime, chain->chain.back().node, frame, sought.far_end);
  if (!ends) return ends;
  const GraphStorage& storage = runtime.storage();
  std::optional<ShortestPathRule> one_step;
  if (chain->chain.size() == 1) one_step.emplace(runtime, chain->chain.front().relationship, frame);
  PathRule rule = one_step ? one_step->rule() : PathRule{};
  // One search over a big graph runs for seconds: its steps are the statement's, so that the
  // caller can stop it there.
  std::optional<QueryError> stopped;
  rule.proceed = [&runtime, &stopped] {
    auto polled = runtime.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  const bool undirected = rule.direction == Direction::Both;
  auto paths_between = [&](const std::vector<const Row*>& from_rows,
                           const std::vector<const Row*>& to_rows,
                           std::vector<Row>& rows) -> Result<void> {
    for (const Row* start : from_rows) {
      const NodeValue* from = last_node_of_row(*start);
      if (from == nullptr) continue;
      for (const Row* end : to_rows) {
        const NodeValue* to = last_node_of_row(*end);
        if (to == nullptr) continue;
        if (auto polled = runtime.poll_interrupt(); !polled) return polled;
        std::vector<StoredPath> paths;
        if (all) {
          paths = storage.all_shortest_paths(from->id, to->id, rule);
          if (undirected && from->id == to->id) drop_reversed_cycles(paths);
        } else if (auto path = storage.shortest_path(from->id, to->id, rule)) {
          paths.push_back(std::move(*path));
        }
        if (stopped) return std::unexpected(std::move(*stopped));
        if (one_step && one_step->error()) return std::unexpected(std::move(*one_step->error()));
        for (const StoredPath& path : paths) {
          Row row = *start;
          for (std::size_t i = 0; i < end->values.size(); ++i) {
            insert_value(row, end->schema->names()[i], end->values[i]);
          }
          if (part.variable) insert_value(row, *part.variable, path_from_store(storage, path));
          rows.push_back(std::move(row));
        }
      }
    }
    return {};
  };
  auto agreeing = [](const std::vector<Row>& rows, const Row* with) {
    std::vector<const Row*> kept;
    for (const Row& row : rows) {
      if (with == nullptr || agrees_with(*with, row)) kept.push_back(&row);
    }
    return kept;
  };
  if (left == nullptr) {
    std::vector<Row> rows;
    if (auto found = paths_between(agreeing(*starts, nullptr), agreeing(*ends, nullptr), rows);
        !found) {
      return std::unexpected(std::move(found.error()));
    }
    return rows;
  }
  std::vector<Row> joined;
  for (const Row& row : *left) {
    std::vector<Row> rows;
    if (auto found = paths_between(agreeing(*starts, &row), agreeing(*ends, &row), rows); !found) {
      return std::unexpected(std::move(found.error()));
    }
    auto pairs = join_rows({row}, std::move(rows), runtime.interrupt_poll());
    if (!pairs) return pairs;
    joined.insert(joined.end(), std::make_move_iterator(pairs->begin()),
                  std::make_move_iterator(pairs->end()));
  }
  return joined;
}

// Whether the last part of a pattern, a shortest-path part, may search per row of the parts
// before it: an end's variable is a column of every one of those rows, and its relationship
// pattern's properties cannot fail (so the searches skipped, between ends no row joins, could
// not have failed). After it no part is matched, so its rows being empty or not changes nothing.
bool searches_per_left_row(const StatementRuntime& runtime, const ast::PatternPart& part,
                           const Frame& frame, const std::vector<Row>& left) {
  const ast::PatternElement* inner = nullptr;
  if (const auto* one = std::get_if<ast::ShortestPath>(&part.element.value)) {
    inner = one->element.get();
  } else if (const auto* every = std::get_if<ast::AllShortestPaths>(&part.element.value)) {
    inner = every->element.get();
  }
  if (inner == nullptr) return false;
  const auto* chain = std::get_if<ast::PatternChain>(&inner->value);
  if (chain == nullptr || chain->chain.empty()) return false;
  if (!chain_cannot_fail(*chain, BoundNames(&frame), runtime)) return false;
  auto in_every_row = [&](const std::optional<std::string>& variable) {
    return variable && std::ranges::all_of(left, [&](const Row& row) {
             return row.schema->find(*variable) != ColumnSchema::kNoColumn;
           });
  };
  return in_every_row(chain->start.variable) || in_every_row(chain->chain.back().node.variable);
}

Result<std::vector<Row>> part_rows(StatementRuntime& runtime, const ast::PatternPart& part,
                                   const Frame& frame, const PartSeeks* seeks) {
  switch (part.element.kind()) {
    case ast::PatternElementKind::Chain: {
      ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                           frame);
      if (seeks != nullptr) matcher.seek(*seeks);
      return matcher.run();
    }
    case ast::PatternElementKind::ShortestPath:
      return shortest_path_rows(runtime, part, false, frame, nullptr, seeks);
    case ast::PatternElementKind::AllShortestPaths:
      return shortest_path_rows(runtime, part, true, frame, nullptr, seeks);
  }
  return std::unexpected(invalid_shortest_path_element());
}

// Keeps the rows on which every conjunct holds; one that cannot be evaluated keeps its row,
// left to the whole WHERE after the join.
void narrow(StatementRuntime& runtime, const std::vector<const ast::Expression*>& conjuncts,
            const Frame& frame, std::vector<Row>& rows) {
  if (conjuncts.empty()) return;
  std::erase_if(rows, [&](const Row& row) {
    const Frame row_frame(frame, row);
    return std::ranges::any_of(conjuncts, [&](const ast::Expression* conjunct) {
      auto holds = runtime.evaluator().evaluate(*conjunct, row_frame);
      return holds && !is_truthy(*holds);
    });
  });
}

}  // namespace

namespace {

// join-per-left-row: whether a chain part after the first is better matched once per row
// of the parts before it, with the row's nodes bound, than matched whole and joined: it joins
// them by a node, the rows are few beside the walk of its start's label, and its search cannot
// fail (the whole part's search, which the rows then skip, could have met no error). Only
// node names are shared: the join compares them as a bound node is tested.
bool joins_per_left_row(StatementRuntime& runtime, const ast::PatternPart& part, const Frame& frame,
                        const std::vector<Row>& left) {
  const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
  if (!runtime.rules().allows(PlanRule::JoinPerLeftRow) || chain == nullptr || left.empty() ||
      left.front().values.empty() || part.variable) {
    return false;
  }
  const ColumnSchema& columns = *left.front().schema;
  if (!std::ranges::all_of(left, [&](const Row& row) { return row.schema == left.front().schema; }))
    return false;
  bool joined = false;
  auto node = [&](const std::optional<std::string>& name) {
    if (!name) return true;
    const std::size_t column = columns.find(*name);
    if (column == ColumnSchema::kNoColumn) return true;
    joined = true;
    return std::ranges::all_of(
        left, [&](const Row& row) { return row.values[column].as_node() != nullptr; });
  };
  auto unshared = [&](const std::optional<std::string>& name) {
    return !name || columns.find(*name) == ColumnSchema::kNoColumn;
  };
  if (!node(chain->start.variable)) return false;
  for (const ast::PatternStep& step : chain->chain) {
    if (!unshared(step.relationship.variable) || !node(step.node.variable)) return false;
  }
  if (!joined) return false;
  constexpr std::uint64_t kWalkPerRow = 8;
  if (left.size() * kWalkPerRow > runtime.storage().label_candidate_count(chain->start.labels)) {
    return false;
  }
  return chain_cannot_fail(*chain, BoundNames(&frame), runtime);
}

// The join of `left` with the rows of `part` that agree with each: the part matched once per
// left row, that row's columns bound, in the left rows' order. REQUIRES: joins_per_left_row held
// (`left` is not empty, its rows share one schema).
Result<std::vector<Row>> join_per_left_row(StatementRuntime& runtime, const ast::PatternPart& part,
                                           const Frame& frame, const std::vector<Row>& left) {
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  std::vector<Row> joined;
  // One matcher, read again for each row.
  Frame row_frame(frame, left.front());
  ChainMatcher matcher(runtime, chain, part.variable, row_frame);
  for (const Row& row : left) {
    if (&row != &left.front()) {
      row_frame.rebind_row(row);
      matcher.rebind();
    }
    auto rows = matcher.run();
    if (!rows) return rows;
    auto pairs = join_rows({row}, std::move(*rows), runtime.interrupt_poll());
    if (!pairs) return pairs;
    joined.insert(joined.end(), std::make_move_iterator(pairs->begin()),
                  std::make_move_iterator(pairs->end()));
  }
  return joined;
}

// Whether matching the parts from `first` on can meet no error: with no joined row left, the
// parts after one matched per row are then not matched at all.
bool later_parts_cannot_fail(StatementRuntime& runtime, const ast::Pattern& pattern,
                             std::size_t first, const Frame& frame) {
  for (std::size_t i = first; i < pattern.parts.size(); ++i) {
    const auto* chain = std::get_if<ast::PatternChain>(&pattern.parts[i].element.value);
    if (chain == nullptr || !chain_cannot_fail(*chain, BoundNames(&frame), runtime)) return false;
  }
  return true;
}

}  // namespace

Result<std::vector<Row>> match_pattern(StatementRuntime& runtime, const ast::Pattern& pattern,
                                       const Frame& frame, bool optional,
                                       const PartFilters* filters,
                                       const std::vector<PartSeeks>* seeks) {
  std::vector<Row> accumulated = unit_rows();
  for (std::size_t i = 0; i < pattern.parts.size(); ++i) {
    const ast::PatternPart& part = pattern.parts[i];
    if (may_search_shortest_path_per_row(runtime, pattern, i, optional, filters) &&
        searches_per_left_row(runtime, part, frame, accumulated)) {
      return shortest_path_rows(runtime, part,
                                part.element.kind() == ast::PatternElementKind::AllShortestPaths,
                                frame, &accumulated);
    }
    const PartSeeks* part_seeks = seeks != nullptr ? &(*seeks)[i] : nullptr;
    if (!optional && i > 0 && (filters == nullptr || filters->conjuncts[i].empty()) &&
        (part_seeks == nullptr || (!part_seeks->start && !part_seeks->far_end)) &&
        joins_per_left_row(runtime, part, frame, accumulated) &&
        later_parts_cannot_fail(runtime, pattern, i + 1, frame)) {
      auto joined = join_per_left_row(runtime, part, frame, accumulated);
      if (!joined || joined->empty()) return joined;
      accumulated = std::move(*joined);
      continue;
    }
    auto rows = part_rows(runtime, part, frame, part_seeks);
    if (!rows) return rows;
    if (filters != nullptr) narrow(runtime, filters->conjuncts[i], frame, *rows);
    if (rows->empty()) {
      if (!optional) return std::vector<Row>();
      continue;
    }
    auto joined = join_rows(std::move(accumulated), std::move(*rows), runtime.interrupt_poll());
    if (!joined) return joined;
    accumulated = std::move(*joined);
  }
  if (optional && accumulated.empty()) return unit_rows();
  return accumulated;
}

Result<std::vector<Row>> match_pattern(StatementRuntime& runtime, const ast::Pattern& pattern,
                                       const Frame& frame, bool optional) {
  return match_pattern(runtime, pattern, frame, optional, nullptr, nullptr);
}

}  // namespace tarn
