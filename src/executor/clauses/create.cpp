// CREATE: for each row, the nodes and relationships of its pattern, written at once, so a
// later row sees an earlier row's writes. A node variable already bound to a node is reused;
// every other node pattern makes a node. The new nodes are seen by the rest of the row's
// pattern; relationships only reach the output row.
#include <deque>
#include <optional>

#include "ast/statement.h"
#include "executor/clauses/updating.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

constexpr std::string_view kDefaultRelationshipType = "RELATED";

// A pattern element's property map, each value in its stored form. A parameter that is
// missing or not a map gives no properties.
Result<PropertyMap> pattern_properties(StatementRuntime& runtime,
                                       const std::optional<ast::Properties>& properties,
                                       const Frame& frame) {
  PropertyMap map;
  if (!properties) return map;
  if (const auto* parameter = std::get_if<ast::Properties::Parameter>(&properties->value)) {
    // The parameter's map itself, shared when every value is stored as it is.
    const Value* value = runtime.parameter(parameter->name);
    return value != nullptr && value->as_map() != nullptr
               ? value_map_to_property_map(value->map_payload())
               : map;
  }
  const ast::ExpressionMap& entries = std::get<ast::Properties::Map>(properties->value).entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto value = runtime.evaluator().evaluate(entries.values()[i], frame);
    if (!value) return std::unexpected(std::move(value.error()));
    map.set(entries.keys()[i], value_to_property(std::move(*value)));
  }
  return map;
}

// A created record stores its map's null values but has no such property.
void record_written(WrittenProperties& written, std::uint64_t id, const PropertyMap& map) {
  if (!map.empty()) written.add_all(id, map.shared(), /*skip_nulls=*/true);
}

void count_created_node(QueryStatistics& statistics, NodeId id, const PropertyMap& written) {
  ++statistics.nodes_created;
  statistics.created_node_ids.insert(id);
  record_written(statistics.written_node_properties, id, written);
}

// Binds variables into rows through one SchemaExtender per name, kept across the rows of a
// clause: rows of one shape then share the extended schema rather than building one each.
class VariableBinder {
 public:
  void bind(Row& row, const std::string& name, Value value) {
    const auto [slot, schema] = extender(name).extend(row.schema);
    if (slot == row.values.size()) {
      row.schema = schema;
      row.values.push_back(std::move(value));
    } else {
      row.values[slot] = std::move(value);
    }
  }

 private:
  SchemaExtender& extender(const std::string& name) {
    for (auto& [bound, extender] : extenders_) {
      if (bound == name) return extender;
    }
    return extenders_.emplace_back(name, SchemaExtender(name)).second;
  }

  // A deque, so that growing it never moves an extender whose schema was handed out.
  std::deque<std::pair<std::string, SchemaExtender>> extenders_;
};

// One per clause run: the binders of the output rows and of the rows of nodes made so far.
struct CreateBinders {
  VariableBinder output;
  VariableBinder made;
};

// The writes of one row: the output row, and the nodes made so far, which later elements of
// the row's pattern see above the input row. The output row is copied from the input only once
// a variable is bound: a pattern that binds none leaves the row as it came.
class RowCreator {
 public:
  RowCreator(StatementRuntime& runtime, CreateBinders& binders, const Frame& context,
             const Row& input)
      : runtime_(runtime),
        binders_(binders),
        input_(input),
        input_frame_(context, input),
        made_{empty_schema(), {}},
        frame_(input_frame_, made_) {}

