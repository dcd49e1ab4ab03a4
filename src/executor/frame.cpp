// Variable lookup through frames over a scope.
#include "executor/frame.h"

namespace tarn {

// Finds a name's nearest binding: frames from the top down, then the scope's row, then its outer
// scopes, or null if none holds it.
const Value* Scope::variable(std::string_view name) const {
  if (const Value* value = row_.find(name)) return value;
  return outer_ != nullptr ? outer_->variable(name) : nullptr;
}

const Value* Frame::variable(std::string_view name) const {
  for (const Frame* frame = this; frame != nullptr; frame = frame->below_) {
    // With a row set, name_ and value_ are not read.
    if (frame->row_ != nullptr) {
      if (const Value* value = frame->row_->find(name)) return value;
    } else if (frame->value_ != nullptr && frame->name_ == name) {
      return frame->value_;
    }
  }
  return scope_->variable(name);
}

}  // namespace tarn
