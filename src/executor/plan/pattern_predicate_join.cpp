// The WHERE pattern predicates that reach a MATCH's start from a node the input row binds.
#include "executor/plan/pattern_predicate_join.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/match/store_direction.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/runtime.h"

namespace tarn {

const ast::PatternChain* pattern_predicate_hop(const ast::Expression& conjunct) {
  const ast::Expression& written = without_brackets(conjunct);
  const ast::Pattern* pattern = nullptr;
  if (const auto* predicate = written.as<ast::PatternPredicate>()) {
    pattern = &predicate->pattern;
  } else if (const auto* exists = written.as<ast::ExistsSubquery>()) {
    pattern = bare_exists_pattern(*exists);
  }
  if (pattern == nullptr || pattern->parts.size() != 1) return nullptr;
  const ast::PatternPart& part = pattern->parts.front();
  const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
  if (part.variable || chain == nullptr || chain->chain.size() != 1 || !chain->start.variable ||
      !chain->chain.front().node.variable || chain->chain.front().relationship.length) {
    return nullptr;
  }
  return chain;
}

const ast::Pattern* bare_exists_pattern(const ast::ExistsSubquery& exists) {
  const ast::Query& query = *exists.query;
  if (query.parts.size() != 1) return nullptr;
  const std::vector<ast::Clause>& clauses = query.parts.front().clauses;
  // The pattern form is built as MATCH <pattern> RETURN *: the RETURN makes a row of every
  // MATCH row, and one is enough.
  if (clauses.size() == 2) {
    if (clauses[1].kind() != ast::ClauseKind::Return) return nullptr;
    const ast::Projection& all = clauses[1].get<ast::ClauseKind::Return>().projection;
    if (!all.items.is_all() || all.distinct || all.order_by || all.skip || all.limit) {
      return nullptr;
    }
  } else if (clauses.size() != 1) {
    return nullptr;
  }
  const ast::Clause& clause = clauses.front();
  if (clause.kind() != ast::ClauseKind::Match) return nullptr;
  const ast::MatchClause& match = clause.get<ast::ClauseKind::Match>();
  return match.where_clause ? nullptr : &match.pattern;
}

std::optional<StartReach> plan_start_reach(const StatementRuntime& runtime,
                                           const ast::MatchClause& match, const BoundNames& input) {
  if (!runtime.rules().allows(PlanRule::PatternPredicateJoin) || !match.where_clause ||
      match.pattern.parts.size() != 1) {
    return std::nullopt;
  }
  const ast::PatternPart& part = match.pattern.parts.front();
  const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
  if (chain == nullptr || !chain->start.variable || input.find(*chain->start.variable)) {
    return std::nullopt;
  }
  const std::string& start = *chain->start.variable;
  if (!plan_where_seeks(runtime, match, false, &input).empty() ||
      !chain_cannot_fail(*chain, input, runtime)) {
    return std::nullopt;
  }
  BoundNames names = input;
  names.bind_chain(*chain, part.variable);
  if (!cannot_fail(*match.where_clause, names, runtime)) return std::nullopt;
  const std::vector<std::string> own = ast::collect_pattern_variables(match.pattern);
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(*match.where_clause, conjuncts);
  for (const ast::Expression* conjunct : conjuncts) {
    const ast::PatternChain* hop = pattern_predicate_hop(*conjunct);
    if (hop == nullptr) continue;
    const std::string& near = *hop->start.variable;
    const std::string& far = *hop->chain.front().node.variable;
    const ast::RelationshipPattern& relationship = hop->chain.front().relationship;
    if ((near == start) == (far == start)) continue;
    // Read from the row's node: the hop as written, or turned round when written from b.
    const std::string& node = far == start ? near : far;
    if (std::ranges::find(own, node) != own.end() || input.find(node) != BoundKind::Node) continue;
    return StartReach{node, &relationship,
                      far == start ? relationship.direction : turned_round(relationship.direction)};
  }
  return std::nullopt;
}

}  // namespace tarn
