// Matching one pattern chain: a start node pattern and its steps, searched depth first with
// one reused set of bindings. A binding holds ids; node and relationship values are made only
// when a row is emitted, and kept while the binding stands so rows sharing a prefix share them.
// Variable-length steps keep the path they extend in one arena of parent-pointer entries, and
// make the rows of each path as they find it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "base/stack_headroom.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/slot_sources.h"
#include "executor/match/pattern_tests.h"
#include "executor/plan/pattern_predicate_join.h"
#include "executor/plan/where_seek.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "graph/storage.h"
#include "result/error.h"

namespace tarn {

class ColumnPredicate;
class StatementRuntime;

// The relationships of `from` a step in `direction` may take, in the store's order: outgoing,
// incoming, or outgoing then incoming with each self-loop once.
void collect_neighbours(const GraphStorage& storage, NodeId from, ast::Direction direction,
                        std::vector<Neighbour>& out);

inline constexpr std::string_view kLastNodeColumn = "__last_node__";
inline constexpr std::string_view kPathStartNodeColumn = "__path_start_node__";
inline constexpr std::string_view kPathRelationshipsColumn = "__path_relationships__";

class ChainMatcher {
 public:
  ChainMatcher(StatementRuntime& runtime, const ast::PatternChain& chain,
               const std::optional<std::string>& path_variable, const Frame& frame);

  // Every row of the chain, in search order.
  Result<std::vector<Row>> run();

  // The frame given at construction now binds another row of the same names (a caller that
  // matches the chain once per input row keeps one matcher): what the matcher read from the
  // frame is read again, and the next run or stream starts afresh over it.
  // REQUIRES: no run or stream is under way; the frame binds the same names as before.
  void rebind();
  // The next run or stream starts afresh over the same frame, which binds what it bound before
  // (a caller that starts the chain at another stored node each time, start_at). Cheaper than
  // rebind, which reads the frame again. REQUIRES: no run or stream is under way.
  void restart();

  // Each row of the chain, in search order, handed to `visit` in one reused row instead of
  // being collected; without `visit` no row is built at all. With `only`, the row holds just
  // the columns of those names (the visitor reads no other). The number of rows.
  using RowVisitor = std::function<void(const Row&)>;
  Result<std::size_t> stream(const RowVisitor* visit,
                             const std::vector<std::string>* only = nullptr);
  // While a streamed row is visited: that row with every column.
  Row full_row();

  // Each match, in search order, shown to `visit` without any row being built: while it
  // runs, column_value, stored_column and full_row read the match. The number of matches.
  using MatchVisitor = std::function<void()>;
  Result<std::size_t> stream_matches(const MatchVisitor& visit);
  // The ids of the start nodes of every match, in search order, for a caller that reads
  // nothing else of a chain of one node (stream_matches' errors and limits are its own): where
  // nothing is tested beyond the labels, the label's members, no match shown.
  // REQUIRES: a chain of no hop whose start is not bound by the frame.
  Result<std::vector<NodeId>> start_ids();
  // The number of matches the filter lets through (every match without one), none of them
  // shown to anything: a count needs no match's node looked up.
  Result<std::size_t> count_matches();
  // Called by a visitor that needs no more: the search ends without finding further matches.
  void stop() { stopped_ = true; }
  // Called before streaming by a caller that keeps nothing of what it is shown (it counts):
  // the search is then not held to the budget of rows a collecting run could hold. Streaming
  // without a visitor keeps nothing either.
  void keep_no_rows() { row_budget_ = false; }

