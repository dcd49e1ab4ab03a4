// The one mapping from engine errors to Python exceptions and their texts.
#include "lib/engine_errors.h"

#include <string>

namespace tarn::py {
namespace {

// The switch has no default, so the empty text covers a value outside the two enumerators. Each
// returned view points at a string literal and stays valid after the call.
std::string_view prefix(EngineCall call) {
  switch (call) {
    case EngineCall::Execute:
      return "Query execution failed: ";
    case EngineCall::CreateRelationship:
      return "Failed to create relationship: ";
  }
  return "";
}

}  // namespace

PyFailure engine_failure(EngineCall call, std::string_view error_text) {
  std::string message(prefix(call));
  message += error_text;
  return make_runtime_error(std::move(message));
}

PyFailure engine_failure(const EngineError& error) {
  std::string text;
  append_engine_error(text, error);
  return engine_failure(EngineCall::Execute, text);
}

PyFailure engine_failure(EngineCall call, const QueryError& error) {
  // The text is rendered into a local string that outlives the view passed on, because the other
  // overload copies it into its own message.
  std::string text;
  append_query_error(text, error);
  return engine_failure(call, text);
}

}  // namespace tarn::py
