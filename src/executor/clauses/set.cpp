// SET, in three phases: every item of every row is evaluated into pending updates without
// touching the store; the updates are applied in the order they were made; then every node
// and relationship held in a row column is read again, so the rows show the new state while
// values copied out earlier keep the old one.
#include <variant>

#include "ast/statement.h"
#include "executor/clauses/updating.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// Turns SET items into a flat list of pending writes, then plays that list against the store.
// collect evaluates expressions and appends to the list; apply takes one entry, writes it and
// notes the write in the runtime's statistics. Because of the split, an item cannot see what
// another item of the same clause writes: with a.x = 1 and b.x = 2, SET a.x = b.x, b.x = a.x swaps
// the two. refresh_rows has to follow the last apply, since it copies the store's state back into
// the rows.
QueryError not_storable(const Value& value) {
  return QueryError::type_mismatch("Property values cannot contain " +
                                   std::string(type_name(value)));
}

// Node and relationship ids are both kept as plain 64-bit numbers in the updates, so an id means
// nothing without its Target.
enum class Target : std::uint8_t { Node, Relationship };

struct PropertyUpdate {
  Target target;
  std::uint64_t id;
  std::string key;
  PropertyValue value;
};
struct MapUpdate {
  Target target;
  std::uint64_t id;
  PropertyMap map;
  bool replace;  // SET n = map; else SET n += map
};
// Needs no Target, since labels go on nodes alone. An item naming several labels becomes several
// of these.
struct LabelUpdate {
  NodeId id;
  std::string label;
};
using Update = std::variant<PropertyUpdate, MapUpdate, LabelUpdate>;

// The properties an item's value gives, shared: a map itself, or an entity's properties.
std::shared_ptr<const ValueMap> properties_of(const Value& value) {
  if (value.as_map() != nullptr) return value.map_payload();
  if (const NodeValue* node = value.as_node()) return node->properties;
  if (const RelationshipValue* relationship = value.as_relationship()) {
    return relationship->properties;
  }
  // Neither a map nor an entity: collect takes the null pointer as nothing to do, not as an error.
  return nullptr;
}

// Appends zero or more updates for one item of one row. A target that is neither a node nor a
// relationship adds nothing and still succeeds, while a failed evaluation ends the clause.
Result<void> collect(StatementRuntime& runtime, const ast::SetItem& item, const Frame& frame,
                     std::vector<Update>& updates) {
  ExpressionEvaluator& evaluator = runtime.evaluator();
  if (const auto* property = std::get_if<ast::SetItem::Property>(&item.value)) {
    auto target = evaluator.evaluate(property->target, frame);
    if (!target) return std::unexpected(std::move(target.error()));
    auto value = evaluator.evaluate(property->value, frame);
    if (!value) return std::unexpected(std::move(value.error()));
    // Tested before the target's kind, so an unstorable value is an error even when the target is
    // one that would be skipped.
    if (!is_storable_property(*value)) return std::unexpected(not_storable(*value));
    if (const NodeValue* node = target->as_node()) {
      updates.push_back(
          PropertyUpdate{Target::Node, node->id, property->key, value_to_property(*value)});
    } else if (const RelationshipValue* relationship = target->as_relationship()) {
      updates.push_back(PropertyUpdate{Target::Relationship, relationship->id, property->key,
                                       value_to_property(*value)});
    }
    return {};
  }
  if (const auto* labels = std::get_if<ast::SetItem::Labels>(&item.value)) {
    const Value* bound = frame.variable(labels->variable);
    const NodeValue* node = bound != nullptr ? bound->as_node() : nullptr;
    // An unbound variable is treated like one that holds something other than a node: the item is
    // skipped.
    if (node == nullptr) return {};
    for (const std::string& label : labels->labels) updates.push_back(LabelUpdate{node->id, label});
    return {};
  }
  // Property and Labels items have returned above, so one of the two whole-map forms is left;
  // std::get would throw on any other alternative.
  const bool replace = std::holds_alternative<ast::SetItem::AllProperties>(item.value);
  const std::string& variable = replace
                                    ? std::get<ast::SetItem::AllProperties>(item.value).variable
                                    : std::get<ast::SetItem::MergeProperties>(item.value).variable;
  const ast::Expression& expression =
      replace ? std::get<ast::SetItem::AllProperties>(item.value).value
              : std::get<ast::SetItem::MergeProperties>(item.value).value;
  // Evaluated ahead of the variable's look-up, so an error in the expression is reported even when
  // the variable is unbound.
  auto value = evaluator.evaluate(expression, frame);
  if (!value) return std::unexpected(std::move(value.error()));
  std::shared_ptr<const ValueMap> map = properties_of(*value);
  if (map == nullptr) return {};
  const Value* bound = frame.variable(variable);
  if (bound == nullptr) return {};
  if (const NodeValue* node = bound->as_node()) {
    updates.push_back(
        MapUpdate{Target::Node, node->id, value_map_to_property_map(std::move(map)), replace});
  } else if (const RelationshipValue* relationship = bound->as_relationship()) {
    updates.push_back(MapUpdate{Target::Relationship, relationship->id,
                                value_map_to_property_map(std::move(map)), replace});
  }
  return {};
}

