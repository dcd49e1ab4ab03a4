// Splitting a MATCH of unconnected parts under a WHERE into one MATCH per part.
#include "executor/plan/split_unconnected_match.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/pattern_predicate_join.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/plan/where_seek.h"
#include "executor/plan/with_pipeline.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

using Names = std::vector<std::string>;

bool contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void bind_part(BoundNames& bound, const ast::PatternPart& part) {
  bound.bind_chain(std::get<ast::PatternChain>(part.element.value), part.variable);
}

// The conjuncts joined by AND again, first to last.
ast::Expression conjunction(const std::vector<const ast::Expression*>& conjuncts) {
  ast::Expression joined = *conjuncts.front();
  for (std::size_t i = 1; i < conjuncts.size(); ++i) {
    joined = ast::BinaryOp{std::move(joined), ast::BinaryOperator::And, *conjuncts[i]};
  }
  return joined;
}

}  // namespace

std::optional<ast::SingleQuery> split_unconnected_match(StatementRuntime& runtime,
                                                        const ast::SingleQuery& query) {
  const std::vector<ast::Clause>& clauses = query.clauses;
  if (clauses.size() < 2 || clauses.back().kind() != ast::ClauseKind::Return ||
      clauses[clauses.size() - 2].kind() != ast::ClauseKind::Match) {
    return std::nullopt;
  }
  const std::size_t at = clauses.size() - 2;
  const ast::MatchClause& match = clauses[at].get<ast::ClauseKind::Match>();
  if (!match.where_clause || match.pattern.parts.size() < 2 || !unconnected_chains(match.pattern)) {
    return std::nullopt;
  }
  // What the clauses before bind, from plain MATCHes of chains alone.
  const Frame scope(runtime.scope());
  BoundNames bound(&scope);
  Names before;
  for (std::size_t i = 0; i < at; ++i) {
    if (clauses[i].kind() != ast::ClauseKind::Match) return std::nullopt;
    for (const ast::PatternPart& part : clauses[i].get<ast::ClauseKind::Match>().pattern.parts) {
      if (part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
      bind_part(bound, part);
      for (std::string& name : part_names(part)) before.push_back(std::move(name));
    }
  }
  Names pattern_names;
  for (const ast::PatternPart& part : match.pattern.parts) {
    for (std::string& name : part_names(part)) {
      if (contains(before, name) || scope.variable(name) != nullptr) return std::nullopt;
      pattern_names.push_back(std::move(name));
    }
  }
  // The later parts' property maps see neither the pattern's names nor the earlier clauses'
  // (the reference matches them before any join), and must not fail.
  const BoundNames outer(&scope);
  for (std::size_t i = 1; i < match.pattern.parts.size(); ++i) {
    const auto& chain = std::get<ast::PatternChain>(match.pattern.parts[i].element.value);
    if (!chain_cannot_fail(chain, outer, runtime)) return std::nullopt;
  }
  // What the clauses before and the parts up to each later one bind, for the per-row reach.
  std::vector<BoundNames> before_part(1, bound);
  for (const ast::PatternPart& part : match.pattern.parts) {
    bind_part(bound, part);
    before_part.push_back(bound);
  }
  if (!cannot_fail(*match.where_clause, bound, runtime)) return std::nullopt;

  Names visible = before;
  visible.insert(visible.end(), pattern_names.begin(), pattern_names.end());
  if (!return_reads_kept(clauses.back().get<ast::ClauseKind::Return>().projection, visible, {})) {
    return std::nullopt;
  }

  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(*match.where_clause, conjuncts);
  // The conjuncts the parts up to `last` and the clauses before answer.
  const auto answered_by = [&](std::size_t last) {
    Names names = before;
    for (std::size_t i = 0; i <= last; ++i) {
      for (std::string& name : part_names(match.pattern.parts[i])) names.push_back(std::move(name));
    }
    std::vector<const ast::Expression*> answered;
    for (const ast::Expression* conjunct : conjuncts) {
      Names read;
      // A pattern predicate's nodes are read where the parts bind them.
      if (!collect_read_names(*conjunct, read, ReadWalk::WithScopes)) continue;
      if (std::ranges::all_of(read, [&](const std::string& name) {
            const std::size_t dot = name.find('.');
            return contains(names, dot == std::string::npos ? name : name.substr(0, dot)) ||
                   scope.variable(name) != nullptr;
          })) {
        answered.push_back(conjunct);
      }
    }
    return answered;
  };
  // Each later part is matched again for every row of the parts before it: only where the
  // conjuncts those rows answer seek its start in the index (or reach it over a pattern
  // predicate from a node they bind), so that no part is walked whole per row (the reference
  // walks each once).
  for (std::size_t i = 1; i < match.pattern.parts.size(); ++i) {
    const std::vector<const ast::Expression*> earlier = answered_by(i - 1);
    ast::MatchClause alone;
    alone.pattern.parts.push_back(match.pattern.parts[i]);
    const bool sought = std::ranges::any_of(answered_by(i), [&](const ast::Expression* conjunct) {
      if (std::ranges::find(earlier, conjunct) != earlier.end()) return false;
      alone.where_clause = *conjunct;
      return !plan_where_seeks(runtime, alone, false).empty() ||
             plan_start_reach(runtime, alone, before_part[i]).has_value();
    });
    if (!sought) return std::nullopt;
  }

  // The conjuncts the first part and the clauses before answer go with the first part.
  const std::vector<const ast::Expression*> early = answered_by(0);
  std::vector<const ast::Expression*> late;
  for (const ast::Expression* conjunct : conjuncts) {
    if (std::ranges::find(early, conjunct) == early.end()) late.push_back(conjunct);
  }
  const ast::PatternPart& first = match.pattern.parts.front();

  ast::MatchClause head;
  head.pattern.parts.push_back(first);
  if (!early.empty()) head.where_clause = conjunction(early);
  ast::MatchClause rest;
  rest.pattern.parts.assign(match.pattern.parts.begin() + 1, match.pattern.parts.end());
  if (!late.empty()) rest.where_clause = conjunction(late);

  ast::SingleQuery split;
  split.clauses.assign(clauses.begin(), clauses.begin() + static_cast<std::ptrdiff_t>(at));
  split.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(head)));
  split.clauses.push_back(ast::Clause::make<ast::ClauseKind::Match>(std::move(rest)));
  split.clauses.push_back(clauses.back());
  return split;
}

}  // namespace tarn
