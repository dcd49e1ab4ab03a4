// EXISTS subqueries. The body's clauses behave as in the clause loop (the scope takes each
// clause's first row, the outer row stays visible beneath it, only the last RETURN projects),
// except that a MATCH condition keeps a row only when it is the Boolean true. Without RETURN
// the rows of the last clause are the answer's rows.
//
// The run stops at the first row nothing later needs more than. Clauses that need all of
// their rows (a grouping, DISTINCT, ORDER BY, SKIP or LIMIT WITH, a CALL, and a grouping
// RETURN or one whose DISTINCT could hide rows from its SKIP) run whole; the clauses after
// the last of them take their rows one at a time, depth first, and the first row to come out
// of the end answers. Errors a later row would have met are then not met.
#include "executor/eval/exists_subquery.h"

#include <memory>
#include <optional>

#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/eval/exists_match.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

QueryError mutating_clause() {
  return QueryError::internal("Mutating clause in read-only EXISTS subquery");
}

bool is_updating(ast::ClauseKind kind) {
  switch (kind) {
    case ast::ClauseKind::Create:
    case ast::ClauseKind::Merge:
    case ast::ClauseKind::Delete:
    case ast::ClauseKind::Set:
    case ast::ClauseKind::Remove:
    case ast::ClauseKind::Foreach:
      return true;
    case ast::ClauseKind::Match:
    case ast::ClauseKind::OptionalMatch:
    case ast::ClauseKind::With:
    case ast::ClauseKind::Return:
    case ast::ClauseKind::Unwind:
    case ast::ClauseKind::Call:
      return false;
  }
  return true;
}

// Whether the clause's rows for each input row depend on that row and the scope alone, so
// rows may pass through it one at a time.
bool takes_rows_one_at_a_time(const ast::Clause& clause) {
  switch (clause.kind()) {
    case ast::ClauseKind::Match:
    case ast::ClauseKind::OptionalMatch:
    case ast::ClauseKind::Unwind:
    case ast::ClauseKind::Return:  // only the last one projects; the others pass rows on
      return true;
    case ast::ClauseKind::With: {
      const ast::Projection& projection = clause.get<ast::ClauseKind::With>().projection;
      return !projection.distinct && !projection.order_by && !projection.skip &&
             !projection.limit && !is_aggregating_projection(projection);
    }
    default:
      return false;
  }
}

// Whether a final RETURN answers from its first rows. Its order cannot change whether a row
// comes out (a sort key that fails sorts as null), nor can DISTINCT unless rows it merges
// would have counted towards SKIP.
bool return_answers_early(const ast::Projection& projection) {
  return !is_aggregating_projection(projection) && !(projection.distinct && projection.skip);
}

class SubqueryRun {
 public:
  SubqueryRun(StatementRuntime& runtime, const ast::SingleQuery& query, const Frame& outer)
      : runtime_(runtime),
        clauses_(query.clauses),
        outer_(outer),
        scopes_(clauses_.size() + 1),
        mergers_(clauses_.size()) {
    scopes_.front() = std::make_unique<Scope>(&outer_);
    for (const ast::Clause& clause : clauses_) {
      if (clause.kind() == ast::ClauseKind::Return) {
        final_return_ = &clause.get<ast::ClauseKind::Return>().projection;
      }
    }
  }

  Result<bool> yields() {
    const std::size_t end = clauses_.size();
    const bool answers_early = final_return_ == nullptr || return_answers_early(*final_return_);
    // The clauses before `streamed` run whole; those from it on take rows one at a time.
    std::size_t streamed = 0;
    if (!answers_early) {
      streamed = end;
    } else {
      for (std::size_t level = 0; level < end; ++level) {
        if (!takes_rows_one_at_a_time(clauses_[level])) streamed = level + 1;
      }
    }
    std::vector<Row> rows = unit_rows();
    for (std::size_t level = 0; level < streamed; ++level) {
      auto next = run_whole(level, std::move(rows));
      if (!next) return std::unexpected(std::move(next.error()));
      rows = std::move(*next);
      if (!rows.empty()) note_first_row(level, rows.front());
    }
    if (!answers_early) return project_final(rows);
    for (Row& row : rows) {
      auto decided = push(streamed, std::move(row));
      if (!decided) return std::unexpected(std::move(decided.error()));
      if (*decided) return answer_;
    }
    return settle_without_answer();
  }

 private:
  // The scope clause `level` runs in: the first row of the nearest clause before it that
  // produced one, above the outer row.
  Scope& scope_at(std::size_t level) {
    while (!scopes_[level]) --level;
    return *scopes_[level];
  }

  void note_first_row(std::size_t level, const Row& row) {
    std::unique_ptr<Scope>& next = scopes_[level + 1];
    if (next) return;
    next = std::make_unique<Scope>(&outer_);
    next->replace_with_row(row);
  }

