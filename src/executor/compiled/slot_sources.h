// The places a compiled expression reads its slots from: the rows a clause passes along, the
// match a chain matcher is visiting (before any row of it is built), and one stored node.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "executor/compiled/compiled_expression.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"

namespace tarn {

class ChainMatcher;
class GraphStorage;

// Rows seen as the general evaluator sees them through `Frame(below, row)`: a name the row's
// schema holds reads the row's column, any other the frame below. Names are resolved once
// per schema, and once for the frame below, which must therefore bind the same values while
// this reads (true for the frame a clause's rows are evaluated over).
// REQUIRES: `expression` and `below` outlive this; a row set outlives its evaluations.
class RowSlots final : public SlotSource {
 public:
  RowSlots(const CompiledExpression& expression, const Frame& below);

  // Makes `row` the row the slots read.
  void set_row(const Row& row);

  const Value* value(std::uint32_t slot) override;
  StoredEntity stored(std::uint32_t) override { return {}; }
  const Frame& frame() override { return *frame_; }

 private:
  const CompiledExpression& expression_;
  const Frame& below_;
  std::vector<const Value*> below_values_;  // per slot: the frame below's binding, or nullptr
  std::vector<std::size_t> columns_;        // per slot: the column in the row's schema
  SchemaPtr schema_;                        // the schema `columns_` was resolved for
  const Row* row_ = nullptr;
  std::optional<Frame> frame_;
};

// The match a ChainMatcher is visiting, seen as through `Frame(below, row of the match)` (the
// frame the matcher matches in, beneath the match's row): the matcher's columns first, then
// the frame below. Stored nodes and relationships the search found are read in the store;
// the match's row is built only when a value or the frame is needed.
// REQUIRES: `expression`, `matcher` and `below` outlive this.
class MatchSlots final : public SlotSource {
 public:
  MatchSlots(const CompiledExpression& expression, ChainMatcher& matcher, const Frame& below);

  // Forgets what was built for the previous match; call as each match is visited.
  void next_match();
  // Reads the frame below again, which now binds another row of the same names.
  void read_below();
  // The visited match's row with every column (the one frame() built, when it did).
  Row take_row();

  const Value* value(std::uint32_t slot) override;
  StoredEntity stored(std::uint32_t slot) override;
  const Frame& frame() override;

 private:
  const CompiledExpression& expression_;
  ChainMatcher& matcher_;
  const Frame& below_;
  std::vector<std::size_t> columns_;        // per slot: the matcher's column, or kNoColumn
  std::vector<const Value*> below_values_;  // per slot without a column: the frame's binding
  Row row_;
  bool row_made_ = false;
  std::optional<Frame> frame_;
};

// One name bound to a stored node above `below`, seen as through `Frame(below, name, node)`:
// the node's properties and lists are read in the store, its value made only when an
// expression needs it whole.
// REQUIRES: `expression`, `storage`, `name` and `below` outlive this.
class StoredNodeSlots final : public SlotSource {
 public:
  StoredNodeSlots(const CompiledExpression& expression, const GraphStorage& storage,
                  const std::string& name, const Frame& below);

  // Makes the live node `node` the one the name binds.
  void set_node(NodeId node);

  const Value* value(std::uint32_t slot) override;
  StoredEntity stored(std::uint32_t slot) override;
  const Frame& frame() override;

 private:
  const Value& node_value();

  const GraphStorage& storage_;
  const std::string& name_;
  const Frame& below_;
  std::vector<bool> names_node_;            // per slot: whether it is the node's name
  std::vector<const Value*> below_values_;  // per other slot: the frame below's binding
  NodeId node_ = 0;
  std::optional<Value> value_;
  std::optional<Frame> frame_;
};

}  // namespace tarn