  Result<void> create_chain(const ast::PatternChain& chain) {
    auto current = resolve_node(chain.start);
    if (!current) return std::unexpected(std::move(current.error()));
    for (const ast::PatternStep& step : chain.chain) {
      // The relationship's map is evaluated before its node exists, so it cannot see it.
      auto properties = pattern_properties(runtime_, step.relationship.properties, frame_);
      if (!properties) return std::unexpected(std::move(properties.error()));
      auto far = resolve_node(step.node);
      if (!far) return std::unexpected(std::move(far.error()));
      const std::string_view type = step.relationship.types.empty()
                                        ? kDefaultRelationshipType
                                        : std::string_view(step.relationship.types.front());
      const bool incoming = step.relationship.direction == ast::Direction::Incoming;
      GraphStorage& storage = runtime_.storage();
      QueryStatistics& statistics = runtime_.statistics();
      const PropertyMap written = *properties;  // shares the map
      const NodeId start = incoming ? *far : *current;
      const NodeId end = incoming ? *current : *far;
      RelationshipId id = 0;
      if (step.relationship.variable) {
        // Bound from the map it was made from, not decoded again from the record.
        auto made = storage.insert_bound_relationship(start, end, type, std::move(*properties));
        if (!made) return std::unexpected(std::move(made.error()));
        id = made->first;
        binders_.output.bind(output(), *step.relationship.variable,
                             Value::shared_relationship(std::move(made->second)));
      } else {
        auto made = storage.insert_relationship(start, end, type, std::move(*properties));
        if (!made) return std::unexpected(std::move(made.error()));
        id = *made;
      }
      ++statistics.relationships_created;
      statistics.created_relationship_ids.insert(id);
      record_written(statistics.written_relationship_properties, id, written);
      current = *far;
    }
    return {};
  }

  // The output row, or none when it is the input row unchanged.
  std::optional<Row> take_output() { return std::move(output_); }

 private:
  Row& output() {
    if (!output_) output_.emplace(input_);
    return *output_;
  }

  Result<NodeId> resolve_node(const ast::NodePattern& pattern) {
    if (pattern.variable) {
      if (const Value* bound = frame_.variable(*pattern.variable)) {
        // Reused as it is: its labels and properties are neither evaluated nor applied.
        if (const NodeValue* node = bound->as_node()) return node->id;
      }
    }
    auto properties = pattern_properties(runtime_, pattern.properties, frame_);
    if (!properties) return std::unexpected(std::move(properties.error()));
    GraphStorage& storage = runtime_.storage();
    QueryStatistics& statistics = runtime_.statistics();
    for (const std::string& label : pattern.labels) {
      if (!storage.label_in_use(label)) statistics.new_labels.insert(label);
    }
    const PropertyMap written = *properties;  // shares the map
    if (!pattern.variable) {
      const NodeId id = storage.insert_node(pattern.labels, std::move(*properties));
      count_created_node(statistics, id, written);
      return id;
    }
    // Bound from the map it was made from, not decoded again from the record.
    auto [id, made] = storage.insert_bound_node(pattern.labels, std::move(*properties));
    count_created_node(statistics, id, written);
    Value node = Value::shared_node(std::move(made));
    binders_.output.bind(output(), *pattern.variable, node);
    binders_.made.bind(made_, *pattern.variable, std::move(node));
    return id;
  }

  StatementRuntime& runtime_;
  CreateBinders& binders_;
  const Row& input_;
  const Frame input_frame_;
  Row made_;
  const Frame frame_;
  std::optional<Row> output_;
};

}  // namespace

ClauseRows create_rows(StatementRuntime& runtime, const std::vector<ast::PatternPart>& parts,
                       const Frame& context, std::vector<Row> rows) {
  CreateBinders binders;
  for (Row& row : rows) {
    if (auto polled = runtime.poll_interrupt(); !polled) return std::unexpected(polled.error());
    RowCreator creator(runtime, binders, context, row);
    for (const ast::PatternPart& part : parts) {
      // Shortest-path elements create nothing, and CREATE binds no path.
      const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
      if (chain == nullptr) continue;
      if (auto created = creator.create_chain(*chain); !created) {
        return std::unexpected(std::move(created.error()));
      }
    }
    if (std::optional<Row> output = creator.take_output()) row = std::move(*output);
  }
  return rows;
}

ClauseRows execute_create_clause(StatementRuntime& runtime, const ast::CreateClause& clause,
                                 std::vector<Row> rows) {
  return create_rows(runtime, clause.pattern.parts, Frame(runtime.scope()), std::move(rows));
}

}  // namespace tarn
