// The engine entry: one `execute` call from query text to result rows. The only place where
// the grammar, the syntax-tree builder, the built-in functions and the executor meet.
#pragma once

#include <expected>
#include <string_view>

#include "executor/runtime/executor.h"
#include "graph/storage.h"
#include "lib/statement_cache.h"
#include "result/error.h"

namespace tarn {

// Parses the whole text from the rule `script`, builds every statement, then runs the one
// statement through the executor. Nothing runs before the whole text has parsed and every
// statement has been built, so parse and build errors leave the store untouched. A script of
// more than one statement is refused (InvalidArgument) before anything runs: running only the
// first and dropping the rest silently would lose the caller's work. Changes a statement made
// before failing stay in the store. Allocation failure anywhere comes back as the out-of-memory
// error, never as an exception. `interrupt` is asked now and then while the statement runs; when
// it answers true the statement stops with the Interrupted error, its changes so far kept.
// With `reference_only` the clause-by-clause interpreter alone runs the statement
// (QueryExecutor::reference_only). Touches no Python object and keeps no state between calls.
[[nodiscard]] std::expected<ExecutionResult, EngineError> execute_with_params(
    GraphStorage& storage, std::string_view query, ParameterMap parameters,
    InterruptCheck interrupt = nullptr, bool reference_only = kReferenceOnlyByDefault);

// execute_with_params with the built statement looked up in `cache` by the query text first, and
// remembered there after a successful build. Every outcome is the one execute_with_params
// gives: only texts that built are remembered, and a remembered statement is the one the text
// builds.
[[nodiscard]] std::expected<ExecutionResult, EngineError> execute_remembered(
    StatementCache& cache, GraphStorage& storage, std::string_view query, ParameterMap parameters,
    InterruptCheck interrupt = nullptr, bool reference_only = kReferenceOnlyByDefault);

}  // namespace tarn
