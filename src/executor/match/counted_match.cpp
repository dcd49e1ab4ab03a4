// Projecting the rows of a MATCH without keeping them. The clause-by-clause run would match
// every row first, then test each against the WHERE, then project: a matching error therefore
// wins over a WHERE error, and a WHERE error over the projection's, which this run keeps by
// testing no further row once the WHERE has failed, projecting no further row once the
// projection has failed, and reporting the match's error first, then the WHERE's.
#include "executor/match/counted_match.h"

#include <algorithm>
#include <span>

#include "ast/statement.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/cross_part_count.h"
#include "executor/match/grouped_one_hop.h"
#include "executor/match/hop_aggregate.h"
#include "executor/match/hop_batch.h"
#include "executor/match/one_hop_count.h"
#include "executor/match/pattern_join_count.h"
#include "executor/match/three_hop_count.h"
#include "executor/match/two_hop_count.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/pattern_predicate_join.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/planner.h"
#include "executor/plan/read_names.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/group_table.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "executor/project/sort_selection.h"
#include "executor/project/start_aggregates.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// The names the match's rows must hold for the WHERE and the projection (the projection alone
// without `with_where`), or none when some expression may read more than the names it spells
// (the rows then hold every column).
std::optional<std::vector<std::string>> names_read(const ast::MatchClause& match,
                                                   const ast::Projection& projection,
                                                   bool with_where = true) {
  std::vector<std::string> read;
  // The matcher tests the WHERE over the input row's frame as the clause would: a pattern
  // predicate in it reads its nodes there.
  bool plain = !with_where || !match.where_clause ||
               collect_read_names(*match.where_clause, read, ReadWalk::WithScopes);
  const bool aggregating = is_aggregating_projection(projection);
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    const ast::Expression& expression = without_brackets(item.expression);
    if (!aggregating || !is_aggregate_expression(expression)) {
      plain = plain && collect_read_names(expression, read);
    } else if (const auto* call = expression.as<ast::FunctionCall>()) {
      for (const ast::Expression& argument : call->arguments) {
        plain = plain && collect_read_names(argument, read);
      }
    } else if (expression.kind() != ast::ExpressionKind::CountAll) {
      plain = false;  // an aggregate inside another expression may read any name
    }
  }
  // Plain sort keys see the input row under the projected names; grouped ones see only the
  // grouped rows and the scope.
  if (projection.order_by && !aggregating) {
    for (const ast::OrderItem& key : *projection.order_by) {
      plain = plain && collect_read_names(key.expression, read);
    }
  }
  if (!plain) return std::nullopt;
  return read;
}

// where-index-seek: the one chain's start, or a step's node, sought by what the WHERE equates it
// with over `frame`.
void seek_nodes(StatementRuntime& runtime, const std::vector<WhereSeek>& seeks, const Frame& frame,
                ChainMatcher& matcher) {
  if (!seeks.empty()) matcher.seek(evaluate_where_seeks(runtime, seeks, 1, frame).front());
}

// The matcher of a MATCH's one chain below the scope, over the unit row as a query's first
// MATCH matches: its compiled WHERE is tested on each match before any row is built, and its
// start is sought from the WHERE where the plan's seek applies.
class UnitChainMatch {
 public:
  UnitChainMatch(StatementRuntime& runtime, const ast::MatchClause& match)
      : base_(runtime.scope()),
        input_frame_(base_, unit_),
        matcher_(runtime, std::get<ast::PatternChain>(match.pattern.parts.front().element.value),
                 match.pattern.parts.front().variable, input_frame_) {
    if (match.where_clause) matcher_.filter(where_.emplace(*match.where_clause, runtime));
    seek_nodes(runtime, plan_where_seeks(runtime, match, false, nullptr, SoughtNodes::EndsAndSteps),
               input_frame_, matcher_);
  }
  UnitChainMatch(const UnitChainMatch&) = delete;
  UnitChainMatch& operator=(const UnitChainMatch&) = delete;

  ChainMatcher& matcher() { return matcher_; }
  const Row& unit() const { return unit_; }

 private:
  const Frame base_;
  const Row unit_{empty_schema(), {}};
  const Frame input_frame_;
  std::optional<CompiledExpression> where_;
  ChainMatcher matcher_;
};

