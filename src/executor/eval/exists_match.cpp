// MATCH inside an EXISTS body, one row at a time (see exists_match.h).
#include "executor/eval/exists_match.h"

#include <optional>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/pattern_matcher.h"
#include "executor/plan/failure_free.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Only the Boolean true keeps a row: `WHERE m.flag` over a flag of 1 drops it.
Result<bool> condition_holds(ExpressionEvaluator& evaluator, const ast::Expression& condition,
                             const Frame& frame) {
  auto value = evaluator.evaluate(condition, frame);
  if (!value) return std::unexpected(std::move(value.error()));
  const bool* boolean = value->as_boolean();
  return boolean != nullptr && *boolean;
}

bool is_single_chain(const ast::Pattern& pattern) {
  return pattern.parts.size() == 1 &&
         pattern.parts.front().element.kind() == ast::PatternElementKind::Chain;
}

// where-during-search in an EXISTS body: the chain's WHERE, compiled, tested on each match as
// the search finds it, before the match's row is built; none where the rule is off, where the
// WHERE may give a value other than a Boolean or null (a kept row wants the Boolean true, the
// compiled test takes any truthy value), or where the search could fail after a WHERE error
// (the matcher reports that error once the search ends, not at once).
std::optional<CompiledExpression> where_during_search(StatementRuntime& runtime,
                                                      const ast::MatchClause& clause,
                                                      const Frame& input_frame) {
  if (!clause.where_clause || !runtime.rules().allows(PlanRule::WhereDuringSearch)) {
    return std::nullopt;
  }
  const auto& chain = std::get<ast::PatternChain>(clause.pattern.parts.front().element.value);
  if (!chain_cannot_fail(chain, BoundNames(&input_frame), runtime)) return std::nullopt;
  std::optional<CompiledExpression> where(std::in_place, *clause.where_clause, runtime);
  if (!where->gives_truth_value()) return std::nullopt;
  return where;
}

}  // namespace

Result<bool> match_rows_for(StatementRuntime& runtime, const ast::MatchClause& clause,
                            bool optional, const Row& input, RowMerger& merger, const RowSink& sink,
                            bool rows_unread) {
  const Frame base(runtime.scope());
  const Frame input_frame(base, input);
  // The first clause's row has no columns: its matches are its rows.
  const bool bare = input.values.empty();
  bool kept_any = false;
  // An optional pattern part that matches nothing is skipped: its variables are null in the
  // rows of the other parts.
  std::vector<std::string> pattern_variables;
  if (optional) pattern_variables = ast::collect_pattern_variables(clause.pattern);
  const bool parts_may_be_skipped = optional && clause.pattern.parts.size() > 1;
  auto offer = [&](Row match) -> Result<bool> {
    Row row = bare ? std::move(match) : merger.merge(input, match);
    if (parts_may_be_skipped) insert_missing_nulls(row, pattern_variables);
    if (clause.where_clause) {
      const Frame frame(input_frame, row);
      auto holds = condition_holds(runtime.evaluator(), *clause.where_clause, frame);
      if (!holds) return std::unexpected(std::move(holds.error()));
      if (!*holds) return false;
    }
    kept_any = true;
    return sink(std::move(row));
  };

  if (is_single_chain(clause.pattern)) {
    // The chain's matches in search order, the same rows a collecting run gives.
    const ast::PatternPart& part = clause.pattern.parts.front();
    ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                         input_frame);
    const std::optional<CompiledExpression> where =
        where_during_search(runtime, clause, input_frame);
    if (where) matcher.filter(*where);
    std::optional<QueryError> failure;
    bool satisfied = false;
    const ChainMatcher::MatchVisitor visit = [&]() {
      if (where) {
        // The match passed the WHERE already.
        kept_any = true;
        Row match = rows_unread ? Row{empty_schema(), {}} : matcher.take_full_row();
        auto enough = sink(bare || rows_unread ? std::move(match) : merger.merge(input, match));
        if (!enough) {
          failure = std::move(enough.error());
        } else {
          satisfied = *enough;
        }
        if (failure || satisfied) matcher.stop();
        return;
      }
      auto enough = offer(matcher.full_row());
      if (!enough) {
        failure = std::move(enough.error());
      } else {
        satisfied = *enough;
      }
      if (failure || satisfied) matcher.stop();
    };
    auto searched = matcher.stream_matches(visit);
    if (!searched) return std::unexpected(std::move(searched.error()));
    if (failure) return std::unexpected(std::move(*failure));
    if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
    if (satisfied) return true;
  } else {
    auto matches = match_pattern(runtime, clause.pattern, input_frame, optional);
    if (!matches) return std::unexpected(std::move(matches.error()));
    for (Row& match : *matches) {
      if (match.values.empty()) continue;  // the empty row of an optional pattern without match
      auto enough = offer(std::move(match));
      if (!enough || *enough) return enough;
    }
  }
  if (!optional || kept_any) return false;
  Row padded = input;
  insert_missing_nulls(padded, pattern_variables);
  return sink(std::move(padded));
}

}  // namespace tarn
