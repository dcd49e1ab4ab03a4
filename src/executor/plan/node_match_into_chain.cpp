// Joining a MATCH of one node with the MATCH of a chain through it.
#include "executor/plan/node_match_into_chain.h"

#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/node_into_chain.h"
#include "executor/plan/plan_rule.h"
#include "executor/plan/read_names.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/plan/with_pipeline.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

using Names = std::vector<std::string>;

// The chain of a part that is a plain chain, or none.
const ast::PatternChain* plain_chain(const ast::Pattern& pattern) {
  if (pattern.parts.size() != 1) return nullptr;
  return std::get_if<ast::PatternChain>(&pattern.parts.front().element.value);
}

}  // namespace

std::optional<ast::SingleQuery> node_match_into_chain(StatementRuntime& runtime,
                                                      const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  if (clauses.size() < 3 || clauses[0].kind() != ast::ClauseKind::Match ||
      clauses[1].kind() != ast::ClauseKind::Match) {
    return std::nullopt;
  }
  const ast::MatchClause& first = clauses[0].get<ast::ClauseKind::Match>();
  const ast::MatchClause& second = clauses[1].get<ast::ClauseKind::Match>();
  const ast::PatternChain* node = plain_chain(first.pattern);
  const ast::PatternChain* chain = plain_chain(second.pattern);
  if (node == nullptr || chain == nullptr || first.pattern.parts.front().variable ||
      !node->chain.empty() || !node->start.variable || chain->chain.empty()) {
    return std::nullopt;
  }
  const std::string& start = *node->start.variable;
  ast::MatchClause joined = second;
  const NodeJoin join = join_node_into_chain(
      node->start, std::get<ast::PatternChain>(joined.pattern.parts.front().element.value));
  // Past the chain's start, the chain walks from its own start: a node sought by its map is
  // better matched from, and the rows come in another order (a count alone cannot show it).
  if (join == NodeJoin::None || (node->start.properties && join != NodeJoin::AtStart)) {
    return std::nullopt;
  }
  const Frame scope(runtime.scope());
  if (scope.variable(start) != nullptr) return std::nullopt;

  Names later = part_names(second.pattern.parts.front());
  std::erase(later, start);
  Names read;
  if (!collect_property_map_reads(node->start.properties, read) || reads_any(read, later)) {
    return std::nullopt;
  }
  read.clear();
  if (!chain_map_reads(*chain, read) || reads_any(read, {start})) return std::nullopt;
  read.clear();
  if (first.where_clause && (!collect_read_names(*first.where_clause, read, ReadWalk::WithScopes) ||
                             reads_any(read, later))) {
    return std::nullopt;
  }

  BoundNames names(&scope);
  if (!chain_cannot_fail(*node, names, runtime)) return std::nullopt;
  names.bind(start, BoundKind::Node);
  if (first.where_clause && !cannot_fail(*first.where_clause, names, runtime)) return std::nullopt;
  if (!chain_cannot_fail(*chain, names, runtime)) return std::nullopt;
  names.bind_chain(*chain, second.pattern.parts.front().variable);
  if (second.where_clause && !cannot_fail(*second.where_clause, names, runtime)) {
    return std::nullopt;
  }

  if (first.where_clause) {
    joined.where_clause =
        second.where_clause
            ? ast::Expression(ast::BinaryOp{*first.where_clause, ast::BinaryOperator::And,
                                            *second.where_clause})
            : *first.where_clause;
  }
  ast::SingleQuery result;
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(joined)));
  result.clauses.insert(result.clauses.end(), clauses.begin() + 2, clauses.end());
  // A pass-through WITH after the join is folded next, so the clause after it is the one fed.
  std::optional<ast::SingleQuery> folded;
  if (runtime.rules().allows(PlanRule::FoldPassThroughWith)) {
    folded = fold_pass_through_with(result);
  }
  const ast::SingleQuery& fed = folded ? *folded : result;
  if (!counts_joined_chain(runtime, fed.clauses[0].get<ast::ClauseKind::Match>(), fed.clauses[1],
                           join == NodeJoin::AtStart)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace tarn
