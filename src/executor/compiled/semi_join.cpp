// Deciding a one-hop pattern predicate on the store's adjacency lists.
#include "executor/compiled/semi_join.h"

#include <algorithm>

#include "ast/expression.h"
#include "ast/statement.h"
#include "executor/match/store_direction.h"
#include "graph/storage.h"

namespace tarn {
SemiJoin::SemiJoin(const ast::PatternChain& chain)
    : chain_(&chain), direction_(store_direction(chain.chain.front().relationship.direction)) {}

std::optional<SemiJoin> SemiJoin::of(const ast::PatternPredicate& predicate) {
  return of_pattern(predicate.pattern);
}

std::optional<SemiJoin> SemiJoin::of(const ast::ExistsSubquery& subquery) {
  const ast::Query& query = *subquery.query;
  if (query.parts.size() != 1 || query.parts.front().clauses.size() != 1) return std::nullopt;
  const ast::Clause& clause = query.parts.front().clauses.front();
  if (clause.kind() != ast::ClauseKind::Match) return std::nullopt;
  const ast::MatchClause& match = clause.get<ast::ClauseKind::Match>();
  if (match.where_clause) return std::nullopt;
  return of_pattern(match.pattern);
}

std::optional<SemiJoin> SemiJoin::of_pattern(const ast::Pattern& pattern) {
  if (pattern.parts.size() != 1 || pattern.parts.front().variable) return std::nullopt;
  const auto* chain = std::get_if<ast::PatternChain>(&pattern.parts.front().element.value);
  if (chain == nullptr || chain->chain.size() != 1) return std::nullopt;
  const ast::NodePattern& start = chain->start;
  if (!start.variable || !start.labels.empty() || start.properties) return std::nullopt;
  const ast::RelationshipPattern& relationship = chain->chain.front().relationship;
  if (relationship.variable || relationship.length || relationship.properties) {
    return std::nullopt;
  }
  if (chain->chain.front().node.properties) return std::nullopt;
  return SemiJoin(*chain);
}

const std::string* SemiJoin::end_variable() const {
  const std::optional<std::string>& variable = chain_->chain.front().node.variable;
  return variable ? &*variable : nullptr;
}

void SemiJoin::resolve(const GraphStorage& storage) const {
  const ast::PatternStep& step = chain_->chain.front();
  resolved_ = true;
  types_ = storage.type_filter(step.relationship.types);
  for (const std::string& type : step.relationship.types) {
    if (!storage.type_known(type)) resolved_ = false;
  }
  labels_.clear();
  impossible_ = false;
  for (const std::string& label : step.node.labels) {
    if (const std::optional<LabelCode> code = storage.find_label(label)) {
      labels_.push_back(*code);
    } else {
      impossible_ = true;
      resolved_ = false;
    }
  }
}

bool SemiJoin::holds(const GraphStorage& storage, NodeId start, std::optional<NodeId> end) const {
  if (!resolved_) resolve(storage);
  if (impossible_ || types_.lets_nothing_through()) return false;
  if (storage.allows_every_relationship(types_)) return holds_untyped(storage, start, end);
  bool found = false;
  storage.for_each_relationship(start, direction_, types_, [&](const Incident& incident) {
    const NodeId far = incident.start == start ? incident.end : incident.start;
    if (end && far != *end) return true;
    found = std::ranges::all_of(
        labels_, [&](LabelCode label) { return storage.node_has_label(far, label); });
    return !found;
  });
  return found;
}

bool SemiJoin::holds_untyped(const GraphStorage& storage, NodeId start,
                             std::optional<NodeId> end) const {
  const Slot from = storage.slot_of_node(start);
  if (from == kNoSlot) return false;
  Slot wanted = kNoSlot;
  if (end) {
    wanted = storage.slot_of_node(*end);
    if (wanted == kNoSlot) return false;
  }
  return entry_fits_at(storage, from, wanted, false);
}

bool SemiJoin::entry_fits_at(const GraphStorage& storage, Slot from, Slot wanted,
                             bool typed) const {
  // Any entry fits when nothing is asked of it: the list's length answers.
  const bool any_entry = !typed && wanted == kNoSlot && labels_.empty();
  auto list_holds = [&](bool outgoing) {
    if (any_entry) {
      return (outgoing ? storage.out_degree_at(from) : storage.in_degree_at(from)) > 0;
    }
    bool found = false;
    storage.walk_entries_at(from, outgoing, typed, 0, [&](const GraphStorage::EntryAt& entry) {
      found = (!typed || types_.allows(entry.type)) &&
              (wanted == kNoSlot || entry.neighbour == wanted) &&
              std::ranges::all_of(labels_, [&](LabelCode label) {
                return storage.node_has_label_at(entry.neighbour, label);
              });
      return !found;
    });
    return found;
  };
  if (direction_ != Direction::Incoming && list_holds(true)) return true;
  return direction_ != Direction::Outgoing && list_holds(false);
}

bool SemiJoin::holds_at(const GraphStorage& storage, Slot start) const {
  if (!resolved_) resolve(storage);
  if (impossible_ || types_.lets_nothing_through()) return false;
  return entry_fits_at(storage, start, kNoSlot, !storage.allows_every_relationship(types_));
}

void SemiJoin::decide_run(const GraphStorage& storage, std::span<const Slot> starts,
                          StoredTruth* truths) const {
  if (!resolved_) resolve(storage);
  const std::size_t count = starts.size();
  if (impossible_ || types_.lets_nothing_through()) {
    std::fill_n(truths, count, StoredTruth::False);
    return;
  }
  const bool typed = !storage.allows_every_relationship(types_);
  if (typed || !labels_.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      truths[i] = entry_fits_at(storage, starts[i], kNoSlot, typed) ? StoredTruth::True
                                                                    : StoredTruth::False;
    }
    return;
  }
  // The common anti-join and semi-join: the start's list lengths alone, no entry read.
  const bool outgoing = direction_ != Direction::Incoming;
  const bool incoming = direction_ != Direction::Outgoing;
  for (std::size_t i = 0; i < count; ++i) {
    const Slot start = starts[i];
    const bool any = (outgoing && storage.out_degree_at(start) != 0) ||
                     (incoming && storage.in_degree_at(start) != 0);
    truths[i] = any ? StoredTruth::True : StoredTruth::False;
  }
}

}  // namespace tarn
