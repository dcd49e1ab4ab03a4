// DELETE and DETACH DELETE, in two phases: every expression of every row is evaluated and the
// entities collected first; then the relationships are deleted, then the nodes. Without
// DETACH, every node is checked before anything is deleted, so a node that would keep a
// relationship fails the clause with nothing deleted.
#include <unordered_map>
#include <unordered_set>

#include "ast/statement.h"
#include "executor/clauses/updating.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

QueryError cannot_delete(const Value& value) {
  return QueryError(QueryErrorKind::DeleteError, "Cannot delete " + std::string(type_name(value)));
}

QueryError node_still_connected(NodeId id, std::uint64_t degree) {
  return QueryError(QueryErrorKind::ConstraintViolation,
                    "Cannot delete node " + std::to_string(id) + " because it still has " +
                        std::to_string(degree) +
                        " relationship(s). Use DETACH DELETE to delete nodes with relationships.");
}

// Ids in the order first collected, each once.
template <class Id>
class IdSet {
 public:
  void add(Id id) {
    if (seen_.insert(id).second) order_.push_back(id);
  }
  bool contains(Id id) const { return seen_.contains(id); }
  const std::vector<Id>& ids() const { return order_; }

 private:
  std::unordered_set<Id> seen_;
  std::vector<Id> order_;
};

void count_created_away(std::unordered_set<std::uint64_t>& created, std::uint64_t& created_count,
                        std::uint64_t& deleted_count, std::uint64_t id) {
  if (created.erase(id) > 0) {
    if (created_count > 0) --created_count;
  } else {
    ++deleted_count;
  }
}

}  // namespace

ClauseRows delete_rows(StatementRuntime& runtime, const ast::DeleteClause& clause,
                       const Frame& context, std::vector<Row> rows) {
  IdSet<RelationshipId> relationships;
  IdSet<NodeId> nodes;
  for (const Row& row : rows) {
    const Frame frame(context, row);
    for (const ast::Expression& expression : clause.expressions) {
      auto value = runtime.evaluator().evaluate(expression, frame);
      if (!value) return std::unexpected(std::move(value.error()));
      if (value->is_null()) continue;
      if (const NodeValue* node = value->as_node()) {
        nodes.add(node->id);
      } else if (const RelationshipValue* relationship = value->as_relationship()) {
        relationships.add(relationship->id);
      } else if (const PathValue* path = value->as_path()) {
        for (const RelationshipValue& step : path->relationships) relationships.add(step.id);
        for (const NodeValue& step : path->nodes) nodes.add(step.id);
      } else {
        return std::unexpected(cannot_delete(*value));
      }
    }
  }

  GraphStorage& storage = runtime.storage();
  if (!clause.detach) {
    // What each node keeps once the collected relationships are gone (a self-loop twice).
    for (NodeId id : nodes.ids()) {
      std::uint64_t kept = 0;
      storage.for_each_relationship(id, Direction::Both, TypeFilter::any(),
                                    [&](const Incident& incident) {
                                      if (!relationships.contains(incident.relationship)) ++kept;
                                    });
      if (kept > 0) return std::unexpected(node_still_connected(id, kept));
    }
  }

  QueryStatistics& statistics = runtime.statistics();
  for (RelationshipId id : relationships.ids()) {
    auto deleted = storage.delete_relationship(id);
    if (!deleted) return std::unexpected(std::move(deleted.error()));
    runtime.record_deleted_relationship(id);
    count_created_away(statistics.created_relationship_ids, statistics.relationships_created,
                       statistics.relationships_deleted, id);
  }
  for (NodeId id : nodes.ids()) {
    if (!statistics.created_node_ids.contains(id)) {
      // The shared value, not a copy of the record: a node just matched has it built already,
      // and only its labels are read.
      if (auto stored = storage.shared_node_value(id)) {
        statistics.removed_labels.insert(stored->labels.begin(), stored->labels.end());
      }
    }
    const std::uint64_t degree = storage.node_degree(id);
    if (clause.detach) {
      auto deleted = storage.detach_delete_node(id);
      if (!deleted) return std::unexpected(std::move(deleted.error()));
      statistics.relationships_deleted += degree;
    } else {
      if (degree != 0) return std::unexpected(node_still_connected(id, degree));
      auto deleted = storage.delete_node(id);
      if (!deleted) return std::unexpected(std::move(deleted.error()));
    }
    runtime.record_deleted_node(id);
    count_created_away(statistics.created_node_ids, statistics.nodes_created,
                       statistics.nodes_deleted, id);
  }
  return rows;
}

ClauseRows execute_delete_clause(StatementRuntime& runtime, const ast::DeleteClause& clause,
                                 std::vector<Row> rows) {
  return delete_rows(runtime, clause, Frame(runtime.scope()), std::move(rows));
}

}  // namespace tarn
