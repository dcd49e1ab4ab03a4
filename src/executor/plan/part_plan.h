// The plan of one single query (one UNION part, or a subquery's body): which road each of its
// reading clauses takes. The planner (planner.h) fills it once as the part starts; the clause
// loop follows it and asks nothing again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "executor/plan/part_filters.h"
#include "executor/plan/plan_rule.h"
#include "executor/plan/where_seek.h"

namespace tarn {

namespace ast {
struct SingleQuery;
}  // namespace ast

// The operator that answers a projection fed straight from one MATCH (counted-match,
// first-with-rows). A kernel that meets a value it does not handle gives its rows up, and the
// clause loop runs the part as if no rule applied (the part only reads up to there).
enum class CountedKernel : std::uint8_t {
  UnconnectedProduct,  // plain counts over parts that share no variable: the product of counts
  UnconnectedLimit,    // a LIMIT over such parts: only the joined rows it keeps are made
  JoinedPartsCount,    // plain counts over such parts under a WHERE: over their stored entries
  PatternJoinCount,    // counts over two nodes a pattern predicate joins: over adjacency lists
  ChainCount,          // plain counts of one chain: one-hop count from adjacency, else matcher
  GroupedOneHop,       // counts grouped by a one-hop chain's start: counted in place, else stream
  GroupedFarNode,      // counts grouped by a one-hop chain's far node: in place, else stream
  HopAggregate,        // aggregates over a one-hop chain's records: runs of matches, else stream
  Stream,              // the projection fed each match as the matcher finds it
};

std::string_view counted_kernel_name(CountedKernel kernel);

struct CountedPlan {
  CountedKernel kernel = CountedKernel::Stream;
  // The stream ends the search once the LIMIT has its rows (limit-stops-search).
  bool limit_stops_search = false;
  // hop-aggregate takes the matches in the relationships' slot order first (hop-slot-order).
  bool slot_order = false;
  // chain-count takes a chain of two hops without the matcher (two-hop-count), a step of
  // exactly two relationships among them (fixed-length-as-hops).
  bool two_hops = false;
  bool fixed_length_as_hops = false;
  // chain-count meets a chain of three hops in the middle (three-hop-count).
  bool three_hops = false;
};

// What a MATCH clause does besides finding matches and testing its WHERE on the joined rows.
struct MatchPlan {
  // where-during-search: one chain whose WHERE is tested on each match as it is found.
  bool where_during_search = false;
  // narrow-part: per pattern part, the WHERE conjuncts that narrow its rows before the join.
  PartFilters part_filters;
  // where-index-seek: the WHERE equalities that seed pattern parts' start nodes.
  std::vector<WhereSeek> where_seeks;
};

struct PartPlan {
  // The query that runs: the planned one, or its last rewrite (held in `rewritten`).
  const ast::SingleQuery* query = nullptr;
  // The rewrites applied, in order (fold-pass-through-with, return-window-into-with,
  // inline-renaming-with).
  std::vector<PlanRule> rewrites;
  std::vector<std::unique_ptr<ast::SingleQuery>> rewritten;
  // A rewrite may meet another of the part's errors first (inline-renaming-with over items
  // that may fail): an error of the planned run stands only once the part as written meets it.
  bool reruns_on_error = false;
  // counted-match: the whole part is `MATCH ... RETURN ...` answered by one kernel.
  std::optional<CountedPlan> counted_match;
  // first-with-rows: the rows of the part's first MATCH and the WITH after it.
  std::optional<CountedPlan> first_with_rows;
  // skip-unread-columns: the node and relationship columns of the first WITH's rows (under
  // first-with-rows or start-node-ids) that nothing after the WITH reads, left null rather
  // than made.
  std::vector<std::string> unread_with_columns;
  // streamed-match: the clause (a MATCH right before the final RETURN) whose matches feed the
  // RETURN without being kept.
  std::optional<std::size_t> streamed_match_at;
  // start-node-ids: the part's first MATCH, of one node, hands the streamed OPTIONAL MATCH
  // after it its nodes' ids, no row or node value made for them.
  bool start_node_ids = false;
  // That OPTIONAL MATCH feeds the WITH after it (clause 2, later clauses following) rather
  // than the final RETURN: the WITH's rows are made as that RETURN's would be.
  bool start_node_ids_into_with = false;
  // hop-batches: that OPTIONAL MATCH, one single hop, finds its candidates a window of start
  // nodes at a time.
  bool hop_batches = false;
  // start-aggregates: the RETURN (or WITH) after it takes each start's matches at once.
  bool start_aggregates = false;
};

}  // namespace tarn