// The names the input rows bind, each a node or relationship where every row holds one there
// (a name a row holds anything else under may hold any value).
BoundNames names_every_row_binds(const std::vector<Row>& rows) {
  BoundNames names(nullptr);
  if (rows.empty()) return names;
  const ColumnSchema& schema = *rows.front().schema;
  for (std::size_t column = 0; column < schema.size(); ++column) {
    const std::string& name = schema.names()[column];
    if (is_hidden_column(name)) continue;
    bool nodes = true;
    bool relationships = true;
    for (const Row& row : rows) {
      const Value* value = row.schema == rows.front().schema ? &row.values[column] : row.find(name);
      nodes = nodes && value != nullptr && value->as_node() != nullptr;
      relationships = relationships && value != nullptr && value->as_relationship() != nullptr;
      if (!nodes && !relationships) break;
    }
    names.bind(name, nodes           ? BoundKind::Node
                     : relationships ? BoundKind::Relationship
                                     : BoundKind::Value);
  }
  return names;
}

// Whether the names `read` read the same over the match `matcher` visits as over the input
// row merged with the match's row: a name the input row holds must be the chain's start, which
// the match binds to the input's own value; any other the input lacks.
bool match_reads_as_merged_row(const ChainMatcher& matcher, const ColumnSchema& input,
                               const std::vector<std::string>& read) {
  return std::ranges::all_of(read, [&](const std::string& name) {
    if (input.find(name) == ColumnSchema::kNoColumn) return true;
    const std::size_t column = matcher.schema()->find(name);
    return column != ColumnSchema::kNoColumn && matcher.column_is_bound_start(column);
  });
}

// Whether the WHERE or the projection reads a stored property of `variable` (`b.key`, in any
// item, operand or key; a walk that cannot tell counts as a read): the walk then asks for the
// properties of the node (or relationship) it binds some candidates ahead.
bool reads_properties_of(const ast::MatchClause& match, const ast::Projection& projection,
                         const std::optional<std::string>& variable) {
  if (!variable) return false;
  const std::string prefix = *variable + ".";
  std::vector<std::string> read;
  auto reads = [&](const ast::Expression& expression) {
    read.clear();
    if (!collect_read_names(expression, read, ReadWalk::WithCalls)) return true;
    return std::ranges::any_of(read,
                               [&](const std::string& name) { return name.starts_with(prefix); });
  };
  if (match.where_clause && reads(*match.where_clause)) return true;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    if (reads(item.expression)) return true;
  }
  return projection.order_by && std::ranges::any_of(*projection.order_by, [&](const auto& key) {
           return reads(key.expression);
         });
}

void ask_for_step_properties(const ast::MatchClause& match, const ast::Projection& projection,
                             ChainMatcher& matcher) {
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  for (std::size_t step = 0; step < chain.chain.size(); ++step) {
    const ast::PatternStep& hop = chain.chain[step];
    if (reads_properties_of(match, projection, hop.node.variable)) {
      matcher.read_step_node_properties(step);
    }
    if (!hop.relationship.length &&
        reads_properties_of(match, projection, hop.relationship.variable)) {
      matcher.read_step_relationship_properties(step);
    }
  }
}

