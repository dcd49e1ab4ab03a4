// One pattern chain: its plan (tests, bounds, bound variables, output columns), the start
// candidates, single-hop steps and the rows it emits.
#include "executor/match/chain_matcher.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>

#include "ast/expression.h"
#include "ast/pattern.h"
#include "executor/compiled/column_predicate.h"
#include "executor/eval/evaluator.h"
#include "executor/match/store_direction.h"
#include "executor/plan/failure_free.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// The first operand of the top-level ANDs, brackets looked through: what the evaluator tests
// first; `where` itself when it is no AND.
const ast::Expression& first_conjunct(const ast::Expression& where) {
  // For `(a AND b) AND c` the walk goes to the bracket, into it, then to `a`, and returns `a`.
  // `first` moves only at an AND, so `(a) AND b` returns `(a)` with its bracket. Stopping at the
  // level limit is sound, because whatever stands on the left edge must be true for the whole to
  // be true.
  const ast::Expression* at = &where;
  const ast::Expression* first = &where;
  // The evaluator spends a level on each AND and bracket: a few keep it far from its limit.
  for (int level = 0; level < 16; ++level) {
    if (const auto* inner = at->as<ast::Parenthesized>()) {
      at = &*inner->inner;
      continue;
    }
    const auto* binary = at->as<ast::BinaryOp>();
    if (binary == nullptr || binary->op != ast::BinaryOperator::And) break;
    at = &*binary->left;
    first = at;
  }
  return *first;
}

QueryError pattern_too_long() { return QueryError::invalid_argument("pattern too long to match"); }

}  // namespace

ChainMatcher::ChainMatcher(StatementRuntime& runtime, const ast::PatternChain& chain,
                           const std::optional<std::string>& path_variable, const Frame& frame)
    : runtime_(runtime),
      storage_(runtime.storage()),
      chain_(chain),
      path_variable_(path_variable),
      frame_(frame),
      start_test_(runtime, chain.start, frame) {
  steps_.reserve(chain.chain.size());
  for (const ast::PatternStep& step : chain.chain) {
    StepPlan plan(runtime, step, frame);
    if (const auto& length = step.relationship.length) {
      plan.variable_length = true;
      // A given minimum is used as it is. Without one, min_explicit makes it 0 and otherwise it is
      // 1. A missing maximum becomes the largest 32-bit number, so the walk ends where the graph
      // does.
      plan.min = length->min ? *length->min : (length->min_explicit ? 0 : 1);
      plan.max = length->max ? *length->max : std::numeric_limits<std::uint32_t>::max();
    }
    plan.node_properties_read = step.node.properties.has_value();
    steps_.push_back(std::move(plan));
  }
  // The order matters: read_frame() fills the step plans made above, and plan_columns() asks
  // `start_bound_`, which read_frame() sets, to choose the start's columns.
  read_frame();
  plan_columns();
  bindings_.resize(steps_.size());
  neighbours_.resize(steps_.size());
}

// Runs again for every new frame row, so it first resets what the last one left in each step.
// `start_bound_` and `context_relationship` point at values the frame holds and are good only
// until that row changes.
void ChainMatcher::read_frame() {
  start_bound_ = chain_.start.variable ? frame_.variable(*chain_.start.variable) : nullptr;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    StepPlan& plan = steps_[i];
    const ast::PatternStep& step = chain_.chain[i];
    plan.context_relationship = nullptr;
    plan.context_list.clear();
    plan.context_node.reset();
    plan.later_bound.clear();
    if (step.relationship.variable) {
      plan.context_relationship = frame_.variable(*step.relationship.variable);
      if (plan.context_relationship != nullptr) {
        if (const auto* list = plan.context_relationship->as_list()) {
          for (const Value& item : *list) {
            if (item.as_relationship() != nullptr) plan.context_list.push_back(item);
          }
        }
      }
    }
    if (step.node.variable) {
      if (const Value* bound = frame_.variable(*step.node.variable)) {
        if (const NodeValue* node = bound->as_node()) plan.context_node = node->id;
      }
    }
  }
  // Relationships that the frame binds to the variables of later steps: a variable-length
  // step need not try them, since the later step must use them.
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    // With step 0 of variable length and step 1 bound to relationship 7, step 0 gets 7 in
    // `later_bound`.
    for (std::size_t j = i + 1; j < steps_.size(); ++j) {
      const Value* bound = steps_[j].context_relationship;
      if (bound == nullptr) continue;
      if (const RelationshipValue* relationship = bound->as_relationship()) {
        steps_[i].later_bound.push_back(relationship->id);
      }
    }
  }
}

// Points a planned matcher at the frame's new row without planning again. The columns stay as the
// constructor chose them, so the new row must bind the start variable exactly when the first one
// did. Values the tests keep from the old row are dropped before the next search.
void ChainMatcher::rebind() {
  read_frame();
  start_test_.forget_frame_values();
  for (StepPlan& plan : steps_) {
    plan.node_test.forget_frame_values();
    plan.relationship_test.forget_frame_values();
  }
  if (where_slots_ != nullptr) where_slots_->read_below();
  restart();
}

// Clears what a search leaves behind and keeps the plan, the columns and the WHERE. Entity values
// are only marked as not made; they are overwritten when next needed.
void ChainMatcher::restart() {
  start_made_ = false;
  for (Binding& binding : bindings_) {
    binding.node_made = false;
    binding.relationship_made = false;
  }
  arena_.clear();
  rows_.clear();
  stopped_ = false;
  streamed_ = 0;
  where_error_.reset();
  match_values_made_ = false;
  hop_absent_ = false;
}

