// The planner's decisions. Each rule is asked here whether the statement allows it, then
// whether the part's shape fits it; the operators it names run as the plan says.
#include "executor/plan/planner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ast/statement.h"
#include "executor/match/counted_match.h"
#include "executor/match/cross_part_count.h"
#include "executor/match/hop_aggregate.h"
#include "executor/match/pattern_join_count.h"
#include "executor/match/three_hop_count.h"
#include "executor/match/two_hop_count.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/inline_with.h"
#include "executor/plan/merge_unconnected_matches.h"
#include "executor/plan/node_match_into_chain.h"
#include "executor/plan/node_part_into_chain.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/split_unconnected_match.h"
#include "executor/plan/turn_chain_to_seek.h"
#include "executor/plan/unconnected_parts.h"
#include "executor/plan/with_pipeline.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "executor/project/start_aggregates.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Whether a SKIP or LIMIT reads no variable: a stream evaluates it when the first row
// arrives, before the scope holds the match's first row.
bool reads_no_variable(const std::optional<ast::Expression>& expression) {
  if (!expression) return true;
  std::vector<std::string> names;
  return collect_read_names(*expression, names) && names.empty();
}

bool is_single_chain(const ast::MatchClause& match) {
  return match.pattern.parts.size() == 1 &&
         match.pattern.parts.front().element.kind() == ast::PatternElementKind::Chain;
}

// Plain counts over parts that share no variable, with nothing else to compute.
bool counts_unconnected_parts(const ast::MatchClause& match, const ast::Projection& projection) {
  if (match.where_clause || projection.has_star || is_star_only(projection) ||
      projection.distinct || projection.order_by || projection.skip || projection.limit) {
    return false;
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  return std::ranges::all_of(explicit_items(projection),
                             [&](const ast::ProjectionItem& item) {
                               return is_plain_count(item.expression, bound);
                             }) &&
         unconnected_chains(match.pattern);
}

// A plain projection with a LIMIT over such parts, whose items cannot fail: the rows the LIMIT
// drops could have raised no error.
bool limits_unconnected_parts(StatementRuntime& runtime, const ast::MatchClause& match,
                              const ast::Projection& projection) {
  if (!runtime.rules().allows(PlanRule::LimitStopsSearch)) return false;
  if (match.where_clause || !projection.limit || projection.has_star || is_star_only(projection) ||
      projection.distinct || projection.order_by || is_aggregating_projection(projection) ||
      !unconnected_chains(match.pattern)) {
    return false;
  }
  if (!reads_no_variable(projection.skip) || !reads_no_variable(projection.limit)) return false;
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  BoundNames names(&input_frame);
  for (const ast::PatternPart& part : match.pattern.parts) {
    names.bind_chain(std::get<ast::PatternChain>(part.element.value), part.variable);
  }
  return std::ranges::all_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
    return cannot_fail(item.expression, names, runtime);
  });
}

// The stream over one chain; none where the stream cannot take the projection (groups it
// cannot accumulate row by row).
std::optional<CountedPlan> stream_plan(StatementRuntime& runtime, const ast::MatchClause& match,
                                       const ast::Projection& projection) {
  CountedPlan plan;
  if (is_aggregating_projection(projection) && !can_stream_groups(projection)) {
    return std::nullopt;
  }
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  plan.limit_stops_search = limit_stops_search(runtime, match, projection, Frame(base, unit));
  return plan;
}

// hop-aggregate where it takes the projection over the MATCH, else the stream.
std::optional<CountedPlan> aggregate_or_stream_plan(StatementRuntime& runtime,
                                                    const ast::MatchClause& match,
                                                    const ast::Projection& projection) {
  if (aggregates_over_hop(runtime, match, projection)) {
    return CountedPlan{CountedKernel::HopAggregate, false,
                       aggregates_in_slot_order(runtime, match, projection)};
  }
  return stream_plan(runtime, match, projection);
}

