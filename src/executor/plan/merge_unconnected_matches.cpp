// Joining consecutive MATCH clauses of unconnected patterns into one MATCH of their parts.
#include "executor/plan/merge_unconnected_matches.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/match/cross_part_count.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/planner.h"
#include "executor/plan/read_names.h"
#include "executor/plan/split_unconnected_match.h"
#include "executor/plan/stable_expression.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

using Names = std::vector<std::string>;

// The names the property maps of a chain part read; false when they may read more.
bool map_reads(const ast::PatternPart& part, Names& read) {
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (!collect_property_map_reads(chain.start.properties, read)) return false;
  return std::ranges::all_of(chain.chain, [&](const ast::PatternStep& step) {
    return collect_property_map_reads(step.relationship.properties, read) &&
           collect_property_map_reads(step.node.properties, read);
  });
}

// Whether a later clause's WHERE holds a conjunct that reads only what the clauses before it
// (or the scope) bind: split-unconnected-match tests such a conjunct on the earlier part's
// rows, once per row rather than once per joined row.
bool tests_earlier_names_late(const std::vector<ast::Clause>& clauses,
                              const std::vector<Names>& bound, const Frame& scope) {
  Names earlier = bound.front();
  for (std::size_t i = 1; i < bound.size(); ++i) {
    const ast::MatchClause& match = clauses[i].get<ast::ClauseKind::Match>();
    std::vector<const ast::Expression*> conjuncts;
    if (match.where_clause) collect_conjuncts(*match.where_clause, conjuncts);
    for (const ast::Expression* conjunct : conjuncts) {
      Names read;
      if (!is_stable(*conjunct) || !collect_read_names(*conjunct, read, ReadWalk::WithScopes)) {
        continue;
      }
      if (std::ranges::all_of(read, [&](const std::string& name) {
            const std::string variable = name.substr(0, name.find('.'));
            return std::ranges::find(earlier, variable) != earlier.end() ||
                   scope.variable(name) != nullptr;
          })) {
        return true;
      }
    }
    earlier.insert(earlier.end(), bound[i].begin(), bound[i].end());
  }
  return false;
}

}  // namespace

std::optional<ast::SingleQuery> merge_unconnected_matches(StatementRuntime& runtime,
                                                          const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  const std::size_t matches = clauses.size() - 1;
  if (clauses.size() < 3 || clauses.back().kind() != ast::ClauseKind::Return) return std::nullopt;
  std::vector<Names> bound(matches);
  Names every;
  for (std::size_t i = 0; i < matches; ++i) {
    if (clauses[i].kind() != ast::ClauseKind::Match) return std::nullopt;
    for (const ast::PatternPart& part : clauses[i].get<ast::ClauseKind::Match>().pattern.parts) {
      if (part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
      for (std::string& name : part_names(part)) bound[i].push_back(std::move(name));
    }
    every.insert(every.end(), bound[i].begin(), bound[i].end());
  }
  const Frame scope(runtime.scope());
  if (std::ranges::any_of(
          every, [&](const std::string& name) { return scope.variable(name) != nullptr; })) {
    return std::nullopt;
  }
  // As written, a clause's WHERE cannot see what a later clause binds; joined, it would.
  Names later;
  for (std::size_t i = matches; i-- > 0;) {
    const ast::MatchClause& match = clauses[i].get<ast::ClauseKind::Match>();
    Names read;
    for (const ast::PatternPart& part : match.pattern.parts) {
      if (!map_reads(part, read)) return std::nullopt;
    }
    if (reads_any(read, every)) return std::nullopt;
    read.clear();
    if (match.where_clause &&
        (!collect_read_names(*match.where_clause, read, ReadWalk::WithScopes) ||
         reads_any(read, later))) {
      return std::nullopt;
    }
    later.insert(later.end(), bound[i].begin(), bound[i].end());
  }

  ast::MatchClause joined;
  for (std::size_t i = 0; i < matches; ++i) {
    const ast::MatchClause& match = clauses[i].get<ast::ClauseKind::Match>();
    joined.pattern.parts.insert(joined.pattern.parts.end(), match.pattern.parts.begin(),
                                match.pattern.parts.end());
    if (!match.where_clause) continue;
    joined.where_clause =
        joined.where_clause
            ? ast::Expression(ast::BinaryOp{std::move(*joined.where_clause),
                                            ast::BinaryOperator::And, *match.where_clause})
            : *match.where_clause;
  }
  if (!unconnected_chains(joined.pattern)) return std::nullopt;
  const ast::Projection& projection = clauses.back().get<ast::ClauseKind::Return>().projection;
  const std::optional<CountedPlan> counted = plan_counted_projection(runtime, joined, projection);
  const bool counted_unconnected =
      counted && (counted->kernel == CountedKernel::UnconnectedProduct ||
                  counted->kernel == CountedKernel::UnconnectedLimit ||
                  counted->kernel == CountedKernel::PatternJoinCount ||
                  (counted->kernel == CountedKernel::JoinedPartsCount &&
                   !joins_parts_by_equality(runtime, joined)));
  ast::SingleQuery merged;
  merged.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(joined)));
  merged.clauses.push_back(clauses.back());
  // Split again, every conjunct goes to the first clause that answers it; split as written,
  // none is left to move, so the two rules do not undo each other.
  if (!counted_unconnected && (!runtime.rules().allows(PlanRule::SplitUnconnectedMatch) ||
                               !tests_earlier_names_late(clauses, bound, scope) ||
                               !split_unconnected_match(runtime, merged))) {
    return std::nullopt;
  }
  return merged;
}

}  // namespace tarn
