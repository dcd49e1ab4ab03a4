// How engine errors become Python exceptions: written once, here.
#pragma once

#include "lib/py_error.h"
#include "result/error.h"

namespace tarn::py {

// What the caller was doing when the engine refused, which sets the message prefix.
enum class EngineCall { Execute, CreateRelationship };

// RuntimeError "Query execution failed: <text>" for execute, and
// "Failed to create relationship: <text>" for create_relationship.
[[nodiscard]] PyFailure engine_failure(EngineCall call, std::string_view error_text);
[[nodiscard]] PyFailure engine_failure(const EngineError& error);
[[nodiscard]] PyFailure engine_failure(EngineCall call, const QueryError& error);

}  // namespace tarn::py
