// Grouping over collected rows, for the aggregating projections the row-by-row form
// (group_stream.cpp) does not take (an aggregate at any depth inside another expression, or
// `*` beside the items): rows gathered by the identity of their grouping values (and, beside `*`,
// of their visible columns), one output row per group with its grouping values and its aggregates.
#include <algorithm>
#include <unordered_map>

#include "ast/statement.h"
#include "base/hash.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/runtime/runtime.h"

namespace tarn {

Result<std::vector<Row>> project_groups(StatementRuntime& runtime,
                                        const ast::Projection& projection,
                                        const std::vector<Row>& rows) {
  ExpressionEvaluator& evaluator = runtime.evaluator();
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::size_t> grouping;
  std::vector<std::size_t> aggregates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    (is_aggregate_expression(items[i].expression) ? aggregates : grouping).push_back(i);
  }

  // With `*` beside the items, every visible input column groups too, ahead of the items.
  // Rows of one schema share a star layout; the layout's number leads the group key, so rows
  // whose visible columns have other names never share a group.
  struct OutputLayout {
    std::vector<std::size_t> star_slots;  // input columns copied by `*`
    SchemaPtr schema;
    std::vector<std::size_t> slot_of_item;
  };
  std::vector<OutputLayout> layouts;
  std::vector<std::vector<std::string>> layout_names;
  auto make_layout = [&](const ColumnSchema* input) {
    OutputLayout layout;
    std::vector<std::string> names;
    if (input != nullptr) {
      for (std::size_t i = 0; i < input->size(); ++i) {
        if (is_hidden_column(input->names()[i])) continue;
        layout.star_slots.push_back(i);
        names.push_back(input->names()[i]);
      }
    }
    // Then grouping items, then aggregate items, each inserted by name.
    layout.slot_of_item.resize(items.size());
    auto place = [&](std::size_t item) {
      layout.slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
    };
    for (std::size_t item : grouping) place(item);
    for (std::size_t item : aggregates) place(item);
    layout.schema = std::make_shared<const ColumnSchema>(names);
    return layout;
  };
  const bool star = projection.has_star;
  const ColumnSchema* last_schema = nullptr;
  std::size_t last_layout = 0;
  auto layout_of = [&](const Row& row) -> std::size_t {
    if (!star) return 0;
    if (row.schema.get() == last_schema) return last_layout;
    last_schema = row.schema.get();
    std::vector<std::string> visible;
    for (const std::string& name : row.schema->names()) {
      if (!is_hidden_column(name)) visible.push_back(name);
    }
    auto found = std::find(layout_names.begin(), layout_names.end(), visible);
    last_layout = static_cast<std::size_t>(found - layout_names.begin());
    if (found == layout_names.end()) {
      layout_names.push_back(std::move(visible));
      layouts.push_back(make_layout(row.schema.get()));
    }
    return last_layout;
  };
  if (!star) layouts.push_back(make_layout(nullptr));

  // Group the rows; groups come out in the order of their first rows.
  std::unordered_map<std::vector<Value>, std::uint32_t, GroupKeyHash, GroupKeyEqual> group_of_key;
  std::vector<std::vector<std::uint32_t>> groups;
  std::vector<std::size_t> group_layout;
  const Frame base(runtime.scope());
  std::vector<Value> key;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (auto polled = runtime.poll_interrupt(); !polled) return std::unexpected(polled.error());
    const Frame frame(base, rows[r]);
    const std::size_t layout = layout_of(rows[r]);
    key.clear();
    if (star) {
      key.push_back(Value::integer(static_cast<std::int64_t>(layout)));
      for (std::size_t slot : layouts[layout].star_slots) key.push_back(rows[r].values[slot]);
    }
    for (std::size_t item : grouping) {
      auto value = evaluator.evaluate(items[item].expression, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      key.push_back(std::move(*value));
    }
    auto found = group_of_key.find(std::span<const Value>(key));
    if (found == group_of_key.end()) {
      found = group_of_key.emplace(key, static_cast<std::uint32_t>(groups.size())).first;
      groups.emplace_back();
      group_layout.push_back(layout);
    }
    groups[found->second].push_back(static_cast<std::uint32_t>(r));
  }
  if (rows.empty() && grouping.empty() && !star) {
    groups.emplace_back();
    group_layout.push_back(0);
  }

  std::vector<GroupedItem> prepared;
  prepared.reserve(aggregates.size());
  for (std::size_t item : aggregates) {
    auto grouped = prepare_grouped_item(items[item].expression);
    if (!grouped) return std::unexpected(std::move(grouped.error()));
    prepared.push_back(std::move(*grouped));
  }
  GroupEvaluator group_evaluator(runtime);
  std::vector<Row> output;
  output.reserve(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const GroupView group{rows, groups[g]};
    const OutputLayout& layout = layouts[group_layout[g]];
    Row row{layout.schema, std::vector<Value>(layout.schema->size())};
    if (const Row* first = group.first()) {
      for (std::size_t i = 0; i < layout.star_slots.size(); ++i) {
        row.values[i] = first->values[layout.star_slots[i]];
      }
      const Frame frame(base, *first);
      for (std::size_t item : grouping) {
        auto value = evaluator.evaluate(items[item].expression, frame);
        if (!value) return std::unexpected(std::move(value.error()));
        row.values[layout.slot_of_item[item]] = std::move(*value);
      }
    }
    for (std::size_t a = 0; a < aggregates.size(); ++a) {
      auto value = group_evaluator.evaluate(prepared[a], group);
      if (!value) return std::unexpected(std::move(value.error()));
      row.values[layout.slot_of_item[aggregates[a]]] = std::move(*value);
    }
    output.push_back(std::move(row));
  }

  if (projection.order_by) {
    if (auto keyed = add_grouped_sort_keys(runtime, projection, output); !keyed) {
      return std::unexpected(std::move(keyed.error()));
    }
  }
  return output;
}

}  // namespace tarn
