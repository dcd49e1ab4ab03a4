// The aggregating projection, row by row: each row's grouping items are evaluated, its group
// found (or made, its accumulators created), and its aggregate operands fed to the group's
// accumulators at once, so no group keeps its rows.
//
// The answer and the error are those of the whole-list projection, which first evaluates the
// grouping items of every row, then, group by group in order of first rows and aggregate by
// aggregate, feeds each aggregate its group's rows. So a grouping error wins over every
// aggregate error, and among aggregate errors the one of the earliest (group, aggregate) wins,
// the first row's within it. A (group, aggregate) past the earliest failed one needs no work.
#include <algorithm>
#include <deque>
#include <limits>

#include "ast/statement.h"
#include "base/hash.h"
#include "executor/compiled/integer_pieces.h"
#include "executor/functions/aggregate.h"
#include "executor/functions/registry.h"
#include "executor/match/chain_matcher.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/plan_rule.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_aggregate.h"
#include "executor/project/column_names.h"
#include "executor/project/composite_items.h"
#include "executor/project/first_groups.h"
#include "executor/project/group_accumulators.h"
#include "executor/project/group_table.h"
#include "executor/project/hop_folds.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "executor/project/row_expression.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// Whether an integer form is still worth trying. One that mostly gives up (a column of floats
// or texts) would have each row read twice, first by it and then by the general evaluation,
// so after enough rows with more misses than hits it is no longer tried.
struct IntegerTries {
  bool on = false;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;

  void record(bool hit) {
    if (hit) {
      ++hits;
    } else if (++misses >= 64 && hits < misses) {
      on = false;
    }
  }
};

// How one aggregating item accumulates.
struct AggregatePlan {
  std::size_t item = 0;
  const ast::Expression* node = nullptr;    // the call or count(*), brackets looked through
  const ast::FunctionCall* call = nullptr;  // null for count(*)
  // Its item's place among the composite items (items that are more than one call), or
  // kNoComposite where the item is this call alone.
  static constexpr std::size_t kNoComposite = static_cast<std::size_t>(-1);
  std::size_t composite = kNoComposite;
  RowExpression* compiled = nullptr;  // its first operand's compiled form, when it has one
  IntegerTries integer_form;          // whether to try that form's integer form
  // count(v) without DISTINCT: a stored record the operand is bound to counts as one, as its
  // value is never null, so the record's value need not be made.
  bool counts_presence = false;
  // count(DISTINCT v): a stored record the operand is bound to is told apart by its id.
  bool counts_distinct_records = false;
  // count(x) without DISTINCT, outside the column reads: a plain count among the groups'
  // counts (as count(*)'s), grown by each operand that is not null, with no accumulator made.
  bool plain_count = false;
  // An earlier aggregate whose first operand reads the same stored property (`v.key` both):
  // its integer over the match serves this one too. kNoShare when there is none.
  static constexpr std::size_t kNoShare = static_cast<std::size_t>(-1);
  std::size_t shares_operand_of = kNoShare;
  // The integer its integer form gave over the row numbered `integer_row`, if it gave one.
  std::uint64_t integer_row = 0;
  std::int64_t integer = 0;
  std::size_t state = 0;  // its place among the groups' counts (count(*)) or accumulators
  std::string name;       // the call's full name
  std::optional<AggregateKind> kind;  // the aggregate it names, found once
  // How a stretch of one group's stored entries may be fed at once (add_hop_run): a count
  // without DISTINCT by their number, a sum or avg of Integers by their exact sum, a min or max
  // of Integers by their extreme.
  enum class HopFold : std::uint8_t { None, Count, Sum, Min, Max } hop_fold = HopFold::None;
};

// `v.key` of a variable, brackets looked through: the variable's name and the key.
std::optional<std::pair<std::string_view, std::string_view>> variable_property(
    const ast::Expression& written) {
  const auto* access = without_brackets(written).as<ast::PropertyAccess>();
  if (access == nullptr) return std::nullopt;
  const auto* variable = without_brackets(*access->object).as<ast::Variable>();
  if (variable == nullptr) return std::nullopt;
  return std::pair<std::string_view, std::string_view>(variable->name, access->key);
}

// The store's values of its records, for the DISTINCT counts that hold records by id.
class StoredRecordValues final : public RecordValues {
 public:
  explicit StoredRecordValues(const GraphStorage& storage) : storage_(storage) {}
  Value node(std::uint64_t id) const override {
    auto node = storage_.shared_node_value(id);
    return node ? Value::shared_node(std::move(node)) : Value::node(NodeValue{});
  }
  Value relationship(std::uint64_t id) const override {
    auto relationship = storage_.shared_relationship_value(id);
    return relationship ? Value::shared_relationship(std::move(relationship))
                        : Value::relationship(RelationshipValue{});
  }

 private:
  const GraphStorage& storage_;
};

// The columns of a grouped answer's groups while an ORDER BY ... LIMIT chooses among them:
// the thread's buffer, kept between statements (up to a bound) so that an answer of many groups
// does not take fresh pages each time, unless another finish on the thread holds it (a
// subquery's grouping may finish inside this one's), then one of its own. Emptied when the
// lease ends.
class ColumnsLease {
 public:
  ColumnsLease() {
    if (!buffer().leased) {
      held_ = &buffer();
      held_->leased = true;
    }
  }
  ~ColumnsLease() {
    if (held_ == nullptr) return;
    held_->values.clear();
    if (held_->values.capacity() > kKeptValues) std::vector<Value>().swap(held_->values);
    held_->leased = false;
  }
  ColumnsLease(const ColumnsLease&) = delete;
  ColumnsLease& operator=(const ColumnsLease&) = delete;
  std::vector<Value>& values() { return held_ != nullptr ? held_->values : own_; }

 private:
  static constexpr std::size_t kKeptValues = std::size_t{1} << 19;  // 8 MB
  struct Buffer {
    std::vector<Value> values;
    bool leased = false;
  };
  static Buffer& buffer() {
    thread_local Buffer kept;
    return kept;
  }
  Buffer* held_ = nullptr;
  std::vector<Value> own_;
};

class GroupStream final : public ProjectionStream {
 public:
  GroupStream(StatementRuntime& runtime, const ast::Projection& projection);

  bool add(const Row& row) override { return accumulate(&row, nullptr); }
  bool reads_matches() const override;
  bool add_match(ChainMatcher& matcher) override { return accumulate(nullptr, &matcher); }
  bool add_start_matches(ChainMatcher& matcher, const std::vector<StartAggregate>& aggregates,
                         std::size_t matches, std::span<const StoredProperty> far_entries) override;
  bool add_hop_run(const HopItems& items, const HopRun& run) override;
  bool order_groups_by_walk(std::size_t key, std::span<const std::string> labels) override;
  // add_hop_run, before the first group: under a LIMIT, the grouping items that are a hop's
  // records and that no sort key reads are kept by id, their values made at finish.
  void plan_deferred_records(const HopItems& items);
  // finish: the deferred records' values in the rows kept, `sources` each one's group place.
  void make_deferred_records(std::vector<Row>& rows, std::span<const std::uint32_t> sources);
  // add_hop_run: each match's group, into hop_groups_.
  void file_hop_groups(const HopItems& items, const HopRun& run);
  // add_hop_run: the run's groups numbered in the order they first come (hop_run_groups_,
  // hop_group_rows_, each match's number in hop_local_groups_).
  void number_hop_run_groups();
  // add_hop_run: aggregate `a` of the run's group numbered `local` fed the fold of its
  // matches' Integers.
  void feed_hop_fold(const HopItems& items, const HopRun& run, std::size_t a, std::size_t local,
                     const IntegerFold& fold);
  // add_hop_run: aggregate `a` of `group` fed the run's matches [from, to), all of that group.
  void feed_hop_stretch(const HopItems& items, const HopRun& run, std::size_t a,
                        std::uint32_t group, std::size_t from, std::size_t to);
  void feed_hop_plain_count(const HopItems& items, const HopRun& run, std::size_t a,
                            std::uint32_t group, std::size_t from, std::size_t to);
  std::size_t next_shown(const ChainMatcher::StartRun& run, std::size_t from) override;
  bool gave_up() const override { return false; }
  void leave_records_unmade(std::span<const std::string> columns) override;
  bool reads_start_columns(const std::string& variable) const override {
    return column_reads_ && column_variable_ == variable;
  }
  Result<std::vector<Row>> finish(std::vector<std::uint32_t>* sources) override;

