// REMOVE, in three phases like SET: the items of every row are collected first (each removal
// once), then node properties, relationship properties and labels are removed in that order,
// then the rows' nodes and relationships are read again.
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ast/statement.h"
#include "executor/clauses/updating.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// (id, text) pairs in the order first collected, each once.
class Removals {
 public:
  // The separator keeps pairs apart that would otherwise join to the same text: id 1 with "2x" and
  // id 12 with "x" would both give "12x". The id is all digits, so the first separator always ends
  // it.
  void add(std::uint64_t id, const std::string& text) {
    if (seen_.insert(std::to_string(id) + '\x1f' + text).second) order_.emplace_back(id, text);
  }
  const std::vector<std::pair<std::uint64_t, std::string>>& items() const { return order_; }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::pair<std::uint64_t, std::string>> order_;
};

}  // namespace

// No removal starts until every target is evaluated, so an evaluation error returns before the
// first removal.
ClauseRows remove_rows(StatementRuntime& runtime, const std::vector<ast::RemoveItem>& items,
                       const Frame& context, std::vector<Row> rows) {
  // One set per kind of removal, because an id alone does not tell a node from a relationship.
  Removals node_properties;
  Removals relationship_properties;
  Removals labels;
  for (const Row& row : rows) {
    const Frame frame(context, row);
    for (const ast::RemoveItem& item : items) {
      if (const auto* property = std::get_if<ast::RemoveItem::Property>(&item.value)) {
        auto target = runtime.evaluator().evaluate(property->target, frame);
        if (!target) return std::unexpected(std::move(target.error()));
        // A target that is neither a node nor a relationship, null included, is passed over
        // without an error.
        if (const NodeValue* node = target->as_node()) {
          node_properties.add(node->id, property->key);
        } else if (const RelationshipValue* relationship = target->as_relationship()) {
          relationship_properties.add(relationship->id, property->key);
        }
        continue;
      }
      const auto& removed = std::get<ast::RemoveItem::Labels>(item.value);
      // Labels name a variable, not an expression, so it is looked up directly; one that is
      // unbound or holds no node is skipped.
      const Value* bound = frame.variable(removed.variable);
      if (const NodeValue* node = bound != nullptr ? bound->as_node() : nullptr) {
        for (const std::string& label : removed.labels) labels.add(node->id, label);
      }
    }
  }
  GraphStorage& storage = runtime.storage();
  for (const auto& [id, key] : node_properties.items()) {
    if (auto removed = storage.remove_node_property(id, key); !removed) {
      return std::unexpected(std::move(removed.error()));
    }
  }
  for (const auto& [id, key] : relationship_properties.items()) {
    if (auto removed = storage.remove_relationship_property(id, key); !removed) {
      return std::unexpected(std::move(removed.error()));
    }
  }
  for (const auto& [id, label] : labels.items()) {
    auto removed = storage.remove_label(id, label);
    if (!removed) return std::unexpected(std::move(removed.error()));
    // Only a label that remove_label reports as removed reaches the statistics.
    if (*removed) runtime.statistics().removed_labels.insert(label);
  }
  // Must follow all three loops, or the returned rows could still show removed properties and
  // labels.
  refresh_rows(storage, rows);
  return rows;
}

// Starts from the statement's scope, whereas FOREACH calls remove_rows with a frame that also
// holds its loop variable.
ClauseRows execute_remove_clause(StatementRuntime& runtime, const ast::RemoveClause& clause,
                                 std::vector<Row> rows) {
  return remove_rows(runtime, clause.items, Frame(runtime.scope()), std::move(rows));
}

}  // namespace tarn
