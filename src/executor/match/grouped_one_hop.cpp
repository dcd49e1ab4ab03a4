// A start node's groups hold its id until a row is made: its value is built only for the rows
// kept, and two ids are the same key exactly when the nodes are (the group table compares a
// stored node's key part by its id).
#include "executor/match/grouped_one_hop.h"

#include <algorithm>

#include "ast/statement.h"
#include "executor/match/counted_match.h"
#include "executor/match/one_hop_count.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/plan_rule.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/first_groups.h"
#include "executor/project/group_table.h"
#include "executor/project/projection.h"
#include "executor/project/sort_selection.h"
#include "executor/runtime/runtime.h"
#include "graph/property_column.h"
#include "graph/search_proceed.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// How many far nodes ahead each load of a far node's properties is asked for.
constexpr std::size_t kRecordsAhead = 12;
constexpr std::size_t kBlocksAhead = 8;
constexpr std::size_t kEntriesAhead = 4;

// One grouping item: the grouped node itself, or one of its properties.
struct Grouping {
  std::size_t item = 0;
  bool property = false;
  std::optional<PropertyKey> key;
};

// What the projection asks of the grouped node: its grouping items and its plain counts, by
// item. None when some item, sort key or window is not of the shape.
struct GroupedItems {
  std::vector<Grouping> grouping;
  std::vector<std::size_t> counts;
};

std::optional<GroupedItems> grouped_items(const GraphStorage& storage,
                                          const ast::MatchClause& match,
                                          const ast::Projection& projection,
                                          const std::string& grouped) {
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  GroupedItems found;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::Expression& expression = without_brackets(items[i].expression);
    if (is_plain_count(expression, bound)) {
      found.counts.push_back(i);
    } else if (const auto* variable = expression.as<ast::Variable>();
               variable != nullptr && variable->name == grouped) {
      found.grouping.push_back(Grouping{i, false, std::nullopt});
    } else if (const auto* access = expression.as<ast::PropertyAccess>()) {
      const auto* object = without_brackets(*access->object).as<ast::Variable>();
      if (object == nullptr || object->name != grouped) return std::nullopt;
      found.grouping.push_back(Grouping{i, true, storage.find_property_key(access->key)});
    } else {
      return std::nullopt;
    }
  }
  if (found.grouping.empty() || found.counts.empty()) return std::nullopt;
  auto reads_no_pattern_variable = [&](const ast::Expression& expression) {
    std::vector<std::string> names;
    if (!collect_read_names(expression, names)) return false;
    return std::none_of(names.begin(), names.end(), [&](const std::string& name) {
      return std::find(bound.begin(), bound.end(), name) != bound.end();
    });
  };
  if (projection.order_by) {
    for (const ast::OrderItem& key : *projection.order_by) {
      if (!sort_key_repeats_item(projection, key.expression) &&
          !reads_no_pattern_variable(key.expression)) {
        return std::nullopt;
      }
    }
  }
  if ((projection.skip && !reads_no_pattern_variable(*projection.skip)) ||
      (projection.limit && !reads_no_pattern_variable(*projection.limit))) {
    return std::nullopt;
  }
  return found;
}

// The groups and their counts, filled as the one-hop count hands over its start or far nodes.
class NodeGroups {
 public:
  NodeGroups(const GraphStorage& storage, const std::vector<Grouping>& grouping,
             std::size_t expected)
      : storage_(storage), grouping_(grouping), table_(grouping.size()), parts_(grouping.size()) {
    table_.reserve(expected);
    counts_.reserve(expected);
    node_keyed_ = std::any_of(grouping.begin(), grouping.end(),
                              [](const Grouping& item) { return !item.property; });
  }

  // Reads the grouping properties from the columns, by item (null for the node itself), of
  // the label walk whose slots the later calls of add hand over.
  void read_columns(std::vector<const PropertyColumn*> columns) { columns_ = std::move(columns); }