 private:
  // An item that is more than one aggregate call: its calls are plans [first_plan, end_plan).
  struct CompositeItem {
    GroupedItem prepared;
    std::size_t first_plan = 0;
    std::size_t end_plan = 0;
  };
  class CompositeSource;

  void add_plan(std::size_t item, const ast::Expression& node, std::size_t composite);
  // The value of composite item `c` for group `g`, its calls taken from their accumulators.
  Result<Value> composite_value(const CompositeItem& c, std::uint32_t g);
  // The value aggregate `a` finished for group `g` (consumed: asked once per group).
  Result<Value> finished_value(std::uint32_t g, std::size_t a);

  // What the grouping items read under one name: a stored record, or a value.
  struct ReadValue {
    StoredEntity stored;
    Value value;
  };
  static ReadValue read_value(const Row* row, ChainMatcher* matcher, std::size_t slot);
  // Whether the row reads under read_slots_[i] what the last evaluated row read.
  bool same_as_last(const Row* row, ChainMatcher* matcher, std::size_t i) const;

  // Feeds `row`, or the match `matcher` is visiting.
  bool accumulate(const Row* row, ChainMatcher* matcher);
  // column-aggregate: the reads of the items from the store's columns over nodes bound to
  // `variable`, when every item is a shape they take.
  void plan_column_reads(const std::string& variable);
  // On the first match: the column reads stand only where their variable is the start node
  // the search finds.
  void settle_column_reads(const ChainMatcher& matcher);
  // The group of the row, or none after a grouping error.
  std::optional<std::uint32_t> group_of(const Row* row, ChainMatcher* matcher);
  std::optional<std::uint32_t> general_group(const Row* row, ChainMatcher* matcher, bool& made);
  void make_accumulators(std::uint32_t group);
  // Every count(x) without DISTINCT becomes a plain count (AggregatePlan::plain_count).
  void count_plainly();
  // Grows plain count `plan` of `group` by one if `matcher`'s match or `row` gives its operand
  // a value that is not null; false after a failure (recorded).
  bool grow_plain_count(const AggregatePlan& plan, std::size_t a, std::uint32_t group,
                        const Row* row, ChainMatcher* matcher);
  // Records a failure of aggregate `a` in `group`; the earliest (group, aggregate) wins.
  void fail(std::uint32_t group, std::size_t a, QueryError error);
  bool past_failure(std::uint32_t group, std::size_t a) const {
    return failed_at_ && std::pair(group, a) >= *failed_at_;
  }

  StatementRuntime& runtime_;
  const ast::Projection& projection_;
  const std::vector<ast::ProjectionItem>& items_;
  const Frame base_;
  std::vector<std::size_t> grouping_;
  // Per grouping item, then per aggregate with an operand: the compiled expression.
  std::deque<RowExpression> compiled_grouping_;
  std::deque<RowExpression> compiled_operands_;
  std::vector<RowExpression*> grouping_forms_;  // compiled_grouping_'s, walked per row
  IntegerTries integer_key_;                    // one grouping item, with an integer form
  std::vector<AggregatePlan> aggregates_;
  std::vector<CompositeItem> composites_;
  std::optional<QueryError> setup_error_;  // a composite item too deep to prepare
  GroupTable table_;
  std::vector<Value> key_;
  std::vector<KeyPart> parts_;  // the current row's key
  // Per grouping item: whether a stored record it gives is kept by its id alone, its value
  // never made (skip-unread-columns). Empty when none is.
  std::vector<bool> unmade_;
  // Per grouping item: a stored record held by its id whose value finish makes for the rows the
  // window keeps alone (plan_deferred_records).
  std::vector<bool> deferred_;
  bool deferral_planned_ = false;
  std::vector<Value> evaluated_;  // the values of its evaluated parts
  // Per group: each count(*)'s count, and each other aggregate's accumulator (empty once
  // failed), at `state` among the group's.
  std::size_t count_items_ = 0;
  std::size_t call_items_ = 0;
  std::vector<std::int64_t> counts_;
  GroupAccumulators accumulators_;
  std::optional<std::pair<std::uint32_t, std::size_t>> failed_at_;
  std::optional<QueryError> aggregate_error_;
  std::optional<QueryError> grouping_error_;
  bool any_row_ = false;

  // Consecutive rows often share the values the grouping items read (a node and its many
  // relationships): then they share a group, and the items need no evaluation.
  bool reuse_group_ = false;
  std::vector<std::string> read_;
  const ColumnSchema* read_for_ = nullptr;
  std::vector<std::size_t> read_slots_;
  std::vector<ReadValue> last_read_;
  std::optional<std::uint32_t> last_group_;
  std::size_t reuse_hits_ = 0;
  std::size_t reuse_misses_ = 0;

  // column-aggregate: the items read from the store's columns over runs of the start's label.
  std::optional<ColumnAggregate> column_reads_;
  std::string column_variable_;
  bool column_reads_settled_ = false;
  std::vector<std::size_t> operand_states_;  // per aggregate: its `state`
  GroupSink sink_;
  std::optional<QueryError> interrupted_;  // a column's build was stopped

  StoredRecordValues record_values_;
  std::uint64_t rows_fed_ = 0;             // numbers the rows for the shared operands
  std::vector<std::uint32_t> hop_groups_;  // add_hop_run: each match's group
  // order_groups_by_walk: the groups in the order finish gives them (group order if empty).
  std::vector<std::uint32_t> group_order_;
  std::vector<std::size_t> hop_stretch_ends_;  // where each stretch of one group ends
  // add_hop_run: the group (plus one, 0 for none yet) of each key of one Integer within
  // kHopNearKeys of hop_near_base_, the first such key met less half of them.
  static constexpr std::size_t kHopNearKeys = 4096;
  std::vector<std::uint32_t> hop_near_groups_;
  std::uint64_t hop_near_base_ = 0;
  // add_hop_run: the run's groups in the order they first come, the matches of each, each
  // match's number among them, and each group's number plus one (0 outside the run).
  std::vector<std::uint32_t> hop_run_groups_;
  std::vector<std::size_t> hop_group_rows_;
  std::vector<std::uint32_t> hop_local_groups_;
  std::vector<std::uint32_t> hop_local_of_group_;
  // add_hop_run: per property, 0 before it is folded, 1 once folded (its fold per run group
  // at property * groups + group), 2 where it read a value other than an Integer or null.
  std::vector<std::uint8_t> hop_fold_state_;
  std::vector<IntegerFold> hop_folds_;
  // add_hop_run without grouping items: per aggregate, a bit for each record id below
  // kHopSeenIds its count(DISTINCT ...) took already.
  static constexpr std::uint64_t kHopSeenIds = std::uint64_t{1} << 26;
  std::vector<std::vector<std::uint64_t>> hop_seen_records_;
};

GroupStream::GroupStream(StatementRuntime& runtime, const ast::Projection& projection)
    : runtime_(runtime),
      projection_(projection),
      items_(explicit_items(projection)),
      base_(runtime.scope()),
      table_(0),
      record_values_(runtime.storage()) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const ast::Expression& expression = items_[i].expression;
    if (!is_aggregate_expression(expression)) {
      grouping_.push_back(i);
      grouping_forms_.push_back(&compiled_grouping_.emplace_back(expression, runtime, base_));
      continue;
    }
    const ast::Expression& node = without_brackets(expression);
    const auto* call = node.as<ast::FunctionCall>();
    if (node.kind() == ast::ExpressionKind::CountAll ||
        (call != nullptr && is_aggregate_function(ast::function_full_name(*call)))) {
      add_plan(i, node, AggregatePlan::kNoComposite);
      continue;
    }
    Result<GroupedItem> prepared = prepare_grouped_item(expression);
    if (!prepared) {
      setup_error_ = std::move(prepared.error());
      continue;
    }
    CompositeItem composite{std::move(*prepared), aggregates_.size(), 0};
    for (const ast::Expression* part : aggregate_calls_in_order(composite.prepared)) {
      add_plan(i, *part, composites_.size());
    }
    composite.end_plan = aggregates_.size();
    composites_.push_back(std::move(composite));
  }
  table_ = GroupTable(grouping_.size());
  integer_key_.on = grouping_forms_.size() == 1 && grouping_forms_.front()->has_integer_form();
  reuse_group_ = true;
  for (std::size_t item : grouping_) {
    reuse_group_ = reuse_group_ && collect_read_names(items_[item].expression, read_);
  }
  if (runtime.rules().allows(PlanRule::ColumnAggregate)) {
    // The one variable the items read, if they read one: the start node the walk binds.
    std::vector<std::string> names;
    bool known = true;
    for (std::size_t item : grouping_) {
      known = known && collect_read_names(items_[item].expression, names, ReadWalk::WithCalls);
    }
    for (const AggregatePlan& plan : aggregates_) {
      if (plan.call == nullptr) continue;
      for (const ast::Expression& argument : plan.call->arguments) {
        known = known && collect_read_names(argument, names, ReadWalk::WithCalls);
      }
    }
    if (!known) names.clear();
    const auto plain = std::find_if(names.begin(), names.end(), [](const std::string& name) {
      return name.find('.') == std::string::npos;
    });
    if (plain != names.end()) plan_column_reads(*plain);
  }
  if (!column_reads_) count_plainly();
}

