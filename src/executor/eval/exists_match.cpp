// MATCH inside an EXISTS body, one row at a time (see exists_match.h).
#include "executor/eval/exists_match.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/pattern_matcher.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plan_rule.h"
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

// What a single chain's search hands on: each match the WHERE keeps, as a row, until the
// sink needs no more. Whether it needed no more; `kept_any` when a match was kept.
struct ChainRun {
  StatementRuntime& runtime;
  const ast::MatchClause& clause;
  const Row& input;
  RowMerger& merger;
  const RowSink& sink;
  bool rows_unread;
  bool kept_any = false;

  Result<bool> stream(ChainMatcher& matcher, const CompiledExpression* where,
                      const Frame& input_frame) {
    // The first clause's row has no columns: its matches are its rows.
    const bool bare = input.values.empty();
    std::optional<QueryError> failure;
    bool satisfied = false;
    const ChainMatcher::MatchVisitor visit = [&]() {
      Result<bool> enough = false;
      if (where != nullptr) {
        // The match passed the WHERE already.
        kept_any = true;
        Row match = rows_unread ? Row{empty_schema(), {}} : matcher.take_full_row();
        enough = sink(bare || rows_unread ? std::move(match) : merger.merge(input, match));
      } else {
        Row match = matcher.full_row();
        enough = offer(bare ? std::move(match) : merger.merge(input, match), input_frame);
      }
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
    return satisfied;
  }

  // A merged row, kept when the clause's WHERE gives true for it.
  Result<bool> offer(Row row, const Frame& input_frame) {
    if (clause.where_clause) {
      const Frame frame(input_frame, row);
      auto holds = condition_holds(runtime.evaluator(), *clause.where_clause, frame);
      if (!holds) return std::unexpected(std::move(holds.error()));
      if (!*holds) return false;
    }
    kept_any = true;
    return sink(std::move(row));
  }
};

// The rows an optional clause gives when it kept no match: the input row, the pattern's
// variables null.
Result<bool> pad_unmatched(const ast::MatchClause& clause, const Row& input, const RowSink& sink) {
  Row padded = input;
  insert_missing_nulls(padded, ast::collect_pattern_variables(clause.pattern));
  return sink(std::move(padded));
}

// Whether the frame binds each name a chain's matcher reads from it, in the chain's order.
std::vector<bool> bound_chain_names(const ast::PatternChain& chain, const Frame& frame) {
  std::vector<bool> bound;
  auto note = [&](const std::optional<std::string>& name) {
    if (name) bound.push_back(frame.variable(*name) != nullptr);
  };
  note(chain.start.variable);
  for (const ast::PatternStep& step : chain.chain) {
    note(step.relationship.variable);
    note(step.node.variable);
  }
  return bound;
}

// A body's first MATCH of a single chain, kept across the rows its EXISTS is evaluated for:
// the matcher over a scope that reaches the row's frame, and the compiled WHERE. Rebuilt when
// the frame binds other names than it did, when whether the chain can fail is not what it
// was, or when the store changed its nodes, relationships, labels or names (the matcher keeps
// label and type codes and whether every node has a label).
class KeptChainMatch final : public StatementRuntime::SiteState {
 public:
  KeptChainMatch(StatementRuntime& runtime, const ast::MatchClause& clause, const Frame& outer,
                 std::vector<bool> bound, bool cannot_fail)
      : scope_(&outer),
        base_(scope_),
        input_frame_(base_, input_),
        bound_(std::move(bound)),
        cannot_fail_(cannot_fail),
        shape_changes_(runtime.storage().shape_changes()),
        matcher_(runtime, chain_of(clause), clause.pattern.parts.front().variable, input_frame_) {
    if (cannot_fail && clause.where_clause && runtime.rules().allows(PlanRule::WhereDuringSearch)) {
      where_.emplace(*clause.where_clause, runtime);
      if (where_->gives_truth_value()) {
        matcher_.filter(*where_);
      } else {
        where_.reset();
      }
    }
  }

  static const ast::PatternChain& chain_of(const ast::MatchClause& clause) {
    return std::get<ast::PatternChain>(clause.pattern.parts.front().element.value);
  }

  // Whether the kept matcher still fits the frame and the store.
  bool fits(const StatementRuntime& runtime, const std::vector<bool>& bound,
            bool cannot_fail) const {
    return bound == bound_ && cannot_fail == cannot_fail_ &&
           shape_changes_ == runtime.storage().shape_changes();
  }