  // Makes stream and stream_matches show only the matches for which `where` holds, as the
  // general evaluator would find over Frame(frame, the match's full row), tested as each match
  // is found and before any row of it is built. The count they return still counts every
  // match. After the WHERE's first error no further match is tested or shown; the error
  // waits in where_error(), to be reported only when the search itself ended well (the
  // collecting run would have found every match before testing any).
  // REQUIRES: `where` outlives the matcher; called before streaming.
  //
  // start-decides-where: when the matcher keeps no rows, a WHERE whose first conjunct (of its
  // top-level ANDs) reads only properties of the start node is tested there as each start is
  // found, and a start it makes false is not searched from: every match from it would have
  // that conjunct false, so the WHERE false without its later conjuncts evaluated.
  void filter(const CompiledExpression& where);
  // Called before streaming matches by a visitor that can tell from a lone start node's stored
  // entries alone that it would keep nothing of the match and evaluate nothing that could
  // fail: a match of a chain of one node that passes the WHERE is shown to `passes_over`
  // first, with the node's entries, and is counted but not visited when it answers true.
  using StartCheck = std::function<bool(PropertyEntries)>;
  void pass_over_starts(const StartCheck* passes_over) { passes_over_ = passes_over; }
  // column-top-k: called before streaming matches by a visitor that can pass over many start
  // nodes at once, from the store's property columns, as passes_over would one by one. Where
  // the search is a walk of the start's label in slot runs (a chain of one node, no property
  // map, seek or bound start), each run is shown to `check` with the WHERE's truth of each of
  // its nodes (True throughout without a WHERE), and a position in it; the check answers the
  // first position from there whose match it must see, each True node before it counted as
  // passed over, and the run's length when none remains.
  struct StartRun {
    std::span<const Slot> slots;
    const StoredTruth* truths;
    std::span<const std::string> labels;  // the walk's, for the store's columns
    std::size_t free_columns;  // columns the check may ask of the store, none the walk reads lost
  };
  using RunCheck = std::function<std::size_t(const StartRun&, std::size_t)>;
  void pass_over_start_runs(const RunCheck* check) { pass_over_runs_ = check; }
  // Whether a streamed search of matches would be such a walk of slot runs, for the plan.
  bool walks_start_runs() const;
  // Whether a column holds the start node the search found (not a bound one).
  bool column_is_found_start(std::size_t column) const {
    return start_bound_ == nullptr && sources_[column].kind == Source::Kind::Start;
  }
  // Asks for the stored properties of the node each candidate of step `step` reaches some
  // candidates ahead, as for a WHERE that reads them: for a visitor that reads them of most
  // matches. Called before streaming.
  void read_step_node_properties(std::size_t step) { steps_[step].node_properties_read = true; }
  // The same for the stored properties of the relationship each candidate of a single-hop
  // step `step` takes.
  void read_step_relationship_properties(std::size_t step) {
    steps_[step].relationship_properties_read = true;
  }
  // where-index-seek: the start's candidates are the nodes whose property equals the value the
  // seek gives (NodeTest::seek_where); nothing without one. Called before streaming.
  void seek_start(const std::optional<StartSeek>& seek);
  // The same for the start, and a step's node sought so: the starts are those that reach the
  // nodes found (starts-reaching-bound-node). Called before streaming.
  void seek(const PartSeeks& seeks);
  // pattern-predicate-join: the start's candidates are the nodes the hop reaches from the node
  // the frame binds under `reach.node`, each once, in the order the walk of the start's label
  // meets them; the walk as before where the frame holds no stored node there.
  // REQUIRES: `reach.relationship` outlives the matcher; called before streaming.
  void reach_start(const StartReach& reach);
  std::optional<QueryError>& where_error() { return where_error_; }
  // The start is the stored node `id` alone, tested and read as the store holds it, in place
  // of the candidates, for every later run or stream: a caller that found the node by an
  // earlier match over the same, unchanged store. REQUIRES: the frame binds no start variable.
  void start_at(NodeId id) { start_stored_ = id; }
  // hop-batches: a caller that finds the candidates of a one-hop chain itself (match/hop_batch.h)
  // shows them here instead of a search: begin_shown_hops once, then per start restart() and
  // show_hop for each candidate whose type and far node's labels pass, in the search's order;
  // each is tested and visited as the search's own would be. `decided` is the WHERE's truth
  // where the caller has it already. REQUIRES: a chain of one single hop, no property map,
  // none of its variables bound by the frame nor repeated.
  void begin_shown_hops(const MatchVisitor& visit);
  void show_hop(NodeId start, RelationshipId relationship, NodeId far, std::optional<bool> decided);
  // After a start's candidates, none of which passed: until the next show_hop or restart, the
  // matcher reads as the optional match's padded row of `start` (every column but the start's
  // null), for a visitor that reads matches in place. Nothing is tested or visited.
  void show_unmatched(NodeId start);
  // start-aggregates: after show_unmatched, a start's `count` candidates count as shown (as
  // show_hop would count each), under the budget of rows a collecting run could hold; none is
  // tested or visited.
  void count_shown(std::size_t count);
  // Whether the filter is tested on the records of the node step `step` finds, when nothing
  // else decides it (a WHERE of that node's stored properties alone).
  bool where_reads_step_node(std::size_t step) const {
    return where_record_ != ColumnSchema::kNoColumn &&
           sources_[where_record_].kind == Source::Kind::StepNode &&
           sources_[where_record_].step == static_cast<int>(step);
  }
  // Whether the filter's first conjunct is tested on each start (start-decides-where), for a
  // caller that keeps no rows.
  bool start_decides_where() const { return start_conjunct_.has_value(); }
  // path-relationship-filter: whether filter() took conjuncts of the WHERE that the search
  // tests on each relationship of a variable-length step as it extends a path (a path is not
  // extended by one that fails them); only the WHERE's other conjuncts are tested on matches.
  bool filters_path_relationships() const { return !relationship_filters_.empty(); }
  // column-scan: whether a streamed walk of the start's label would decide the filter over
  // the store's property columns, a run of nodes at a time (a chain of one node with no
  // property map, and a WHERE of in-place leaves of that node alone), for the plan's text.
  bool decides_where_on_columns() const;
  // While a filtered match is visited: its full row, taking the one the WHERE built, if any.
  Row take_full_row();
  // The columns of the chain's rows.
  const SchemaPtr& schema() const { return schema_; }
  // While a match is visited: the value of a column of its row, made on first use and kept
  // while the bindings it comes from stand.
  const Value& column_value(std::size_t column);
  // While a match is visited: the stored record a column holds when the column's value is
  // that record as the store holds it now (a node or single relationship the search found);
  // Kind::None for every other column.
  StoredEntity stored_column(std::size_t column) const;
  // Whether a column's value is the frame's value under the start variable, as it is.
  bool column_is_bound_start(std::size_t column) const {
    return start_bound_ != nullptr && sources_[column].kind == Source::Kind::Start;
  }