void GroupStream::add_plan(std::size_t item, const ast::Expression& node, std::size_t composite) {
  AggregatePlan plan;
  plan.item = item;
  plan.node = &node;
  plan.composite = composite;
  if (const auto* call = node.as<ast::FunctionCall>()) {
    plan.call = call;
    plan.name = ast::function_full_name(*call);
    plan.kind = aggregate_kind(plan.name);
    if (!call->arguments.empty()) {
      plan.compiled = &compiled_operands_.emplace_back(call->arguments.front(), runtime_, base_);
      plan.integer_form.on = plan.compiled->has_integer_form();
      const bool counts = aggregate_kind(plan.name) == AggregateKind::Count;
      plan.counts_presence = !call->distinct && counts;
      plan.counts_distinct_records = call->distinct && counts;
      const std::optional<AggregateKind> kind = aggregate_kind(plan.name);
      if (!call->distinct && kind == AggregateKind::Count)
        plan.hop_fold = AggregatePlan::HopFold::Count;
      if (!call->distinct && kind == AggregateKind::Min)
        plan.hop_fold = AggregatePlan::HopFold::Min;
      if (!call->distinct && (kind == AggregateKind::Sum || kind == AggregateKind::Avg)) {
        plan.hop_fold = AggregatePlan::HopFold::Sum;
      }
      if (!call->distinct && kind == AggregateKind::Max)
        plan.hop_fold = AggregatePlan::HopFold::Max;
      const auto read = variable_property(call->arguments.front());
      for (std::size_t earlier = 0; read && earlier < aggregates_.size(); ++earlier) {
        const AggregatePlan& other = aggregates_[earlier];
        if (other.compiled != nullptr && other.integer_form.on && plan.integer_form.on &&
            variable_property(other.call->arguments.front()) == read) {
          plan.shares_operand_of = earlier;
          break;
        }
      }
    }
  }
  plan.state = plan.call == nullptr ? count_items_++ : call_items_++;
  aggregates_.push_back(std::move(plan));
}

void GroupStream::count_plainly() {
  count_items_ = 0;
  call_items_ = 0;
  for (AggregatePlan& plan : aggregates_) {
    plan.plain_count =
        plan.call != nullptr && plan.call->arguments.size() == 1 && plan.counts_presence;
    const bool counted = plan.call == nullptr || plan.plain_count;
    plan.state = counted ? count_items_++ : call_items_++;
  }
}

bool GroupStream::grow_plain_count(const AggregatePlan& plan, std::size_t a, std::uint32_t group,
                                   const Row* row, ChainMatcher* matcher) {
  std::int64_t& count = counts_[group * count_items_ + plan.state];
  if (matcher != nullptr && plan.compiled->root_record(*matcher).kind != StoredEntity::Kind::None) {
    ++count;
    return true;
  }
  if (plan.integer_form.on) {
    const std::optional<std::int64_t> integer = row != nullptr
                                                    ? plan.compiled->integer_value(*row)
                                                    : plan.compiled->integer_value(*matcher);
    if (integer) {
      ++count;
      return true;
    }
  }
  auto value =
      row != nullptr ? plan.compiled->evaluate_view(*row) : plan.compiled->evaluate_view(*matcher);
  if (!value) {
    fail(group, a, std::move(value.error()));
    return false;
  }
  if (!(*value)->is_null()) ++count;
  return true;
}

void GroupStream::leave_records_unmade(std::span<const std::string> columns) {
  if (projection_.distinct) return;
  unmade_.assign(grouping_.size(), false);
  for (std::size_t i = 0; i < grouping_.size(); ++i) {
    unmade_[i] =
        std::ranges::find(columns, projection_item_name(items_[grouping_[i]])) != columns.end();
  }
}

void GroupStream::plan_column_reads(const std::string& variable) {
  std::vector<const ast::Expression*> keys;
  for (std::size_t item : grouping_) keys.push_back(&items_[item].expression);
  std::vector<ColumnAggregate::OperandShape> operands;
  for (const AggregatePlan& plan : aggregates_) {
    const std::optional<ColumnAggregate::OperandShape> operand =
        ColumnAggregate::operand_of(*plan.node, variable);
    if (!operand) return;
    operands.push_back(*operand);
    operand_states_.push_back(plan.state);
  }
  column_reads_ = ColumnAggregate::plan(runtime_, base_, variable, keys, operands);
  if (!column_reads_) return;
  column_variable_ = variable;
  sink_.table = &table_;
  sink_.counts = &counts_;
  sink_.count_items = count_items_;
  sink_.accumulators = &accumulators_;
  sink_.call_items = call_items_;
  sink_.states = operand_states_;
  sink_.failed_at = &failed_at_;
  sink_.made = [this](std::uint32_t group) { make_accumulators(group); };
  sink_.fail = [this](std::uint32_t group, std::size_t a, QueryError error) {
    fail(group, a, std::move(error));
  };
}

void GroupStream::settle_column_reads(const ChainMatcher& matcher) {
  column_reads_settled_ = true;
  if (!column_reads_) return;
  const std::size_t column = matcher.schema()->find(column_variable_);
  if (column == ColumnSchema::kNoColumn || !matcher.column_is_found_start(column)) {
    column_reads_.reset();
  }
}

std::size_t GroupStream::next_shown(const ChainMatcher::StartRun& run, std::size_t from) {
  // The first match goes the general road, which settles what the column reads may do, and
  // the scope takes its row; after a grouping error nothing is fed.
  if (!column_reads_ || !column_reads_settled_ || grouping_error_ || interrupted_) return from;
  const Proceed proceed = [this] {
    auto polled = runtime_.poll_interrupt();
    if (!polled) interrupted_ = std::move(polled.error());
    return polled.has_value();
  };
  if (!column_reads_->take_columns(runtime_.storage(), run, proceed)) return from;
  return column_reads_->feed(run, from, sink_);
}

GroupStream::ReadValue GroupStream::read_value(const Row* row, ChainMatcher* matcher,
                                               std::size_t slot) {
  if (row != nullptr) return {{}, row->values[slot]};
  const StoredEntity stored = matcher->stored_column(slot);
  if (stored.kind != StoredEntity::Kind::None) return {stored, Value()};
  return {{}, matcher->column_value(slot)};
}

bool GroupStream::same_as_last(const Row* row, ChainMatcher* matcher, std::size_t i) const {
  const ReadValue& last = last_read_[i];
  const std::size_t slot = read_slots_[i];
  if (row != nullptr)
    return last.stored.kind == StoredEntity::Kind::None &&
           same_value(row->values[slot], last.value);
  const StoredEntity stored = matcher->stored_column(slot);
  if (stored.kind != last.stored.kind) return false;
  if (stored.kind != StoredEntity::Kind::None) return stored.id == last.stored.id;
  return same_value(matcher->column_value(slot), last.value);
}

std::optional<std::uint32_t> GroupStream::group_of(const Row* row, ChainMatcher* matcher) {
  if (reuse_group_) {
    const SchemaPtr& schema = row != nullptr ? row->schema : matcher->schema();
    if (schema.get() != read_for_) {
      // Names the rows lack resolve beneath them, the same for every row: not compared.
      read_for_ = schema.get();
      read_slots_.clear();
      for (const std::string& name : read_) {
        const std::size_t slot = schema->find(name);
        if (slot != ColumnSchema::kNoColumn) read_slots_.push_back(slot);
      }
      last_group_.reset();
    }
    bool same = last_group_.has_value();
    for (std::size_t i = 0; i < read_slots_.size() && same; ++i) {
      same = same_as_last(row, matcher, i);
    }
    if (same) {
      ++reuse_hits_;
      return last_group_;
    }
    // Rows that rarely repeat their inputs are not worth comparing.
    if (++reuse_misses_ >= 64 && reuse_hits_ * 8 < reuse_misses_) reuse_group_ = false;
  }
  bool made = false;
  std::uint32_t group = 0;
  // A key of one Integer is looked up as the integer, with no key built, and computed without
  // a value where the item's form allows.
  std::optional<std::int64_t> integer;
  if (integer_key_.on) {
    integer = row != nullptr ? grouping_forms_.front()->integer_value(*row)
                             : grouping_forms_.front()->integer_value(*matcher);
    integer_key_.record(integer.has_value());
  }
  if (integer) {
    group = table_.find_or_add_integer(*integer, made);
  } else if (const std::optional<std::uint32_t> found = general_group(row, matcher, made)) {
    group = *found;
  } else {
    return std::nullopt;
  }
  if (made) make_accumulators(group);
  if (reuse_group_) {
    last_read_.resize(read_slots_.size());
    for (std::size_t i = 0; i < read_slots_.size(); ++i) {
      last_read_[i] = read_value(row, matcher, read_slots_[i]);
    }
    last_group_ = group;
  }
  return group;
}

