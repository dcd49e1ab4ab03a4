// The planner's named rules: each lets one part of a statement take a road past the
// clause-by-clause interpreter, with that interpreter's rows, order, errors and statistics.
// The table below is the one list of them; a new rule is one enumerator and one row.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarn {

enum class PlanRule : std::uint8_t {
  FoldPassThroughWith,
  ReturnWindowIntoWith,
  InlineRenamingWith,
  CountedMatch,
  FirstWithRows,
  StreamedMatch,
  LimitStopsSearch,
  WhereDuringSearch,
  NarrowPart,
  PerRowShortestPath,
  IndexSeek,
  WhereIndexSeek,
  BoundedSelection,
  CompiledExpression,
  FirstMatchAnswers,
  KeptSubqueryMatch,
  SemiJoin,
  StartDecidesWhere,
  SkipUnreadColumns,
  StartNodeIds,
  ColumnScan,
  CountPerFarNode,
  HopBatches,
  ColumnTopK,
  StartAggregates,
  FarEndsByLengths,
  ColumnAggregate,
  HopEndsWhere,
  StartTalliesInSlotOrder,
  HopAggregate,
  HopSlotOrder,
  PathRelationshipFilter,
  SplitUnconnectedMatch,
  TwoHopCount,
  FixedLengthAsHops,
  CountAcrossParts,
  ThreeHopCount,
  MergeUnconnectedMatches,
  GroupSortProperties,
  NodeMatchIntoChain,
  NodePartIntoChain,
  TurnChainToSeek,
  StartsReachingBoundNode,
  JoinPerLeftRow,
  PatternPredicateJoin,
  CountReachedPairs,
  DropRepeatingWith,
};

struct PlanRuleEntry {
  PlanRule rule;
  std::string_view name;  // as the plan's debug text shows it
};

// In enumerator order (plan_rule.cpp checks it at compile time).
inline constexpr PlanRuleEntry kPlanRules[] = {
    {PlanRule::FoldPassThroughWith, "fold-pass-through-with"},
    {PlanRule::ReturnWindowIntoWith, "return-window-into-with"},
    {PlanRule::InlineRenamingWith, "inline-renaming-with"},
    {PlanRule::CountedMatch, "counted-match"},
    {PlanRule::FirstWithRows, "first-with-rows"},
    {PlanRule::StreamedMatch, "streamed-match"},
    {PlanRule::LimitStopsSearch, "limit-stops-search"},
    {PlanRule::WhereDuringSearch, "where-during-search"},
    {PlanRule::NarrowPart, "narrow-part"},
    {PlanRule::PerRowShortestPath, "per-row-shortest-path"},
    {PlanRule::IndexSeek, "index-seek"},
    {PlanRule::WhereIndexSeek, "where-index-seek"},
    {PlanRule::BoundedSelection, "bounded-selection"},
    {PlanRule::CompiledExpression, "compiled-expression"},
    {PlanRule::FirstMatchAnswers, "first-match-answers"},
    {PlanRule::KeptSubqueryMatch, "kept-subquery-match"},
    {PlanRule::SemiJoin, "semi-join"},
    {PlanRule::StartDecidesWhere, "start-decides-where"},
    {PlanRule::SkipUnreadColumns, "skip-unread-columns"},
    {PlanRule::StartNodeIds, "start-node-ids"},
    {PlanRule::ColumnScan, "column-scan"},
    {PlanRule::CountPerFarNode, "count-per-far-node"},
    {PlanRule::HopBatches, "hop-batches"},
    {PlanRule::ColumnTopK, "column-top-k"},
    {PlanRule::StartAggregates, "start-aggregates"},
    {PlanRule::FarEndsByLengths, "far-ends-by-lengths"},
    {PlanRule::ColumnAggregate, "column-aggregate"},
    {PlanRule::HopEndsWhere, "hop-ends-where"},
    {PlanRule::StartTalliesInSlotOrder, "start-tallies-in-slot-order"},
    {PlanRule::HopAggregate, "hop-aggregate"},
    {PlanRule::HopSlotOrder, "hop-slot-order"},
    {PlanRule::PathRelationshipFilter, "path-relationship-filter"},
    {PlanRule::SplitUnconnectedMatch, "split-unconnected-match"},
    {PlanRule::TwoHopCount, "two-hop-count"},
    {PlanRule::FixedLengthAsHops, "fixed-length-as-hops"},
    {PlanRule::CountAcrossParts, "count-across-parts"},
    {PlanRule::ThreeHopCount, "three-hop-count"},
    {PlanRule::MergeUnconnectedMatches, "merge-unconnected-matches"},
    {PlanRule::GroupSortProperties, "group-sort-properties"},
    {PlanRule::NodeMatchIntoChain, "node-match-into-chain"},
    {PlanRule::NodePartIntoChain, "node-part-into-chain"},
    {PlanRule::TurnChainToSeek, "turn-chain-to-seek"},
    {PlanRule::StartsReachingBoundNode, "starts-reaching-bound-node"},
    {PlanRule::JoinPerLeftRow, "join-per-left-row"},
    {PlanRule::PatternPredicateJoin, "pattern-predicate-join"},
    {PlanRule::CountReachedPairs, "count-reached-pairs"},
    {PlanRule::DropRepeatingWith, "drop-repeating-with"},
};

inline constexpr std::size_t kPlanRuleCount = std::size(kPlanRules);

std::string_view plan_rule_name(PlanRule rule);

// The rules a statement's planner may apply. The reference run allows none, so every part
// takes the clause-by-clause road.
class PlanRules {
 public:
  static PlanRules all() { return PlanRules(std::bitset<kPlanRuleCount>().set()); }
  static PlanRules none() { return PlanRules(std::bitset<kPlanRuleCount>()); }

  bool allows(PlanRule rule) const { return allowed_.test(static_cast<std::size_t>(rule)); }

 private:
  explicit PlanRules(std::bitset<kPlanRuleCount> allowed) : allowed_(allowed) {}
  std::bitset<kPlanRuleCount> allowed_;
};

}  // namespace tarn