// The projection fed from the matcher row by row. Errors keep the clause-by-clause
// precedence: the match's, then the WHERE's, then the projection's. The scope takes the first
// row that passes the WHERE, as the clause loop gives it the MATCH's first row. When the
// projection gives up, the scope is emptied again and the query runs clause by clause. A scan
// loop the plan names answers first where it takes the query.
std::optional<Result<QueryRows>> streamed_match(StatementRuntime& runtime, const CountedPlan& plan,
                                                const ast::MatchClause& match,
                                                const ast::Projection& projection,
                                                std::span<const std::string> unread) {
  const auto& pattern_chain =
      std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  std::unique_ptr<ProjectionStream> stream = make_match_stream(runtime, projection, pattern_chain);
  if (stream == nullptr) return std::nullopt;
  stream->leave_records_unmade(unread);
  const bool reads_columns =
      pattern_chain.start.variable && stream->reads_start_columns(*pattern_chain.start.variable);
  // A lone node tested by nothing but its labels matches once per node of the smallest label.
  if (const auto& parts = match.pattern.parts; parts.size() == 1 && !match.where_clause) {
    const auto* lone = std::get_if<ast::PatternChain>(&parts.front().element.value);
    if (lone != nullptr && lone->chain.empty() && !lone->start.properties) {
      stream->expect_rows(runtime.storage().label_candidate_count(lone->start.labels));
    }
  }
  UnitChainMatch chain(runtime, match);
  ChainMatcher& matcher = chain.matcher();
  ask_for_step_properties(match, projection, matcher);
  const std::optional<std::vector<std::string>> read = names_read(match, projection);
  const bool stops = plan.limit_stops_search;
  bool any_passed = false;
  bool projecting = true;
  Result<std::size_t> matched = 0;
  const ChainMatcher::StartCheck passes_over = [&](PropertyEntries entries) {
    return stream->passes_over(entries);
  };
  const ChainMatcher::RunCheck next_shown = [&](const ChainMatcher::StartRun& run,
                                                std::size_t from) {
    return stream->next_shown(run, from);
  };
  if (stream->reads_matches() || reads_columns) {
    // The projection reads each match itself: no row is built for it, and none looked at
    // for a start whose entries alone show the projection keeps nothing of it.
    matcher.pass_over_starts(&passes_over);
    // column-top-k and column-aggregate: the stream passes over runs of the walk itself.
    if (runtime.rules().allows(PlanRule::ColumnTopK) ||
        runtime.rules().allows(PlanRule::ColumnAggregate)) {
      matcher.pass_over_start_runs(&next_shown);
    }
    matched = matcher.stream_matches([&]() {
      if (!any_passed) {
        runtime.scope().replace_with_row(matcher.full_row());
        any_passed = true;
      }
      if (projecting) projecting = stream->add_match(matcher);
      if (stops && stream->has_all_rows()) matcher.stop();
    });
  } else {
    const ChainMatcher::RowVisitor visit = [&](const Row& row) {
      if (!any_passed) {
        runtime.scope().replace_with_row(read ? matcher.full_row() : row);
        any_passed = true;
      }
      if (projecting) projecting = stream->add(row);
      if (stops && stream->has_all_rows()) matcher.stop();
    };
    matched = matcher.stream(&visit, read ? &*read : nullptr);
  }
  if (!matched) return std::unexpected(std::move(matched.error()));
  if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
  if (stream->gave_up()) {
    runtime.scope().replace_with_row(chain.unit());
    return std::nullopt;
  }
  return finished_rows(*stream, projection);
}

// Counts of a one-hop chain that reads nothing of the input rows, grouped by input columns:
// every input row has the same matches, counted once in place. The groups are the input rows'
// keys in the order they first appear, each count the matches times the rows of its group,
// and no group when nothing matches. None when the shape does not fit.
std::optional<Result<QueryRows>> counted_per_input_row(StatementRuntime& runtime,
                                                       const ast::MatchClause& match,
                                                       const ast::Projection& projection,
                                                       const std::vector<Row>& rows) {
  if (rows.empty() || projection.distinct || projection.order_by || projection.skip ||
      projection.limit) {
    return std::nullopt;
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  const ColumnSchema& input = *rows.front().schema;
  for (const std::string& name : bound) {
    if (input.find(name) != ColumnSchema::kNoColumn) return std::nullopt;
  }
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::size_t> grouping;  // items naming an input column
  std::vector<std::size_t> counts;
  std::vector<std::size_t> input_slots;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::Expression& expression = without_brackets(items[i].expression);
    if (is_plain_count(expression, bound)) {
      counts.push_back(i);
    } else if (const auto* variable = expression.as<ast::Variable>()) {
      const std::size_t slot = input.find(variable->name);
      if (slot == ColumnSchema::kNoColumn) return std::nullopt;
      grouping.push_back(i);
      input_slots.push_back(slot);
    } else {
      return std::nullopt;
    }
  }
  if (counts.empty()) return std::nullopt;
  std::optional<Result<std::size_t>> counted = count_one_hop(runtime, match);
  if (!counted) return std::nullopt;
  // The clause-by-clause run meets the same error on the first input row.
  if (!*counted) return std::unexpected(std::move(counted->error()));
  const auto passed = static_cast<std::int64_t>(**counted);

  GroupTable groups(grouping.size());
  std::vector<std::int64_t> group_rows;
  if (grouping.empty()) {
    group_rows.push_back(static_cast<std::int64_t>(rows.size()));
  } else if (passed > 0) {
    std::vector<KeyPart> parts(input_slots.size());
    for (const Row& row : rows) {
      if (auto polled = runtime.poll_interrupt(); !polled) return std::unexpected(polled.error());
      if (row.schema != rows.front().schema) return std::nullopt;
      for (std::size_t i = 0; i < input_slots.size(); ++i) {
        parts[i] = KeyPart::of(row.values[input_slots[i]]);
      }
      bool made = false;
      const std::uint32_t group = groups.find_or_add(
          parts, made, [&](std::size_t i) { return row.values[input_slots[i]]; });
      if (made) group_rows.push_back(0);
      ++group_rows[group];
    }
    groups.keep_keys_only();
  }
  // Grouping items first, then the counts, each inserted by name, as the grouped stream does.
  std::vector<std::string> names;
  std::vector<std::size_t> slot_of_item(items.size());
  for (std::size_t item : grouping) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
  }
  for (std::size_t item : counts) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
  }
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));
  std::vector<Row> output;
  for (std::size_t g = 0; g < group_rows.size(); ++g) {
    Row row{schema, {}};
    row.values.resize(schema->size());
    for (std::size_t i = 0; i < grouping.size(); ++i) {
      row.values[slot_of_item[grouping[i]]] = groups.key(g)[i];
    }
    for (std::size_t item : counts) {
      row.values[slot_of_item[item]] = Value::integer(passed * group_rows[g]);
    }
    output.push_back(std::move(row));
  }
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows = std::move(output);
  return result;
}