// Gives each column a name and the source its value is read from. `(a)-[r]->(b)` with a free start
// yields `a`, the last node, the path's start node, the path's relationships, `r` and `b`. The
// last node's column is entered as the start and then redirected to step 0.
void ChainMatcher::plan_columns() {
  std::vector<std::string> names;
  auto put = [&](std::string_view name, Source source) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) {
      // A repeated name keeps its first position and takes the later source, so names in the
      // schema stay unique, which fill_values() relies on.
      sources_[static_cast<std::size_t>(found - names.begin())] = source;
      return;
    }
    names.emplace_back(name);
    sources_.push_back(source);
  };
  // What the part's row holds under each user variable as the steps go.
  std::vector<std::pair<std::string, Holder>> holders;
  auto holder_of = [&](const std::optional<std::string>& name) {
    if (!name) return Holder{};
    for (const auto& [held, holder] : holders) {
      if (held == *name) return holder;
    }
    return Holder{};
  };
  auto hold = [&](const std::optional<std::string>& name, Holder holder) {
    if (!name) return;
    for (auto& [held, existing] : holders) {
      if (held == *name) {
        existing = holder;
        return;
      }
    }
    holders.emplace_back(*name, holder);
  };

  const std::optional<std::string>& start_variable = chain_.start.variable;
  // A bound start puts in no last-node or path-start column of its own; the last node appears once
  // a step adds it.
  if (start_bound_ != nullptr) {
    put(*start_variable, Source{Source::Kind::Start});
  } else {
    if (start_variable) put(*start_variable, Source{Source::Kind::Start});
    put(kLastNodeColumn, Source{Source::Kind::Start});
    put(kPathStartNodeColumn, Source{Source::Kind::Start});
  }
  hold(start_variable, Holder{Holder::Kind::Node, -1});
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    StepPlan& plan = steps_[i];
    const int step = static_cast<int>(i);
    // Asked before this step's own hold() calls, so the answer is an earlier step or the start, as
    // step -1. In `(a)-->(b)-->(a)` step 1 finds `a` held by the start, and required_node() then
    // demands start_id_ as its far end.
    plan.relationship_holder = holder_of(plan.relationship->variable);
    plan.node_holder = holder_of(plan.node->variable);
    put(kPathRelationshipsColumn, Source{Source::Kind::AllRelationships});
    if (plan.relationship->variable) {
      put(*plan.relationship->variable, Source{Source::Kind::StepRelationship, step});
    }
    if (plan.node->variable) put(*plan.node->variable, Source{Source::Kind::StepNode, step});
    put(kLastNodeColumn, Source{Source::Kind::StepNode, step});
    hold(plan.relationship->variable,
         Holder{plan.variable_length ? Holder::Kind::List : Holder::Kind::Relationship, step});
    hold(plan.node->variable, Holder{Holder::Kind::Node, step});
  }
  if (path_variable_) put(*path_variable_, Source{Source::Kind::Path});
  // The last holder of the start's name once all steps are in; path_value() takes the path's first
  // node from it.
  start_holder_final_ = holder_of(start_variable);
  schema_ = std::make_shared<const ColumnSchema>(std::move(names));
}

Result<std::vector<Row>> ChainMatcher::run() {
  if (auto searched = search_all(); !searched) return std::unexpected(std::move(searched.error()));
  return std::move(rows_);
}

// Every match is written into one reused row, so a visitor that wants to keep it must copy it. A
// null visitor only counts, and since no row is kept then, the row limit is lifted. `only` picks
// columns by name, but they come in the schema's order, not in the order of `only`.
Result<std::size_t> ChainMatcher::stream(const RowVisitor* visit,
                                         const std::vector<std::string>* only) {
  streaming_ = true;
  visit_ = visit;
  if (visit == nullptr) row_budget_ = false;
  reused_sources_.clear();
  if (only == nullptr) {
    reused_row_.schema = schema_;
    reused_sources_ = sources_;
  } else {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const std::string& name = schema_->names()[i];
      if (std::find(only->begin(), only->end(), name) == only->end()) continue;
      names.push_back(name);
      reused_sources_.push_back(sources_[i]);
    }
    reused_row_.schema = std::make_shared<const ColumnSchema>(std::move(names));
  }
  if (auto searched = search_all(); !searched) return std::unexpected(std::move(searched.error()));
  return streamed_;
}

// Must run before the search. filter_path_relationships() gets the WHERE first: if it takes it and
// leaves no rest, no test remains for emit(); if it leaves a rest, that stands for the WHERE from
// here on.
void ChainMatcher::filter(const CompiledExpression& given) {
  if (filter_path_relationships(given) && !rest_where_) return;
  const CompiledExpression& where = rest_where_ ? *rest_where_ : given;
  // Kept as a pointer, so the compiled WHERE must live as long as the matcher searches.
  where_ = &where;
  where_slots_ = std::make_unique<MatchSlots>(where, *this, frame_);
  // The search from a start it skips could have met no error.
  if (!steps_.empty() && start_bound_ == nullptr && chain_.start.variable &&
      runtime_.rules().allows(PlanRule::StartDecidesWhere) &&
      chain_cannot_fail(chain_, BoundNames(&frame_), runtime_)) {
    // A WHERE of one conjunct is that conjunct: a start it makes false has no match it passes.
    const ast::Expression& first = first_conjunct(where.expression());
    // Built tentatively and dropped below unless it reads the start alone.
    start_conjunct_.emplace(first, runtime_);
    const std::string* variable = start_conjunct_->record_variable();
    const std::size_t column =
        variable != nullptr ? schema_->find(*variable) : ColumnSchema::kNoColumn;
    // The column must still come from the start: in a chain that uses the name again at a later
    // step, plan_columns() has redirected it to that step. A bound `v.key` name rules the shortcut
    // out as well, since it would be read in place of the stored property.
    bool direct = column != ColumnSchema::kNoColumn && *variable == *chain_.start.variable &&
                  sources_[column].kind == Source::Kind::Start;
    for (const std::string& name :
         direct ? start_conjunct_->record_columns() : std::vector<std::string>{}) {
      if (schema_->find(name) != ColumnSchema::kNoColumn || frame_.variable(name) != nullptr)
        direct = false;
    }
    if (!direct) start_conjunct_.reset();
  }
  // A WHERE that reads only properties of one node the search finds is tested on that node's
  // block, when nothing binds the `v.key` names it would read first (the slots would find
  // them in the match's columns, then in the frame).
  const std::string* variable = where.record_variable();
  // Leaving here or below keeps the WHERE working: where_record_ stays unset and emit() tests it
  // through the slots.
  if (variable == nullptr) return;
  const std::size_t column = schema_->find(*variable);
  if (column == ColumnSchema::kNoColumn) return;
  for (const std::string& name : where.record_columns()) {
    if (schema_->find(name) != ColumnSchema::kNoColumn || frame_.variable(name) != nullptr) return;
  }
  where_record_ = column;
  if (sources_[column].kind == Source::Kind::StepNode) {
    // The WHERE will read this step's node as soon as it is found, so the neighbour walk is told
    // that its properties are wanted.
    steps_[static_cast<std::size_t>(sources_[column].step)].node_properties_read = true;
  }
}

