// Binding a compiled expression's slots to rows and to matches.
#include "executor/compiled/slot_sources.h"

#include "executor/match/chain_matcher.h"
#include "graph/storage.h"

namespace tarn {

// Each source here answers a slot by name from one of two places: the row, match or node on top,
// or a pointer taken from the frame below. The caller moves a source to its next subject before
// asking for values, and that step drops or replaces what was built for the previous one. The
// whole Frame is built at once by RowSlots, but only on demand by the other two.
RowSlots::RowSlots(const CompiledExpression& expression, const Frame& below)
    : expression_(expression), below_(below) {
  const std::vector<std::string>& names = expression.slot_names();
  below_values_.reserve(names.size());
  for (const std::string& name : names) below_values_.push_back(below.variable(name));
  columns_.assign(names.size(), ColumnSchema::kNoColumn);
}

void RowSlots::set_row(const Row& row) {
  row_ = &row;
  // Consecutive rows of one schema reuse the resolved columns, so names are looked up again only
  // when the schema changes.
  if (row.schema != schema_) {
    schema_ = row.schema;
    const std::vector<std::string>& names = expression_.slot_names();
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
      columns_[slot] = schema_->find(names[slot]);
    }
  }
  frame_.emplace(below_, row);
}

const Value* RowSlots::value(std::uint32_t slot) {
  const std::size_t column = columns_[slot];
  return column != ColumnSchema::kNoColumn ? &row_->values[column] : below_values_[slot];
}

MatchSlots::MatchSlots(const CompiledExpression& expression, ChainMatcher& matcher,
                       const Frame& below)
    : expression_(expression), matcher_(matcher), below_(below) {
  const std::vector<std::string>& names = expression.slot_names();
  columns_.reserve(names.size());
  below_values_.reserve(names.size());
  for (const std::string& name : names) {
    const std::size_t column = matcher.schema()->find(name);
    columns_.push_back(column);
    // The nullptr is never read as a binding, since value() tests the column first.
    below_values_.push_back(column == ColumnSchema::kNoColumn ? below.variable(name) : nullptr);
  }
}

void MatchSlots::read_below() {
  const std::vector<std::string>& names = expression_.slot_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The columns stay as the constructor resolved them; only the pointers into the frame below
    // are refreshed.
    if (columns_[i] == ColumnSchema::kNoColumn) below_values_[i] = below_.variable(names[i]);
  }
  // A frame already built was made over the old bindings, so it is dropped even if the match is
  // the same.
  next_match();
}

void MatchSlots::next_match() {
  row_made_ = false;
  frame_.reset();
}

Row MatchSlots::take_row() {
  if (!row_made_) return matcher_.full_row();
  // The move below empties row_, so the flag and the frame made over it go first; a later frame()
  // then builds the row again.
  row_made_ = false;
  frame_.reset();
  return std::move(row_);
}

const Value* MatchSlots::value(std::uint32_t slot) {
  const std::size_t column = columns_[slot];
  return column != ColumnSchema::kNoColumn ? &matcher_.column_value(column) : below_values_[slot];
}

StoredEntity MatchSlots::stored(std::uint32_t slot) {
  const std::size_t column = columns_[slot];
  return column != ColumnSchema::kNoColumn ? matcher_.stored_column(column) : StoredEntity{};
}

const Frame& MatchSlots::frame() {
  if (!row_made_) {
    row_ = matcher_.full_row();
    row_made_ = true;
    frame_.emplace(below_, row_);
  }
  return *frame_;
}

StoredNodeSlots::StoredNodeSlots(const CompiledExpression& expression, const GraphStorage& storage,
                                 const std::string& name, const Frame& below)
    : storage_(storage), name_(name), below_(below) {
  for (const std::string& slot_name : expression.slot_names()) {
    names_node_.push_back(slot_name == name);
    below_values_.push_back(slot_name == name ? nullptr : below.variable(slot_name));
  }
}

void StoredNodeSlots::set_node(NodeId node) {
  node_ = node;
  value_.reset();
  frame_.reset();
}

const Value& StoredNodeSlots::node_value() {
  if (!value_) {
    auto shared = storage_.shared_node_value(node_);
    // Without a shared value from the store an empty node stands in, so the node's name still
    // yields a value.
    value_ = shared ? Value::shared_node(std::move(shared)) : Value::node(NodeValue{});
  }
  return *value_;
}

const Value* StoredNodeSlots::value(std::uint32_t slot) {
  return names_node_[slot] ? &node_value() : below_values_[slot];
}

StoredEntity StoredNodeSlots::stored(std::uint32_t slot) {
  return names_node_[slot] ? StoredEntity{StoredEntity::Kind::Node, node_} : StoredEntity{};
}

const Frame& StoredNodeSlots::frame() {
  // Goes through node_value(), so value() and the frame share one node value per set_node().
  if (!frame_) frame_.emplace(below_, name_, node_value());
  return *frame_;
}

}  // namespace tarn