// The null a key part of a null entry points to.
const Value& null_value() {
  static const Value null;
  return null;
}

// The key part of a stored entry read in place (null, an Integer, a text, a boxed value); none
// for one whose part must be made from its value.
std::optional<KeyPart> stored_entry_part(const StoredProperty& entry) {
  switch (entry.tag()) {
    case PropertyTag::Null:
      return KeyPart::of(null_value());
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      return KeyPart::of_integer(entry.integer());
    case PropertyTag::Text:
      return KeyPart::of_text(entry.text());
    case PropertyTag::Boxed:
      return KeyPart::of(entry.boxed());
    default:
      return std::nullopt;
  }
}

// The part of the key item `item` gives over the match `matcher` is visiting, read from the
// store where the item is a stored record or a plain property of one; none when it must be
// evaluated.
std::optional<KeyPart> stored_part(RowExpression& item, ChainMatcher& matcher) {
  const StoredEntity record = item.root_record(matcher);
  if (record.kind == StoredEntity::Kind::Node) {
    return KeyPart::of_record(KeyPart::Kind::Node, record.id);
  }
  if (record.kind == StoredEntity::Kind::Relationship) {
    return KeyPart::of_record(KeyPart::Kind::Relationship, record.id);
  }
  std::optional<StoredProperty> entry;
  if (!item.root_entry(matcher, entry)) return std::nullopt;
  if (!entry) return KeyPart::of(null_value());
  return stored_entry_part(*entry);
}

// The group of the row by its key's parts, or none after a grouping error. Over a match, a
// key of stored records and their plain properties is found without a value made; the
// values are made for a new group only.
std::optional<std::uint32_t> GroupStream::general_group(const Row* row, ChainMatcher* matcher,
                                                        bool& made) {
  parts_.clear();
  evaluated_.resize(grouping_forms_.size());
  for (std::size_t i = 0; i < grouping_forms_.size(); ++i) {
    RowExpression& item = *grouping_forms_[i];
    if (matcher != nullptr) {
      if (const std::optional<KeyPart> part = stored_part(item, *matcher)) {
        parts_.push_back(*part);
        continue;
      }
    }
    auto value = row != nullptr ? item.evaluate_view(*row) : item.evaluate_view(*matcher);
    if (!value) {
      grouping_error_ = std::move(value.error());
      return std::nullopt;
    }
    // A view lasts until its form evaluates again: the key keeps its own copy.
    evaluated_[i] = **value;
    // A record a row holds, where its value is left unmade, is kept by its id as a stored one
    // is: within one table an item gives one value per record (the store does not change
    // while it fills, and a variable bound outside has one value throughout).
    const std::optional<KeyPart> record =
        unmade_.empty() || !unmade_[i] ? std::nullopt : KeyPart::of_record_value(evaluated_[i]);
    parts_.push_back(record ? *record : KeyPart::of(evaluated_[i]));
  }
  std::optional<QueryError> failure;
  const std::uint32_t group = table_.find_or_add(parts_, made, [&](std::size_t i) -> Value {
    const KeyPart& part = parts_[i];
    if (part.kind != KeyPart::Kind::Node && part.kind != KeyPart::Kind::Relationship) {
      return part.scalar_value();
    }
    if (!unmade_.empty() && unmade_[i]) return Value();  // nothing reads it: its id is held
    // The record's value, as the item gives it over this match.
    auto value = grouping_forms_[i]->evaluate_view(*matcher);
    if (!value) {
      failure = std::move(value.error());
      return Value();
    }
    return **value;
  });
  if (failure) {
    grouping_error_ = std::move(*failure);
    return std::nullopt;
  }
  return group;
}

// The accumulator of one aggregate call for a new group: the operands after the first are
// evaluated once per group, with no row bound.
Result<AggregateAccumulator> accumulator_for(ExpressionEvaluator& evaluator,
                                             const AggregatePlan& plan, const Frame& base) {
  if (plan.kind && plan.call->arguments.size() <= 1) {
    return create_accumulator(*plan.kind, plan.call->distinct, {});
  }
  std::vector<Value> extra;
  for (std::size_t i = 1; i < plan.call->arguments.size(); ++i) {
    auto value = evaluator.evaluate(plan.call->arguments[i], base);
    if (!value) return std::unexpected(std::move(value.error()));
    extra.push_back(std::move(*value));
  }
  return create_accumulator(plan.name, plan.call->distinct, extra);
}

void GroupStream::make_accumulators(std::uint32_t group) {
  counts_.resize(counts_.size() + count_items_, 0);
  accumulators_.add_group(call_items_);
  for (std::size_t a = 0; a < aggregates_.size(); ++a) {
    const AggregatePlan& plan = aggregates_[a];
    if (plan.call == nullptr || plan.plain_count || past_failure(group, a)) continue;
    Result<AggregateAccumulator> made = accumulator_for(runtime_.evaluator(), plan, base_);
    if (made) {
      accumulators_.of(group)[plan.state].emplace(std::move(*made));
    } else {
      fail(group, a, std::move(made.error()));
    }
  }
}

void GroupStream::fail(std::uint32_t group, std::size_t a, QueryError error) {
  if (!aggregates_[a].plain_count) accumulators_.of(group)[aggregates_[a].state].reset();
  if (past_failure(group, a)) return;
  failed_at_ = std::pair(group, a);
  aggregate_error_ = std::move(error);
}

bool GroupStream::reads_matches() const {
  for (std::size_t item : grouping_) {
    if (!compiles_fully(items_[item].expression)) return false;
  }
  for (const AggregatePlan& plan : aggregates_) {
    if (plan.call != nullptr && !plan.call->arguments.empty() &&
        !compiles_fully(plan.call->arguments.front())) {
      return false;
    }
  }
  return true;
}

bool GroupStream::accumulate(const Row* row, ChainMatcher* matcher) {
  if (grouping_error_) return false;
  if (!column_reads_settled_ && matcher != nullptr) settle_column_reads(*matcher);
  any_row_ = true;
  const std::optional<std::uint32_t> group = group_of(row, matcher);
  if (!group) return false;
  std::int64_t* const counts = counts_.data() + *group * count_items_;
  std::optional<AggregateAccumulator>* const accumulators = accumulators_.of(*group);
  const std::uint64_t fed = ++rows_fed_;
  for (std::size_t a = 0; a < aggregates_.size(); ++a) {
    AggregatePlan& plan = aggregates_[a];
    if (plan.call == nullptr) {
      ++counts[plan.state];
      continue;
    }
    if (plan.plain_count) {
      if (!past_failure(*group, a)) grow_plain_count(plan, a, *group, row, matcher);
      continue;
    }
    std::optional<AggregateAccumulator>& accumulator = accumulators[plan.state];
    if (!accumulator || past_failure(*group, a)) continue;
    if (plan.compiled == nullptr) {
      if (auto added = accumulator->add_integer(1); !added) {
        fail(*group, a, std::move(added.error()));
      }
      continue;
    }
    if (plan.counts_presence && matcher != nullptr &&
        plan.compiled->root_record(*matcher).kind != StoredEntity::Kind::None) {
      if (auto added = accumulator->add_integer(1); !added) {
        fail(*group, a, std::move(added.error()));
      }
      continue;
    }
    if (plan.counts_distinct_records && matcher != nullptr) {
      const StoredEntity record = plan.compiled->root_record(*matcher);
      if (record.kind != StoredEntity::Kind::None) {
        accumulator->add_record(record.kind == StoredEntity::Kind::Relationship, record.id,
                                record_values_);
        continue;
      }
    }
    if (plan.shares_operand_of != AggregatePlan::kNoShare) {
      // The same property of the same match: the earlier aggregate's integer, where it read one.
      const AggregatePlan& source = aggregates_[plan.shares_operand_of];
      if (source.integer_row == fed) {
        if (auto added = accumulator->add_integer(source.integer); !added) {
          fail(*group, a, std::move(added.error()));
        }
        continue;
      }
    }
    if (plan.integer_form.on) {
      const std::optional<std::int64_t> integer = row != nullptr
                                                      ? plan.compiled->integer_value(*row)
                                                      : plan.compiled->integer_value(*matcher);
      plan.integer_form.record(integer.has_value());
      if (integer) {
        plan.integer_row = fed;
        plan.integer = *integer;
        if (auto added = accumulator->add_integer(*integer); !added) {
          fail(*group, a, std::move(added.error()));
        }
        continue;
      }
    }
    auto value = row != nullptr ? plan.compiled->evaluate_view(*row)
                                : plan.compiled->evaluate_view(*matcher);
    if (!value) {
      fail(*group, a, std::move(value.error()));
      continue;
    }
    if (const std::int64_t* integer = (*value)->as_integer()) {
      if (auto added = accumulator->add_integer(*integer); !added) {
        fail(*group, a, std::move(added.error()));
      }
    } else if (auto added = accumulator->add(**value); !added) {
      fail(*group, a, std::move(added.error()));
    }
  }
  return true;
}