void ChainMatcher::seek_start(const std::optional<StartSeek>& seek) {
  if (seek) start_test_.seek_where(seek->key, seek->wanted);
}

// Passes known property values on to the node tests that can look them up. A step number past the
// end of the chain is ignored.
void ChainMatcher::seek(const PartSeeks& seeks) {
  seek_start(seeks.start);
  if (seeks.step_node && seeks.step < steps_.size()) {
    steps_[seeks.step].node_test.seek_where(seeks.step_node->key, seeks.step_node->wanted);
  }
}

// Records that the start lies one relationship away from a node the frame binds.
// starts_reached_from_row() uses it to list that node's neighbours instead of walking the start's
// labels.
void ChainMatcher::reach_start(const StartReach& reach) {
  reach_.emplace(Reach{std::string(reach.node), reach.from_node,
                       RelationshipTest(runtime_, *reach.relationship, frame_)});
}

Row ChainMatcher::take_full_row() {
  return where_slots_ != nullptr ? where_slots_->take_row() : full_row();
}

// `streamed_` counts every match of the pattern, rejected ones included, and `passed_` those the
// WHERE accepts, hence the choice at the end. An error in the WHERE is not returned here; it stays
// in `where_error_`.
Result<std::size_t> ChainMatcher::count_matches() {
  streaming_ = true;
  counting_ = true;
  if (auto searched = search_all(); !searched) return std::unexpected(std::move(searched.error()));
  return where_ != nullptr ? passed_ : streamed_;
}

Result<std::vector<NodeId>> ChainMatcher::start_ids() {
  std::vector<NodeId> ids;
  // Each condition rules out something that could drop or fail a candidate, so the list can be
  // returned as it stands.
  if (steps_.empty() && start_bound_ == nullptr && !start_stored_ && where_ == nullptr &&
      !chain_.start.properties && !start_test_.seeks_where() && !start_test_.impossible()) {
    // No match could fail, so none needs finding: the candidates are the matches.
    auto candidates = start_test_.candidates();
    if (!candidates) return std::unexpected(std::move(candidates.error()));
    if (row_budget_ &&
        candidates->size() * std::max<std::size_t>(sources_.size(), 1) > kMaxRowCells) {
      throw std::bad_alloc();  // as the search's emit() would at its last match
    }
    return std::move(*candidates);
  }
  // This way dereferences the start's variable, so the pattern must name it.
  const std::size_t start = schema_->find(*chain_.start.variable);
  auto streamed = stream_matches([&]() { ids.push_back(stored_column(start).id); });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return ids;
}

// The visitor gets no arguments: during its call it reads the current match through column_value()
// or stored_column(). The next match overwrites the same bindings, so references taken there must
// not be kept.
Result<std::size_t> ChainMatcher::stream_matches(const MatchVisitor& visit) {
  streaming_ = true;
  visit_match_ = &visit;
  if (auto searched = search_all(); !searched) return std::unexpected(std::move(searched.error()));
  return streamed_;
}

// Nodes and single relationships are made one at a time on first use. A list or path column fills
// the whole match into `match_values_` instead, which serves further columns until emit() marks it
// stale.
const Value& ChainMatcher::column_value(std::size_t column) {
  const Source& source = sources_[column];
  if (hop_absent_ && source.kind != Source::Kind::Start) return null_value();
  switch (source.kind) {
    case Source::Kind::Start:
      return start_value();
    case Source::Kind::StepNode:
      return node_value(static_cast<std::size_t>(source.step));
    case Source::Kind::StepRelationship:
      if (bindings_[static_cast<std::size_t>(source.step)].kind == Binding::Kind::Single) {
        return single_relationship_value(static_cast<std::size_t>(source.step));
      }
      break;
    case Source::Kind::AllRelationships:
    case Source::Kind::Path:
      break;
  }
  if (!match_values_made_) {
    match_values_.clear();
    fill_values(sources_, match_values_);
    match_values_made_ = true;
  }
  return match_values_[column];
}

// Names the entity behind a column by its id, without making a value. An empty result means that
// there is no such single record, as for lists, paths and variable-length steps, and the value has
// to come from column_value().
StoredEntity ChainMatcher::stored_column(std::size_t column) const {
  const Source& source = sources_[column];
  if (hop_absent_ && source.kind != Source::Kind::Start) return {};
  switch (source.kind) {
    case Source::Kind::Start:
      // A start the frame binds is its value there, not the store's record.
      if (start_bound_ != nullptr) return {};
      return StoredEntity{StoredEntity::Kind::Node, start_id_};
    case Source::Kind::StepNode:
      return StoredEntity{StoredEntity::Kind::Node,
                          bindings_[static_cast<std::size_t>(source.step)].node};
    case Source::Kind::StepRelationship: {
      const Binding& binding = bindings_[static_cast<std::size_t>(source.step)];
      if (binding.kind != Binding::Kind::Single) return {};
      return StoredEntity{StoredEntity::Kind::Relationship, binding.relationship};
    }
    case Source::Kind::AllRelationships:
    case Source::Kind::Path:
      return {};
  }
  return {};
}

Row ChainMatcher::full_row() {
  Row row{schema_, {}};
  row.values.reserve(sources_.size());
  fill_values(sources_, row.values);
  return row;
}