// Whether each item is a plain count, the node `variable` or a property of it.
bool groups_by_node(const ast::Projection& projection, const std::optional<std::string>& variable,
                    const std::vector<std::string>& bound) {
  if (!variable) return false;
  return std::ranges::all_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
    const ast::Expression& expression = without_brackets(item.expression);
    const ast::Expression* object = &expression;
    if (const auto* access = expression.as<ast::PropertyAccess>()) {
      object = &without_brackets(*access->object);
    }
    const auto* named = object->as<ast::Variable>();
    return is_plain_count(expression, bound) || (named != nullptr && named->name == *variable);
  });
}

// The variables the chains of `match` bind to one stored record: their nodes and their
// relationships of one step (a path or a variable-length step binds a value of its own).
void add_record_variables(const ast::MatchClause& match, std::vector<std::string>& names) {
  for (const ast::PatternPart& part : match.pattern.parts) {
    const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
    if (chain == nullptr) continue;
    if (chain->start.variable) names.push_back(*chain->start.variable);
    for (const ast::PatternStep& step : chain->chain) {
      if (step.node.variable) names.push_back(*step.node.variable);
      if (step.relationship.variable && !step.relationship.length) {
        names.push_back(*step.relationship.variable);
      }
    }
  }
}

// skip-unread-columns: the columns of the grouping WITH at `with_at`, whose rows the first
// clauses' road makes, that hold one of the `records` its groups keep by id and that nothing
// after the WITH reads.
std::vector<std::string> unread_record_columns(const ast::SingleQuery& query, std::size_t with_at,
                                               const std::vector<std::string>& records) {
  const ast::WithClause& with = query.clauses[with_at].get<ast::ClauseKind::With>();
  // Rows that differ in a record alone stay apart; a WITH that does not group makes its rows
  // whole.
  if (with.projection.distinct || !is_aggregating_projection(with.projection)) return {};
  const std::vector<std::string> unread = columns_unread_after_with(query, with_at);
  std::vector<std::string> columns;
  for (const ast::ProjectionItem& item : explicit_items(with.projection)) {
    const auto* variable = without_brackets(item.expression).as<ast::Variable>();
    std::string name = projection_item_name(item);
    if (variable != nullptr && std::ranges::find(records, variable->name) != records.end() &&
        std::ranges::find(unread, name) != unread.end()) {
      columns.push_back(std::move(name));
    }
  }
  return columns;
}

// A MATCH right before the final RETURN whose matches can feed it: the scope stays the earlier
// clause's first row while they are found, so the window must not read it.
bool streams_into_return(const ast::MatchClause& match, const ast::Projection& projection) {
  return is_single_chain(match) && !projection.has_star && !is_star_only(projection) &&
         reads_no_variable(projection.skip) && reads_no_variable(projection.limit) &&
         (!is_aggregating_projection(projection) || can_stream_groups(projection));
}

// Whether a property map may read `name` (a map of entries that read names it can tell, else
// one that may read anything).
bool properties_may_read(const std::optional<ast::Properties>& properties,
                         const std::string& name) {
  if (!properties) return false;
  const auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  if (map == nullptr) return false;  // a parameter
  for (const ast::Expression& value : map->entries.values()) {
    std::vector<std::string> names;
    if (!collect_read_names(value, names, ReadWalk::WithCalls) ||
        std::ranges::find(names, name) != names.end()) {
      return true;
    }
  }
  return false;
}

// start-node-ids: `MATCH (v...) [WHERE c] OPTIONAL MATCH (v)-...` streamed into the RETURN, where
// the optional chain meets v only as its start, and its property maps do not read v (they are
// evaluated over the frame, which then does not bind v).
bool feeds_start_node_ids(const ast::MatchClause& first, const ast::MatchClause& optional) {
  if (!is_single_chain(first) || first.pattern.parts.front().variable) return false;
  const auto& start = std::get<ast::PatternChain>(first.pattern.parts.front().element.value);
  if (!start.chain.empty() || !start.start.variable) return false;
  const std::string& name = *start.start.variable;
  const ast::PatternPart& part = optional.pattern.parts.front();
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (chain.start.variable != name || part.variable == name ||
      properties_may_read(chain.start.properties, name)) {
    return false;
  }
  return std::ranges::none_of(chain.chain, [&](const ast::PatternStep& step) {
    return step.node.variable == name || step.relationship.variable == name ||
           properties_may_read(step.node.properties, name) ||
           properties_may_read(step.relationship.properties, name);
  });
}