// Each aggregate is fed the start's matches in their order, as add_match feeds them one by one,
// so the sums, the kept values and the first failure in (group, aggregate) order are the same.
bool GroupStream::add_start_matches(ChainMatcher& matcher,
                                    const std::vector<StartAggregate>& aggregates,
                                    std::size_t matches,
                                    std::span<const StoredProperty> far_entries) {
  if (grouping_error_) return false;
  any_row_ = true;
  const std::optional<std::uint32_t> group = group_of(nullptr, &matcher);
  if (!group) return false;
  std::int64_t* const counts = counts_.data() + *group * count_items_;
  std::optional<AggregateAccumulator>* const accumulators = accumulators_.of(*group);
  if (matches == 0) {
    // The padded row: count(*) and a count of the start count it; every other operand reads
    // a null of the hop.
    for (std::size_t a = 0; a < aggregates_.size(); ++a) {
      const AggregatePlan& plan = aggregates_[a];
      const StartAggregate& aggregate = aggregates[a];
      if (aggregate.kind != StartAggregate::Kind::Matches || !aggregate.counts_padded_row) continue;
      if (plan.call == nullptr || plan.plain_count) {
        ++counts[plan.state];
        continue;
      }
      std::optional<AggregateAccumulator>& accumulator = accumulators[plan.state];
      if (!accumulator || past_failure(*group, a)) continue;
      if (Result<void> added = accumulator->add_integer(1); !added) {
        fail(*group, a, std::move(added.error()));
      }
    }
    return true;
  }
  const std::size_t keys = far_entries.size() / matches;
  std::size_t key = 0;
  for (std::size_t a = 0; a < aggregates_.size(); ++a) {
    const AggregatePlan& plan = aggregates_[a];
    const bool far_property = aggregates[a].kind == StartAggregate::Kind::FarProperty;
    const std::size_t at = far_property ? key++ : 0;
    if (plan.call == nullptr || (plan.plain_count && !far_property)) {
      counts[plan.state] += static_cast<std::int64_t>(matches);
      continue;
    }
    if (plan.plain_count) {
      for (std::size_t m = 0; m < matches; ++m) {
        counts[plan.state] += far_entries[m * keys + at].tag() != PropertyTag::Null;
      }
      continue;
    }
    std::optional<AggregateAccumulator>& accumulator = accumulators[plan.state];
    if (!accumulator || past_failure(*group, a)) continue;
    // count(v) of a variable every match binds grows by their number at once.
    if (!far_property && accumulator->add_count(matches)) continue;
    for (std::size_t m = 0; m < matches; ++m) {
      Result<void> added;
      if (!far_property) {
        added = accumulator->add_integer(1);
      } else if (const StoredProperty& entry = far_entries[m * keys + at];
                 entry.tag() == PropertyTag::Null) {
        continue;  // null is ignored by every aggregate
      } else if (entry.tag() >= PropertyTag::Int8 && entry.tag() <= PropertyTag::Int64) {
        added = accumulator->add_integer(entry.integer());
      } else {
        added = accumulator->add(entry.value());
      }
      if (!added) {
        fail(*group, a, std::move(added.error()));
        break;
      }
    }
  }
  return true;
}

// The key part of a stored entry, as stored_part reads it over a match; `held` keeps the value
// of an entry the part must see as a value.
KeyPart entry_part(const StoredProperty& entry, Value& held) {
  if (const std::optional<KeyPart> part = stored_entry_part(entry)) return *part;
  held = entry.value();
  return KeyPart::of(held);
}

// Every match's group first, in match order (a new group's accumulators made as add_match
// makes them), then each aggregate fed the run's matches. Where the answer cannot depend on
// the order its values come in (a count, or a sum, avg, min or max without DISTINCT of a
// property that reads only Integers and nulls over the run), each group of the run takes the
// fold of its matches at once (project/hop_folds.h); any other aggregate is fed in match
// order, a stretch of matches of one group at a time. Each accumulator takes what add_match
// would give it, and a failure is kept by its (group, aggregate) whenever it comes, so the
// first in that order is the one reported.
bool GroupStream::add_hop_run(const HopItems& items, const HopRun& run) {
  if (grouping_error_) return false;
  const std::size_t matches = run.matches;
  if (matches == 0) return true;
  if (!deferral_planned_ && table_.size() == 0) plan_deferred_records(items);
  deferral_planned_ = true;
  any_row_ = true;
  hop_groups_.resize(matches);
  const bool one_group = items.keys.empty();
  hop_seen_records_.resize(aggregates_.size());
  if (one_group) {
    if (table_.size() == 0) {
      bool made = false;
      table_.find_or_add(std::span<const KeyPart>(), made, [](std::size_t) { return Value(); });
      make_accumulators(0);
    }
    std::ranges::fill(hop_groups_, 0u);
    hop_run_groups_.assign(1, 0);
    hop_group_rows_.assign(1, matches);
  } else {
    file_hop_groups(items, run);
    number_hop_run_groups();
  }
  const std::uint32_t* const local = one_group ? nullptr : hop_local_groups_.data();
  const std::size_t groups = hop_run_groups_.size();
  // Each property a folding aggregate reads is folded once for every aggregate of it.
  hop_fold_state_.assign(items.properties.size(), 0);
  hop_folds_.resize(items.properties.size() * groups);
  bool stretches_found = false;
  for (std::size_t a = 0; a < aggregates_.size(); ++a) {
    const AggregatePlan& plan = aggregates_[a];
    const HopRead& read = items.aggregates[a];
    if (plan.call == nullptr) {
      for (std::size_t g = 0; g < groups; ++g) {
        counts_[hop_run_groups_[g] * count_items_ + plan.state] +=
            static_cast<std::int64_t>(hop_group_rows_[g]);
      }
      continue;
    }
    if (read.kind == HopRead::Kind::Record && plan.counts_presence) {
      // A record is never null: each match counts one.
      for (std::size_t g = 0; g < groups; ++g) {
        const std::uint32_t group = hop_run_groups_[g];
        if (plan.plain_count) {
          counts_[group * count_items_ + plan.state] +=
              static_cast<std::int64_t>(hop_group_rows_[g]);
          continue;
        }
        std::optional<AggregateAccumulator>& held = accumulators_.of(group)[plan.state];
        if (held && !past_failure(group, a)) held->add_count(hop_group_rows_[g]);
      }
      continue;
    }
    if (read.kind == HopRead::Kind::Property && plan.hop_fold != AggregatePlan::HopFold::None) {
      std::uint8_t& state = hop_fold_state_[read.at];
      IntegerFold* const folds = hop_folds_.data() + read.at * groups;
      if (state == 0) {
        std::fill(folds, folds + groups, IntegerFold{});
        state =
            fold_integers(run.entries.data() + read.at * run.stride, matches, local, folds) ? 1 : 2;
      }
      if (state == 1) {
        for (std::size_t g = 0; g < groups; ++g) feed_hop_fold(items, run, a, g, folds[g]);
        continue;
      }
    }
    if (!stretches_found) {
      stretches_found = true;
      hop_stretch_ends_.clear();
      for (std::size_t m = 1; m < matches; ++m) {
        if (hop_groups_[m] != hop_groups_[m - 1]) hop_stretch_ends_.push_back(m);
      }
      hop_stretch_ends_.push_back(matches);
    }
    std::size_t from = 0;
    for (std::size_t to : hop_stretch_ends_) {
      feed_hop_stretch(items, run, a, hop_groups_[from], from, to);
      from = to;
    }
  }
  return true;
}

