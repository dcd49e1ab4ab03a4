// What an expression is evaluated against: the variables visible to it, the query parameters,
// and the ids of nodes and relationships the running single query has deleted.
//
// The single query keeps one ExecutionContext. Instead of copying it for every row, a step
// stacks light frames over it: a row frame binds a row's columns, a variable frame binds one
// name (comprehensions, reduce). Lookups search the frames from the top down, then the
// context's own scope, which after each clause holds the first row that clause produced. This
// gives the same answers as copying the context and binding the row into the copy, without
// a copy: frames live on the stack and point at rows that outlive them.
#pragma once

#include <cstdint>
#include <string_view>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "executor/row.h"
#include "result/value.h"

namespace tarn {

using ParameterMap = std::unordered_map<std::string, Value>;

class ExecutionContext {
 public:
  // REQUIRES: `parameters` outlives the context.
  explicit ExecutionContext(const ParameterMap& parameters);
  ExecutionContext(const ExecutionContext&) = delete;  // one per single query, shared by steps
  ExecutionContext& operator=(const ExecutionContext&) = delete;

  // The scope's variable, or nullptr.
  const Value* scope_variable(std::string_view name) const { return scope_.find(name); }
  // The parameter, or nullptr.
  const Value* parameter(std::string_view name) const;

  // Empties the scope and binds the row's columns into it (the clause loop, after a clause
  // that produced rows, with its first row).
  void replace_scope_with_row(const Row& row) { scope_ = row; }

  bool is_node_deleted(std::uint64_t id) const { return deleted_nodes_.contains(id); }
  bool is_relationship_deleted(std::uint64_t id) const {
    return deleted_relationships_.contains(id);
  }
  void record_deleted_node(std::uint64_t id) { deleted_nodes_.insert(id); }
  void record_deleted_relationship(std::uint64_t id) { deleted_relationships_.insert(id); }

 private:
  const ParameterMap* parameters_;
  Row scope_;
  std::unordered_set<std::uint64_t> deleted_nodes_;
  std::unordered_set<std::uint64_t> deleted_relationships_;
};

// One layer of bindings over a context. Borrowed pointers: a frame must not outlive the row,
// name or value it points at, nor the frame below it.
class Frame {
 public:
  // The bottom: nothing bound above the context's scope.
  explicit Frame(const ExecutionContext& context) : context_(&context) {}
  // Binds the columns of `row` above `below`.
  Frame(const Frame& below, const Row& row)
      : context_(below.context_), below_(&below), row_(&row) {}
  // Binds one name above `below`.
  Frame(const Frame& below, std::string_view name, const Value& value)
      : context_(below.context_), below_(&below), name_(name), value_(&value) {}

  Frame& operator=(const Frame&) = delete;

  // The innermost binding of `name`, or nullptr when nothing binds it.
  const Value* variable(std::string_view name) const;
  const ExecutionContext& context() const { return *context_; }

 private:
  const ExecutionContext* context_;
  const Frame* below_ = nullptr;
  const Row* row_ = nullptr;
  std::string_view name_;
  const Value* value_ = nullptr;
};

}  // namespace tarn