// Picks the cheapest way to the starts and hands each to expand(). A bound or stored start settles
// it at once; then come the neighbours of a bound node, the plain label count, the scans that need
// no candidate list, and the walk back from a bound step. Only when none applies are the start's
// candidates listed. Whichever way is taken, matches and errors have to come out alike.
Result<void> ChainMatcher::search_all() {
  if (start_bound_ != nullptr) {
    // A bound start is tested as the value it holds, not as the store holds it now.
    const NodeValue* node = start_bound_->as_node();
    // A start variable bound to something other than a node, null for instance, gives no match and
    // no error.
    if (node == nullptr) return {};
    auto passes = start_test_.test_value(*node);
    if (!passes) return std::unexpected(std::move(passes.error()));
    if (!*passes) return {};
    start_id_ = node->id;
    // Marked as made, so that start_value() shows the frame's value and does not read the store.
    start_value_ = *start_bound_;
    start_made_ = true;
    if (auto expanded = expand(0); !expanded) return expanded;
    return {};
  }
  if (start_stored_) {
    auto passes = start_test_.test_stored(*start_stored_);
    if (!passes) return std::unexpected(std::move(passes.error()));
    if (!*passes) return {};
    start_id_ = *start_stored_;
    start_made_ = false;
    return expand(0);
  }
  if (start_test_.impossible()) return {};
  std::optional<std::vector<NodeId>> beside = starts_reached_from_row();
  if (!beside) {
    if (counts_label_members()) {
      streamed_ += storage_.count_nodes_with_labels(chain_.start.labels);
      return {};
    }
    if (scans_tested_records()) return scan_tested_records();
    if (where_ == nullptr && pass_over_runs_ != nullptr && streaming_ && walks_start_runs()) {
      return scan_start_runs(nullptr);
    }
    // None means that this way does not apply. An empty list is an answer too: no start can reach
    // the bound node, and the search ends without a match.
    beside = starts_reaching_bound_node();
  }
  // Every label must be present, so the store walks the smallest label set (or, for a
  // property known up front, looks the value up).
  auto candidates =
      beside ? Result<std::vector<NodeId>>(std::move(*beside)) : start_test_.candidates();
  if (!candidates) return std::unexpected(std::move(candidates.error()));
  // A lone node without a property map gives exactly one row per candidate, so the size is known
  // beforehand.
  if (!streaming_ && steps_.empty() && !chain_.start.properties) {
    rows_.reserve(candidates->size());
  }
  // The store starts loading the relationships of the candidate some way ahead, so that the
  // random memory load of each one overlaps with the work on the ones before it.
  constexpr std::size_t kPrefetchDistance = 16;
  const bool expanding = !steps_.empty();
  // Candidates carry the labels already; only a property map is left to test.
  const bool tests_properties = chain_.start.properties.has_value();
  for (std::size_t i = 0; i < candidates->size() && !stopped_; ++i) {
    // At candidate 0 the load of candidate 16 begins. The first sixteen are never loaded ahead,
    // and the last sixteen ask for nothing.
    if (i + kPrefetchDistance < candidates->size()) {
      // A chain of one node streamed reads its properties in place next, not its relationships.
      if (expanding) {
        storage_.prefetch_relationships((*candidates)[i + kPrefetchDistance]);
      } else if (streaming_) {
        storage_.prefetch_node_properties((*candidates)[i + kPrefetchDistance]);
      }
    }
    const NodeId id = (*candidates)[i];
    if (tests_properties) {
      auto passes = start_test_.test_candidate(id);
      if (!passes) return std::unexpected(std::move(passes.error()));
      if (!*passes) continue;
    }
    // Only without a row limit, because the limit counts rejected matches too and a start skipped
    // here would leave its matches uncounted. An undecided test does not skip the start.
    if (start_conjunct_ && !row_budget_) {
      const std::optional<bool> holds =
          start_conjunct_->test_record(storage_.node_property_block(id));
      if (holds && !*holds) continue;
    }
    start_id_ = id;
    start_made_ = false;
    if (auto expanded = expand(0); !expanded) return expanded;
  }
  return {};
}

// Finds the starts from the other end: from a step whose node is known, back through the steps
// before it. The result may hold starts that do not match, since the forward search tests every
// one again, but it must never miss one that does.
std::optional<std::vector<NodeId>> ChainMatcher::starts_reaching_bound_node() {
  if (!runtime_.rules().allows(PlanRule::StartsReachingBoundNode) || chain_.start.properties ||
      start_test_.seeks_where()) {
    return std::nullopt;
  }
  // Past a quarter of the walk the walk itself is as cheap.
  const std::uint64_t most =
      std::max<std::uint64_t>(storage_.label_candidate_count(chain_.start.labels) / 4, 64);
  auto bound = std::ranges::find_if(
      steps_, [](const StepPlan& step) { return step.context_node.has_value(); });
  std::vector<NodeId> reached;
  if (bound != steps_.end()) {
    // A bound node that the store no longer holds can end no step, so there are no starts.
    if (!storage_.contains_node(*bound->context_node)) return std::vector<NodeId>{};
    reached.push_back(*bound->context_node);
  } else {
    // The reference evaluates a step's map only at a match that reaches the step, and a
    // WHERE's seek (where_seek.h) only leaves out matches the WHERE rejects: with no map that
    // can fail, the nodes either seeks narrow the starts as a bound node does. The first step
    // the lookup serves is taken.
    const auto sought_there = [](const StepPlan& step) {
      return step.node_test.seeks_where() || step.node->properties.has_value();
    };
    if (std::ranges::none_of(steps_, sought_there) ||
        !chain_cannot_fail(chain_, BoundNames(&frame_), runtime_)) {
      return std::nullopt;
    }
    std::optional<Result<std::vector<NodeId>>> sought;
    bound = std::ranges::find_if(steps_, [&](StepPlan& step) {
      if (!sought_there(step)) return false;
      sought = step.node_test.sought();
      return sought.has_value();
    });
    // An error from the lookup is dropped here: returning none sends the search the usual way.
    if (!sought || !*sought || (*sought)->size() > most) return std::nullopt;
    // The WHERE's `=` is true of no other node there: a match through one is not searched.
    if (bound->node_test.seeks_where()) bound->node_test.hold_to(**sought);
    reached = std::move(**sought);
  }
  // Back from the bound node step by step: the nodes each step could have come from, a
  // variable-length step's within its most hops (nearer ones too: a superset is enough).
  std::vector<NodeId> level;
  std::vector<Neighbour> around;
  std::unordered_set<NodeId> seen;
  // Counts down to step 0 inclusive: with the bound node at step 2, `i` takes 2, 1 and 0. On each
  // turn `reached` goes in as the far ends of the step and comes out as its near ends.
  for (std::size_t i = static_cast<std::size_t>(bound - steps_.begin()) + 1; i-- > 0;) {
    const StepPlan& step = steps_[i];
    const ast::Direction back = turned_round(step.relationship->direction);
    const std::uint32_t hops = step.variable_length ? step.max : 1;
    seen.clear();
    std::vector<NodeId> from = std::move(reached);
    reached.clear();
    // A walk of zero hops ends where it began, so the far ends are near ends as well.
    if (step.variable_length && step.min == 0) {
      for (const NodeId id : from) {
        if (seen.insert(id).second) reached.push_back(id);
      }
    }
    // Breadth first: each hop goes on only from nodes first seen in the hop before. Cycles
    // therefore come to an end, and an unlimited maximum stops when a level adds nothing.
    for (std::uint32_t hop = 0; hop < hops && !from.empty(); ++hop) {
      level.clear();
      for (const NodeId id : from) {
        around.clear();
        collect_neighbours(storage_, id, back, around);
        for (const Neighbour& neighbour : around) {
          // Only the type is tested. Relationship properties and the nodes between are left to the
          // forward search, which keeps this a superset.
          if (!step.relationship_test.type_passes(neighbour.type)) continue;
          if (!seen.insert(neighbour.node).second) continue;
          reached.push_back(neighbour.node);
          level.push_back(neighbour.node);
          if (reached.size() > most) return std::nullopt;
        }
      }
      from.swap(level);
    }
  }
  // The nodes were found in the order of the walk back; they are put in the order of the label
  // walk so that matches come out as the plain search gives them.
  return storage_.in_walk_order(chain_.start.labels, reached);
}

