// What a variable name resolves to while an expression is evaluated.
//
// A single query keeps one Scope: after each clause it holds the first row that clause
// produced, and a subquery's scope also reaches the frame the subquery was evaluated in.
// Instead of copying the scope for every row, a step stacks light frames over it: a row frame
// binds a row's columns, a variable frame binds one name (comprehensions, reduce). Lookups
// search the frames from the top down, then the scope. This gives the same answers as copying
// the scope and binding the row into the copy, without a copy: frames live on the stack and
// point at rows that outlive them.
#pragma once

#include <string_view>

#include "executor/runtime/row.h"
#include "result/value.h"

namespace tarn {

class Frame;

class Scope {
 public:
  // `outer`, when given, is searched after the scope's own row (a subquery sees the variables
  // of the row it runs for). REQUIRES: `outer` outlives the scope.
  explicit Scope(const Frame* outer = nullptr) : row_(Row{empty_schema(), {}}), outer_(outer) {}
  Scope(const Scope&) = delete;  // frames point at it
  Scope& operator=(const Scope&) = delete;

  // The scope's binding of `name`, or nullptr.
  const Value* variable(std::string_view name) const;
  // The scope's binding of the name `variable` + "." + `key`, or nullptr.
  const Value* dotted_variable(std::string_view variable, std::string_view key) const;

  // Empties the scope and binds the row's columns into it (the clause loop, after a clause
  // that produced rows, with its first row).
  void replace_with_row(const Row& row) { row_ = row; }
  // Searches `outer` after the scope's own row from now on, for a scope kept across the rows
  // a subquery runs for. REQUIRES: `outer` outlives its use.
  void reach_outer(const Frame* outer) { outer_ = outer; }

 private:
  Row row_;
  const Frame* outer_;
};

// One layer of bindings over a scope. Borrowed pointers: a frame must not outlive the row,
// name or value it points at, nor the frame below it.
class Frame {
 public:
  // The bottom: nothing bound above the scope.
  explicit Frame(const Scope& scope) : scope_(&scope) {}
  // Binds the columns of `row` above `below`.
  Frame(const Frame& below, const Row& row) : scope_(below.scope_), below_(&below), row_(&row) {}
  // Binds one name above `below`.
  Frame(const Frame& below, std::string_view name, const Value& value)
      : scope_(below.scope_), below_(&below), name_(name), value_(&value) {}

  Frame& operator=(const Frame&) = delete;

  // Binds the columns of `row` in place of the row this frame binds, for a loop over rows
  // whose frames and matchers above this one stay. REQUIRES: a frame that binds a row.
  void rebind_row(const Row& row) { row_ = &row; }

  // The innermost binding of `name`, or nullptr when nothing binds it.
  const Value* variable(std::string_view name) const;
  // variable(`variable` + "." + `key`), without the name being composed: the column an
  // unaliased projection of a property made, which a property read gives first.
  const Value* dotted_variable(std::string_view variable, std::string_view key) const;

 private:
  const Scope* scope_;
  const Frame* below_ = nullptr;
  const Row* row_ = nullptr;
  std::string_view name_;
  const Value* value_ = nullptr;
};

}  // namespace tarn
