// Joining a MATCH's lone node part with its chain part through that node.
#include "executor/plan/node_part_into_chain.h"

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

// The first node pattern of `chain` naming `name`, or none.
ast::NodePattern* first_node_named(ast::PatternChain& chain, const std::string& name) {
  if (chain.start.variable == name) return &chain.start;
  for (ast::PatternStep& step : chain.chain) {
    if (step.node.variable == name) return &step.node;
  }
  return nullptr;
}

// The names the property maps of a chain read; false when they may read more.
bool chain_map_reads(const ast::PatternChain& chain, Names& read) {
  if (!collect_property_map_reads(chain.start.properties, read)) return false;
  return std::ranges::all_of(chain.chain, [&](const ast::PatternStep& step) {
    return collect_property_map_reads(step.relationship.properties, read) &&
           collect_property_map_reads(step.node.properties, read);
  });
}

}  // namespace

std::optional<ast::SingleQuery> node_part_into_chain(StatementRuntime& runtime,
                                                     const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  if (clauses.size() < 2 || clauses[0].kind() != ast::ClauseKind::Match) return std::nullopt;
  const ast::MatchClause& match = clauses[0].get<ast::ClauseKind::Match>();
  if (match.pattern.parts.size() != 2) return std::nullopt;
  const auto chain_of = [&](std::size_t i) {
    return std::get_if<ast::PatternChain>(&match.pattern.parts[i].element.value);
  };
  const ast::PatternChain* first = chain_of(0);
  const ast::PatternChain* second = chain_of(1);
  if (first == nullptr || second == nullptr) return std::nullopt;
  const bool lone_first = first->chain.empty();
  const std::size_t lone_at = lone_first ? 0 : 1;
  const ast::PatternChain& lone = lone_first ? *first : *second;
  const ast::PatternChain& chain = lone_first ? *second : *first;
  if (!lone.chain.empty() || chain.chain.empty() || !lone.start.variable ||
      match.pattern.parts[lone_at].variable) {
    return std::nullopt;
  }
  const std::string& node = *lone.start.variable;
  ast::PatternChain joined_chain = chain;
  ast::NodePattern* target = first_node_named(joined_chain, node);
  // A lone node with a map is sought by it, and the chain is better matched from each one
  // found (join-per-left-row) than walked from its own start.
  if (target == nullptr || target->properties ||
      (lone.start.properties && chain.start.variable != node)) {
    return std::nullopt;
  }
  const Frame scope(runtime.scope());
  if (scope.variable(node) != nullptr) return std::nullopt;

  const ast::PatternPart& chain_part = match.pattern.parts[1 - lone_at];
  Names read;
  if (!collect_property_map_reads(lone.start.properties, read) ||
      reads_any(read, part_names(chain_part)) || reads_any(read, {node})) {
    return std::nullopt;
  }
  read.clear();
  if (!chain_map_reads(chain, read) || reads_any(read, {node})) return std::nullopt;

  BoundNames names(&scope);
  if (!chain_cannot_fail(lone, names, runtime) || !chain_cannot_fail(chain, names, runtime)) {
    return std::nullopt;
  }
  names.bind_chain(chain, chain_part.variable);
  if (match.where_clause && !cannot_fail(*match.where_clause, names, runtime)) {
    return std::nullopt;
  }

  // Labels the chain already gives `a` could choose another scan of its starts.
  const bool keeps_order = lone_first ? chain.start.variable == node && target->labels.empty()
                                      : chain.start.variable != node;
  target->labels.insert(target->labels.begin(), lone.start.labels.begin(), lone.start.labels.end());
  target->properties = lone.start.properties;
  ast::MatchClause joined = match;
  joined.pattern.parts = {chain_part};
  joined.pattern.parts.front().element.value = std::move(joined_chain);

  const ast::Clause& next = clauses[1];
  const ast::Projection* fed = nullptr;
  if (next.kind() == ast::ClauseKind::Return) {
    fed = &next.get<ast::ClauseKind::Return>().projection;
  } else if (next.kind() == ast::ClauseKind::With &&
             with_rows_may_come_from_match(next.get<ast::ClauseKind::With>())) {
    fed = &next.get<ast::ClauseKind::With>().projection;
  }
  if (fed == nullptr) return std::nullopt;
  const std::optional<CountedPlan> counted = plan_counted_projection(runtime, joined, *fed);
  if (!counted || (counted->kernel != CountedKernel::ChainCount &&
                   (counted->kernel != CountedKernel::GroupedFarNode || !keeps_order))) {
    return std::nullopt;
  }
  ast::SingleQuery result;
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(joined)));
  result.clauses.insert(result.clauses.end(), clauses.begin() + 1, clauses.end());
  return result;
}

}  // namespace tarn