  ClauseRows run_whole(std::size_t level, std::vector<Row> rows) {
    const ast::Clause& clause = clauses_[level];
    const StatementRuntime::ScopeEntry entered(runtime_, scope_at(level));
    const ast::MatchClause* match = clause.match();
    if (match == nullptr) return execute_clause(runtime_, clause, std::move(rows));
    std::vector<Row> output;
    const RowSink collect = [&](Row row) -> Result<bool> {
      output.push_back(std::move(row));
      return false;
    };
    const bool optional = clause.kind() == ast::ClauseKind::OptionalMatch;
    if (level == 0) {
      // The unit row alone comes into the first clause.
      auto ran = first_match_rows_for(runtime_, *match, optional, outer_, mergers_[0], collect);
      if (!ran) return std::unexpected(std::move(ran.error()));
      return output;
    }
    for (const Row& input : rows) {
      auto ran = match_rows_for(runtime_, *match, optional, input, mergers_[level], collect);
      if (!ran) return std::unexpected(std::move(ran.error()));
    }
    return output;
  }

  // Runs `row` through clause `level` and the clauses after it; true once the answer is
  // decided.
  Result<bool> push(std::size_t level, Row row) {
    if (level == clauses_.size()) return arrive(std::move(row));
    const ast::Clause& clause = clauses_[level];
    const StatementRuntime::ScopeEntry entered(runtime_, scope_at(level));
    const RowSink next = [this, level](Row out) -> Result<bool> {
      note_first_row(level, out);
      return push(level + 1, std::move(out));
    };
    if (const ast::MatchClause* match = clause.match()) {
      // The last clause's rows, without a RETURN, only answer that one came.
      const bool rows_unread = level + 1 == clauses_.size() && final_return_ == nullptr;
      const bool optional = clause.kind() == ast::ClauseKind::OptionalMatch;
      if (level == 0) {
        return first_match_rows_for(runtime_, *match, optional, outer_, mergers_[0], next,
                                    rows_unread);
      }
      return match_rows_for(runtime_, *match, clause.kind() == ast::ClauseKind::OptionalMatch, row,
                            mergers_[level], next, rows_unread);
    }
    if (clause.kind() == ast::ClauseKind::Return) return next(std::move(row));
    std::vector<Row> input;
    input.push_back(std::move(row));
    auto output = execute_clause(runtime_, clause, std::move(input));
    if (!output) return std::unexpected(std::move(output.error()));
    for (Row& out : *output) {
      auto decided = next(std::move(out));
      if (!decided || *decided) return decided;
    }
    return false;
  }

  // A row out of the last clause: without RETURN it answers; a RETURN evaluates its items
  // for it and counts it against its SKIP and LIMIT.
  Result<bool> arrive(Row row) {
    if (final_return_ == nullptr) {
      answer_ = true;
      return true;
    }
    Scope& scope = scope_at(clauses_.size());
    const StatementRuntime::ScopeEntry entered(runtime_, scope);
    if (!window_) {
      auto window = evaluate_row_window(runtime_, *final_return_);
      if (!window) return std::unexpected(std::move(window.error()));
      window_ = *window;
      if (window_->limit == 0) {
        answer_ = false;
        return true;
      }
    }
    const Frame base(scope);
    const Frame frame(base, row);
    for (const ast::ProjectionItem& item : explicit_items(*final_return_)) {
      auto value = runtime_.evaluator().evaluate(item.expression, frame);
      if (!value) return std::unexpected(std::move(value.error()));
    }
    if (++arrived_ <= window_->skip) return false;
    answer_ = true;
    return true;
  }

  // No row answered: a RETURN that saw no row still evaluates its SKIP and LIMIT.
  Result<bool> settle_without_answer() {
    if (final_return_ != nullptr && !window_) {
      const StatementRuntime::ScopeEntry entered(runtime_, scope_at(clauses_.size()));
      auto window = evaluate_row_window(runtime_, *final_return_);
      if (!window) return std::unexpected(std::move(window.error()));
    }
    return false;
  }

  Result<bool> project_final(const std::vector<Row>& rows) {
    const StatementRuntime::ScopeEntry entered(runtime_, scope_at(clauses_.size()));
    auto projected = execute_projection(runtime_, *final_return_, rows);
    if (!projected) return std::unexpected(std::move(projected.error()));
    return !projected->empty();
  }

  StatementRuntime& runtime_;
  const std::vector<ast::Clause>& clauses_;
  const Frame& outer_;
  const ast::Projection* final_return_ = nullptr;
  // scopes_[level]: the scope clause `level` runs in, once a clause before it produced a row
  // (the first holds the outer row alone). Frames point into them, so they never move.
  std::vector<std::unique_ptr<Scope>> scopes_;
  std::vector<RowMerger> mergers_;  // one per clause, for the MATCH clauses
  std::optional<RowWindow> window_;
  std::size_t arrived_ = 0;
  bool answer_ = false;
};

}  // namespace

Result<bool> exists_subquery_yields(StatementRuntime& runtime, const ast::Query& query,
                                    const Frame& outer) {
  // An updating clause anywhere fails the subquery whatever its rows, before anything runs.
  for (const ast::SingleQuery& part : query.parts) {
    for (const ast::Clause& clause : part.clauses) {
      if (is_updating(clause.kind())) return std::unexpected(mutating_clause());
    }
  }
  // The parts in order until one yields a row: UNION's de-duplication cannot empty a
  // non-empty result.
  for (const ast::SingleQuery& part : query.parts) {
    auto yields = SubqueryRun(runtime, part, outer).yields();
    if (!yields || *yields) return yields;
  }
  return false;
}

}  // namespace tarn
