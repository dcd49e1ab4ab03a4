// Joining a MATCH of one node with the MATCH of a chain starting at it.
#include "executor/plan/node_match_into_chain.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/match/counted_match.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/planner.h"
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

// The names the property maps of a chain's steps read; false when they may read more.
bool step_map_reads(const ast::PatternChain& chain, Names& read) {
  return std::ranges::all_of(chain.chain, [&](const ast::PatternStep& step) {
    return collect_property_map_reads(step.relationship.properties, read) &&
           collect_property_map_reads(step.node.properties, read);
  });
}

// Whether the joined MATCH's rows, fed to the clause after it, are counted by a kernel that
// decides the starts before walking any list (a count of the chain, or counts grouped by its
// far node): matched per kept start, the chain walks only their lists too, so elsewhere the
// join would walk every start's.
bool counted_from_starts(StatementRuntime& runtime, const ast::MatchClause& joined,
                         const ast::Clause& next) {
  const ast::Projection* fed = nullptr;
  if (next.kind() == ast::ClauseKind::Return) {
    fed = &next.get<ast::ClauseKind::Return>().projection;
  } else if (next.kind() == ast::ClauseKind::With &&
             with_rows_may_come_from_match(next.get<ast::ClauseKind::With>())) {
    fed = &next.get<ast::ClauseKind::With>().projection;
  }
  if (fed == nullptr) return false;
  const std::optional<CountedPlan> counted = plan_counted_projection(runtime, joined, *fed);
  return counted && (counted->kernel == CountedKernel::ChainCount ||
                     counted->kernel == CountedKernel::GroupedFarNode);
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
      !node->chain.empty() || !node->start.variable || chain->chain.empty() ||
      chain->start.variable != node->start.variable || chain->start.properties) {
    return std::nullopt;
  }
  const std::string& start = *node->start.variable;
  const Frame scope(runtime.scope());
  if (scope.variable(start) != nullptr) return std::nullopt;

  Names later = part_names(second.pattern.parts.front());
  std::erase(later, start);
  Names read;
  if (!collect_property_map_reads(node->start.properties, read) || reads_any(read, later)) {
    return std::nullopt;
  }
  read.clear();
  if (!step_map_reads(*chain, read) || reads_any(read, {start})) return std::nullopt;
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

  ast::MatchClause joined = second;
  auto& joined_start =
      std::get<ast::PatternChain>(joined.pattern.parts.front().element.value).start;
  joined_start.labels.insert(joined_start.labels.begin(), node->start.labels.begin(),
                             node->start.labels.end());
  joined_start.properties = node->start.properties;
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
  if (!counted_from_starts(runtime, fed.clauses[0].get<ast::ClauseKind::Match>(), fed.clauses[1])) {
    return std::nullopt;
  }
  return result;
}

}  // namespace tarn
