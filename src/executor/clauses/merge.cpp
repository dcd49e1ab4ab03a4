// MERGE: for each row, its one pattern part is matched; each match extends the row (and gets
// the ON MATCH items), and without a match the part is created (and gets the ON CREATE items).
// Rows run one after the other against the live store, so a later row matches what an earlier
// one created.
#include "ast/statement.h"
#include "executor/clauses/updating.h"
#include "executor/match/pattern_matcher.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

QueryError null_merge_property(std::string_view key) {
  return QueryError::invalid_argument("MERGE cannot use null property value for key '" +
                                      std::string(key) + "'");
}

// A literal map whose entry is null could never be matched as written, so it is refused
// before matching; a parameter map is not examined.
Result<void> refuse_null_properties(StatementRuntime& runtime,
                                    const std::optional<ast::Properties>& properties,
                                    const Frame& frame) {
  if (!properties) return {};
  const auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  if (map == nullptr) return {};
  for (std::size_t i = 0; i < map->entries.size(); ++i) {
    auto value = runtime.evaluator().evaluate(map->entries.values()[i], frame);
    if (!value) return std::unexpected(std::move(value.error()));
    if (value->is_null()) return std::unexpected(null_merge_property(map->entries.keys()[i]));
  }
  return {};
}

Result<void> refuse_null_chain(StatementRuntime& runtime, const ast::PatternChain& chain,
                               const Frame& frame) {
  if (auto checked = refuse_null_properties(runtime, chain.start.properties, frame); !checked) {
    return checked;
  }
  for (const ast::PatternStep& step : chain.chain) {
    if (auto checked = refuse_null_properties(runtime, step.relationship.properties, frame);
        !checked) {
      return checked;
    }
    if (auto checked = refuse_null_properties(runtime, step.node.properties, frame); !checked) {
      return checked;
    }
  }
  return {};
}

// The path a merged row binds: its bound nodes in order, and between two known nodes the
// relationship the row binds, or else the first of the store's that fits the step.
Value merged_path(const GraphStorage& storage, const Row& row, const ast::PatternChain& chain) {
  PathValue path;
  std::optional<NodeId> current;
  auto node_under = [&](const std::optional<std::string>& variable) -> const NodeValue* {
    if (!variable) return nullptr;
    const Value* value = row.find(*variable);
    return value != nullptr ? value->as_node() : nullptr;
  };
  if (const NodeValue* start = node_under(chain.start.variable)) {
    path.nodes.push_back(*start);
    current = start->id;
  }
  for (const ast::PatternStep& step : chain.chain) {
    const NodeValue* next = node_under(step.node.variable);
    if (step.relationship.variable) {
      if (const Value* bound = row.find(*step.relationship.variable)) {
        if (const RelationshipValue* relationship = bound->as_relationship()) {
          path.relationships.push_back(*relationship);
        } else if (const auto* list = bound->as_list()) {
          for (const Value& item : *list) {
            if (const RelationshipValue* relationship = item.as_relationship()) {
              path.relationships.push_back(*relationship);
            }
          }
        }
      }
    } else if (current && next != nullptr) {
      for (const Incident& incident : storage.node_relationships(*current)) {
        const std::string type = storage.type_name(incident.type);
        if (!step.relationship.types.empty() &&
            std::find(step.relationship.types.begin(), step.relationship.types.end(), type) ==
                step.relationship.types.end()) {
          continue;
        }
        const bool forward = incident.start == *current && incident.end == next->id;
        const bool backward = incident.start == next->id && incident.end == *current;
        const bool fits = step.relationship.direction == ast::Direction::Outgoing ? forward
                          : step.relationship.direction == ast::Direction::Incoming
                              ? backward
                              : forward || backward;
        if (!fits) continue;
        if (auto relationship = storage.shared_relationship_value(incident.relationship)) {
          path.relationships.push_back(*relationship);
        }
        break;
      }
    }
    if (next != nullptr) {
      path.nodes.push_back(*next);
      current = next->id;
    }
  }
  return Value::path(std::move(path));
}

}  // namespace

ClauseRows merge_rows(StatementRuntime& runtime, const ast::MergeClause& clause,
                      const Frame& context, std::vector<Row> rows) {
  const ast::PatternPart& part = clause.pattern;
  const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
  ast::Pattern pattern;
  pattern.parts.push_back(part);
  std::vector<Row> output;
  RowMerger merger;  // the matched columns over the input row, one schema per pair of shapes
  for (const Row& input : rows) {
    const Frame row_frame(context, input);
    if (chain != nullptr) {
      if (auto checked = refuse_null_chain(runtime, *chain, row_frame); !checked) {
        return std::unexpected(std::move(checked.error()));
      }
    }
    auto matches = match_pattern(runtime, pattern, row_frame, false);
    if (!matches) return std::unexpected(std::move(matches.error()));
    std::vector<Row> merged;
    const ast::SetClause* actions = nullptr;
    if (!matches->empty()) {
      for (const Row& match : *matches) merged.push_back(merger.merge(input, match));
      actions = clause.on_match ? &*clause.on_match : nullptr;
    } else {
      std::vector<Row> single;
      single.push_back(input);
      auto created = create_rows(runtime, pattern.parts, row_frame, std::move(single));
      if (!created) return created;
      merged = std::move(*created);
      actions = clause.on_create ? &*clause.on_create : nullptr;
    }
    if (part.variable && chain != nullptr) {
      for (Row& row : merged) {
        insert_value(row, *part.variable, merged_path(runtime.storage(), row, *chain));
      }
    }
    if (actions != nullptr) {
      auto set = set_rows(runtime, actions->items, row_frame, std::move(merged));
      if (!set) return set;
      merged = std::move(*set);
    }
    output.insert(output.end(), std::make_move_iterator(merged.begin()),
                  std::make_move_iterator(merged.end()));
  }
  return output;
}

ClauseRows execute_merge_clause(StatementRuntime& runtime, const ast::MergeClause& clause,
                                std::vector<Row> rows) {
  return merge_rows(runtime, clause, Frame(runtime.scope()), std::move(rows));
}

}  // namespace tarn
