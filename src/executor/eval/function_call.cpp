// Function calls: arguments first, then the four names the evaluator answers or checks itself
// (they need the store or the deleted sets, which registry functions never see), then the
// registry. Each call site resolves its lower-cased name and function once per statement.
#include "executor/eval/families.h"
#include "executor/functions/argument_buffer.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// Answers the call itself when it needs the store or the deleted ids, setting `handled`.
Result<Value> evaluate_intercepted(const StatementRuntime& runtime,
                                   const CallSites::Resolved& resolved, std::span<Value> arguments,
                                   bool& handled) {
  handled = false;
  const std::string& name = resolved.lower_name;
  if (name == "keys" || name == "labels") {
    if (!arguments.empty()) {
      if (const NodeValue* node = arguments[0].as_node();
          node != nullptr && runtime.is_node_deleted(node->id)) {
        handled = true;
        return std::unexpected(QueryError::node_not_found(node->id));
      }
      if (const RelationshipValue* relationship = arguments[0].as_relationship();
          name == "keys" && relationship != nullptr &&
          runtime.is_relationship_deleted(relationship->id)) {
        handled = true;
        return std::unexpected(QueryError::relationship_not_found(relationship->id));
      }
    }
    return Value();
  }
  const bool start = name == "startnode";
  if (!start && name != "endnode") return Value();
  handled = true;
  const std::string_view written = start ? "startNode()" : "endNode()";
  if (arguments.size() != 1) {
    return std::unexpected(QueryError(QueryErrorKind::InvalidArgument,
                                      std::string(written) + " requires exactly 1 argument"));
  }
  const Value& argument = arguments[0];
  if (argument.is_null()) return Value();
  const RelationshipValue* relationship = argument.as_relationship();
  if (relationship == nullptr) {
    return std::unexpected(QueryError(QueryErrorKind::TypeMismatch,
                                      std::string(written) + " requires a relationship, got " +
                                          std::string(type_name(argument))));
  }
  // Read from the store, so the node carries its current labels and properties; a node that
  // is gone gives null.
  const std::uint64_t id = start ? relationship->start_node_id : relationship->end_node_id;
  if (std::optional<NodeValue> node = runtime.storage().node_value(id))
    return Value::node(std::move(*node));
  return Value();
}

}  // namespace

Result<Value> evaluate_function_call(ExpressionEvaluator& evaluator, const ast::FunctionCall& call,
                                     const Frame& frame) {
  // Arguments first, left to right: their errors win even over an unknown name.
  const ArgumentBuffer buffer(call.arguments.size());
  const std::span<Value> arguments = buffer.values();
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    auto value = evaluator.evaluate(call.arguments[i], frame);
    if (!value) return value;
    arguments[i] = std::move(*value);
  }

  const CallSites::Resolved& resolved = evaluator.call_sites().resolve(call);
  bool handled = false;
  auto intercepted = evaluate_intercepted(evaluator.runtime(), resolved, arguments, handled);
  if (handled) return intercepted;
  if (resolved.function == nullptr) {
    return std::unexpected(unknown_function_error(resolved.lower_name));
  }
  return resolved.function(arguments);
}

Result<Value> evaluate_count_all(ExpressionEvaluator&, const ast::CountAll&, const Frame&) {
  // count(*) is an aggregate: only the aggregating projection computes it.
  return std::unexpected(
      QueryError(QueryErrorKind::InternalError, "count(*) not supported in basic evaluator"));
}

}  // namespace tarn
