// The runtime of one statement: everything a clause or an expression may need beyond its own
// rows, handed by reference to every clause and reached by the evaluator. It owns the
// statement's evaluator, statistics and deleted ids, borrows the store, the registries and the
// parameters, and holds the scope of the single query that is running.
//
// Pattern matching is reached through a function pointer set by the executor's entry, so the
// evaluator can call it while the code behind it calls the evaluator, without either including
// the other.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "executor/eval/evaluator.h"
#include "executor/plan/plan_rule.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/interrupt_poll.h"
#include "executor/runtime/parameters.h"
#include "executor/runtime/row.h"
#include "executor/runtime/statistics.h"
#include "result/error.h"
#include "result/value.h"

namespace tarn {

class GraphStorage;
class FunctionRegistry;
class ProcedureRegistry;
class StatementRuntime;

namespace ast {
struct Pattern;
}  // namespace ast

// One row per way `pattern` lies on the graph, as MATCH finds them (with `optional`, parts
// without matches are skipped and no match at all gives one empty row).
using MatchPatternFn = Result<std::vector<Row>> (*)(StatementRuntime& runtime,
                                                    const ast::Pattern& pattern, const Frame& frame,
                                                    bool optional);

struct RuntimeServices {
  MatchPatternFn match_pattern = nullptr;
};

class StatementRuntime {
 public:
  // REQUIRES: every reference outlives the runtime.
  StatementRuntime(GraphStorage& storage, const FunctionRegistry& functions,
                   const ProcedureRegistry& procedures, const ParameterMap& parameters,
                   RuntimeServices services, InterruptCheck interrupt = nullptr,
                   PlanRules rules = PlanRules::all());
  StatementRuntime(const StatementRuntime&) = delete;
  StatementRuntime& operator=(const StatementRuntime&) = delete;
  // The store stops sharing the values this statement bound (rows keep what they hold).
  ~StatementRuntime();

  GraphStorage& storage() { return storage_; }
  const GraphStorage& storage() const { return storage_; }
  const FunctionRegistry& functions() const { return functions_; }
  const ProcedureRegistry& procedures() const { return procedures_; }
  ExpressionEvaluator& evaluator() { return evaluator_; }
  QueryStatistics& statistics() { return statistics_; }

  // The planner's rules this statement may take (plan/planner.h chooses them); with none, the
  // clause-by-clause interpreter alone runs it.
  const PlanRules& rules() const { return rules_; }

  // One step of the executor's work (a row, a match candidate, a list element): the loops call it
  // so that the caller can stop a long statement. Fails with the Interrupted error.
  [[nodiscard]] Result<void> poll_interrupt() { return interrupt_.step(); }
  // `steps` steps at once, for a loop over runs of cheap steps.
  [[nodiscard]] Result<void> poll_interrupt(std::uint32_t steps) { return interrupt_.steps(steps); }
  // The same poll, for loops that see no runtime.
  InterruptPoll& interrupt_poll() { return interrupt_; }

  // The parameter, or nullptr.
  const Value* parameter(std::string_view name) const;
  const ParameterMap& parameters() const { return parameters_; }

  // The scope of the running single query; a clause's frames start from it.
  Scope& scope() { return *scope_; }

  bool is_node_deleted(std::uint64_t id) const { return deleted_nodes_.contains(id); }
  bool is_relationship_deleted(std::uint64_t id) const {
    return deleted_relationships_.contains(id);
  }
  void record_deleted_node(std::uint64_t id) { deleted_nodes_.insert(id); }
  void record_deleted_relationship(std::uint64_t id) { deleted_relationships_.insert(id); }

  [[nodiscard]] Result<std::vector<Row>> match_pattern(const ast::Pattern& pattern,
                                                       const Frame& frame, bool optional);

  // What an evaluation site (a node of the statement's syntax tree) keeps across the rows it
  // is evaluated for: work that does not depend on the row, made once.
  class SiteState {
   public:
    virtual ~SiteState() = default;
  };
  // The state kept for `site`, empty until the site puts one there.
  std::unique_ptr<SiteState>& site_state(const void* site) { return site_states_[site]; }

  // Makes `scope` the runtime's scope for its lifetime (a single query, a subquery), then
  // puts the previous one back.
  class ScopeEntry {
   public:
    ScopeEntry(StatementRuntime& runtime, Scope& scope)
        : runtime_(runtime), previous_(runtime.scope_) {
      runtime.scope_ = &scope;
    }
    ~ScopeEntry() { runtime_.scope_ = previous_; }
    ScopeEntry(const ScopeEntry&) = delete;
    ScopeEntry& operator=(const ScopeEntry&) = delete;

   private:
    StatementRuntime& runtime_;
    Scope* previous_;
  };

 private:
  GraphStorage& storage_;
  const FunctionRegistry& functions_;
  const ProcedureRegistry& procedures_;
  const ParameterMap& parameters_;
  RuntimeServices services_;
  InterruptPoll interrupt_;
  RunningStatementPoll running_poll_{interrupt_};
  PlanRules rules_;
  QueryStatistics statistics_;
  std::unordered_set<std::uint64_t> deleted_nodes_;
  std::unordered_set<std::uint64_t> deleted_relationships_;
  Scope statement_scope_;
  Scope* scope_ = &statement_scope_;
  ExpressionEvaluator evaluator_;  // built over the members above
  // Emptied before the store ends the statement: states may hold values it shares.
  std::unordered_map<const void*, std::unique_ptr<SiteState>> site_states_;
};

}  // namespace tarn
