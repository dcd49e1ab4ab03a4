// An owning pointer with value semantics: copying a Box copies what it holds. Syntax-tree nodes
// nest inside nodes of their own kind through it, so a whole tree copies, compares by debug text
// and destroys like a plain value while every node keeps exactly one owner.
#pragma once

#include <memory>
#include <utility>

namespace tarn::ast {

// Invariant: a Box holds a value unless it was moved from; a moved-from Box may only be
// destroyed or assigned to. T may be incomplete where a Box member is declared; it must be
// complete wherever a Box of it is constructed, copied or destroyed.
template <class T>
class Box {
 public:
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Box(const Box& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  T* get() { return value_.get(); }
  const T* get() const { return value_.get(); }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace tarn::ast