// A reach node that is unbound, no node or not in the store gives none, not an empty list, so the
// search falls back to the other ways.
std::optional<std::vector<NodeId>> ChainMatcher::starts_reached_from_row() {
  if (!reach_ || start_test_.seeks_where()) return std::nullopt;
  const Value* bound = frame_.variable(reach_->node);
  const NodeValue* node = bound != nullptr ? bound->as_node() : nullptr;
  if (node == nullptr || !storage_.contains_node(node->id)) return std::nullopt;
  std::vector<Neighbour> around;
  collect_neighbours(storage_, node->id, reach_->direction, around);
  std::vector<NodeId> reached;
  reached.reserve(around.size());
  for (const Neighbour& neighbour : around) {
    if (reach_->relationship.type_passes(neighbour.type)) reached.push_back(neighbour.node);
  }
  // Parallel relationships reach a node more than once; the walk meets it once.
  return storage_.in_walk_order(chain_.start.labels, reached);
}

// Counted with nothing to visit and nothing to test, a lone node's matches are the nodes its
// labels hold: no match could fail, so none needs finding.
bool ChainMatcher::counts_label_members() const {
  return streaming_ && visit_ == nullptr && visit_match_ == nullptr && !row_budget_ &&
         steps_.empty() && !chain_.start.properties && where_ == nullptr;
}

bool ChainMatcher::decides_where_on_columns() const {
  return runtime_.rules().allows(PlanRule::ColumnScan) && steps_.empty() &&
         !chain_.start.properties && where_ != nullptr &&
         where_record_ != ColumnSchema::kNoColumn &&
         sources_[where_record_].kind == Source::Kind::Start && where_->record_program();
}

bool ChainMatcher::walks_start_runs() const {
  const PlanRules& rules = runtime_.rules();
  return (rules.allows(PlanRule::ColumnTopK) || rules.allows(PlanRule::ColumnAggregate)) &&
         steps_.empty() && !chain_.start.properties && !start_test_.seeks_where() &&
         start_bound_ == nullptr && !start_stored_;
}

// where_record_ must name a column fed by the start, because the WHERE is decided on the stored
// record before any binding or value exists.
bool ChainMatcher::scans_tested_records() const {
  return streaming_ && steps_.empty() && !chain_.start.properties && !start_test_.seeks_where() &&
         where_ != nullptr && where_record_ != ColumnSchema::kNoColumn &&
         sources_[where_record_].kind == Source::Kind::Start && where_->may_test_records();
}