// The matcher counts the chain's matches, testing a WHERE on each before any row is built.
std::optional<Result<QueryRows>> matched_count(StatementRuntime& runtime,
                                               const ast::MatchClause& match,
                                               const ast::Projection& projection) {
  UnitChainMatch chain(runtime, match);
  ChainMatcher& matcher = chain.matcher();
  ask_for_step_properties(match, projection, matcher);
  std::size_t passed = 0;
  Result<std::size_t> matched = 0;
  if (match.where_clause) {
    matcher.keep_no_rows();
    matched = matcher.count_matches();
    if (matched) passed = *matched;
  } else {
    matched = matcher.stream(nullptr);
    if (matched) passed = *matched;
  }
  if (!matched) return std::unexpected(std::move(matched.error()));
  if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
  return count_row(projection, passed);
}

// Whether the WHERE seeks a middle node of the one chain that the lookup finds few of beside
// the start's label: the matcher walks back from them (starts-reaching-bound-node), where the
// two- and three-hop counts would walk every start's lists (a far node sought, they count from
// it themselves).
Result<bool> seeks_few_middle_nodes(StatementRuntime& runtime, const ast::MatchClause& match) {
  const std::vector<WhereSeek> seeks =
      plan_where_seeks(runtime, match, false, nullptr, SoughtNodes::EndsAndSteps);
  if (std::ranges::none_of(seeks, [](const WhereSeek& seek) { return seek.step.has_value(); })) {
    return false;
  }
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame frame(base, unit);
  const PartSeeks sought = evaluate_where_seeks(runtime, seeks, 1, frame).front();
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  if (!sought.step_node || sought.step + 1 == chain.chain.size()) return false;
  NodeTest test(runtime, chain.chain[sought.step].node, frame);
  test.seek_where(sought.step_node->key, sought.step_node->wanted);
  std::optional<Result<std::vector<NodeId>>> found = test.sought();
  if (!found) return false;
  if (!*found) return std::unexpected(std::move(found->error()));
  // Each node found costs its lists' walk back and the matcher's search from the starts
  // reached, about what this many starts' walks cost the kernels.
  constexpr std::uint64_t kStartsPerFound = 64;
  return (*found)->size() * kStartsPerFound <
         runtime.storage().label_candidate_count(chain.start.labels);
}

// Plain counts of one chain: from the adjacency blocks where the one-hop counter takes the
// chain, else the matcher counts its matches.
std::optional<Result<QueryRows>> chain_count(StatementRuntime& runtime, const CountedPlan& plan,
                                             const ast::MatchClause& match,
                                             const ast::Projection& projection) {
  if (plan.two_hops || plan.three_hops) {
    const Result<bool> walks_back = seeks_few_middle_nodes(runtime, match);
    if (!walks_back) return std::unexpected(walks_back.error());
    if (*walks_back) return matched_count(runtime, match, projection);
  }
  if (plan.two_hops) {
    if (auto counted = count_two_hops(runtime, match, plan.fixed_length_as_hops)) {
      if (!*counted) return std::unexpected(std::move(counted->error()));
      return count_row(projection, **counted);
    }
  }
  if (plan.three_hops) {
    if (auto counted = count_three_hops(runtime, match)) {
      if (!*counted) return std::unexpected(std::move(counted->error()));
      return count_row(projection, **counted);
    }
  }
  if (auto counted_in_place = count_one_hop(runtime, match)) {
    if (!*counted_in_place) return std::unexpected(std::move(counted_in_place->error()));
    return count_row(projection, **counted_in_place);
  }
  return matched_count(runtime, match, projection);
}