// Making a node's or relationship's value costs more than the rest of its group's row: a LIMIT
// keeps few rows, and a record no sort key reads waits for the rows kept. The records come
// from the store, which does not change while the statement reads, so the value made then is
// the one the match would have given.
void GroupStream::plan_deferred_records(const HopItems& items) {
  if (!projection_.limit || projection_.distinct || !composites_.empty()) return;
  std::vector<std::string> sorted;
  if (projection_.order_by) {
    for (const ast::OrderItem& key : *projection_.order_by) {
      if (!collect_read_names(key.expression, sorted, ReadWalk::WithCalls)) return;
    }
  }
  for (std::string& name : sorted) name = name.substr(0, name.find('.'));
  const auto is_sorted = [&](const std::string& name) {
    return std::ranges::find(sorted, name) != sorted.end();
  };
  deferred_.assign(grouping_.size(), false);
  for (std::size_t k = 0; k < grouping_.size(); ++k) {
    // A record no later clause reads stays unmade (leave_records_unmade).
    if (items.keys[k].kind != HopRead::Kind::Record || (!unmade_.empty() && unmade_[k])) continue;
    const ast::ProjectionItem& item = items_[grouping_[k]];
    const auto* variable = without_brackets(item.expression).as<ast::Variable>();
    if (variable == nullptr || is_sorted(variable->name) || is_sorted(projection_item_name(item))) {
      continue;
    }
    deferred_[k] = true;
    if (unmade_.empty()) unmade_.assign(grouping_.size(), false);
    unmade_[k] = true;
  }
}

void GroupStream::make_deferred_records(std::vector<Row>& rows,
                                        std::span<const std::uint32_t> sources) {
  for (std::size_t k = 0; k < deferred_.size(); ++k) {
    if (!deferred_[k]) continue;
    const std::string name = projection_item_name(items_[grouping_[k]]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::uint32_t g = group_order_.empty() ? sources[r] : group_order_[sources[r]];
      const std::optional<KeyPart> record = table_.record_part(g, k);
      const std::size_t column = rows[r].schema->find(name);
      if (!record || column == ColumnSchema::kNoColumn) continue;
      rows[r].values[column] = record->kind == KeyPart::Kind::Node
                                   ? record_values_.node(record->id)
                                   : record_values_.relationship(record->id);
    }
  }
}

// A counting sort by walk position: stable, so the groups of one node keep their order.
bool GroupStream::order_groups_by_walk(std::size_t key, std::span<const std::string> labels) {
  const std::size_t groups = table_.size();
  std::vector<NodeId> nodes(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    const std::optional<std::uint64_t> id = table_.node_id(g, key);
    if (!id) return false;
    nodes[g] = *id;
  }
  const GraphStorage& storage = runtime_.storage();
  const std::vector<std::uint64_t> positions = storage.walk_positions(labels, nodes);
  const std::uint64_t bound = storage.walk_position_bound(labels);
  std::vector<std::uint32_t> first(bound + 1, 0);
  for (const std::uint64_t position : positions) {
    if (position >= bound) return false;  // a node the walk does not meet
    ++first[position + 1];
  }
  for (std::uint64_t p = 1; p <= bound; ++p) first[p] += first[p - 1];
  group_order_.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    group_order_[first[positions[g]]++] = static_cast<std::uint32_t>(g);
  }
  return true;
}

void GroupStream::number_hop_run_groups() {
  const std::size_t matches = hop_groups_.size();
  hop_local_groups_.resize(matches);
  hop_run_groups_.clear();
  hop_group_rows_.clear();
  if (hop_local_of_group_.size() < table_.size()) hop_local_of_group_.resize(table_.size(), 0);
  for (std::size_t m = 0; m < matches; ++m) {
    std::uint32_t& local = hop_local_of_group_[hop_groups_[m]];
    if (local == 0) {
      hop_run_groups_.push_back(hop_groups_[m]);
      hop_group_rows_.push_back(0);
      local = static_cast<std::uint32_t>(hop_run_groups_.size());
    }
    hop_local_groups_[m] = local - 1;
    ++hop_group_rows_[local - 1];
  }
  for (std::uint32_t group : hop_run_groups_) hop_local_of_group_[group] = 0;
}

void GroupStream::feed_hop_fold(const HopItems& items, const HopRun& run, std::size_t a,
                                std::size_t local, const IntegerFold& fold) {
  if (fold.values == 0) return;  // nulls alone: every aggregate passes over them
  const AggregatePlan& plan = aggregates_[a];
  const std::uint32_t group = hop_run_groups_[local];
  if (plan.plain_count) {
    counts_[group * count_items_ + plan.state] += static_cast<std::int64_t>(fold.values);
    return;
  }
  std::optional<AggregateAccumulator>& held = accumulators_.of(group)[plan.state];
  if (!held || past_failure(group, a)) return;
  AggregateAccumulator& accumulator = *held;
  Result<void> added;
  switch (plan.hop_fold) {
    case AggregatePlan::HopFold::Count:
      accumulator.add_count(fold.values);
      return;
    case AggregatePlan::HopFold::Sum: {
      if (accumulator.add_integer_sum(fold.sum, fold.values)) return;
      // A sum that holds a Float adds each Integer to it in match order.
      const StoredProperty* entries = run.entries.data() + items.aggregates[a].at * run.stride;
      const bool one_group = hop_run_groups_.size() == 1;
      for (std::size_t m = 0; m < run.matches; ++m) {
        if ((!one_group && hop_local_groups_[m] != local) ||
            entries[m].tag() == PropertyTag::Null) {
          continue;
        }
        if (added = accumulator.add_integer(entries[m].integer()); !added) break;
      }
      break;
    }
    case AggregatePlan::HopFold::Min:
      added = accumulator.add_integer(fold.least);
      break;
    case AggregatePlan::HopFold::Max:
      added = accumulator.add_integer(fold.most);
      break;
    case AggregatePlan::HopFold::None:
      return;
  }
  if (!added) fail(group, a, std::move(added.error()));
}

void GroupStream::file_hop_groups(const HopItems& items, const HopRun& run) {
  const std::size_t matches = run.matches;
  // The previous match's key, when of one Integer, and its group.
  std::optional<std::int64_t> last;
  std::uint32_t last_group = 0;
  parts_.resize(items.keys.size());
  evaluated_.resize(items.keys.size());
  // A key of one property: an Integer entry is its key part, no part made.
  const StoredProperty* const lone_property =
      items.keys.size() == 1 && items.keys[0].kind == HopRead::Kind::Property
          ? run.entries.data() + items.keys[0].at * run.stride
          : nullptr;
  // A key the start decides is filed by the start's id, found again without its parts.
  const std::uint64_t* const start_ids =
      items.keys_of_start ? run.ids.data() + items.keys[*items.start_key].at * run.stride : nullptr;
  for (std::size_t m = 0; m < matches; ++m) {
    if (start_ids != nullptr) {
      if (const std::optional<std::uint32_t> known = table_.group_of_node(start_ids[m])) {
        hop_groups_[m] = *known;
        continue;
      }
    }
    bool plain = true;
    if (lone_property != nullptr && is_integer_tag(lone_property[m].tag())) {
      parts_[0] = KeyPart::of_integer(lone_property[m].integer());
    } else {
      for (std::size_t k = 0; k < items.keys.size(); ++k) {
        const HopRead& read = items.keys[k];
        if (read.kind == HopRead::Kind::Record) {
          parts_[k] = KeyPart::of_record(items.records[read.at] == HopEnd::Relationship
                                             ? KeyPart::Kind::Relationship
                                             : KeyPart::Kind::Node,
                                         run.ids[read.at * run.stride + m]);
        } else {
          parts_[k] = entry_part(run.entries[read.at * run.stride + m], evaluated_[k]);
        }
        plain = plain && parts_[k].kind == KeyPart::Kind::Integer;
      }
    }
    // Consecutive matches of one start often share a key of one Integer; keys of one Integer
    // near the first one met are found again by their offset from it.
    const bool one_integer = plain && parts_.size() == 1;
    if (one_integer && last == parts_[0].integer) {
      hop_groups_[m] = last_group;
      continue;
    }
    std::uint32_t* near = nullptr;
    if (one_integer) {
      const auto number = static_cast<std::uint64_t>(parts_[0].integer);
      if (hop_near_groups_.empty()) {
        hop_near_groups_.assign(kHopNearKeys, 0);
        hop_near_base_ = number - kHopNearKeys / 2;
      }
      if (const std::uint64_t offset = number - hop_near_base_; offset < kHopNearKeys) {
        near = &hop_near_groups_[offset];
        if (*near != 0) {
          hop_groups_[m] = *near - 1;
          last = parts_[0].integer;
          last_group = *near - 1;
          continue;
        }
      }
    }
    bool made = false;
    const auto make = [&](std::size_t i) -> Value {
      const KeyPart& part = parts_[i];
      if (part.kind != KeyPart::Kind::Node && part.kind != KeyPart::Kind::Relationship) {
        return part.scalar_value();
      }
      if (!unmade_.empty() && unmade_[i]) return Value();  // nothing reads it: its id is held
      return part.kind == KeyPart::Kind::Node ? record_values_.node(part.id)
                                              : record_values_.relationship(part.id);
    };
    const std::uint32_t group = start_ids != nullptr
                                    ? table_.find_or_add_of_node(start_ids[m], parts_, made, make)
                                    : table_.find_or_add(parts_, made, make);
    if (made) make_accumulators(group);
    if (near != nullptr) *near = group + 1;
    hop_groups_[m] = group;
    last = one_integer ? std::optional<std::int64_t>(parts_[0].integer) : std::nullopt;
    last_group = group;
  }
}