 private:
  // What the part's row holds under a name before a step: nothing, a node (the start, or the
  // node of step `step`), or the relationship (single hop) or list (variable length) of a step.
  struct Holder {
    enum class Kind : std::uint8_t { None, Node, Relationship, List } kind = Kind::None;
    int step = -1;  // -1: the start node
  };

  // A node of the path a variable-length search is extending: its arena entry, and its
  // extensions on the step's frontier, [first, next) still to take, the last one first.
  struct SearchLevel {
    std::uint32_t entry;
    std::uint32_t first;
    std::uint32_t next;
  };

  struct StepPlan {
    StepPlan(StatementRuntime& runtime, const ast::PatternStep& step, const Frame& frame)
        : relationship(&step.relationship),
          node(&step.node),
          relationship_test(runtime, step.relationship, frame),
          node_test(runtime, step.node, frame) {}

    const ast::RelationshipPattern* relationship;
    const ast::NodePattern* node;
    RelationshipTest relationship_test;
    NodeTest node_test;
    bool variable_length = false;
    bool node_properties_read = false;          // each candidate's properties are read (prefetched)
    bool relationship_properties_read = false;  // and its relationship's
    bool relationships_filtered = false;        // path-relationship-filter tests its candidates
    std::uint32_t min = 1;
    std::uint32_t max = 1;
    Holder relationship_holder;
    Holder node_holder;
    const Value* context_relationship = nullptr;  // what the frame binds the variable to
    std::optional<NodeId> context_node;           // the frame's node under the node variable
    std::vector<Value> context_list;              // a bound relationship list, when non-empty
    std::vector<RelationshipId> later_bound;      // relationships later steps must use
    std::vector<RelationshipId> used;             // search scratch: ids no path may take
    std::vector<Neighbour> frontier;              // search scratch: extensions still to take
    std::vector<SearchLevel> levels;              // search scratch: one per node of the path
  };