// Whether the projection reads the far node of `step` other than by counting it (a count asks
// only whether it is bound): its stored properties are then worth asking for ahead.
bool reads_far_node(const ast::Projection& projection, const ast::PatternStep& step) {
  if (!step.node.variable) return false;
  const std::vector<std::string> far{*step.node.variable};
  std::vector<std::string> read;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    if (is_plain_count(item.expression, far)) continue;
    if (!collect_read_names(item.expression, read)) return true;
  }
  if (projection.order_by) {
    for (const ast::OrderItem& key : *projection.order_by) {
      if (!collect_read_names(key.expression, read)) return true;
    }
  }
  return std::ranges::find(read, far.front()) != read.end();
}

}  // namespace

Result<QueryRows> finished_rows(ProjectionStream& stream, const ast::Projection& projection) {
  auto finished = stream.finish(nullptr);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(explicit_items(projection));
  result.rows = std::move(*finished);
  return result;
}

bool is_plain_count(const ast::Expression& written, const std::vector<std::string>& bound) {
  const ast::Expression& expression = without_brackets(written);
  if (expression.kind() == ast::ExpressionKind::CountAll) return true;
  if (expression.kind() != ast::ExpressionKind::FunctionCall) return false;
  const auto& call = *expression.as<ast::FunctionCall>();
  if (call.distinct || !call.namespace_parts.empty() || call.arguments.size() != 1) return false;
  if (unicode_lower(call.name) != "count") return false;
  const ast::Expression& argument = without_brackets(call.arguments.front());
  if (argument.kind() != ast::ExpressionKind::Variable) return false;
  const std::string& name = argument.as<ast::Variable>()->name;
  return std::find(bound.begin(), bound.end(), name) != bound.end();
}

QueryRows count_row(const ast::Projection& projection, std::size_t count) {
  const std::vector<std::size_t> counts(explicit_items(projection).size(), count);
  return counts_row(projection, counts);
}

QueryRows counts_row(const ast::Projection& projection, std::span<const std::size_t> counts) {
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::string> names;
  std::vector<std::size_t> slots;
  for (const ast::ProjectionItem& item : items) {
    slots.push_back(slot_of_column(names, projection_item_name(item)));
  }
  Row row{std::make_shared<const ColumnSchema>(std::move(names)), {}};
  row.values.resize(row.schema->size());
  for (std::size_t i = 0; i < slots.size(); ++i)
    row.values[slots[i]] = Value::integer(static_cast<std::int64_t>(counts[i]));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows.push_back(std::move(row));
  return result;
}

