// Joining a MATCH's lone node part with its chain part through that node.
#include "executor/plan/node_part_into_chain.h"

#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/node_into_chain.h"
#include "executor/plan/read_names.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {

std::optional<ast::SingleQuery> node_part_into_chain(StatementRuntime& runtime,
                                                     const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  if (clauses.size() < 2 || clauses[0].kind() != ast::ClauseKind::Match) return std::nullopt;
  const ast::MatchClause& match = clauses[0].get<ast::ClauseKind::Match>();
  if (match.pattern.parts.size() != 2) return std::nullopt;
  // Points into the query's own pattern, and is null for a part that is not a plain chain.
  const auto chain_of = [&](std::size_t i) {
    return std::get_if<ast::PatternChain>(&match.pattern.parts[i].element.value);
  };
  const ast::PatternChain* first = chain_of(0);
  const ast::PatternChain* second = chain_of(1);
  if (first == nullptr || second == nullptr) return std::nullopt;
  // Only the first part is tested here; the check below sorts out the rest. With two lone nodes
  // the second stands as the chain and is refused for having no steps, and with two longer chains
  // the second stands as the lone part and is refused for having some.
  const bool lone_first = first->chain.empty();
  const std::size_t lone_at = lone_first ? 0 : 1;
  const ast::PatternChain& lone = lone_first ? *first : *second;
  const ast::PatternChain& chain = lone_first ? *second : *first;
  if (!lone.chain.empty() || chain.chain.empty() || !lone.start.variable ||
      match.pattern.parts[lone_at].variable) {
    return std::nullopt;
  }
  const std::string& node = *lone.start.variable;
  const Frame scope(runtime.scope());
  if (scope.variable(node) != nullptr) return std::nullopt;
  // The join writes into this copy, so the map checks below still see the chain as written,
  // without the lone node's map.
  ast::PatternChain joined_chain = chain;
  const NodeJoin join = join_node_into_chain(lone.start, joined_chain);
  // A lone node with a map is sought by it, and the chain is better matched from each one
  // found (join-per-left-row) than walked from its own start.
  if (join == NodeJoin::None || (lone.start.properties && join != NodeJoin::AtStart)) {
    return std::nullopt;
  }
  // Labels the chain already gives its start could choose another scan of the starts.
  const bool keeps_order = lone_first ? join == NodeJoin::AtStart && chain.start.labels.empty()
                                      : join == NodeJoin::PastStart;

  const ast::PatternPart& chain_part = match.pattern.parts[1 - lone_at];
  std::vector<std::string> read;
  // A map such as {k: b.k} is refused where the chain binds b, and so is one that reads the node's
  // own name.
  if (!collect_property_map_reads(lone.start.properties, read) ||
      reads_any(read, part_names(chain_part)) || reads_any(read, {node})) {
    return std::nullopt;
  }
  read.clear();
  if (!chain_map_reads(chain, read) || reads_any(read, {node})) return std::nullopt;

  // The maps are judged with only the outer scope's names known, the WHERE once the chain's names
  // are bound too. The lone node needs no binding of its own, because the join has shown that the
  // chain names it.
  BoundNames names(&scope);
  if (!chain_cannot_fail(lone, names, runtime) || !chain_cannot_fail(chain, names, runtime)) {
    return std::nullopt;
  }
  names.bind_chain(chain, chain_part.variable);
  if (match.where_clause && !cannot_fail(*match.where_clause, names, runtime)) {
    return std::nullopt;
  }

  ast::MatchClause joined = match;
  // chain_part refers to the query's clause and not to this copy, so replacing the parts leaves it
  // valid. Copying it whole keeps its path name.
  joined.pattern.parts = {chain_part};
  joined.pattern.parts.front().element.value = std::move(joined_chain);

  // Asked before the joined clause is moved into the result. The size check at the top guarantees
  // a following clause.
  if (!counts_joined_chain(runtime, joined, clauses[1], keeps_order)) return std::nullopt;
  ast::SingleQuery result;
  result.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(joined)));
  result.clauses.insert(result.clauses.end(), clauses.begin() + 1, clauses.end());
  return result;
}

}  // namespace tarn
