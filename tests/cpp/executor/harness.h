// Runs query text end to end (parse, build, execute) against a store, for the executor tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "executor/functions/registry.h"
#include "executor/runtime/executor.h"
#include "graph/storage.h"

namespace tarn::testing {

struct Outcome {
  bool ok = false;
  std::string error;                 // the error's full text when !ok
  std::vector<std::string> columns;  // result columns
  std::vector<std::string> rows;     // each row: "name: value, ..." in the row's own order
  QueryStatistics statistics;
};

// Parses and builds the whole text and runs its first statement. A parse or build failure is
// reported as an error text, like an execution failure. `interrupt` is the statement's stop
// check (QueryExecutor::interrupt).
Outcome run_query(GraphStorage& storage, std::string_view text, ParameterMap parameters = {},
                  const ProcedureRegistry* procedures = nullptr,
                  InterruptCheck interrupt = nullptr);
Outcome run_query(std::string_view text, ParameterMap parameters = {},
                  const ProcedureRegistry* procedures = nullptr);

// "name: value" pairs of one row, values in their user text except texts, which are quoted
// so that 1 and '1' differ; floats always show a fraction or exponent.
std::string render_row(const Row& row);

}  // namespace tarn::testing