  // The matches for the row `outer` binds, handed on as match_rows_for hands them.
  Result<bool> run(ChainRun& run, const Frame& outer) {
    scope_.reach_outer(&outer);
    const StatementRuntime::ScopeEntry entered(run.runtime, scope_);
    matcher_.rebind();
    busy_ = true;
    auto decided = run.stream(matcher_, where_ ? &*where_ : nullptr, input_frame_);
    busy_ = false;
    return decided;
  }

  bool busy() const { return busy_; }

 private:
  Scope scope_;
  const Frame base_;
  const Row input_{empty_schema(), {}};
  const Frame input_frame_;
  std::vector<bool> bound_;
  bool cannot_fail_;
  std::uint64_t shape_changes_;
  std::optional<CompiledExpression> where_;  // before the matcher, which points at it
  ChainMatcher matcher_;
  bool busy_ = false;
};

}  // namespace

Result<bool> match_rows_for(StatementRuntime& runtime, const ast::MatchClause& clause,
                            bool optional, const Row& input, RowMerger& merger, const RowSink& sink,
                            bool rows_unread) {
  const Frame base(runtime.scope());
  const Frame input_frame(base, input);
  ChainRun run{runtime, clause, input, merger, sink, rows_unread};
  // An optional pattern part that matches nothing is skipped: its variables are null in the
  // rows of the other parts.
  std::vector<std::string> pattern_variables;
  if (optional) pattern_variables = ast::collect_pattern_variables(clause.pattern);
  const bool parts_may_be_skipped = optional && clause.pattern.parts.size() > 1;

  if (is_single_chain(clause.pattern)) {
    // The chain's matches in search order, the same rows a collecting run gives.
    const ast::PatternPart& part = clause.pattern.parts.front();
    ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                         input_frame);
    const std::optional<CompiledExpression> where =
        where_during_search(runtime, clause, input_frame);
    if (where) matcher.filter(*where);
    auto decided = run.stream(matcher, where ? &*where : nullptr, input_frame);
    if (!decided || *decided) return decided;
  } else {
    auto matches = match_pattern(runtime, clause.pattern, input_frame, optional);
    if (!matches) return std::unexpected(std::move(matches.error()));
    const bool bare = input.values.empty();
    for (Row& match : *matches) {
      if (match.values.empty()) continue;  // the empty row of an optional pattern without match
      Row row = bare ? std::move(match) : merger.merge(input, match);
      if (parts_may_be_skipped) insert_missing_nulls(row, pattern_variables);
      auto enough = run.offer(std::move(row), input_frame);
      if (!enough || *enough) return enough;
    }
  }
  if (!optional || run.kept_any) return false;
  Row padded = input;
  insert_missing_nulls(padded, pattern_variables);
  return sink(std::move(padded));
}

bool keeps_first_match(const ast::Query& body) {
  return std::ranges::any_of(body.parts, [](const ast::SingleQuery& part) {
    if (part.clauses.empty()) return false;
    const ast::MatchClause* match = part.clauses.front().match();
    return match != nullptr && is_single_chain(match->pattern);
  });
}

Result<bool> first_match_rows_for(StatementRuntime& runtime, const ast::MatchClause& clause,
                                  bool optional, const Frame& outer, RowMerger& merger,
                                  const RowSink& sink, bool rows_unread) {
  const Row unit{empty_schema(), {}};
  std::unique_ptr<StatementRuntime::SiteState>* kept = nullptr;
  KeptChainMatch* site = nullptr;
  if (is_single_chain(clause.pattern) && runtime.rules().allows(PlanRule::KeptSubqueryMatch)) {
    const ast::PatternChain& chain = KeptChainMatch::chain_of(clause);
    std::vector<bool> bound = bound_chain_names(chain, outer);
    const bool cannot_fail = chain_cannot_fail(chain, BoundNames(&outer), runtime);
    kept = &runtime.site_state(&clause);
    site = static_cast<KeptChainMatch*>(kept->get());
    if (site != nullptr && site->busy()) {
      site = nullptr;
    } else if (site == nullptr || !site->fits(runtime, bound, cannot_fail)) {
      kept->reset();  // the old matcher points at the old state's frames
      *kept =
          std::make_unique<KeptChainMatch>(runtime, clause, outer, std::move(bound), cannot_fail);
      site = static_cast<KeptChainMatch*>(kept->get());
    }
  }
  if (site == nullptr) {
    Scope scope(&outer);
    const StatementRuntime::ScopeEntry entered(runtime, scope);
    return match_rows_for(runtime, clause, optional, unit, merger, sink, rows_unread);
  }
  ChainRun run{runtime, clause, unit, merger, sink, rows_unread};
  auto decided = site->run(run, outer);
  if (!decided || *decided) return decided;
  if (!optional || run.kept_any) return false;
  return pad_unmatched(clause, unit, sink);
}

}  // namespace tarn