std::optional<Result<QueryRows>> try_streamed_match(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection,
                                                    const std::vector<Row>& rows, bool optional) {
  if (!optional) {
    if (auto counted = counted_per_input_row(runtime, match, projection, rows)) return counted;
  }
  // The scope stays the earlier clause's first row while the matches of every input row are
  // found, so the expressions fed must read only the names they spell, all in the fed row or
  // in none of the input rows.
  const std::optional<std::vector<std::string>> read = names_read(match, projection);
  if (!read) return std::nullopt;
  // The matcher tests the WHERE over its own frame: only the projection reads the match, and a
  // fed row holds only the match's names it reads (no node value made for a name only the
  // WHERE reads).
  const std::optional<std::vector<std::string>> projected = names_read(match, projection, false);
  for (const Row& input : rows) {
    if (input.schema != rows.front().schema &&
        input.schema->names() != rows.front().schema->names()) {
      return std::nullopt;
    }
  }
  std::unique_ptr<ProjectionStream> stream =
      make_projection_stream(runtime, projection, projection.distinct);
  if (stream == nullptr) return std::nullopt;
  const ast::PatternPart& part = match.pattern.parts.front();
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  const Frame base(runtime.scope());
  std::optional<CompiledExpression> where;
  if (match.where_clause) where.emplace(*match.where_clause, runtime);
  const BoundNames input_names = names_every_row_binds(rows);
  const std::vector<WhereSeek> seeks =
      plan_where_seeks(runtime, match, optional, &input_names, SoughtNodes::EndsAndSteps);
  const std::optional<StartReach> reach = plan_start_reach(runtime, match, input_names);
  RowMerger merger;
  RowMerger first_merger;
  std::optional<Row> first;
  bool projecting = true;
  // Every input row binds the same names, so what cannot fail over one cannot over any. The
  // null row of an optional match is not judged, so a LIMIT does not stop one.
  const bool stops =
      !optional && !rows.empty() &&
      limit_stops_search(runtime, match, projection, Frame(base, rows.front()), &input_names);
  // An optional match that finds nothing for an input row passes it on with the variables it
  // lacks null: laid out by `pad_merger` over one row of those nulls (the input rows bind the
  // same names), and as the clause pads it for the scope.
  std::vector<std::string> pattern_variables;
  Row nulls;
  if (optional && !rows.empty()) {
    pattern_variables = ast::collect_pattern_variables(match.pattern);
    std::vector<std::string> names;
    for (const std::string& name : pattern_variables) {
      if (rows.front().schema->find(name) == ColumnSchema::kNoColumn) slot_of_column(names, name);
    }
    nulls.values.resize(names.size());
    nulls.schema = std::make_shared<const ColumnSchema>(std::move(names));
  }
  RowMerger pad_merger;
  // One matcher for every input row, its frame bound to each row in turn.
  std::optional<Frame> input_frame;
  std::optional<ChainMatcher> matcher;
  const Row* input = nullptr;
  bool found = false;
  bool reads_matches = false;
  auto note_first = [&]() {
    if (first) return;
    first = input->values.empty() ? matcher->full_row()
                                  : first_merger.merge(*input, matcher->full_row());
  };
  const ChainMatcher::MatchVisitor visit_match = [&]() {
    found = true;
    note_first();
    if (!projecting) return;
    projecting = stream->add_match(*matcher);
    if (stops && stream->has_all_rows()) matcher->stop();
  };
  const ChainMatcher::RowVisitor visit = [&](const Row& row) {
    found = true;
    note_first();
    if (!projecting) return;
    projecting = input->values.empty() ? stream->add(row) : stream->add(merger.merge(*input, row));
    if (stops && stream->has_all_rows()) matcher->stop();
  };
  // Input row by input row, as the clause-by-clause run matches them: a row's matching error,
  // then its WHERE error, wins over every later row's and over the projection's.
  for (const Row& row : rows) {
    if (stops && stream->has_all_rows()) break;
    input = &row;
    if (!matcher) {
      input_frame.emplace(base, row);
      matcher.emplace(runtime, chain, part.variable, *input_frame);
      if (where) matcher->filter(*where);
      if (reach) matcher->reach_start(*reach);
      reads_matches = stream->reads_matches() && projected &&
                      match_reads_as_merged_row(*matcher, *row.schema, *projected);
    } else {
      input_frame->rebind_row(row);
      matcher->rebind();
    }
    seek_nodes(runtime, seeks, *input_frame, *matcher);
    found = false;
    auto matched =
        reads_matches ? matcher->stream_matches(visit_match) : matcher->stream(&visit, &*projected);
    if (!matched) return std::unexpected(std::move(matched.error()));
    if (matcher->where_error()) return std::unexpected(std::move(*matcher->where_error()));
    if (!optional || found) continue;
    if (!first) {
      first = row;
      insert_missing_nulls(*first, pattern_variables);
    }
    if (projecting) projecting = stream->add(pad_merger.merge(row, nulls));
  }
  if (stream->gave_up()) return std::nullopt;
  if (first) runtime.scope().replace_with_row(*first);
  return finished_rows(*stream, projection);
}

