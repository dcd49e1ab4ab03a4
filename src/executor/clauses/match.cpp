// Node-pattern matching and the MATCH / OPTIONAL MATCH clauses.
#include "executor/clauses/match.h"

#include <algorithm>
#include <unordered_set>

#include "ast/statement.h"
#include "executor/clauses/clauses.h"
#include "executor/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

constexpr std::string_view kLastNode = "__last_node__";
constexpr std::string_view kPathStartNode = "__path_start_node__";

// Merges rows of one schema into rows of another as records do (the right side's values
// replace the left side's of the same name, new names are appended), computing the merged
// schema once per pair of schemas rather than once per row.
class RowMerger {
 public:
  Row merge(const Row& left, const Row& right) {
    if (left.schema.get() != left_ || right.schema.get() != right_) prepare(left, right);
    Row merged{schema_, {}};
    merged.values.reserve(schema_->size());
    merged.values = left.values;
    merged.values.resize(schema_->size());
    for (std::size_t i = 0; i < right.values.size(); ++i)
      merged.values[slots_[i]] = right.values[i];
    return merged;
  }

 private:
  void prepare(const Row& left, const Row& right) {
    left_ = left.schema.get();
    right_ = right.schema.get();
    holders_[0] = left.schema;  // keep the cached addresses alive
    holders_[1] = right.schema;
    std::vector<std::string> names = left.schema->names();
    slots_.clear();
    for (const std::string& name : right.schema->names()) {
      auto found = std::find(names.begin(), names.end(), name);
      slots_.push_back(static_cast<std::size_t>(found - names.begin()));
      if (found == names.end()) names.push_back(name);
    }
    schema_ = names.size() == left.schema->size() ? left.schema
                                                  : std::make_shared<const ColumnSchema>(names);
  }

  const ColumnSchema* left_ = nullptr;
  const ColumnSchema* right_ = nullptr;
  SchemaPtr holders_[2];
  SchemaPtr schema_;
  std::vector<std::size_t> slots_;
};

bool is_hidden_join_column(std::string_view name) {
  return name.size() > 1 && name.starts_with("__");
}

Result<bool> node_matches_pattern(StatementRuntime& runtime, const NodeValue& node,
                                  const ast::NodePattern& pattern, const Frame& frame) {
  for (const std::string& label : pattern.labels) {
    if (std::find(node.labels.begin(), node.labels.end(), label) == node.labels.end()) {
      return false;
    }
  }
  if (!pattern.properties) return true;
  auto property = [&](std::string_view key) {
    const Value* value = node.properties->get(key);
    return value != nullptr ? *value : Value();
  };
  if (const auto* parameter = std::get_if<ast::Properties::Parameter>(&pattern.properties->value)) {
    // A missing parameter, or one that is not a map, imposes no condition.
    const Value* value = runtime.parameter(parameter->name);
    const ValueMap* map = value != nullptr ? value->as_map() : nullptr;
    if (map == nullptr) return true;
    for (const auto& [key, wanted] : *map) {
      if (!value_equals(wanted, property(key))) return false;
    }
    return true;
  }
  const ast::ExpressionMap& entries =
      std::get<ast::Properties::Map>(pattern.properties->value).entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto wanted = runtime.evaluator().evaluate(entries.values()[i], frame);
    if (!wanted) return std::unexpected(std::move(wanted.error()));
    if (!value_equals(*wanted, property(entries.keys()[i]))) return false;
  }
  return true;
}

