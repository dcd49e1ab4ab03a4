// What the executing fuzz targets share: one query run against a small fixed graph, then the
// checks that must hold whatever the query was.
#pragma once

#include <expected>
#include <string_view>

#include "executor/runtime/executor.h"
#include "result/error.h"

namespace tarn {
class GraphStorage;
}

namespace tarn::fuzz {

// Makes the fixture graph in an empty store.
void make_fixture_graph(GraphStorage& storage);

// Runs `query` against `storage` with the harness's parameters, interrupted once it has run for
// the statement budget (two seconds), through the interpreter alone with `reference_only`.
std::expected<ExecutionResult, EngineError> run_with_budget(GraphStorage& storage,
                                                            std::string_view query,
                                                            bool reference_only);

// Runs `query` with a few parameters against a fresh copy of the fixture graph. Aborts (a
// finding) when the store's self-check fails afterwards or the store cannot be read; internal
// errors are reported on stderr; any other error is an ordinary outcome. A statement still
// running after two seconds is interrupted.
void run_against_fixture_graph(std::string_view query);

}  // namespace tarn::fuzz
