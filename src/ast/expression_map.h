// ExpressionMap: the insertion-ordered key-to-expression map of map literals and of the property
// maps of node and relationship patterns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::ast {

struct Expression;

// Invariants: keys are unique; keys()[i] belongs to values()[i]; iteration, copies and the debug
// text follow insertion order. The special members live out of line so that headers which only
// name patterns need not see the full expression types.
class ExpressionMap {
 public:
  ExpressionMap();
  ExpressionMap(const ExpressionMap& other);
  ExpressionMap(ExpressionMap&& other) noexcept;
  ExpressionMap& operator=(const ExpressionMap& other);
  ExpressionMap& operator=(ExpressionMap&& other) noexcept;
  ~ExpressionMap();

  // A key already present keeps its first position and takes the new value. Linear in size();
  // builders of large maps use append_unique after removing repeats themselves.
  void insert(std::string key, Expression value);
  // REQUIRES: `key` is not present.
  void append_unique(std::string key, Expression value);

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<Expression>& values() const { return values_; }
  std::vector<Expression>& values() { return values_; }
  // The value stored under `key`, or nullptr.
  const Expression* find(std::string_view key) const;

 private:
  std::vector<std::string> keys_;
  std::vector<Expression> values_;
};

}  // namespace tarn::ast