// False means that no column predicate could be made for this WHERE. Nothing has been counted or
// shown by then, so the caller can start over record by record.
Result<bool> ChainMatcher::scan_tested_columns() {
  std::optional<QueryError> stopped;
  const Proceed proceed = [this, &stopped] {
    auto polled = runtime_.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  const std::optional<ColumnPredicate> predicate =
      ColumnPredicate::over(*where_, storage_, chain_.start.labels, proceed);
  // Looked at before the predicate: were a build cut short by an interrupt taken for an unsuited
  // WHERE, the record scan would begin instead of the query stopping.
  if (stopped) return std::unexpected(std::move(*stopped));
  if (!predicate) return false;
  if (auto scanned = scan_start_runs(&*predicate); !scanned) {
    return std::unexpected(std::move(scanned.error()));
  }
  return true;
}

// Decides the WHERE for a run of nodes at once. Without a predicate every node counts as True;
// that array is filled once and not written again.
Result<void> ChainMatcher::scan_start_runs(const ColumnPredicate* predicate) {
  const std::size_t columns = std::max<std::size_t>(sources_.size(), 1);
  std::array<StoredTruth, GraphStorage::kSlotRun> truths;
  if (predicate == nullptr) truths.fill(StoredTruth::True);
  const std::size_t free_columns = kMaxColumns - (predicate ? predicate->column_count() : 0);
  Result<void> outcome;
  storage_.for_each_node_slot_run_with_labels(chain_.start.labels, [&](std::span<const Slot> run) {
    // One poll per run, counting a step per node: a run's work is a few microseconds.
    if (auto polled = runtime_.poll_interrupt(static_cast<std::uint32_t>(run.size())); !polled) {
      outcome = std::unexpected(std::move(polled.error()));
      return false;
    }
    const std::size_t before = streamed_;
    if (where_error_) {
      // After the WHERE's first error no match is tested or shown, but each is counted.
      streamed_ += run.size();
    } else {
      if (predicate != nullptr) predicate->decide(run, truths.data());
      // An open run needs its nodes taken one by one, because matches are to be shown or because
      // some truth is undecided. A closed one is counted whole: 8 nodes with 5 True add 8 to
      // `streamed_` and 5 to `passed_`.
      bool open = !counting_;
      std::size_t passed = 0;
      for (std::size_t i = 0; i < run.size() && !open; ++i) {
        passed += truths[i] == StoredTruth::True;
        open |= truths[i] == StoredTruth::Undecided;
      }
      if (!open) {
        streamed_ += run.size();
        passed_ += passed;
      } else {
        const StartRun shown{run, truths.data(), chain_.start.labels, free_columns};
        for (std::size_t i = 0; i < run.size() && !stopped_; ++i) {
          // A node the WHERE rejects is passed by here: the pass-over would only step past it.
          if (truths[i] == StoredTruth::False || truths[i] == StoredTruth::Null) continue;
          if (pass_over_runs_ != nullptr && !where_error_) {
            // Returns the index of the next node worth showing, which may be `i` itself, or the
            // run's size when none is left. The truth is read again below because `i` may have
            // moved.
            i = (*pass_over_runs_)(shown, i);
            if (i == run.size()) break;
          }
          // The matches before this one in the run are counted, as emit() counts each.
          streamed_ = before + i;
          const StoredTruth truth = truths[i];
          if (truth == StoredTruth::False || truth == StoredTruth::Null) continue;
          if (counting_ && truth == StoredTruth::True) {
            ++passed_;
            continue;
          }
          start_id_ = storage_.node_id_at(run[i]);
          start_made_ = false;
          emit(truth == StoredTruth::True ? std::optional<bool>(true) : std::nullopt);
        }
        if (stopped_) return false;
        // The nodes after the last one shown count as well, so the total is set from the whole run
        // and not from where the loop stopped.
        streamed_ = before + run.size();
      }
    }
    // Checked once per run, so the limit strikes at the end of the run that crosses it.
    if (row_budget_ && streamed_ * columns > kMaxRowCells) throw std::bad_alloc();
    return true;
  });
  return outcome;
}

Result<void> ChainMatcher::scan_tested_records() {
  if (runtime_.rules().allows(PlanRule::ColumnScan)) {
    auto scanned = scan_tested_columns();
    if (!scanned) return std::unexpected(std::move(scanned.error()));
    if (*scanned) return {};
  }
  Result<void> outcome;
  storage_.for_each_node_slot_with_labels(chain_.start.labels, [&](Slot slot) {
    if (auto polled = runtime_.poll_interrupt(); !polled) {
      outcome = std::move(polled);
      return false;
    }
    std::optional<bool> holds;
    // After the first error of the WHERE the test is left out; `holds` stays empty, and emit()
    // counts the match without testing it.
    if (!where_error_)
      holds = where_->test_record_unchecked(storage_.node_properties_at(slot), slot);
    if (holds && !*holds) {
      // As emit() counts a match the WHERE rejects, without the call.
      if (row_budget_ &&
          (streamed_ + 1) * std::max<std::size_t>(sources_.size(), 1) > kMaxRowCells) {
        throw std::bad_alloc();
      }
      ++streamed_;
      return true;
    }
    start_id_ = storage_.node_id_at(slot);
    start_made_ = false;
    emit(holds);
    return !stopped_;
  });
  return outcome;
}

// The recursion of the search: expand(step) tries the candidates of one step, each accepted
// candidate calls expand(step + 1), and past the last step the bindings form a match for emit().
// Interrupts are polled at every level.
Result<void> ChainMatcher::expand(std::size_t step) {
  if (auto polled = runtime_.poll_interrupt(); !polled) return polled;
  if (step == steps_.size()) {
    emit();
    return {};
  }
  if (stack_floor_.reached()) {
    // Short of stack before the first step: the expressions around the pattern (nested
    // subqueries) used it up, not the pattern's own length.
    return std::unexpected(step == 0 ? nested_too_deeply() : pattern_too_long());
  }
  return steps_[step].variable_length ? expand_variable(step) : expand_single(step);
}

NodeId ChainMatcher::node_at(int step) const {
  return step < 0 ? start_id_ : bindings_[static_cast<std::size_t>(step)].node;
}

// An earlier place in this chain that holds the variable goes before the value the frame binds.
// None means that any node will do.
std::optional<NodeId> ChainMatcher::required_node(std::size_t step) const {
  const StepPlan& plan = steps_[step];
  if (plan.node_holder.kind == Holder::Kind::Node) return node_at(plan.node_holder.step);
  return plan.context_node;
}

// One match may use a relationship only once. Only steps before `step` are asked, since the
// bindings of later steps may be left over from an earlier candidate.
bool ChainMatcher::used_before(std::size_t step, RelationshipId id) const {
  for (std::size_t j = 0; j < step; ++j) {
    const Binding& binding = bindings_[j];
    switch (binding.kind) {
      case Binding::Kind::Single:
        if (binding.relationship == id) return true;
        break;
      case Binding::Kind::Chain:
        // A variable-length walk is a chain of arena entries, each pointing to its parent; the
        // entry of length 0 is the root and holds no relationship.
        for (std::uint32_t e = binding.entry; arena_[e].length > 0; e = arena_[e].parent) {
          if (arena_[e].relationship == id) return true;
        }
        break;
      case Binding::Kind::List:
        for (const Value& value : binding.list) {
          if (value.as_relationship()->id == id) return true;
        }
        break;
    }
  }
  return false;
}

void collect_neighbours(const GraphStorage& storage, NodeId from, ast::Direction direction,
                        std::vector<Neighbour>& out) {
  // Emptied first, so one buffer can serve many calls. Outgoing relationships come before incoming
  // ones.
  out.clear();
  auto add = [&](const Neighbour& neighbour) { out.push_back(neighbour); };
  if (direction != ast::Direction::Incoming) storage.for_each_outgoing(from, add);
  if (direction == ast::Direction::Outgoing) return;
  storage.for_each_incoming(from, [&](const Neighbour& neighbour) {
    // A self-loop is in both lists; an undirected step takes it once.
    if (direction == ast::Direction::Both && neighbour.node == from) return;
    out.push_back(neighbour);
  });
}

Result<void> ChainMatcher::expand_single(std::size_t step) {
  StepPlan& plan = steps_[step];
  const NodeId from = node_at(static_cast<int>(step) - 1);
  std::optional<RelationshipId> required_relationship;
  // If an earlier step of the chain holds the same relationship variable, the step finds no match:
  // the one relationship allowed here is the one used_before() turns away.
  if (plan.relationship_holder.kind == Holder::Kind::Relationship) {
    required_relationship =
        bindings_[static_cast<std::size_t>(plan.relationship_holder.step)].relationship;
  } else if (plan.context_relationship != nullptr) {
    if (const RelationshipValue* bound = plan.context_relationship->as_relationship()) {
      required_relationship = bound->id;
    }
  }
  const std::optional<NodeId> required = required_node(step);
  // The lists are walked where they lie: matching changes nothing in the store.
  Result<void> outcome;
  const bool node_passes_all = plan.node_test.passes_every_stored();
  const bool tests_relationship = plan.relationship_test.tests_properties();
  // Returns true to go on to the next neighbour, also after a rejection, and false to end the
  // walk; an error is left in `outcome`. The order of the tests shows from outside: a node's
  // properties are tested before the required node is compared, so a failing property test is
  // reported even for a node that would be turned away.
  auto take = [&](const Neighbour& candidate) {
    if (stopped_) return false;
    if (used_before(step, candidate.relationship)) return true;
    if (!plan.relationship_test.type_passes(candidate.type)) return true;
    if (required_relationship && *required_relationship != candidate.relationship) return true;
    if (!storage_.contains_node(candidate.node)) return true;
    if (!node_passes_all) {
      auto node_passes = plan.node_test.test_stored(candidate.node);
      if (!node_passes) {
        outcome = std::unexpected(std::move(node_passes.error()));
        return false;
      }
      if (!*node_passes) return true;
    }
    if (required && *required != candidate.node) return true;
    if (tests_relationship) {
      auto passes = plan.relationship_test.properties_pass(candidate.relationship);
      if (!passes) {
        outcome = std::unexpected(std::move(passes.error()));
        return false;
      }
      if (!*passes) return true;
    }
    // Written only after every test has passed. The next candidate simply overwrites it, with
    // nothing to undo, but the two flags must be cleared or the values made for the previous
    // candidate would be shown.
    Binding& binding = bindings_[step];
    binding.kind = Binding::Kind::Single;
    binding.relationship = candidate.relationship;
    binding.node = candidate.node;
    binding.node_made = false;
    binding.relationship_made = false;
    outcome = expand(step + 1);
    return outcome.has_value();
  };
  const ast::Direction direction = plan.relationship->direction;
  // A pattern predicate in the WHERE walks a found node's lists as a later step would.
  const bool lists_read =
      step + 1 < steps_.size() || (where_ != nullptr && where_->has_semi_join());
  const NeighbourReads reads{lists_read, plan.node_properties_read,
                             plan.relationship_properties_read};
  // False from the walk means that `take` ended it, by an error or because the search was stopped,
  // so the incoming side must not be tried.
  if (direction != ast::Direction::Incoming && !storage_.walk_neighbours(from, true, take, reads)) {
    return outcome;
  }
  if (direction == ast::Direction::Outgoing) return outcome;
  storage_.walk_neighbours(
      from, false,
      [&](const Neighbour& candidate) {
        // A self-loop is in both lists; an undirected step takes it once.
        if (direction == ast::Direction::Both && candidate.node == from) return true;
        return take(candidate);
      },
      reads);
  return outcome;
}

const Value& ChainMatcher::start_value() {
  if (!start_made_) {
    start_value_ = node_of(start_id_);
    start_made_ = true;
  }
  return start_value_;
}

const Value& ChainMatcher::node_value(std::size_t step) {
  Binding& binding = bindings_[step];
  if (!binding.node_made) {
    binding.node_value = node_of(binding.node);
    binding.node_made = true;
  }
  return binding.node_value;
}

// An id the store has no value for gives an empty node rather than null, so path_value() can count
// on a node being there.
Value ChainMatcher::node_of(NodeId id) const {
  auto node = storage_.shared_node_value(id);
  return node ? Value::shared_node(std::move(node)) : Value::node(NodeValue{});
}

Value ChainMatcher::relationship_of(RelationshipId id) const {
  auto relationship = storage_.shared_relationship_value(id);
  return relationship ? Value::shared_relationship(std::move(relationship))
                      : Value::relationship(RelationshipValue{});
}

const Value& ChainMatcher::single_relationship_value(std::size_t step) {
  Binding& binding = bindings_[step];
  if (!binding.relationship_made) {
    binding.relationship_value = relationship_of(binding.relationship);
    binding.relationship_made = true;
  }
  return binding.relationship_value;
}

void ChainMatcher::append_step_relationships(std::size_t step, std::vector<Value>& out) {
  Binding& binding = bindings_[step];
  switch (binding.kind) {
    case Binding::Kind::Single:
      out.push_back(single_relationship_value(step));
      return;
    case Binding::Kind::List:
      out.insert(out.end(), binding.list.begin(), binding.list.end());
      return;
    case Binding::Kind::Chain: {
      // Marks where this step's part begins. The arena is read from the last hop back, so only
      // that part is reversed: after [r1], the hops r3 and r2 are appended and turned to give [r1,
      // r2, r3].
      const std::size_t first = out.size();
      for (std::uint32_t e = binding.entry; arena_[e].length > 0; e = arena_[e].parent) {
        out.push_back(relationship_of(arena_[e].relationship));
      }
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
      return;
    }
  }
}

// Rebuilds the nodes by following the relationships, each to the end it did not come from. From
// node 1 over 1->2 and 3->2, the first leads to 2 and the second, walked against its direction, to
// 3.
Value ChainMatcher::path_value(std::vector<Value> relationships) {
  PathValue path;
  const Value* first = &start_value();
  if (start_holder_final_.kind == Holder::Kind::Node && start_holder_final_.step >= 0) {
    first = &node_value(static_cast<std::size_t>(start_holder_final_.step));
  }
  path.nodes.push_back(*first->as_node());
  NodeId current = path.nodes.back().id;
  path.relationships.reserve(relationships.size());
  for (const Value& value : relationships) {
    const RelationshipValue& relationship = *value.as_relationship();
    current = relationship.start_node_id == current ? relationship.end_node_id
                                                    : relationship.start_node_id;
    if (auto node = storage_.shared_node_value(current)) path.nodes.push_back(*node);
    path.relationships.push_back(relationship);
  }
  return Value::path(std::move(path));
}

// For a caller that finds the hops itself and shows them through show_hop(). The visitor is kept
// by address, so it must outlive those calls.
void ChainMatcher::begin_shown_hops(const MatchVisitor& visit) {
  streaming_ = true;
  visit_match_ = &visit;
}

// Puts one hop into step 0 and emits it. None of the pattern's own tests run here, so the caller
// must have made them, and the chain must have a step.
void ChainMatcher::show_hop(NodeId start, RelationshipId relationship, NodeId far,
                            std::optional<bool> decided) {
  // The start's value, once made, serves every candidate of the start.
  if (start != start_id_) {
    start_id_ = start;
    start_made_ = false;
  }
  hop_absent_ = false;
  Binding& binding = bindings_.front();
  binding.kind = Binding::Kind::Single;
  binding.relationship = relationship;
  binding.node = far;
  binding.node_made = false;
  binding.relationship_made = false;
  emit(decided);
}

// Sets up a start without a hop: every column not fed by the start reads as null until the next
// show_hop() or restart(). It neither counts nor visits; that is left to the caller.
void ChainMatcher::show_unmatched(NodeId start) {
  if (start != start_id_) {
    start_id_ = start;
    start_made_ = false;
  }
  hop_absent_ = true;
  match_values_made_ = false;
}

// Counts matches in bulk under the same limit as emit(), so `count` at once throws exactly when
// one of as many single calls would.
void ChainMatcher::count_shown(std::size_t count) {
  if (row_budget_ &&
      (streamed_ + count) * std::max<std::size_t>(sources_.size(), 1) > kMaxRowCells) {
    throw std::bad_alloc();
  }
  streamed_ += count;
}

// `decided` carries the WHERE's outcome when the caller knows it; empty means that it is tested
// here. The match is counted before the WHERE is asked, so the row limit covers rejected matches
// too.
void ChainMatcher::emit(std::optional<bool> decided) {
  // A streamed chain keeps the collected one's limit, so both end alike, unless its caller
  // keeps no row.
  const std::size_t emitted = streaming_ ? streamed_ : rows_.size();
  if (row_budget_ && (emitted + 1) * std::max<std::size_t>(sources_.size(), 1) > kMaxRowCells) {
    throw std::bad_alloc();
  }
  if (streaming_) {
    ++streamed_;
    match_values_made_ = false;
    if (where_ != nullptr) {
      if (where_error_ || (decided && !*decided)) return;
      where_slots_->next_match();
      std::optional<bool> holds = decided;
      // Tries the stored property block first, which needs no values made; if that cannot decide,
      // the full test runs over the slots.
      if (!holds && where_record_ != ColumnSchema::kNoColumn) {
        const StoredEntity stored = stored_column(where_record_);
        if (stored.kind == StoredEntity::Kind::Node) {
          holds = where_->test_record(storage_.node_property_block(stored.id));
        }
      }
      if (!holds) {
        auto test = where_->test(*where_slots_);
        if (!test) {
          // Kept aside while the search goes on: later matches are still counted against the
          // limit, and a failure of the pattern itself still comes out of search_all().
          where_error_ = std::move(test.error());
          return;
        }
        holds = *test;
      }
      if (!*holds) return;
    }
    if (counting_) {
      ++passed_;
      return;
    }
    if (visit_match_ != nullptr) {
      if (passes_over_ != nullptr && steps_.empty() && start_bound_ == nullptr &&
          (*passes_over_)(storage_.node_property_block(start_id_))) {
        return;
      }
      (*visit_match_)();
      return;
    }
    if (visit_ == nullptr) return;
    reused_row_.values.clear();
    fill_values(reused_sources_, reused_row_.values);
    (*visit_)(reused_row_);
    return;
  }
  // The collecting way never tests `where_`; a WHERE given to filter() takes effect on streamed
  // matches only.
  std::vector<Value> values;
  values.reserve(sources_.size());
  fill_values(sources_, values);
  rows_.push_back(Row{schema_, std::move(values)});
}

void ChainMatcher::fill_values(const std::vector<Source>& sources, std::vector<Value>& values) {
  if (hop_absent_) {
    for (const Source& source : sources) {
      values.push_back(source.kind == Source::Kind::Start ? start_value() : Value());
    }
    return;
  }
  // Built at most once per call, and only when a relationship list or a path asks for it.
  std::vector<Value> all;
  bool all_made = false;
  auto all_relationships = [&]() -> const std::vector<Value>& {
    if (!all_made) {
      for (std::size_t i = 0; i < steps_.size(); ++i) append_step_relationships(i, all);
      all_made = true;
    }
    return all;
  };
  for (const Source& source : sources) {
    switch (source.kind) {
      case Source::Kind::Start:
        values.push_back(start_value());
        break;
      case Source::Kind::StepNode:
        values.push_back(node_value(static_cast<std::size_t>(source.step)));
        break;
      case Source::Kind::StepRelationship: {
        const auto step = static_cast<std::size_t>(source.step);
        if (bindings_[step].kind == Binding::Kind::Single) {
          // A variable-length step always shows a list, even for a single hop.
          values.push_back(single_relationship_value(step));
        } else {
          std::vector<Value> list;
          append_step_relationships(step, list);
          values.push_back(Value::list(std::move(list)));
        }
        break;
      }
      case Source::Kind::AllRelationships: {
        // The path, when there is one, comes later and needs the list too.
        const std::vector<Value>& list = all_relationships();
        // Without a path variable nothing reads the list again, because unique column names leave
        // only one source of this kind; so it can be moved out. With one it is copied and remains
        // for the path.
        values.push_back(Value::list(path_variable_ ? list : std::move(all)));
        break;
      }
      case Source::Kind::Path:
        values.push_back(path_value(all_relationships()));
        break;
    }
  }
}

}  // namespace tarn
