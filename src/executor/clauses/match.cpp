// The MATCH / OPTIONAL MATCH clauses: each input row extended with every match of the
// pattern, filtered by the WHERE; an OPTIONAL MATCH keeps an unmatched row with nulls.
#include <algorithm>
#include <optional>

#include "executor/compiled/compiled_expression.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/pattern_matcher.h"
#include "executor/plan/part_filters.h"
#include "executor/plan/planner.h"

#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// A single chain with a WHERE: the WHERE is tested on each match as the search finds it, and a
// row is built only for a match that passes. The collecting run would find every match of an
// input row before testing any, so a search error beats a WHERE error of the same input row:
// after a WHERE error no match is tested, and the error is reported once the search ends well.
class FilteredChain {
 public:
  FilteredChain(StatementRuntime& runtime, const ast::MatchClause& clause)
      : runtime_(runtime),
        part_(clause.pattern.parts.front()),
        where_(*clause.where_clause, runtime) {}

  // Appends the passing matches for `input` to `output` (merged over it unless it is bare);
  // whether any passed.
  Result<bool> run(const Row& input, const Frame& input_frame, const PartSeeks& seeks,
                   RowMerger& merger, std::vector<Row>& output) {
    ChainMatcher matcher(runtime_, std::get<ast::PatternChain>(part_.element.value), part_.variable,
                         input_frame);
    matcher.filter(where_);
    matcher.seek(seeks);
    const bool bare = input.values.empty();
    bool passed = false;
    const ChainMatcher::MatchVisitor visit = [&]() {
      passed = true;
      Row row = matcher.take_full_row();
      output.push_back(bare ? std::move(row) : merger.merge(input, row));
    };
    auto searched = matcher.stream_matches(visit);
    if (!searched) return std::unexpected(std::move(searched.error()));
    if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
    return passed;
  }

 private:
  StatementRuntime& runtime_;
  const ast::PatternPart& part_;
  CompiledExpression where_;
};

ClauseRows run_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                            bool optional, std::vector<Row> rows) {
  std::vector<Row> output;
  const Frame base(runtime.scope());
  RowMerger merger;
  std::vector<std::string> pattern_variables;
  if (optional) pattern_variables = ast::collect_pattern_variables(clause.pattern);
  MatchPlan plan = plan_match(runtime, clause, optional);
  std::optional<FilteredChain> filtered;
  if (plan.where_during_search) filtered.emplace(runtime, clause);
  const PartFilters& part_filters = plan.part_filters;
  auto pad = [&](const Row& input) {
    Row padded = input;
    insert_missing_nulls(padded, pattern_variables);
    output.push_back(std::move(padded));
  };
  // An optional pattern part that matches nothing is skipped: its variables are null in the
  // rows of the other parts.
  const bool parts_may_be_skipped = optional && clause.pattern.parts.size() > 1;
  const PartSeeks no_seeks;
  std::vector<PartSeeks> seeks;  // by part, for the input row
  for (const Row& input : rows) {
    const Frame input_frame(base, input);
    if (!plan.where_seeks.empty()) {
      seeks =
          evaluate_where_seeks(runtime, plan.where_seeks, clause.pattern.parts.size(), input_frame);
    }
    if (filtered) {
      auto passed = filtered->run(input, input_frame, seeks.empty() ? no_seeks : seeks.front(),
                                  merger, output);
      if (!passed) return std::unexpected(std::move(passed.error()));
      if (!*passed && optional) pad(input);
      continue;
    }
    const bool narrowed = part_filters.any() && part_filters_apply(part_filters, input_frame);
    auto matches =
        match_pattern(runtime, clause.pattern, input_frame, optional,
                      narrowed ? &part_filters : nullptr, seeks.empty() ? nullptr : &seeks);
    if (!matches) return std::unexpected(std::move(matches.error()));
    bool matched = false;
    // A row without columns (the first clause's) adds nothing: its matches are its rows.
    const bool bare = input.values.empty();
    if (bare && output.empty() && !clause.where_clause && !parts_may_be_skipped &&
        !matches->empty() && !matches->front().values.empty()) {
      output = std::move(*matches);
      continue;
    }
    for (Row& match : *matches) {
      if (match.values.empty()) continue;  // the empty row of an optional pattern without match
      Row merged = bare ? std::move(match) : merger.merge(input, match);
      if (parts_may_be_skipped) insert_missing_nulls(merged, pattern_variables);
      if (clause.where_clause) {
        const Frame frame(input_frame, merged);
        auto test = runtime.evaluator().evaluate(*clause.where_clause, frame);
        if (!test) return std::unexpected(std::move(test.error()));
        if (!is_truthy(*test)) continue;
      }
      matched = true;
      output.push_back(std::move(merged));
    }
    if (matched || !optional) continue;
    pad(input);
  }
  return output;
}

}  // namespace

ClauseRows execute_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                                std::vector<Row> rows) {
  return run_match_clause(runtime, clause, false, std::move(rows));
}

ClauseRows execute_optional_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                                         std::vector<Row> rows) {
  return run_match_clause(runtime, clause, true, std::move(rows));
}

}  // namespace tarn
