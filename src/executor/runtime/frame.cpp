// Variable lookup through frames over a scope.
#include "executor/runtime/frame.h"

namespace tarn {

// The scope's own row is searched first, so a subquery's binding hides an outer one of the same
// name. The outer frame's lookup ends in that frame's own scope, so nested subqueries are searched
// outward, level by level.
const Value* Scope::variable(std::string_view name) const {
  if (const Value* value = row_.find(name)) return value;
  return outer_ != nullptr ? outer_->variable(name) : nullptr;
}

const Value* Scope::dotted_variable(std::string_view variable, std::string_view key) const {
  const std::size_t index = row_.schema->find_dotted(variable, key);
  if (index != ColumnSchema::kNoColumn) return &row_.values[index];
  return outer_ != nullptr ? outer_->dotted_variable(variable, key) : nullptr;
}

const Value* Frame::dotted_variable(std::string_view variable, std::string_view key) const {
  for (const Frame* frame = this; frame != nullptr; frame = frame->below_) {
    // A frame that binds a row is never tested for a single name, and the bottom frame binds
    // neither, so it fails both tests and the loop ends.
    if (frame->row_ != nullptr) {
      const std::size_t index = frame->row_->schema->find_dotted(variable, key);
      if (index != ColumnSchema::kNoColumn) return &frame->row_->values[index];
    } else if (frame->value_ != nullptr && is_dotted_name(frame->name_, variable, key)) {
      return frame->value_;
    }
  }
  return scope_->dotted_variable(variable, key);
}

const Value* Frame::variable(std::string_view name) const {
  for (const Frame* frame = this; frame != nullptr; frame = frame->below_) {
    if (frame->row_ != nullptr) {
      // A name bound to a Null value still gives a pointer and stops the search; nullptr means
      // unbound.
      if (const Value* value = frame->row_->find(name)) return value;
    } else if (frame->value_ != nullptr && frame->name_ == name) {
      return frame->value_;
    }
  }
  return scope_->variable(name);
}

}  // namespace tarn