  struct ChainEntry {
    std::uint32_t parent;
    std::uint32_t length;
    RelationshipId relationship;
    NodeId node;
  };

  struct Binding {
    enum class Kind : std::uint8_t { Single, Chain, List } kind = Kind::Single;
    RelationshipId relationship = 0;  // Single
    std::uint32_t entry = 0;          // Chain: the last entry; the root for zero length
    std::vector<Value> list;          // List: the bound relationships, in walk order
    NodeId node = 0;
    Value node_value;  // made on first use at emission
    Value relationship_value;
    bool node_made = false;
    bool relationship_made = false;
  };

  // Where the value of an emitted column comes from.
  struct Source {
    enum class Kind : std::uint8_t {
      Start,
      StepNode,
      StepRelationship,
      AllRelationships,
      Path
    } kind;
    int step = -1;
  };

  // Reads the variables the frame binds: the start, and each step's relationship and node.
  void read_frame();
  void plan_columns();
  Result<void> expand(std::size_t step);
  Result<void> expand_single(std::size_t step);
  Result<void> expand_variable(std::size_t step);
  Result<void> follow_bound_list(std::size_t step, const std::vector<Value>& list);
  Result<void> search(std::size_t step, NodeId from);
  bool reverse_found_first(std::uint32_t entry);
  // Takes the WHERE's path-relationship-filter conjuncts, if the plan has any: what is left of
  // the WHERE goes into rest_where_ (nothing when no conjunct is left). Whether it took any.
  bool filter_path_relationships(const CompiledExpression& where);
  // Whether a candidate relationship of variable-length step `step` passes its filters.
  Result<bool> relationship_passes(std::size_t step, RelationshipId id);
  bool used_before(std::size_t step, RelationshipId id) const;
  std::optional<NodeId> required_node(std::size_t step) const;
  NodeId node_at(int step) const;  // -1: the start
  Result<void> search_all();
  // starts-reaching-bound-node: the starts a chain can have when the frame binds a node of a
  // step (and not its start), or else a step's node is sought through the equality lookup by
  // its map or a WHERE's seek where no map of the chain can fail: the nodes from which the
  // steps before it, taken back from those nodes, could reach one, in the order the walk of
  // the start's label would meet them (a node that cannot reach one starts no match). None
  // when there is no such node, the start has a property map or a seek, or those nodes are
  // many (the walk is then as cheap).
  std::optional<std::vector<NodeId>> starts_reaching_bound_node();
  // reach_start's candidates for the frame's row; none where it has none.
  std::optional<std::vector<NodeId>> starts_reached_from_row();
  // Whether the search is a walk of the start's label whose every node the WHERE tests on its
  // stored block before anything else is made (a chain of one node, no property map, a WHERE
  // reading only that node's properties, streamed); scan_tested_records walks it, in the order
  // the candidates would come.
  bool scans_tested_records() const;
  Result<void> scan_tested_records();
  // The same walk with the WHERE decided over the store's property columns a run of nodes at
  // a time; false, nothing walked, when no column predicate can be had.
  Result<bool> scan_tested_columns();
  // The walk of the start's label a run of slots at a time, each node's truth decided by
  // `predicate` (True throughout without one), the runs shown to pass_over_runs_ if set.
  Result<void> scan_start_runs(const ColumnPredicate* predicate);
  bool counts_label_members() const;
  // The visited match, shown when it passes the WHERE; `decided` is the WHERE's answer when
  // the caller has it already.
  void emit(std::optional<bool> decided = std::nullopt);
  void fill_values(const std::vector<Source>& sources, std::vector<Value>& values);