// hop-batches: the optional chain is one single hop with no property map, whose relationship,
// far node and path variables are neither bound around the part nor named twice (so the
// matcher would take every candidate the types and labels pass, each tested alone).
bool batches_hop(StatementRuntime& runtime, const ast::MatchClause& optional) {
  const ast::PatternPart& part = optional.pattern.parts.front();
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  if (chain.chain.size() != 1 || chain.start.properties) return false;
  const ast::PatternStep& step = chain.chain.front();
  if (step.relationship.properties || step.relationship.length || step.node.properties) {
    return false;
  }
  std::vector<const std::string*> names{&*chain.start.variable};
  for (const std::optional<std::string>* variable :
       {&step.relationship.variable, &step.node.variable, &part.variable}) {
    if (!*variable) continue;
    if (runtime.scope().variable(**variable) != nullptr) return false;
    if (std::ranges::any_of(names, [&](const std::string* name) { return *name == **variable; })) {
      return false;
    }
    names.push_back(&**variable);
  }
  return true;
}

// start-aggregates: the RETURN after the batched hop groups by the start alone and aggregates
// counts and the far node's stored properties (project/start_aggregates.h).
bool aggregates_per_start(const ast::MatchClause& optional, const ast::Projection& projection) {
  const ast::PatternPart& part = optional.pattern.parts.front();
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  const ast::PatternStep& step = chain.chain.front();
  return start_aggregates(projection, HopNames{*chain.start.variable, step.relationship.variable,
                                               step.node.variable, part.variable})
      .has_value();
}

// count-across-parts and count-reached-pairs ahead of split-unconnected-match: a part `MATCH
// P1, P2, ... WHERE w RETURN count(*)` whose parts no equality joins (which the split would seek
// by, per row) is counted over the parts' entries, each part matched once; two nodes a pattern
// predicate joins are counted over the first's lists, no row made per first node.
bool counted_before_split(StatementRuntime& runtime, const ast::SingleQuery& query) {
  const PlanRules& rules = runtime.rules();
  if (!rules.allows(PlanRule::CountedMatch) || query.clauses.size() != 2 ||
      query.clauses[0].kind() != ast::ClauseKind::Match ||
      query.clauses[1].kind() != ast::ClauseKind::Return) {
    return false;
  }
  const ast::MatchClause& match = query.clauses[0].get<ast::ClauseKind::Match>();
  const ast::Projection& projection = query.clauses[1].get<ast::ClauseKind::Return>().projection;
  return (rules.allows(PlanRule::CountAcrossParts) &&
          counts_across_parts(runtime, match, projection) &&
          !joins_parts_by_equality(runtime, match)) ||
         (rules.allows(PlanRule::CountReachedPairs) &&
          counts_pattern_join(runtime, match, projection));
}

}  // namespace

PlanRules plan_rules(bool reference_only) {
  return reference_only ? PlanRules::none() : PlanRules::all();
}

