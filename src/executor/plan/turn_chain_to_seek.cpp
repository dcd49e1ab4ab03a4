// Turning a counted chain round so that it starts from the node it can seek.
#include "executor/plan/turn_chain_to_seek.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/match/store_direction.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/where_seek.h"
#include "executor/project/projection.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Whether the projection is one row of counts whatever order its rows come in.
bool counts_alone(const ast::Projection& projection, const BoundNames& names,
                  const StatementRuntime& runtime) {
  if (projection.has_star || projection.distinct || projection.order_by || projection.skip ||
      projection.limit) {
    return false;
  }
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  // The emptiness test is needed because all_of is true for no items. One item that is not a count
  // spoils the whole projection: RETURN b.k, count(*) gives a row per group, not one row.
  return !items.empty() && std::ranges::all_of(items, [&](const ast::ProjectionItem& item) {
    const ast::Expression& expression = without_brackets(item.expression);
    if (expression.kind() == ast::ExpressionKind::CountAll) return true;
    const auto* call = expression.as<ast::FunctionCall>();
    // The name is compared in lower case, so COUNT(x) passes too, while a call with a namespace
    // does not.
    return call != nullptr && call->namespace_parts.empty() && call->arguments.size() == 1 &&
           unicode_lower(call->name) == "count" &&
           cannot_fail(call->arguments.front(), names, runtime);
  });
}

// Expects the first pattern part to exist and to be a chain, as std::get throws otherwise. A
// property map on the start node is enough by itself; the WHERE is planned only without one.
bool seeks_start(const StatementRuntime& runtime, const ast::MatchClause& match) {
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  return chain.start.properties || !plan_where_seeks(runtime, match, false).empty();
}

}  // namespace

// Tests the shape of the query first, then that nothing can fail, and builds the turned clause
// last. For MATCH (b)<-[:T]-(a:L {k: 1}) RETURN count(*), the start b has no map, so the chain is
// turned; it then starts at a, whose map satisfies seeks_start.
std::optional<ast::SingleQuery> turn_chain_to_seek(StatementRuntime& runtime,
                                                   const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  if (clauses.size() != 2 || clauses[0].kind() != ast::ClauseKind::Match ||
      clauses[1].kind() != ast::ClauseKind::Return) {
    return std::nullopt;
  }
  const ast::MatchClause& match = clauses[0].get<ast::ClauseKind::Match>();
  if (match.pattern.parts.size() != 1 || match.pattern.parts.front().variable) return std::nullopt;
  const auto* chain = std::get_if<ast::PatternChain>(&match.pattern.parts.front().element.value);
  // The null test must stay ahead of seeks_start, which takes the part to be a chain. An empty
  // chain is a lone node with no other end to start from.
  if (chain == nullptr || chain->chain.empty() || seeks_start(runtime, match)) return std::nullopt;

  const Frame scope(runtime.scope());
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  if (std::ranges::any_of(
          bound, [&](const std::string& name) { return scope.variable(name) != nullptr; })) {
    return std::nullopt;
  }
  BoundNames names(&scope);
  // The maps are judged before the chain's own names are bound; the WHERE and the count arguments
  // below are judged after, since they may read those names.
  if (!chain_cannot_fail(*chain, names, runtime)) return std::nullopt;
  names.bind_chain(*chain, std::nullopt);
  if (match.where_clause && !cannot_fail(*match.where_clause, names, runtime)) return std::nullopt;
  if (!counts_alone(clauses[1].get<ast::ClauseKind::Return>().projection, names, runtime)) {
    return std::nullopt;
  }

  ast::MatchClause turned = turned_round(match);
  // The same test that failed for the original must now pass, so a chain that can be sought from
  // neither end keeps its written order.
  if (!seeks_start(runtime, turned)) return std::nullopt;
  ast::SingleQuery result;
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(turned)));
  result.clauses.push_back(clauses[1]);
  return result;
}

}  // namespace tarn
