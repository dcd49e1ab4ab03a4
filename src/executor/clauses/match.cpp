// The MATCH / OPTIONAL MATCH clauses: each input row extended with every match of the
// pattern, filtered by the WHERE; an OPTIONAL MATCH keeps an unmatched row with nulls.
#include "executor/pattern_matcher.h"

#include <algorithm>

#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/runtime.h"

namespace tarn {
namespace {

ClauseRows run_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                            bool optional, std::vector<Row> rows) {
  std::vector<Row> output;
  const Frame base(runtime.scope());
  RowMerger merger;
  std::vector<std::string> pattern_variables;
  if (optional) pattern_variables = ast::collect_pattern_variables(clause.pattern);
  for (const Row& input : rows) {
    const Frame input_frame(base, input);
    auto matches = match_pattern(runtime, clause.pattern, input_frame, optional);
    if (!matches) return std::unexpected(std::move(matches.error()));
    bool matched = false;
    // A row without columns (the first clause's) adds nothing: its matches are its rows.
    const bool bare = input.values.empty();
    if (bare && output.empty() && !clause.where_clause && !matches->empty() &&
        !matches->front().values.empty()) {
      output = std::move(*matches);
      continue;
    }
    for (Row& match : *matches) {
      if (match.values.empty()) continue;  // the empty row of an optional pattern without match
      Row merged = bare ? std::move(match) : merger.merge(input, match);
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
    Row padded = input;
    for (const std::string& name : pattern_variables) {
      if (padded.find(name) == nullptr) insert_value(padded, name, Value());
    }
    output.push_back(std::move(padded));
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