PartPlan plan_part(StatementRuntime& runtime, const ast::SingleQuery& query, bool may_rerun) {
  const PlanRules& rules = runtime.rules();
  PartPlan plan;
  plan.query = &query;
  // Each rewrite applies to the last one's result, until none does.
  for (;;) {
    std::optional<ast::SingleQuery> rewritten;
    PlanRule rule = PlanRule::FoldPassThroughWith;
    if (rules.allows(PlanRule::FoldPassThroughWith))
      rewritten = fold_pass_through_with(*plan.query);
    if (!rewritten && rules.allows(PlanRule::DropRepeatingWith)) {
      rewritten = drop_repeating_with(*plan.query);
      rule = PlanRule::DropRepeatingWith;
    }
    if (!rewritten && rules.allows(PlanRule::ReturnWindowIntoWith)) {
      rewritten = push_return_window_into_with(runtime, *plan.query);
      rule = PlanRule::ReturnWindowIntoWith;
    }
    if (!rewritten && rules.allows(PlanRule::GroupSortProperties)) {
      rewritten = group_sort_properties(*plan.query);
      rule = PlanRule::GroupSortProperties;
    }
    if (!rewritten && rules.allows(PlanRule::InlineRenamingWith)) {
      if (auto inlined = inline_renaming_with(runtime, *plan.query, may_rerun)) {
        rewritten = std::move(inlined->query);
        plan.reruns_on_error = plan.reruns_on_error || inlined->reruns_on_error;
      }
      rule = PlanRule::InlineRenamingWith;
    }
    if (!rewritten && rules.allows(PlanRule::NodeMatchIntoChain)) {
      rewritten = node_match_into_chain(runtime, *plan.query);
      rule = PlanRule::NodeMatchIntoChain;
    }
    if (!rewritten && rules.allows(PlanRule::TurnChainToSeek)) {
      rewritten = turn_chain_to_seek(runtime, *plan.query);
      rule = PlanRule::TurnChainToSeek;
    }
    if (!rewritten && rules.allows(PlanRule::NodePartIntoChain)) {
      rewritten = node_part_into_chain(runtime, *plan.query);
      rule = PlanRule::NodePartIntoChain;
    }
    if (!rewritten && rules.allows(PlanRule::MergeUnconnectedMatches) &&
        rules.allows(PlanRule::CountedMatch)) {
      rewritten = merge_unconnected_matches(runtime, *plan.query);
      rule = PlanRule::MergeUnconnectedMatches;
    }
    if (!rewritten && rules.allows(PlanRule::SplitUnconnectedMatch) &&
        !counted_before_split(runtime, *plan.query)) {
      rewritten = split_unconnected_match(runtime, *plan.query);
      rule = PlanRule::SplitUnconnectedMatch;
    }
    if (!rewritten) break;
    plan.rewrites.push_back(rule);
    plan.rewritten.push_back(std::make_unique<ast::SingleQuery>(std::move(*rewritten)));
    plan.query = plan.rewritten.back().get();
  }

  const std::vector<ast::Clause>& clauses = plan.query->clauses;
  const auto is = [&](std::size_t i, ast::ClauseKind kind) { return clauses[i].kind() == kind; };
  if (rules.allows(PlanRule::CountedMatch) && clauses.size() == 2 &&
      is(0, ast::ClauseKind::Match) && is(1, ast::ClauseKind::Return)) {
    plan.counted_match =
        plan_counted_projection(runtime, clauses[0].get<ast::ClauseKind::Match>(),
                                clauses[1].get<ast::ClauseKind::Return>().projection);
    if (plan.counted_match) return plan;
  }
  if (rules.allows(PlanRule::FirstWithRows) && clauses.size() > 2 &&
      is(0, ast::ClauseKind::Match) && is(1, ast::ClauseKind::With)) {
    const ast::WithClause& with = clauses[1].get<ast::ClauseKind::With>();
    if (with_rows_may_come_from_match(with)) {
      plan.first_with_rows = plan_counted_projection(
          runtime, clauses[0].get<ast::ClauseKind::Match>(), with.projection);
    }
    // The grouped one-hop counts and the group stream hold a record as its id until its row
    // is made.
    if (plan.first_with_rows && rules.allows(PlanRule::SkipUnreadColumns) &&
        (plan.first_with_rows->kernel == CountedKernel::GroupedOneHop ||
         plan.first_with_rows->kernel == CountedKernel::GroupedFarNode ||
         plan.first_with_rows->kernel == CountedKernel::HopAggregate ||
         plan.first_with_rows->kernel == CountedKernel::Stream)) {
      std::vector<std::string> records;
      add_record_variables(clauses[0].get<ast::ClauseKind::Match>(), records);
      plan.unread_with_columns = unread_record_columns(*plan.query, 1, records);
    }
  }
  if (const std::size_t last = clauses.size() - 1;
      rules.allows(PlanRule::StreamedMatch) && clauses.size() > 2 &&
      clauses[last - 1].match() != nullptr && is(last, ast::ClauseKind::Return) &&
      streams_into_return(*clauses[last - 1].match(),
                          clauses[last].get<ast::ClauseKind::Return>().projection)) {
    plan.streamed_match_at = last - 1;
    plan.start_node_ids = rules.allows(PlanRule::StartNodeIds) && last == 2 &&
                          is(0, ast::ClauseKind::Match) && is(1, ast::ClauseKind::OptionalMatch) &&
                          feeds_start_node_ids(clauses[0].get<ast::ClauseKind::Match>(),
                                               clauses[1].get<ast::ClauseKind::OptionalMatch>());
    plan.hop_batches = plan.start_node_ids && rules.allows(PlanRule::HopBatches) &&
                       batches_hop(runtime, clauses[1].get<ast::ClauseKind::OptionalMatch>());
    plan.start_aggregates =
        plan.hop_batches && rules.allows(PlanRule::StartAggregates) &&
        aggregates_per_start(clauses[1].get<ast::ClauseKind::OptionalMatch>(),
                             clauses[2].get<ast::ClauseKind::Return>().projection);
  }
  // The same road into a WITH with clauses after it, whose rows a RETURN in its place may give
  // (first-with-rows' condition); the later clauses take them.
  if (!plan.streamed_match_at && rules.allows(PlanRule::StreamedMatch) &&
      rules.allows(PlanRule::StartNodeIds) && clauses.size() > 3 && is(0, ast::ClauseKind::Match) &&
      is(1, ast::ClauseKind::OptionalMatch) && is(2, ast::ClauseKind::With)) {
    const ast::MatchClause& optional = clauses[1].get<ast::ClauseKind::OptionalMatch>();
    const ast::WithClause& with = clauses[2].get<ast::ClauseKind::With>();
    plan.start_node_ids_into_with =
        with_rows_may_come_from_match(with) && streams_into_return(optional, with.projection) &&
        feeds_start_node_ids(clauses[0].get<ast::ClauseKind::Match>(), optional);
    plan.start_node_ids = plan.start_node_ids_into_with;
    plan.hop_batches =
        plan.start_node_ids && rules.allows(PlanRule::HopBatches) && batches_hop(runtime, optional);
    plan.start_aggregates = plan.hop_batches && rules.allows(PlanRule::StartAggregates) &&
                            aggregates_per_start(optional, with.projection);
    if (plan.start_node_ids_into_with && rules.allows(PlanRule::SkipUnreadColumns)) {
      std::vector<std::string> records;
      add_record_variables(clauses[0].get<ast::ClauseKind::Match>(), records);
      add_record_variables(optional, records);
      plan.unread_with_columns = unread_record_columns(*plan.query, 2, records);
    }
  }
  return plan;
}