  // Adds `passed` matches to the group of the node.
  void add(NodeId node, Slot slot, std::uint64_t passed) {
    for (std::size_t i = 0; i < grouping_.size(); ++i) {
      const Grouping& item = grouping_[i];
      if (!item.property) {
        parts_[i] = KeyPart::of_record(KeyPart::Kind::Node, node);
        continue;
      }
      StoredProperty entry(PropertyTag::Null, nullptr);
      if (!columns_.empty() && columns_[i] != nullptr) {
        entry = columns_[i]->entry(slot);
      } else if (item.key) {
        entry = storage_.node_properties_at(slot).find_or_null(*item.key);
      }
      if (entry.tag() >= PropertyTag::Int8 && entry.tag() <= PropertyTag::Int64) {
        parts_[i] = KeyPart::of_integer(entry.integer());
      } else if (entry.tag() == PropertyTag::Text) {
        parts_[i] = KeyPart::of_text(entry.text());
      } else {
        values_[i] = entry.value();
        parts_[i] = KeyPart::of(values_[i]);
      }
    }
    bool made = false;
    auto make = [&](std::size_t i) {
      // The node's id stands in for it until its row is made.
      if (parts_[i].kind == KeyPart::Kind::Node) {
        return Value::integer(static_cast<std::int64_t>(parts_[i].id));
      }
      return parts_[i].scalar_value();
    };
    const std::uint32_t group = node_keyed_ ? table_.find_or_add_of_node(node, parts_, made, make)
                                            : table_.find_or_add(parts_, made, make);
    if (made) counts_.push_back(0);
    counts_[group] += static_cast<std::int64_t>(passed);
  }

  // Every node is filed: only the keys and counts are read from here on.
  void filled() { table_.keep_keys_only(); }
  const GroupTable& table() const { return table_; }
  const std::vector<std::int64_t>& counts() const { return counts_; }

 private:
  const GraphStorage& storage_;
  const std::vector<Grouping>& grouping_;
  GroupTable table_;
  std::vector<std::int64_t> counts_;
  std::vector<KeyPart> parts_;
  std::vector<Value> values_ = std::vector<Value>(parts_.size());
  std::vector<const PropertyColumn*> columns_;
  // Whether a key holds the node itself, and so is found by the node's id.
  bool node_keyed_ = false;
};

// The groups of `groups` whose rows the projection returns, in the order it returns them, and
// whether they are already in that order; none when every group becomes a row in group order
// and the rows are then sorted.
struct ChosenGroups {
  std::optional<std::vector<std::uint32_t>> groups;
  bool final_order = false;
  // The sort keys that put them in that order.
  std::vector<GroupSortKey> order;
};

// Whether two groups placed next to each other by the sort tie on every key, so that their
// places follow the groups' own order.
bool ties_between_groups(const ChosenGroups& chosen, const NodeGroups& groups, std::size_t width) {
  return neighbours_tie(chosen.order, groups.table().keys(), width, groups.counts(),
                        *chosen.groups);
}

// Whether the `needed` groups a LIMIT keeps, and their order, follow from the sort's keys
// alone: the groups the stable sort puts first, one more than that, tie on no keys with each
// other, so no group past them ties with the last kept one either. False where they tie or
// their keys are not totally ordered.
Result<bool> selection_untied(std::span<const GroupSortKey> order, const NodeGroups& groups,
                              std::size_t width, std::size_t needed) {
  const std::span<const Value> keys = groups.table().keys();
  const std::span<const std::int64_t> counts = groups.counts();
  std::vector<std::uint32_t> first;
  if (needed + 1 < counts.size()) {
    auto chosen = first_groups(order, keys, width, counts, needed + 1);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return false;
    first = std::move(**chosen);
  } else {
    for (std::uint32_t g = 0; g < counts.size(); ++g) first.push_back(g);
  }
  std::vector<Value> first_keys;
  std::vector<std::int64_t> first_counts;
  for (const std::uint32_t g : first) {
    first_keys.insert(first_keys.end(), keys.begin() + static_cast<std::ptrdiff_t>(g * width),
                      keys.begin() + static_cast<std::ptrdiff_t>((g + 1) * width));
    first_counts.push_back(counts[g]);
  }
  auto sorted = ordered_groups(order, first_keys, width, first_counts);
  if (!sorted) return std::unexpected(std::move(sorted.error()));
  return *sorted && !neighbours_tie(order, first_keys, width, first_counts, **sorted);
}

Result<ChosenGroups> choose_groups(const ast::Projection& projection, const RowWindow& window,
                                   const ColumnSchema& schema, std::span<const GroupColumn> columns,
                                   const std::vector<Grouping>& grouping,
                                   const NodeGroups& groups) {
  ChosenGroups chosen;
  if (projection.distinct) return chosen;
  // Ids do not order as the nodes do: a sort on a node column takes the full sort.
  auto order = group_sort_keys(projection, schema, columns);
  if (!order || std::any_of(order->begin(), order->end(), [&](const GroupSortKey& sort) {
        return !sort.column.count && !grouping[sort.column.key].property;
      })) {
    return chosen;
  }
  const std::span<const Value> keys = groups.table().keys();
  const std::size_t width = grouping.size();
  if (const std::optional<std::size_t> needed = window.needed();
      needed && *needed <= kMaxSelectedRows) {
    // With a LIMIT, only the groups whose rows it can keep are made rows: the stable sort of
    // those alone puts them as the sort of every row does.
    auto first = first_groups(*order, keys, width, groups.counts(), *needed);
    if (!first) return std::unexpected(std::move(first.error()));
    chosen.groups = std::move(*first);
    chosen.order = std::move(*order);
    return chosen;
  }
  auto ordered = ordered_groups(*order, keys, width, groups.counts());
  if (!ordered) return std::unexpected(std::move(ordered.error()));
  if (*ordered) {
    chosen.groups = std::move(**ordered);
    chosen.final_order = true;
    chosen.order = std::move(*order);
  }
  return chosen;
}

}  // namespace