Result<std::vector<Row>> match_node_pattern(StatementRuntime& runtime,
                                            const ast::NodePattern& pattern, const Frame& frame) {
  std::vector<Row> rows;
  if (pattern.variable) {
    if (const Value* bound = frame.variable(*pattern.variable)) {
      // A bound variable is tested as the value it holds, not as the store holds it now.
      const NodeValue* node = bound->as_node();
      if (node == nullptr) return rows;
      auto matches = node_matches_pattern(runtime, *node, pattern, frame);
      if (!matches) return std::unexpected(std::move(matches.error()));
      if (*matches) {
        rows.push_back(
            Row{std::make_shared<const ColumnSchema>(std::vector<std::string>{*pattern.variable}),
                {*bound}});
      }
      return rows;
    }
  }

  const GraphStorage& storage = runtime.storage();
  std::vector<NodeId> candidates;
  if (pattern.labels.empty()) {
    candidates = storage.all_nodes();
  } else {
    // The union over the pattern's labels, each node once.
    std::unordered_set<NodeId> seen;
    for (const std::string& label : pattern.labels) {
      for (NodeId id : storage.nodes_with_label(label)) {
        if (seen.insert(id).second) candidates.push_back(id);
      }
    }
  }

  std::vector<std::string> names;
  if (pattern.variable) names.push_back(*pattern.variable);
  names.emplace_back(kLastNode);
  names.emplace_back(kPathStartNode);
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));
  for (NodeId id : candidates) {
    std::optional<NodeValue> node = storage.node_value(id);
    if (!node) continue;
    auto matches = node_matches_pattern(runtime, *node, pattern, frame);
    if (!matches) return std::unexpected(std::move(matches.error()));
    if (!*matches) continue;
    Value value = Value::node(std::move(*node));
    Row row{schema, {}};
    row.values.reserve(schema->size());
    if (pattern.variable) row.values.push_back(value);
    row.values.push_back(value);
    row.values.push_back(std::move(value));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Row> join_rows(const std::vector<Row>& left, const std::vector<Row>& right) {
  std::vector<Row> joined;
  if (left.empty() || right.empty()) return joined;
  RowMerger merger;
  for (const Row& l : left) {
    for (const Row& r : right) {
      bool compatible = true;
      for (std::size_t i = 0; i < r.values.size() && compatible; ++i) {
        const std::string& name = r.schema->names()[i];
        if (is_hidden_join_column(name)) continue;
        const Value* mine = l.find(name);
        compatible = mine == nullptr || value_equals(*mine, r.values[i]);
      }
      if (compatible) joined.push_back(merger.merge(l, r));
    }
  }
  return joined;
}

// The rows of one pattern part.
Result<std::vector<Row>> match_part(StatementRuntime& runtime, const ast::PatternPart& part,
                                    const Frame& frame) {
  if (part.element.kind() != ast::PatternElementKind::Chain) {
    return std::unexpected(not_supported("Shortest path matching"));
  }
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (!chain.chain.empty()) return std::unexpected(not_supported("Relationship pattern matching"));
  auto rows = match_node_pattern(runtime, chain.start, frame);
  if (!rows || !part.variable) return rows;
  // A part of one node names a path of that node alone.
  for (Row& row : *rows) {
    const Value* last = row.find(kLastNode);
    if (last == nullptr || last->as_node() == nullptr) {
      last = chain.start.variable ? row.find(*chain.start.variable) : nullptr;
    }
    PathValue path;
    if (last != nullptr && last->as_node() != nullptr) path.nodes.push_back(*last->as_node());
    insert_value(row, *part.variable, Value::path(std::move(path)));
  }
  return rows;
}

}  // namespace

Result<std::vector<Row>> match_pattern(StatementRuntime& runtime, const ast::Pattern& pattern,
                                       const Frame& frame, bool optional) {
  std::vector<Row> accumulated = unit_rows();
  for (const ast::PatternPart& part : pattern.parts) {
    auto rows = match_part(runtime, part, frame);
    if (!rows) return rows;
    if (rows->empty()) {
      if (!optional) return std::vector<Row>();
      continue;
    }
    accumulated = join_rows(accumulated, *rows);
  }
  if (optional && accumulated.empty()) return unit_rows();
  return accumulated;
}

namespace {

ClauseRows run_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                            bool optional, std::vector<Row> rows) {
  std::vector<Row> output;
  const Frame base(runtime.scope());
  RowMerger merger;
  std::vector<std::string> pattern_variables;
  if (optional) pattern_variables = ast::collect_pattern_variables(clause.pattern);
  for (const Row& input : rows) {
    const Frame input_frame(base, input);
    auto matches = match_pattern(runtime, clause.pattern, input_frame, optional);
    if (!matches) return std::unexpected(std::move(matches.error()));
    bool matched = false;
    for (const Row& match : *matches) {
      if (match.values.empty()) continue;  // the empty row of an optional pattern without match
      Row merged = merger.merge(input, match);
      if (clause.where_clause) {
        const Frame frame(input_frame, merged);
        auto test = runtime.evaluator().evaluate(*clause.where_clause, frame);
        if (!test) return std::unexpected(std::move(test.error()));
        if (!is_truthy(*test)) continue;
      }
      matched = true;
      output.push_back(std::move(merged));
    }
    if (matched || !optional) continue;
    Row padded = input;
    for (const std::string& name : pattern_variables) {
      if (padded.find(name) == nullptr) insert_value(padded, name, Value());
    }
    output.push_back(std::move(padded));
  }
  return output;
}

}  // namespace

ClauseRows execute_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                                std::vector<Row> rows) {
  return run_match_clause(runtime, clause, false, std::move(rows));
}

ClauseRows execute_optional_match_clause(StatementRuntime& runtime, const ast::MatchClause& clause,
                                         std::vector<Row> rows) {
  return run_match_clause(runtime, clause, true, std::move(rows));
}

}  // namespace tarn