std::optional<CountedPlan> plan_counted_projection(StatementRuntime& runtime,
                                                   const ast::MatchClause& match,
                                                   const ast::Projection& projection) {
  if (match.pattern.parts.size() > 1) {
    if (counts_unconnected_parts(match, projection)) {
      return CountedPlan{CountedKernel::UnconnectedProduct, false};
    }
    if (limits_unconnected_parts(runtime, match, projection)) {
      return CountedPlan{CountedKernel::UnconnectedLimit, true};
    }
    if (runtime.rules().allows(PlanRule::CountAcrossParts) &&
        counts_across_parts(runtime, match, projection)) {
      return CountedPlan{CountedKernel::JoinedPartsCount, false};
    }
    if (runtime.rules().allows(PlanRule::CountReachedPairs) &&
        counts_pattern_join(runtime, match, projection)) {
      return CountedPlan{CountedKernel::PatternJoinCount, false};
    }
    return std::nullopt;
  }
  if (!is_single_chain(match) || projection.has_star || is_star_only(projection)) {
    return std::nullopt;
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  bool grouped = false;
  bool counted = false;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    if (is_plain_count(item.expression, bound)) {
      counted = true;
    } else if (is_aggregate_expression(item.expression)) {
      return aggregate_or_stream_plan(runtime, match, projection);
    } else {
      grouped = true;
    }
  }
  if (counted && !grouped && !projection.distinct && !projection.order_by && !projection.skip &&
      !projection.limit) {
    CountedPlan plan{CountedKernel::ChainCount, false};
    if (runtime.rules().allows(PlanRule::TwoHopCount)) {
      const std::optional<TwoHopChain> chain =
          counts_two_hops(runtime, match, runtime.rules().allows(PlanRule::FixedLengthAsHops));
      plan.two_hops = chain.has_value();
      plan.fixed_length_as_hops = chain && chain->fixed_length;
    }
    plan.three_hops = runtime.rules().allows(PlanRule::ThreeHopCount) &&
                      counts_three_hops(runtime, match).has_value();
    return plan;
  }
  // Counts grouped by the start node or the far node of one hop of labels and types alone are
  // counted in place.
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  if (counted && grouped && chain.chain.size() == 1 && !chain.start.properties &&
      !chain.chain[0].relationship.length && !chain.chain[0].relationship.properties &&
      !chain.chain[0].node.properties) {
    if (groups_by_node(projection, chain.start.variable, bound)) {
      return CountedPlan{CountedKernel::GroupedOneHop, false};
    }
    if (groups_by_node(projection, chain.chain[0].node.variable, bound)) {
      return CountedPlan{CountedKernel::GroupedFarNode, false};
    }
  }
  return aggregate_or_stream_plan(runtime, match, projection);
}