void GroupStream::feed_hop_stretch(const HopItems& items, const HopRun& run, std::size_t a,
                                   std::uint32_t group, std::size_t from, std::size_t to) {
  const AggregatePlan& plan = aggregates_[a];
  if (plan.call == nullptr) {
    counts_[group * count_items_ + plan.state] += static_cast<std::int64_t>(to - from);
    return;
  }
  if (plan.plain_count) {
    feed_hop_plain_count(items, run, a, group, from, to);
    return;
  }
  std::optional<AggregateAccumulator>& held = accumulators_.of(group)[plan.state];
  if (!held || past_failure(group, a)) return;
  AggregateAccumulator& accumulator = *held;
  // A failure ends the call's accumulator, and the stretch with it.
  const auto fed = [&](Result<void> added) {
    if (added) return true;
    fail(group, a, std::move(added.error()));
    return false;
  };
  const HopRead& read = items.aggregates[a];
  if (read.kind == HopRead::Kind::Record) {
    const std::uint64_t* ids = run.ids.data() + read.at * run.stride;
    if (plan.counts_distinct_records) {
      const bool relationship = items.records[read.at] == HopEnd::Relationship;
      // A record met again adds nothing: with one group, a record met before is told by a bit
      // of its id (the ids below kHopSeenIds), else one met at once (a start's matches come
      // together) is passed over.
      if (items.keys.empty()) {
        std::vector<std::uint64_t>& seen = hop_seen_records_[a];
        for (std::size_t m = from; m < to; ++m) {
          const std::uint64_t id = ids[m];
          if (id < kHopSeenIds) {
            if (id / 64 >= seen.size()) seen.resize(id / 64 + 1 + seen.size() / 2, 0);
            std::uint64_t& word = seen[id / 64];
            const std::uint64_t bit = std::uint64_t{1} << (id % 64);
            if ((word & bit) != 0) continue;
            word |= bit;
          }
          accumulator.add_record(relationship, ids[m], record_values_);
        }
        return;
      }
      for (std::size_t m = from; m < to; ++m) {
        if (m == from || ids[m] != ids[m - 1]) {
          accumulator.add_record(relationship, ids[m], record_values_);
        }
      }
    } else if (!accumulator.add_count(to - from)) {
      for (std::size_t m = from; m < to; ++m) {
        if (!fed(accumulator.add_integer(1))) return;
      }
    }
    return;
  }
  const StoredProperty* entries = run.entries.data() + read.at * run.stride;
  const auto is_integer = [](PropertyTag tag) {
    return tag >= PropertyTag::Int8 && tag <= PropertyTag::Int64;
  };
  if (plan.hop_fold == AggregatePlan::HopFold::Count) {
    std::uint64_t present = 0;
    for (std::size_t m = from; m < to; ++m) present += entries[m].tag() != PropertyTag::Null;
    accumulator.add_count(present);
    return;
  }
  if (plan.hop_fold == AggregatePlan::HopFold::Sum) {
    // A stretch of Integers is added up exactly, then fed as one sum; from the first value of
    // another kind on, one by one.
    __int128 sum = 0;
    std::uint64_t values = 0;
    std::size_t m = from;
    for (; m < to; ++m) {
      const PropertyTag tag = entries[m].tag();
      if (tag == PropertyTag::Null) continue;
      if (!is_integer(tag)) break;
      sum += entries[m].integer();
      ++values;
    }
    if (!accumulator.add_integer_sum(sum, values)) {
      m = from;  // nothing was fed
    }
    for (; m < to; ++m) {
      const StoredProperty& entry = entries[m];
      if (entry.tag() == PropertyTag::Null) continue;
      if (!fed(is_integer(entry.tag()) ? accumulator.add_integer(entry.integer())
                                       : accumulator.add(entry.value()))) {
        return;
      }
    }
    return;
  }
  if (plan.hop_fold == AggregatePlan::HopFold::None) {
    for (std::size_t m = from; m < to; ++m) {
      const StoredProperty& entry = entries[m];
      if (entry.tag() == PropertyTag::Null) continue;  // null is ignored by every aggregate
      if (!fed(is_integer(entry.tag()) ? accumulator.add_integer(entry.integer())
                                       : accumulator.add(entry.value()))) {
        return;
      }
    }
    return;
  }
  // A min or max fed a stretch of Integers takes their extreme alone: equal Integers are the
  // same value, so the one it keeps is the same.
  const bool lowest = plan.hop_fold == AggregatePlan::HopFold::Min;
  bool holds_best = false;
  std::int64_t best = 0;
  for (std::size_t m = from; m < to; ++m) {
    const StoredProperty& entry = entries[m];
    if (entry.tag() == PropertyTag::Null) continue;
    if (is_integer(entry.tag())) {
      const std::int64_t number = entry.integer();
      best = !holds_best ? number : lowest ? std::min(best, number) : std::max(best, number);
      holds_best = true;
      continue;
    }
    if (holds_best && !fed(accumulator.add_integer(best))) return;
    holds_best = false;
    if (!fed(accumulator.add(entry.value()))) return;
  }
  if (holds_best) fed(accumulator.add_integer(best));
}

// A plain count over a stretch: a record is never null, a stored entry counts unless null.
void GroupStream::feed_hop_plain_count(const HopItems& items, const HopRun& run, std::size_t a,
                                       std::uint32_t group, std::size_t from, std::size_t to) {
  const AggregatePlan& plan = aggregates_[a];
  std::int64_t& count = counts_[group * count_items_ + plan.state];
  const HopRead& read = items.aggregates[a];
  if (read.kind == HopRead::Kind::Record) {
    count += static_cast<std::int64_t>(to - from);
    return;
  }
  const StoredProperty* entries = run.entries.data() + read.at * run.stride;
  for (std::size_t m = from; m < to; ++m) count += entries[m].tag() != PropertyTag::Null;
}

