// A projection fed one row at a time, so the rows it reads need not be kept: plain items are
// evaluated as each row arrives (an ORDER BY with LIMIT keeping only the rows that can still
// be among the first, a LIMIT alone keeping only the first), and aggregates accumulate into
// their group as its rows arrive. Results and errors are those of the projection over the
// whole list of rows.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "executor/match/chain_matcher.h"
#include "executor/project/hop_items.h"
#include "executor/project/projection.h"
#include "executor/project/start_aggregates.h"
#include "executor/runtime/row.h"
#include "graph/property_block.h"
#include "graph/property_entries.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct PatternChain;
struct Projection;
}  // namespace ast

class ProjectionStream {
 public:
  virtual ~ProjectionStream() = default;

  // Projects one more row (the caller may change or drop it after the call). False once the
  // projection has failed or given up: later rows change nothing, and need not be fed.
  virtual bool add(const Row& row) = 0;
  // Whether the stream can read the matches of `matcher` itself, before any row of them is
  // built (every expression it evaluates per row is compiled whole, and nothing else needs
  // the row); add_match then takes the place of add.
  virtual bool reads_matches() const = 0;
  // Projects the match `matcher` is visiting. REQUIRES: reads_matches(), one matcher.
  virtual bool add_match(ChainMatcher& matcher) = 0;
  // Over matches of a chain of one node (ChainMatcher::pass_over_starts): whether the match
  // whose start node has the stored `entries` would change nothing the stream keeps, decided
  // without evaluating anything that could fail; it then counts as projected. False whenever
  // add_match must decide.
  virtual bool passes_over(PropertyEntries /*entries*/) { return false; }
  // column-top-k, over a walk of a chain of one node in slot runs
  // (ChainMatcher::pass_over_start_runs): the first position from `from` in the run whose match
  // add_match must see, as passes_over would decide each True node before it, read from the
  // store's property columns instead of each node's block; those nodes count as projected.
  virtual std::size_t next_shown(const ChainMatcher::StartRun& /*run*/, std::size_t from) {
    return from;
  }
  // start-aggregates (project/start_aggregates.h): projects a start's matches at once, the
  // matcher reading as the start's padded row (ChainMatcher::show_unmatched): `matches` of
  // them, with `far_entries` holding each match's far-node entries, one per FarProperty
  // aggregate of `aggregates` in their order. The same as add_match over each match in turn;
  // with no matches, the same as add_match over the padded row itself (one row for count(*),
  // every variable of the hop null, so nothing else grows).
  // REQUIRES: `aggregates` is start_aggregates of the stream's projection.
  virtual bool add_start_matches(ChainMatcher& /*matcher*/,
                                 const std::vector<StartAggregate>& /*aggregates*/,
                                 std::size_t /*matches*/,
                                 std::span<const StoredProperty> /*far_entries*/) {
    return false;
  }
  // skip-unread-columns: the grouping items named in `columns` (a first WITH's columns nothing
  // after it reads) keep a stored node or relationship as its id alone, their columns left
  // null in the rows, so no such value is made. A stream that does not group makes them all.
  // REQUIRES: no row fed yet, and no DISTINCT (rows that differ in such a column stay apart).
  virtual void leave_records_unmade(std::span<const std::string> /*columns*/) {}
  // hop-aggregate (project/hop_items.h): projects a run of one hop's matches, in match order,
  // each read through `items`: the same as add_match over each match in turn.
  // REQUIRES: `items` is hop_items of the stream's projection.
  virtual bool add_hop_run(const HopItems& /*items*/, const HopRun& /*run*/) { return false; }
  // hop-slot-order: gives the groups in the order the walk of `labels` meets the node that
  // grouping item `key` holds (groups of one node in the order they came), the order in which
  // matches taken start by start would have made them; false where it cannot.
  virtual bool order_groups_by_walk(std::size_t /*key*/, std::span<const std::string> /*labels*/) {
    return false;
  }
  // How many rows are coming, where the caller knows: a stream that keeps every row then makes
  // room for them at once instead of doubling its room as they come, which for a moment holds
  // the old room and the new.
  virtual void expect_rows(std::size_t /*rows*/) {}
  // The room of a row the caller has fed and reads no more: a stream that never asks for its
  // rows again may project a later row into it, so the rows it keeps take the memory of the
  // rows they come from instead of adding theirs.
  virtual void take_room(std::vector<Value>&& /*values*/) {}
  // column-aggregate: whether the stream reads its items from the store's columns over runs of
  // a walk whose start nodes `variable` binds (next_shown then feeds them). add_match may then
  // be used even where reads_matches() is false: an item the column reads take and the
  // compiled form does not is evaluated over the match's full row, for the few nodes they
  // leave to the general road.
  virtual bool reads_start_columns(const std::string& /*variable*/) const { return false; }
  // Whether the rows kept so far are all the answer can hold: a LIMIT without ORDER BY has its
  // rows (under DISTINCT, its first distinct rows), so later rows change no row of the answer
  // (evaluating them could still fail, which the caller must rule out before it stops feeding
  // rows).
  virtual bool has_all_rows() const { return false; }
  // The selection of an ORDER BY ... LIMIT met sort keys it cannot choose by (see
  // sort_selection.h): the caller projects every row again with `select` off.
  virtual bool gave_up() const = 0;
  // The projected rows after DISTINCT, ORDER BY, SKIP and LIMIT, or the projection's error.
  // `sources` (plain mode) receives the input index of each output row.
  [[nodiscard]] virtual Result<std::vector<Row>> finish(std::vector<std::uint32_t>* sources) = 0;
};

// Whether an aggregating projection can accumulate row by row: no `*`, and each aggregating
// item one aggregate call whose operands aggregate nothing, or count(*).
bool can_stream_groups(const ast::Projection& projection);

// A stream for `projection`: plain, or aggregating when can_stream_groups holds (nullptr
// otherwise). `distinct` says whether DISTINCT applies; `select` allows the bounded selection.
std::unique_ptr<ProjectionStream> make_projection_stream(StatementRuntime& runtime,
                                                         const ast::Projection& projection,
                                                         bool distinct, bool select = true);

// The stream for `projection` fed the matches of `chain`: as make_projection_stream with the
// projection's DISTINCT, except that a DISTINCT projection over a chain of one node whose
// items the column reads take is fed as groups of its items (its rows the groups, in the order
// each was first met, as DISTINCT keeps them), so column-aggregate reads it.
std::unique_ptr<ProjectionStream> make_match_stream(StatementRuntime& runtime,
                                                    const ast::Projection& projection,
                                                    const ast::PatternChain& chain);

}  // namespace tarn