MatchPlan plan_match(const StatementRuntime& runtime, const ast::MatchClause& clause,
                     bool optional) {
  MatchPlan plan;
  if (!clause.where_clause) return plan;
  plan.where_seeks =
      plan_where_seeks(runtime, clause, optional, nullptr, SoughtNodes::EndsAndSteps);
  const PlanRules& rules = runtime.rules();
  if (rules.allows(PlanRule::WhereDuringSearch) && is_single_chain(clause)) {
    plan.where_during_search = true;
    return plan;
  }
  // An optional part that matches nothing is skipped, so only a plain MATCH narrows parts.
  if (!optional && rules.allows(PlanRule::NarrowPart)) {
    plan.part_filters = split_where_by_part(runtime, clause.pattern, *clause.where_clause);
  }
  return plan;
}

bool limit_stops_search(const StatementRuntime& runtime, const ast::MatchClause& match,
                        const ast::Projection& projection, const Frame& frame,
                        const BoundNames* input) {
  // Under DISTINCT the stream has its rows once it holds the LIMIT's first distinct ones.
  if (!runtime.rules().allows(PlanRule::LimitStopsSearch) || !projection.limit ||
      projection.order_by || is_aggregating_projection(projection)) {
    return false;
  }
  const ast::PatternPart& part = match.pattern.parts.front();
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  BoundNames names = input != nullptr ? *input : BoundNames(&frame);
  if (!chain_cannot_fail(chain, names, runtime)) return false;
  names.bind_chain(chain, part.variable);
  if (match.where_clause && !cannot_fail(*match.where_clause, names, runtime)) return false;
  return std::ranges::all_of(explicit_items(projection), [&](const ast::ProjectionItem& item) {
    return cannot_fail(item.expression, names, runtime);
  });
}

std::optional<PathRelationshipFilters> plan_path_relationship_filters(
    const StatementRuntime& runtime, const ast::PatternChain& chain,
    const std::optional<std::string>& path_variable, const ast::Expression& where,
    const Frame& frame) {
  if (!runtime.rules().allows(PlanRule::PathRelationshipFilter)) return std::nullopt;
  return path_relationship_filters(runtime, chain, path_variable, where, frame);
}

bool may_search_shortest_path_per_row(const StatementRuntime& runtime, const ast::Pattern& pattern,
                                      std::size_t part, bool optional, const PartFilters* filters) {
  const ast::PatternElementKind kind = pattern.parts[part].element.kind();
  return runtime.rules().allows(PlanRule::PerRowShortestPath) && part > 0 &&
         part + 1 == pattern.parts.size() && !optional && kind != ast::PatternElementKind::Chain &&
         (filters == nullptr || filters->conjuncts[part].empty());
}

}  // namespace tarn
