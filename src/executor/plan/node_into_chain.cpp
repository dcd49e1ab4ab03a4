/*
 * Grafts a lone node pattern onto a chain, asks the planner whether the joined MATCH would be
 * counted, and gathers the names a chain's maps read. The graft edits the chain it is handed, so
 * both rules work on a copy and drop it when a later check fails.
 */
#include "executor/plan/node_into_chain.h"

#include <algorithm>

#include "ast/statement.h"
#include "executor/match/counted_match.h"
#include "executor/plan/planner.h"
#include "executor/plan/read_names.h"
#include "executor/plan/with_pipeline.h"

namespace tarn {
namespace {

ast::NodePattern* first_node_named(ast::PatternChain& chain, const std::string& name) {
  if (chain.start.variable == name) return &chain.start;
  for (ast::PatternStep& step : chain.chain) {
    if (step.node.variable == name) return &step.node;
  }
  return nullptr;
}

}  // namespace

NodeJoin join_node_into_chain(const ast::NodePattern& node, ast::PatternChain& chain) {
  ast::NodePattern* target = first_node_named(chain, *node.variable);
  // Tested before anything is written, so None leaves the chain as it was. Only the first
  // occurrence matters: (a)-->(b)-->(a {k: 1}) still takes the node's map at its start.
  if (target == nullptr || target->properties) return NodeJoin::None;
  target->labels.insert(target->labels.begin(), node.labels.begin(), node.labels.end());
  target->properties = node.properties;
  return target == &chain.start ? NodeJoin::AtStart : NodeJoin::PastStart;
}

bool counts_joined_chain(StatementRuntime& runtime, const ast::MatchClause& joined,
                         const ast::Clause& next, bool keeps_order) {
  const ast::Projection* fed = nullptr;
  if (next.kind() == ast::ClauseKind::Return) {
    fed = &next.get<ast::ClauseKind::Return>().projection;
  } else if (next.kind() == ast::ClauseKind::With &&
             with_rows_may_come_from_match(next.get<ast::ClauseKind::With>())) {
    fed = &next.get<ast::ClauseKind::With>().projection;
  }
  // A clause of another kind, or a WITH that with_rows_may_come_from_match turns down, has no
  // projection to plan.
  if (fed == nullptr) return false;
  const std::optional<CountedPlan> counted = plan_counted_projection(runtime, joined, *fed);
  return counted && (counted->kernel == CountedKernel::ChainCount ||
                     (keeps_order && counted->kernel == CountedKernel::GroupedFarNode));
}

// Names are appended, so a caller reusing the vector clears it first. After false it may hold only
// some of them.
bool chain_map_reads(const ast::PatternChain& chain, std::vector<std::string>& read) {
  if (!collect_property_map_reads(chain.start.properties, read)) return false;
  return std::ranges::all_of(chain.chain, [&](const ast::PatternStep& step) {
    return collect_property_map_reads(step.relationship.properties, read) &&
           collect_property_map_reads(step.node.properties, read);
  });
}

}  // namespace tarn