bool sorts_every_group(const StatementRuntime& runtime, const ast::MatchClause& match,
                       const ast::Projection& projection) {
  if (!runtime.rules().allows(PlanRule::FarEndsByLengths) || !projection.order_by ||
      projection.distinct || match.where_clause) {
    return false;
  }
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  return chain.chain.size() == 1 &&
         chain.chain.front().relationship.direction != ast::Direction::Both;
}

std::optional<Result<QueryRows>> grouped_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 const ast::Projection& projection, bool far,
                                                 std::span<const std::string> unread) {
  const ast::PatternPart& part = match.pattern.parts.front();
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (chain.chain.size() != 1) return std::nullopt;
  const ast::NodePattern& grouped = far ? chain.chain.front().node : chain.start;
  if (!grouped.variable) return std::nullopt;
  const GraphStorage& storage = runtime.storage();
  const std::optional<GroupedItems> shape =
      grouped_items(storage, match, projection, *grouped.variable);
  if (!shape) return std::nullopt;
  const std::vector<Grouping>& grouping = shape->grouping;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);

  // Room for a group per grouped node (up to a bound), so the table is never placed again.
  const std::size_t expected =
      std::min<std::size_t>(storage.label_candidate_count(grouped.labels), std::size_t{1} << 20);
  std::optional<NodeGroups> groups;
  StartCountsTo to_groups(
      [&](NodeId node, Slot slot, std::uint64_t passed) { groups->add(node, slot, passed); });
  // Counted in the matcher's order: a group's first match is its first far node's, so the
  // groups made from the far nodes in the order of their first matches come in the order of
  // their first matches.
  auto count_in_match_order = [&]() -> std::optional<Result<std::size_t>> {
    groups.emplace(storage, grouping, expected);
    if (!far) return count_one_hop(runtime, match, &to_groups);
    FarEndCounts per_far(storage.node_slot_count());
    std::optional<Result<std::size_t>> counted = count_one_hop(runtime, match, nullptr, &per_far);
    if (!counted || !*counted) return counted;
    // Far nodes come in no order of the store's: each one's record, then the place of its
    // entries, then the entries are asked for some nodes ahead of their turn.
    const std::vector<Slot>& far_nodes = per_far.in_first_match_order();
    for (std::size_t i = 0; i < far_nodes.size(); ++i) {
      if (i + kRecordsAhead < far_nodes.size())
        storage.prefetch_node_record_at(far_nodes[i + kRecordsAhead]);
      if (i + kBlocksAhead < far_nodes.size())
        storage.prefetch_node_block_at(far_nodes[i + kBlocksAhead]);
      if (i + kEntriesAhead < far_nodes.size()) {
        storage.prefetch_node_properties_at(far_nodes[i + kEntriesAhead]);
      }
      const Slot slot = far_nodes[i];
      groups->add(storage.node_id_at(slot), slot, per_far.count(slot));
    }
    return counted;
  };
  // Under a full sort that ties no two groups the groups' own order is never seen: the far
  // nodes may come in the store's order, each counted by its list's length, no list walked.
  const bool by_lengths = far && sorts_every_group(runtime, match, projection);
  std::optional<Result<std::size_t>> counted;
  if (by_lengths) {
    groups.emplace(storage, grouping, expected);
    // The far nodes come as their label's walk hands them over, so each key is a cell of
    // the walk's column.
    std::optional<QueryError> stopped;
    const Proceed proceed = [&] {
      auto polled = runtime.poll_interrupt();
      if (!polled) stopped = std::move(polled.error());
      return polled.has_value();
    };
    std::vector<const PropertyColumn*> columns(grouping.size(), nullptr);
    for (std::size_t i = 0; i < grouping.size() && i < kMaxColumns; ++i) {
      if (!grouping[i].key) continue;
      columns[i] = storage.node_property_column(grouped.labels, *grouping[i].key, proceed);
      if (stopped) return std::unexpected(std::move(*stopped));
    }
    groups->read_columns(std::move(columns));
    counted = count_far_ends_by_lengths(runtime, match, to_groups);
  }
  const bool counted_by_lengths = counted.has_value();
  if (!counted) counted = count_in_match_order();
  if (!counted) return std::nullopt;
  if (!*counted) return std::unexpected(std::move(counted->error()));
  groups->filled();

  // Grouping items first, then the counts, each inserted by name, as the grouped stream does.
  std::vector<std::string> names;
  std::vector<std::size_t> slot_of_item(items.size());
  for (const Grouping& item : grouping) {
    slot_of_item[item.item] = slot_of_column(names, projection_item_name(items[item.item]));
  }
  for (std::size_t item : shape->counts) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
  }
  // What each column holds, written in the order the rows below are filled.
  const std::size_t width = grouping.size();
  std::vector<GroupColumn> columns(names.size());
  for (std::size_t i = 0; i < width; ++i) columns[slot_of_item[grouping[i].item]] = {false, i};
  for (std::size_t item : shape->counts) columns[slot_of_item[item]] = {true, 0};
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));

  // Nothing after the counts can fail but SKIP and LIMIT.
  const Result<RowWindow> window = evaluate_row_window(runtime, projection);
  if (!window) return std::unexpected(window.error());
  Result<ChosenGroups> chosen =
      choose_groups(projection, *window, *schema, columns, grouping, *groups);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  bool untied = chosen->final_order && !ties_between_groups(*chosen, *groups, width);
  if (counted_by_lengths && !untied && chosen->groups && window->needed()) {
    Result<bool> limited = selection_untied(chosen->order, *groups, width, *window->needed());
    if (!limited) return std::unexpected(std::move(limited.error()));
    untied = *limited;
  }
  if (counted_by_lengths && !untied) {
    // Some groups' places follow their order after all: counted again in the matcher's order.
    counted = count_in_match_order();
    if (!counted) return std::nullopt;
    if (!*counted) return std::unexpected(std::move(counted->error()));
    chosen = choose_groups(projection, *window, *schema, columns, grouping, *groups);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
  }
  std::optional<std::vector<std::uint32_t>>& kept = chosen->groups;
  if (chosen->final_order) {
    // In the rows' order already: the window cuts the groups, and only those become rows.
    const std::size_t from = std::min(window->skip, kept->size());
    kept->erase(kept->begin(), kept->begin() + static_cast<std::ptrdiff_t>(from));
    if (window->limit && *window->limit < kept->size()) kept->resize(*window->limit);
  }
  // A node column nothing reads stays null: its value would never be seen.
  std::vector<bool> unread_node(width);
  for (std::size_t i = 0; i < width; ++i) {
    const std::string name = projection_item_name(items[grouping[i].item]);
    unread_node[i] = std::find(unread.begin(), unread.end(), name) != unread.end();
  }
  auto node_value = [&](const Value& stand_in) {
    auto value = storage.shared_node_value(static_cast<NodeId>(*stand_in.as_integer()));
    return value ? Value::shared_node(std::move(value)) : Value::node(NodeValue{});
  };
  const std::size_t sort_keys =
      projection.order_by && !chosen->final_order ? projection.order_by->size() : 0;
  const std::size_t rows = kept ? kept->size() : groups->counts().size();
  std::vector<Row> output;
  output.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t g = kept ? (*kept)[r] : r;
    Row row{schema, {}};
    row.values.reserve(schema->size() + sort_keys);
    row.values.resize(schema->size());
    const std::span<const Value> key = groups->table().key(g);
    for (std::size_t i = 0; i < width; ++i) {
      Value& out = row.values[slot_of_item[grouping[i].item]];
      if (grouping[i].property) {
        out = key[i];
      } else if (!unread_node[i]) {
        out = node_value(key[i]);
      }
    }
    for (std::size_t item : shape->counts) {
      row.values[slot_of_item[item]] = Value::integer(groups->counts()[g]);
    }
    output.push_back(std::move(row));
  }
  QueryRows result;
  result.columns = projection_column_names(items);
  if (chosen->final_order) {
    result.rows = std::move(output);
    return result;
  }
  if (projection.order_by) {
    if (auto keyed = add_grouped_sort_keys(runtime, projection, output); !keyed) {
      return std::unexpected(std::move(keyed.error()));
    }
  }
  auto finished =
      finish_projection(projection, std::move(output), projection.distinct, nullptr, window);
  if (!finished) return std::unexpected(std::move(finished.error()));
  result.rows = std::move(*finished);
  return result;
}

}  // namespace tarn