std::optional<Result<QueryRows>> optional_match_over_start_nodes(
    StatementRuntime& runtime, const ast::MatchClause& first, const ast::MatchClause& optional,
    const ast::Projection& projection, bool batched, bool per_start,
    std::span<const std::string> unread) {
  const std::optional<std::vector<std::string>> read = names_read(optional, projection);
  if (!read) return std::nullopt;
  std::unique_ptr<ProjectionStream> stream =
      make_projection_stream(runtime, projection, projection.distinct);
  if (stream == nullptr || !stream->reads_matches()) return std::nullopt;
  stream->leave_records_unmade(unread);
  const ast::PatternPart& first_part = first.pattern.parts.front();
  const auto& first_chain = std::get<ast::PatternChain>(first_part.element.value);
  const std::string& start = *first_chain.start.variable;
  const Frame base(runtime.scope());
  // A start the scope binds is a bound start in both clauses.
  if (base.variable(start) != nullptr) return std::nullopt;
  const Row unit{empty_schema(), {}};
  const Frame unit_frame(base, unit);
  ChainMatcher starts(runtime, first_chain, first_part.variable, unit_frame);
  // Every column of a lone node's rows is that node; the optional match reads only v of them,
  // as its own start.
  const SchemaPtr input_schema = starts.schema();
  bool reads_start = false;
  for (const std::string& name : *read) {
    if (input_schema->find(name) == ColumnSchema::kNoColumn) continue;
    if (name != start) return std::nullopt;
    reads_start = true;
  }
  std::optional<CompiledExpression> first_where;
  if (first.where_clause) starts.filter(first_where.emplace(*first.where_clause, runtime));
  seek_nodes(runtime, plan_where_seeks(runtime, first, false), unit_frame, starts);
  auto found_starts = starts.start_ids();
  if (!found_starts) return std::unexpected(std::move(found_starts.error()));
  if (starts.where_error()) return std::unexpected(std::move(*starts.where_error()));
  const std::vector<NodeId> ids = std::move(*found_starts);
  // The scope keeps its row while the optional chain runs, not the first MATCH's first row as
  // in the clause loop: the frame must not bind v, and nothing read here looks v up in it.

  const ast::PatternPart& part = optional.pattern.parts.front();
  ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                       unit_frame);
  std::optional<CompiledExpression> where;
  if (optional.where_clause) matcher.filter(where.emplace(*optional.where_clause, runtime));
  const std::vector<std::string> pattern_variables =
      ast::collect_pattern_variables(optional.pattern);
  std::vector<std::string> null_names;
  for (const std::string& name : pattern_variables) {
    if (input_schema->find(name) == ColumnSchema::kNoColumn) slot_of_column(null_names, name);
  }
  Row nulls{std::make_shared<const ColumnSchema>(std::move(null_names)), {}};
  nulls.values.resize(nulls.schema->size());
  // The first MATCH's row of a node, its node made only where something reads it.
  Row input{input_schema, std::vector<Value>(input_schema->size())};
  auto input_of = [&](NodeId id, bool valued) -> const Row& {
    const Value value =
        valued ? Value::shared_node(runtime.storage().shared_node_value(id)) : Value::null();
    std::ranges::fill(input.values, value);
    return input;
  };
  RowMerger first_merger;
  RowMerger pad_merger;
  std::optional<Row> first_row;
  bool projecting = true;
  bool found = false;
  NodeId current = 0;
  const ChainMatcher::MatchVisitor visit = [&]() {
    found = true;
    if (!first_row) first_row = first_merger.merge(input_of(current, true), matcher.full_row());
    if (projecting) projecting = stream->add_match(matcher);
  };
  // A start without a match passes its row on with the optional chain's variables null.
  auto pad = [&](NodeId id) {
    if (!first_row) {
      first_row = input_of(id, true);
      insert_missing_nulls(*first_row, pattern_variables);
    }
    if (projecting) projecting = stream->add(pad_merger.merge(input_of(id, reads_start), nulls));
  };
  if (batched) {
    // hop-batches: the candidates of a window of starts found at once, each start's then
    // shown to the matcher in the search's order.
    const auto& hop = std::get<ast::PatternChain>(part.element.value);
    const ast::PatternStep& step = hop.chain.front();
    const GraphStorage& storage = runtime.storage();
    HopBatch batch(runtime, hop, where && matcher.where_reads_step_node(0) ? &*where : nullptr,
                   where.has_value());
    // start-aggregates: a start whose candidates the window decided goes to the RETURN whole,
    // its far nodes' entries read by the window; the first match still makes the scope's row.
    std::optional<std::vector<StartAggregate>> aggregates;
    if (per_start) {
      aggregates = start_aggregates(projection, HopNames{start, step.relationship.variable,
                                                         step.node.variable, part.variable});
    }
    if (aggregates) {
      batch.read_far_entries(far_property_keys(*aggregates));
      batch.read_ids(false);
    } else {
      batch.read_properties(reads_start, reads_far_node(projection, step));
    }
    matcher.begin_shown_hops(visit);
    // A start with more candidates than a window holds is shown over several windows, its
    // matching state kept from one to the next.
    bool taken_up = false;
    for (std::size_t window = 0; window < ids.size();) {
      const Result<HopBatch::Held> held = batch.gather(ids, window);
      if (!held) return std::unexpected(held.error());
      for (std::size_t k = 0; k < held->starts; ++k) {
        const NodeId id = ids[window + k];
        if (k > 0 || !taken_up) {
          current = id;
          matcher.restart();
          found = false;
        }
        const bool cut = held->cut && k + 1 == held->starts;
        const std::span<const HopBatch::Candidate> candidates = batch.of_start(k);
        if (aggregates && first_row &&
            std::ranges::none_of(candidates, [](const HopBatch::Candidate& candidate) {
              return candidate.truth == StoredTruth::Undecided;
            })) {
          const std::size_t passing = batch.passing_count(k);
          matcher.show_unmatched(id);
          matcher.count_shown(candidates.size());
          if (passing > 0) {
            found = true;
            if (projecting) {
              projecting = stream->add_start_matches(matcher, *aggregates, passing,
                                                     batch.far_entries_of_start(k));
            }
          }
          if (!found && !cut && projecting) {
            projecting = stream->add_start_matches(matcher, *aggregates, 0, {});
          }
          continue;
        }
        for (const HopBatch::Candidate& candidate : candidates) {
          std::optional<bool> decided;
          if (candidate.truth != StoredTruth::Undecided)
            decided = candidate.truth == StoredTruth::True;
          matcher.show_hop(id, storage.relationship_id_at(candidate.relationship),
                           storage.node_id_at(candidate.far), decided);
        }
        if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
        if (found || cut) continue;
        // The padded row read in place, no node value made for it.
        if (!first_row) {
          first_row = input_of(id, true);
          insert_missing_nulls(*first_row, pattern_variables);
        }
        matcher.show_unmatched(id);
        if (projecting) projecting = stream->add_match(matcher);
      }
      taken_up = held->cut;
      window += held->cut ? held->starts - 1 : held->starts;
    }
  } else {
    // Each start's lists are asked for some starts ahead, their place in its record before.
    constexpr std::size_t kListsAhead = 8;
    constexpr std::size_t kRecordsAhead = 16;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i + kRecordsAhead < ids.size())
        runtime.storage().prefetch_node_record(ids[i + kRecordsAhead]);
      if (i + kListsAhead < ids.size()) runtime.storage().prefetch_adjacency(ids[i + kListsAhead]);
      const NodeId id = ids[i];
      current = id;
      matcher.restart();
      matcher.start_at(id);
      found = false;
      auto matched = matcher.stream_matches(visit);
      if (!matched) return std::unexpected(std::move(matched.error()));
      if (matcher.where_error()) return std::unexpected(std::move(*matcher.where_error()));
      if (!found) pad(id);
    }
  }
  if (stream->gave_up()) return std::nullopt;
  if (first_row) runtime.scope().replace_with_row(*first_row);
  return finished_rows(*stream, projection);
}

