// Variable and parameter lookup through frames over the single query's context.
#include "executor/context.h"

namespace tarn {

ExecutionContext::ExecutionContext(const ParameterMap& parameters)
    : parameters_(&parameters), scope_(Row{empty_schema(), {}}) {}

const Value* ExecutionContext::parameter(std::string_view name) const {
  // The map is keyed by std::string; a transparent lookup would need a custom hasher in the
  // public parameter type, and parameters are read once per evaluation of `$name` at most.
  auto found = parameters_->find(std::string(name));
  return found == parameters_->end() ? nullptr : &found->second;
}

const Value* Frame::variable(std::string_view name) const {
  for (const Frame* frame = this; frame != nullptr; frame = frame->below_) {
    if (frame->row_ != nullptr) {
      if (const Value* value = frame->row_->find(name)) return value;
    } else if (frame->value_ != nullptr && frame->name_ == name) {
      return frame->value_;
    }
  }
  return context_->scope_variable(name);
}

}  // namespace tarn