  const Value& start_value();
  const Value& node_value(std::size_t step);
  const Value& single_relationship_value(std::size_t step);
  Value node_of(NodeId id) const;
  Value relationship_of(RelationshipId id) const;
  void append_step_relationships(std::size_t step, std::vector<Value>& out);
  Value path_value(std::vector<Value> relationships);

  StatementRuntime& runtime_;
  StackFloor stack_floor_;  // of the thread matching
  const GraphStorage& storage_;
  const ast::PatternChain& chain_;
  const std::optional<std::string>& path_variable_;
  const Frame& frame_;

  NodeTest start_test_;
  const Value* start_bound_ = nullptr;  // the frame's value under the start variable
  std::optional<NodeId> start_stored_;  // start_at's node
  // reach_start's hop: the frame's name it leaves from, its direction from there, its types.
  struct Reach {
    std::string node;
    ast::Direction direction;
    RelationshipTest relationship;
  };
  std::optional<Reach> reach_;
  std::vector<StepPlan> steps_;

  SchemaPtr schema_;
  std::vector<Source> sources_;
  Holder start_holder_final_;  // what the start variable finally holds (for paths)

  NodeId start_id_ = 0;
  Value start_value_;
  bool start_made_ = false;
  std::vector<Binding> bindings_;
  std::vector<ChainEntry> arena_;
  std::vector<std::vector<Neighbour>> neighbours_;  // per variable-length step, reused
  // Scratch of reverse_found_first.
  std::vector<NodeId> walk_nodes_;
  std::vector<RelationshipId> walk_relationships_;
  std::vector<Neighbour> walk_neighbours_;
  std::vector<Row> rows_;
  // Streaming: the rows emitted so far, the visitor and the row it is shown.
  bool streaming_ = false;
  bool stopped_ = false;
  bool row_budget_ = true;
  std::size_t streamed_ = 0;
  // count_matches: the matches counted, and those of them that passed.
  bool counting_ = false;
  std::size_t passed_ = 0;
  const RowVisitor* visit_ = nullptr;
  const MatchVisitor* visit_match_ = nullptr;
  // path-relationship-filter: each taken conjunct's pred, compiled, tested on its step's
  // stored relationship records (the general evaluator where the compiled form cannot say);
  // the WHERE's other conjuncts, when there are any, are the filter of matches.
  struct RelationshipFilter {
    std::size_t step;
    const ast::Expression* predicate;
    std::string variable;
    CompiledExpression compiled;
    bool reads_record;  // a root record predicate of the relationship
  };
  std::vector<RelationshipFilter> relationship_filters_;
  std::shared_ptr<const ast::Expression> rest_where_text_;  // shared: its type is incomplete here
  std::optional<CompiledExpression> rest_where_;
  const CompiledExpression* where_ = nullptr;
  const StartCheck* passes_over_ = nullptr;
  const RunCheck* pass_over_runs_ = nullptr;
  std::unique_ptr<MatchSlots> where_slots_;
  // The WHERE's first conjunct, when it reads only the start node's properties.
  std::optional<CompiledExpression> start_conjunct_;
  // The column of the node the WHERE reads alone, when it is tested on that node's block.
  std::size_t where_record_ = ColumnSchema::kNoColumn;
  std::optional<QueryError> where_error_;
  std::vector<Value> match_values_;  // the visited match's row, once a column needed it
  bool match_values_made_ = false;
  bool hop_absent_ = false;  // show_unmatched: only the start is bound
  Row reused_row_;
  std::vector<Source> reused_sources_;  // the sources of the reused row's columns
};

}  // namespace tarn