std::optional<Result<QueryRows>> run_counted_projection(StatementRuntime& runtime,
                                                        const CountedPlan& plan,
                                                        const ast::MatchClause& match,
                                                        const ast::Projection& projection,
                                                        std::span<const std::string> unread) {
  switch (plan.kernel) {
    case CountedKernel::UnconnectedProduct:
      return count_unconnected_parts(runtime, match, projection);
    case CountedKernel::UnconnectedLimit:
      return limit_unconnected_parts(runtime, match, projection);
    case CountedKernel::JoinedPartsCount:
      return count_across_parts(runtime, match, projection);
    case CountedKernel::PatternJoinCount:
      return count_pattern_join(runtime, match, projection);
    case CountedKernel::ChainCount:
      return chain_count(runtime, plan, match, projection);
    case CountedKernel::GroupedOneHop:
    case CountedKernel::GroupedFarNode:
      if (auto in_place = grouped_one_hop(runtime, match, projection,
                                          plan.kernel == CountedKernel::GroupedFarNode, unread)) {
        return in_place;
      }
      // A chain with a hop and an aggregate: neither scan loop takes it, nor does a LIMIT stop it.
      return streamed_match(runtime, CountedPlan{CountedKernel::Stream, false}, match, projection,
                            unread);
    case CountedKernel::HopAggregate:
      if (auto in_runs = hop_aggregate(runtime, match, projection, plan.slot_order, unread)) {
        return in_runs;
      }
      return streamed_match(runtime, CountedPlan{CountedKernel::Stream, false}, match, projection,
                            unread);
    case CountedKernel::Stream:
      return streamed_match(runtime, plan, match, projection, unread);
  }
  return std::nullopt;
}

}  // namespace tarn