Result<void> set_property(GraphStorage& storage, Target target, std::uint64_t id,
                          std::string_view key, PropertyValue value) {
  return target == Target::Node ? storage.set_node_property(id, key, std::move(value))
                                : storage.set_relationship_property(id, key, std::move(value));
}

// Uses the update up: a property's value is moved into the store, so an entry must be applied once
// only. Property writes are recorded after the store has accepted them, so a failed one is not
// counted.
Result<void> apply(StatementRuntime& runtime, Update& update) {
  GraphStorage& storage = runtime.storage();
  QueryStatistics& statistics = runtime.statistics();
  auto written = [&](Target target) -> auto& {
    return target == Target::Node ? statistics.written_node_properties
                                  : statistics.written_relationship_properties;
  };
  if (auto* property = std::get_if<PropertyUpdate>(&update)) {
    auto set = set_property(storage, property->target, property->id, property->key,
                            std::move(property->value));
    if (!set) return set;
    written(property->target).add(property->id, property->key);
    return {};
  }
  if (auto* label = std::get_if<LabelUpdate>(&update)) {
    // Asked before add_label, since adding the label puts it in use and would hide that it was
    // new.
    if (!storage.label_in_use(label->label)) statistics.new_labels.insert(label->label);
    return storage.add_label(label->id, label->label);
  }
  auto& map = std::get<MapUpdate>(update);
  if (map.replace) {
    // A node or relationship deleted meanwhile is passed over.
    const bool replaced = map.target == Target::Node
                              ? storage.replace_node_properties(map.id, map.map)
                              : storage.replace_relationship_properties(map.id, map.map);
    if (!replaced) return {};
    // Replacing with an empty map has already cleared the properties by now; there are just no
    // keys to record.
    if (!map.map.empty())
      written(map.target).add_all(map.id, map.map.shared(), /*skip_nulls=*/false);
    return {};
  }
  // Merging an empty map changes nothing, so the store is not called at all.
  if (map.map.empty()) return {};
  auto merged = map.target == Target::Node ? storage.merge_node_properties(map.id, map.map)
                                           : storage.merge_relationship_properties(map.id, map.map);
  if (!merged) return merged;
  written(map.target).add_all(map.id, map.map.shared(), /*skip_nulls=*/false);
  return {};
}

}  // namespace

// Works in place on the rows. The id is read before the assignment, because the node or
// relationship pointer leads into the very value being replaced and must not be used after it.
void refresh_rows(const GraphStorage& storage, std::vector<Row>& rows) {
  for (Row& row : rows) {
    for (Value& value : row.values) {
      if (const NodeValue* node = value.as_node()) {
        if (auto fresh = storage.shared_node_value(node->id)) value = Value::shared_node(fresh);
      } else if (const RelationshipValue* relationship = value.as_relationship()) {
        if (auto fresh = storage.shared_relationship_value(relationship->id)) {
          value = Value::shared_relationship(fresh);
        }
      }
    }
  }
}

// Updates are made row by row and, within a row, item by item, so the last write to a key wins. If
// two rows hold the same node with x = 1, SET n.x = n.x + 1 computes 2 twice and leaves 2, not 3.
ClauseRows set_rows(StatementRuntime& runtime, const std::vector<ast::SetItem>& items,
                    const Frame& context, std::vector<Row> rows) {
  std::vector<Update> updates;
  for (const Row& row : rows) {
    const Frame frame(context, row);
    for (const ast::SetItem& item : items) {
      if (auto collected = collect(runtime, item, frame, updates); !collected) {
        return std::unexpected(std::move(collected.error()));
      }
    }
  }
  // Reached once every row has been evaluated, so an evaluation error leaves none of this clause's
  // updates in the store. An error in this loop keeps those already applied.
  for (Update& update : updates) {
    if (auto applied = apply(runtime, update); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  }
  refresh_rows(runtime.storage(), rows);
  return rows;
}

ClauseRows execute_set_clause(StatementRuntime& runtime, const ast::SetClause& clause,
                              std::vector<Row> rows) {
  return set_rows(runtime, clause.items, Frame(runtime.scope()), std::move(rows));
}

}  // namespace tarn