Result<std::vector<Row>> GroupStream::finish(std::vector<std::uint32_t>*) {
  if (interrupted_) return std::unexpected(std::move(*interrupted_));
  if (grouping_error_) return std::unexpected(std::move(*grouping_error_));
  if (setup_error_) return std::unexpected(std::move(*setup_error_));
  // Without grouping items, no rows still make one group.
  if (!any_row_ && grouping_.empty()) {
    key_.clear();
    bool made = false;
    table_.find_or_add(key_, made);
    make_accumulators(0);
  }

  // Grouping items first, then aggregates, each inserted by name.
  std::vector<std::string> names;
  std::vector<std::size_t> slot_of_item(items_.size());
  for (std::size_t item : grouping_) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items_[item]));
  }
  for (const AggregatePlan& plan : aggregates_) {
    slot_of_item[plan.item] = slot_of_column(names, projection_item_name(items_[plan.item]));
  }
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));
  const std::size_t width = schema->size();
  const std::size_t groups = table_.size();
  // Sort keys that are the rows' own columns are read there; any other is added to each row.
  std::optional<std::vector<GroupSortKey>> column_order;
  if (projection_.order_by) {
    std::vector<GroupColumn> held(width);
    for (std::size_t c = 0; c < width; ++c) held[c] = GroupColumn{false, c};
    column_order = group_sort_keys(projection_, *schema, held);
  }
  // Under an ORDER BY ... LIMIT of columns, every group's columns come first, so that the
  // window chooses the groups it keeps before any row is made.
  const bool chooses = column_order && projection_.limit;
  ColumnsLease lease;
  std::vector<Value>& columns = lease.values();
  columns.resize(chooses ? groups * width : 0);
  std::vector<Row> output;
  if (!chooses) output.reserve(groups);
  for (std::uint32_t i = 0; i < groups; ++i) {
    const std::uint32_t g = group_order_.empty() ? i : group_order_[i];
    // Millions of groups take a while to become rows: each is a step of the statement.
    if (auto polled = runtime_.poll_interrupt(); !polled) return std::unexpected(polled.error());
    Value* values = nullptr;
    if (chooses) {
      values = columns.data() + std::size_t{i} * width;
    } else {
      Row& row = output.emplace_back(Row{schema, {}});
      // Room for the sort keys the rows take next.
      row.values.reserve(width + (projection_.order_by ? projection_.order_by->size() : 0));
      row.values.resize(width);
      values = row.values.data();
    }
    const std::span<const Value> key = table_.key(g);
    for (std::size_t k = 0; k < grouping_.size(); ++k) {
      values[slot_of_item[grouping_[k]]] = key[k];
    }
    for (std::size_t a = 0; a < aggregates_.size(); ++a) {
      const AggregatePlan& plan = aggregates_[a];
      Value& out = values[slot_of_item[plan.item]];
      // The first failure in group and item order wins, whether a value failed to feed, a
      // sum failed to finish or a composite item failed around its calls, as when each
      // group's items are evaluated in turn.
      if (plan.composite != AggregatePlan::kNoComposite) {
        const CompositeItem& composite = composites_[plan.composite];
        if (composite.first_plan != a) continue;
        auto value = composite_value(composite, g);
        if (!value) return std::unexpected(std::move(value.error()));
        out = std::move(*value);
        continue;
      }
      auto value = finished_value(g, a);
      if (!value) return std::unexpected(std::move(value.error()));
      out = std::move(*value);
    }
  }
  if (aggregate_error_) return std::unexpected(std::move(*aggregate_error_));
  // Nothing after the columns can fail before the window (the sort keys are columns, or are
  // added before it is read below), so evaluating it here changes no answer; it is evaluated
  // once, for the choice and the rows alike.
  const Result<RowWindow> window = evaluate_row_window(runtime_, projection_);
  // Each output row's place among the groups, for the records made after the window.
  const bool defers = std::ranges::find(deferred_, true) != deferred_.end();
  std::vector<std::uint32_t> sources;
  if (chooses) {
    std::optional<std::vector<std::uint32_t>> kept;
    if (const std::optional<std::size_t> needed = window ? window->needed() : std::nullopt;
        window && window->may_select && needed && *needed < groups) {
      auto chosen = first_groups(*column_order, columns, width,
                                 std::vector<std::int64_t>(groups, 0), *needed);
      if (!chosen) return std::unexpected(std::move(chosen.error()));
      kept = std::move(*chosen);
    }
    if (!kept) {
      kept.emplace(groups);
      for (std::uint32_t i = 0; i < groups; ++i) (*kept)[i] = i;
    }
    output.reserve(kept->size());
    for (const std::uint32_t i : *kept) {
      Row& row = output.emplace_back(Row{schema, {}});
      const auto first = columns.begin() + static_cast<std::ptrdiff_t>(std::size_t{i} * width);
      row.values.assign(std::make_move_iterator(first),
                        std::make_move_iterator(first + static_cast<std::ptrdiff_t>(width)));
    }
    sources = std::move(*kept);
  } else if (defers) {
    sources.resize(output.size());
    for (std::uint32_t i = 0; i < sources.size(); ++i) sources[i] = i;
  }
  std::vector<std::size_t> key_columns;
  if (column_order) {
    for (const GroupSortKey& key : *column_order) key_columns.push_back(key.column.key);
  } else if (projection_.order_by) {
    if (auto keyed = add_grouped_sort_keys(runtime_, projection_, output); !keyed) {
      return std::unexpected(std::move(keyed.error()));
    }
  }
  // Each row holds its group's key, and no two groups' keys are alike by the identity a
  // DISTINCT compares rows by: the rows are distinct already. The groups the choice left out
  // are ones the window drops: the stable sort puts those kept in the same order.
  auto rows = finish_projection(projection_, std::move(output), /*distinct=*/false,
                                defers ? &sources : nullptr, window, key_columns);
  if (rows && defers) make_deferred_records(*rows, sources);
  return rows;
}

Result<Value> GroupStream::finished_value(std::uint32_t g, std::size_t a) {
  const AggregatePlan& plan = aggregates_[a];
  if (plan.call != nullptr && past_failure(g, a)) return std::unexpected(*aggregate_error_);
  if (plan.call == nullptr || plan.plain_count) {
    return Value::integer(counts_[g * count_items_ + plan.state]);
  }
  return std::move(*accumulators_.of(g)[plan.state]).finish();
}

// A composite item's calls, each the value its accumulator finished for one group.
class GroupStream::CompositeSource final : public AggregateSource {
 public:
  CompositeSource(GroupStream& stream, const CompositeItem& composite, std::uint32_t group)
      : stream_(stream), composite_(composite), group_(group) {}

  Result<Value> value_of(const ast::Expression& node) override {
    for (std::size_t a = composite_.first_plan; a < composite_.end_plan; ++a) {
      if (stream_.aggregates_[a].node == &node) return stream_.finished_value(group_, a);
    }
    return std::unexpected(QueryError::internal("a composite item's call has no accumulator"));
  }

 private:
  GroupStream& stream_;
  const CompositeItem& composite_;
  std::uint32_t group_;
};

Result<Value> GroupStream::composite_value(const CompositeItem& composite, std::uint32_t g) {
  CompositeSource source(*this, composite, g);
  GroupEvaluator evaluator(runtime_, source);
  // The item reads rows only through its calls (can_stream_groups), so no row is needed.
  static const std::vector<Row> kNoRows;
  return evaluator.evaluate(composite.prepared, GroupView{kNoRows, {}});
}

}  // namespace

bool can_stream_groups(const ast::Projection& projection) {
  if (projection.has_star) return false;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    const ast::Expression& expression = without_brackets(item.expression);
    if (!is_aggregate_expression(expression)) continue;
    if (expression.kind() == ast::ExpressionKind::CountAll) continue;
    const auto* call = expression.as<ast::FunctionCall>();
    if (call == nullptr || !is_aggregate_function(ast::function_full_name(*call))) {
      // More than one call: taken where it reads rows through its calls alone.
      if (!reads_rows_only_through_aggregates(item.expression)) return false;
      continue;
    }
    for (const ast::Expression& argument : call->arguments) {
      if (is_aggregate_expression(argument)) return false;
    }
  }
  return true;
}

// Whether a DISTINCT projection's rows are the groups of its items: nothing aggregates, and
// each ORDER BY key names one of its columns, so rows alike in their columns are alike with
// their keys. A LIMIT without ORDER BY is left to the plain stream, which stops at its rows.
bool groups_distinct_rows(const ast::Projection& projection) {
  if (!projection.distinct || projection.has_star || is_star_only(projection) ||
      is_aggregating_projection(projection) || (projection.limit && !projection.order_by)) {
    return false;
  }
  if (!projection.order_by) return true;
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  return std::ranges::all_of(*projection.order_by, [&](const ast::OrderItem& key) {
    const auto* name = without_brackets(key.expression).as<ast::Variable>();
    return name != nullptr && std::ranges::any_of(items, [&](const ast::ProjectionItem& item) {
             return projection_item_name(item) == name->name;
           });
  });
}

std::unique_ptr<ProjectionStream> make_match_stream(StatementRuntime& runtime,
                                                    const ast::Projection& projection,
                                                    const ast::PatternChain& chain) {
  if (chain.chain.empty() && chain.start.variable && groups_distinct_rows(projection)) {
    auto grouped = std::make_unique<GroupStream>(runtime, projection);
    if (grouped->reads_start_columns(*chain.start.variable)) return grouped;
  }
  return make_projection_stream(runtime, projection, projection.distinct);
}

std::unique_ptr<ProjectionStream> make_group_stream(StatementRuntime& runtime,
                                                    const ast::Projection& projection) {
  return std::make_unique<GroupStream>(runtime, projection);
}

}  // namespace tarn
