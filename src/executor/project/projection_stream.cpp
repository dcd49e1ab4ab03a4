// The plain projection, row by row. Each row's items are evaluated in item order and its sort
// keys over them (a key that fails sorts as null), as the whole-list projection does; what
// differs is only which rows are kept: with ORDER BY and a LIMIT, the rows that can still be
// among the first (a bounded heap by keys, then arrival); with a LIMIT alone, the first rows.
// DISTINCT keeps a row only at its first arrival, found among the rows kept by identity hash
// (runtime/row_identity_set.h), under a LIMIT among those the window can still return.
#include "executor/project/projection_stream.h"

#include <algorithm>
#include <deque>

#include "ast/statement.h"
#include "executor/match/chain_matcher.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/row_expression.h"
#include "executor/project/sort_selection.h"
#include "executor/runtime/row_identity_set.h"
#include "executor/runtime/runtime.h"
#include "result/stable_sort.h"

namespace tarn {
namespace {

// The layout of a projection over rows of one input schema, with the schema the rows get
// before their sort keys and the one they get with them.
struct PlainLayout {
  std::vector<std::size_t> star_columns;  // input columns copied by `*`, in order
  std::vector<std::size_t> item_slots;    // per explicit item
  SchemaPtr schema;                       // without sort keys
  SchemaPtr keyed_schema;                 // with sort keys inserted
  std::vector<std::size_t> key_slots;     // slot of each sort key in keyed_schema
  // Per sort key naming a projected column (`ORDER BY alias`, or an unaliased `v.key`): that
  // column's slot, read directly, as the evaluator would find it first; kNoColumn otherwise.
  std::vector<std::size_t> key_columns;
  bool keys_collide = false;  // an item is named like a sort key column
};

PlainLayout plain_layout(const ast::Projection& projection, const ColumnSchema* input) {
  PlainLayout layout;
  std::vector<std::string> names;
  const bool star = is_star_only(projection) || projection.has_star;
  if (star && input != nullptr) {
    for (std::size_t i = 0; i < input->size(); ++i) {
      if (is_hidden_column(input->names()[i])) continue;
      layout.star_columns.push_back(i);
      names.push_back(input->names()[i]);
    }
  }
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    layout.item_slots.push_back(slot_of_column(names, projection_item_name(item)));
  }
  layout.schema = std::make_shared<const ColumnSchema>(names);
  const std::size_t key_count = projection.order_by ? projection.order_by->size() : 0;
  for (std::size_t i = 0; i < key_count; ++i) {
    const ast::Expression& key = without_brackets((*projection.order_by)[i].expression);
    std::size_t column = ColumnSchema::kNoColumn;
    if (const auto* variable = key.as<ast::Variable>()) {
      column = layout.schema->find(variable->name);
    } else if (const auto* access = key.as<ast::PropertyAccess>()) {
      if (const auto* object = without_brackets(*access->object).as<ast::Variable>()) {
        column = layout.schema->find(object->name + "." + access->key);
      }
    }
    layout.key_columns.push_back(column);
  }
  for (std::size_t i = 0; i < key_count; ++i) {
    const std::size_t before = names.size();
    layout.key_slots.push_back(slot_of_column(names, sort_key_name(i)));
    if (layout.key_slots.back() < before) layout.keys_collide = true;
  }
  layout.keyed_schema =
      key_count == 0 ? layout.schema : std::make_shared<const ColumnSchema>(std::move(names));
  return layout;
}

class PlainStream final : public ProjectionStream {
 public:
  PlainStream(StatementRuntime& runtime, const ast::Projection& projection, bool distinct,
              bool select)
      : runtime_(runtime),
        projection_(projection),
        items_(explicit_items(projection)),
        uses_input_schema_(is_star_only(projection) || projection.has_star),
        key_count_(projection.order_by ? projection.order_by->size() : 0),
        distinct_(distinct),
        select_allowed_(select),
        base_(runtime.scope()),
        keys_(key_count_),
        check_(key_count_) {
    for (const ast::ProjectionItem& item : items_) {
      compiled_items_.emplace_back(item.expression, runtime, base_);
    }
  }

  // The `v.key` a sort key is, when it reads the property of a match's `v` directly: no item
  // is named `v.key`, and none is named `v` unless it is `v` itself. Null otherwise.
  const ast::PropertyAccess* record_key(const ast::Expression& key) const;

  bool add(const Row& row) override { return project(&row, nullptr); }
  bool reads_matches() const override;
  bool add_match(ChainMatcher& matcher) override { return project(nullptr, &matcher); }
  bool passes_over(PropertyEntries entries) override;
  std::size_t next_shown(const ChainMatcher::StartRun& run, std::size_t from) override;
  bool has_all_rows() const override {
    return keep_ == Keep::First && !error_ && kept_.size() + unseen_ >= cap_;
  }
  bool gave_up() const override { return gave_up_; }
  void expect_rows(std::size_t rows) override { expected_rows_ = rows; }
  void take_room(std::vector<Value>&& values) override {
    // Only a selection gives up and has every row fed again.
    if (keep_ == Keep::Best || spare_.capacity() != 0) return;
    values.clear();
    spare_ = std::move(values);
  }
  Result<std::vector<Row>> finish(std::vector<std::uint32_t>* sources) override;

 private:
  enum class Keep : std::uint8_t { Every, First, Best };

  // Projects `row`, or the match `matcher` is visiting.
  bool project(const Row* row, ChainMatcher* matcher);
  // Over matches: how each sort key is read (key_reads_).
  void plan_key_reads(const ChainMatcher& matcher);
  // Over matches with a full selection: whether the match `matcher` is visiting cannot be
  // kept, decided on the stored entries its sort keys read, with nothing it would evaluate
  // able to fail. False whenever the full projection of the match must decide.
  bool outranked(ChainMatcher& matcher);
  // The same over the blocks in outrank_blocks_.
  bool outranked_by_blocks();
  // The same over the entries `entry_of(k)` gives for each sort key k.
  template <class EntryOf>
  bool outranked_by(EntryOf&& entry_of);
  // column-top-k: whether key_columns_ holds the column of every sort key over the walk of
  // `run`, asking the store for them the first time.
  bool have_key_columns(const ChainMatcher::StartRun& run);
  // column-top-k over a run longer than the rows kept: marks in run_best_ the run's nodes a
  // selection of the run alone would keep. Any other node has that many of the run's rows
  // before it by (keys, arrival), whatever else arrives, so it cannot be kept; every node
  // stays marked where the keys are not totally ordered or the WHERE is undecided somewhere.
  void choose_run_best(const ChainMatcher::StartRun& run);
  // Over matches with a selection, the items that may wait until their row is kept: those no
  // key reads that cannot fail (a variable of the match, a property of one when it is a
  // stored record), so evaluating them later changes no answer and no error.
  void plan_deferrals(const ChainMatcher& matcher);
  // Over matches with the first rows kept: whether the match `matcher` is visiting, one the
  // window's SKIP drops, may be dropped unseen, none of its items able to fail.
  bool drops_unseen(const ChainMatcher& matcher);
  // Evaluates the items that waited; whether none failed.
  bool evaluate_pending(ChainMatcher& matcher);
  // Over matches: per item, the match column of the node or relationship a plain `v.key`
  // item reads, when nothing binds the `v.key` name (read first otherwise); kNoColumn else.
  void plan_direct_reads(const ChainMatcher& matcher);
  // Item `i` over the match `matcher` is visiting, read directly into `out` where a direct
  // read was planned and the column holds a stored record; false otherwise.
  bool read_item(std::size_t i, ChainMatcher& matcher, Value& out);
  // Item `i` over `row`, or over the match `matcher` is visiting, into its projected column;
  // whether it did not fail (the error is kept).
  bool project_item(std::size_t i, const Row* row, ChainMatcher* matcher);
  void choose_keep();
  // DISTINCT as rows arrive: whether `row` (with its sort keys, as the whole-list step
  // compares them) is unlike every row kept before it, which it then joins.
  bool first_of_its_kind(const Row& row);
  // DISTINCT in a bounded selection: the identity hash of the projected row with its keys,
  // and the kept entry identical to it, or RowIdentitySet::kNone.
  std::size_t keyed_hash() const;
  std::uint32_t kept_like_projected(std::size_t hash) const;
  // Whether entry `a` comes before entry `b`: by keys, then by arrival.
  bool entry_before(std::uint32_t a, std::uint32_t b) const;
  // Whether the keys in keys_ come strictly before those of entry `e`.
  bool keys_before(std::uint32_t e) const;

  StatementRuntime& runtime_;
  const ast::Projection& projection_;
  const std::vector<ast::ProjectionItem>& items_;
  const bool uses_input_schema_;
  const std::size_t key_count_;
  const bool distinct_;
  const bool select_allowed_;
  const Frame base_;
  std::deque<RowExpression> compiled_items_;

  std::optional<Result<RowWindow>> window_;  // evaluated when the first row arrives
  Keep keep_ = Keep::Every;
  std::size_t expected_rows_ = 0;  // expect_rows: each is kept under Keep::Every
  std::vector<Value> spare_;       // take_room: the next row's room
  std::size_t cap_ = 0;            // First and Best: the most rows kept

  PlainLayout layout_;
  const ColumnSchema* layout_for_ = nullptr;
  bool have_layout_ = false;
  // Every sort key is a projected column of the one layout (layout_.key_columns): rows kept
  // whole hold no copies of their keys, and the sort reads those columns.
  bool keys_are_columns_ = false;

  Row projected_;
  std::vector<Value> keys_;
  SortKeyCheck check_;
  std::vector<Row> kept_;                // Every and First: in arrival order; Best: entries
  std::vector<std::uint32_t> arrivals_;  // per kept row
  std::vector<Value> entry_keys_;        // Best: key_count_ per entry
  std::vector<std::uint32_t> heap_;      // Best: entries, the last in order on top
  // The keys of the entry bounds_of_ (the last kept, when it is still heap_.front()), held for
  // outranked(); any change of the kept entries makes them stale.
  static constexpr std::uint32_t kNoEntry = ~std::uint32_t{0};
  std::vector<SortKeyBound> bounds_;
  std::uint32_t bounds_of_ = kNoEntry;
  // The run next_shown last saw (its slots, its first slot, its size), how many of its nodes
  // it showed, and choose_run_best's marks for it (none yet: empty).
  const Slot* run_seen_ = nullptr;
  Slot run_seen_first_ = kNoSlot;
  std::size_t run_seen_size_ = 0;
  std::size_t shown_in_run_ = 0;
  std::vector<bool> run_best_;
  struct Deferral {
    enum class Kind : std::uint8_t { Never, Always, WhenStored } kind = Kind::Never;
    std::size_t column = ColumnSchema::kNoColumn;  // the match column it reads
  };
  // How an item over the matches of `columns` may wait: a match column, or a property of one.
  static Deferral deferral_of(const ast::Expression& item, const ColumnSchema& columns);
  std::optional<std::vector<Deferral>> deferrals_;
  // drops_unseen's reads, by item: the same kinds, for every item.
  std::optional<std::vector<Deferral>> skip_reads_;
  std::uint32_t unseen_ = 0;          // Keep::First: the matches SKIP dropped unseen
  std::vector<std::size_t> pending_;  // items of the current match that wait
  std::optional<std::vector<std::size_t>> direct_columns_;
  struct KeyRead {
    // General: evaluated over the projected row; Column: a projected item's column; Record:
    // `v.key` of the match's `v`, read in the store.
    enum class Kind : std::uint8_t { General, Column, Record } kind = Kind::General;
    std::size_t item = 0;                          // Column: the item
    std::size_t column = ColumnSchema::kNoColumn;  // Record: the match column of `v`
    std::size_t form = 0;                          // Record: in record_keys_
    bool in_place = false;   // Column and Record: its entry can be read in the store
    std::size_t record = 0;  // in outrank_columns_: the column of the record it reads
    const CompiledExpression* compiled = nullptr;  // Column and Record: what reads its entry
  };
  std::optional<std::vector<KeyRead>> key_reads_;
  std::deque<RowExpression> record_keys_;
  // Whether outranked() may decide: every key is read in place, and every item either waits
  // for its row to be kept or is read in place.
  bool may_outrank_ = false;
  // Whether passes_over may decide: outranked() may, its one record is the match's start
  // node, and no row is given up unseen by DISTINCT.
  bool start_decides_ = false;
  // The match columns whose records outranked() reads, each once, and their blocks.
  std::vector<std::size_t> outrank_columns_;
  std::vector<PropertyEntries> outrank_blocks_;
  // column-top-k: per sort key, the store's column of the start's key it reads (nullptr for a
  // key no record holds), asked once.
  enum class KeyColumns : std::uint8_t {
    Unasked,
    Held,
    Refused
  } key_columns_state_ = KeyColumns::Unasked;
  std::vector<const PropertyColumn*> key_columns_;
  // The entries the last direct read found in the column `entries_column_` of the match being
  // projected (forgotten as each match arrives): items of one record find it once.
  std::size_t entries_column_ = ColumnSchema::kNoColumn;
  PropertyEntries entries_;
  bool entries_stored_ = false;  // whether the column held a stored record
  std::uint32_t arrived_ = 0;
  std::optional<QueryError> error_;
  bool gave_up_ = false;
  // DISTINCT: the kept rows (Best: the entries the selection holds now) by identity hash.
  RowIdentitySet seen_;
};

bool PlainStream::first_of_its_kind(const Row& row) {
  const std::size_t hash = row_identity_hash(row);
  const auto same = [&](std::uint32_t e) { return row_identity_equal(kept_[e], row); };
  if (seen_.find(hash, same) != RowIdentitySet::kNone) return false;
  seen_.insert(static_cast<std::uint32_t>(kept_.size()), hash);
  return true;
}

std::size_t PlainStream::keyed_hash() const {
  std::size_t hash = row_identity_hash(projected_);
  for (const Value& key : keys_) hash = hash_combine(hash, value_identity_hash(key));
  return hash;
}

std::uint32_t PlainStream::kept_like_projected(std::size_t hash) const {
  return seen_.find(hash, [&](std::uint32_t e) {
    if (!row_identity_equal(kept_[e], projected_)) return false;
    for (std::size_t k = 0; k < key_count_; ++k) {
      if (!value_identity_equal(entry_keys_[e * key_count_ + k], keys_[k])) return false;
    }
    return true;
  });
}

void PlainStream::choose_keep() {
  window_ = evaluate_row_window(runtime_, projection_);
  // A failed window is reported after every row's items, which are all evaluated first.
  // DISTINCT keeps each row's first arrival: the first rows unlike those before them, or the
  // best of those by (keys, arrival), are what the whole-list steps would keep.
  if (!*window_ || !(**window_).may_select) return;
  const std::optional<std::size_t> needed = (**window_).needed();
  if (!needed) return;
  if (!projection_.order_by) {
    keep_ = Keep::First;
    cap_ = *needed;
  } else if (select_allowed_ && *needed <= kMaxSelectedRows) {
    keep_ = Keep::Best;
    cap_ = *needed;
  }
}

bool PlainStream::keys_before(std::uint32_t e) const {
  const std::vector<ast::OrderItem>& order = *projection_.order_by;
  for (std::size_t k = 0; k < key_count_; ++k) {
    const int c = sort_compare(keys_[k], entry_keys_[e * key_count_ + k]);
    if (c == 0) continue;
    return order[k].direction == ast::SortDirection::Ascending ? c < 0 : c > 0;
  }
  return false;
}

bool PlainStream::entry_before(std::uint32_t a, std::uint32_t b) const {
  const std::vector<ast::OrderItem>& order = *projection_.order_by;
  for (std::size_t k = 0; k < key_count_; ++k) {
    const int c = sort_compare(entry_keys_[a * key_count_ + k], entry_keys_[b * key_count_ + k]);
    if (c == 0) continue;
    return order[k].direction == ast::SortDirection::Ascending ? c < 0 : c > 0;
  }
  return arrivals_[a] < arrivals_[b];
}

bool PlainStream::reads_matches() const {
  if (uses_input_schema_) return false;
  std::vector<std::string> item_names;
  for (const ast::ProjectionItem& item : items_) {
    if (!compiles_fully(item.expression)) return false;
    item_names.push_back(projection_item_name(item));
  }
  // A key that reads only projected names never reaches the row beneath them.
  if (projection_.order_by) {
    std::vector<std::string> read;
    for (const ast::OrderItem& key : *projection_.order_by) {
      if (record_key(key.expression) != nullptr) continue;
      if (!collect_read_names(key.expression, read)) return false;
    }
    for (const std::string& name : read) {
      if (std::find(item_names.begin(), item_names.end(), name) == item_names.end()) return false;
    }
  }
  return true;
}

const ast::PropertyAccess* PlainStream::record_key(const ast::Expression& key) const {
  const auto* access = without_brackets(key).as<ast::PropertyAccess>();
  if (access == nullptr) return nullptr;
  const auto* variable = without_brackets(*access->object).as<ast::Variable>();
  if (variable == nullptr) return nullptr;
  const std::string dotted = variable->name + "." + access->key;
  for (const ast::ProjectionItem& item : items_) {
    const std::string name = projection_item_name(item);
    if (name == dotted) return nullptr;
    const auto* same = item.expression.as<ast::Variable>();
    if (name == variable->name && (same == nullptr || same->name != name)) return nullptr;
  }
  return access;
}

void PlainStream::plan_key_reads(const ChainMatcher& matcher) {
  key_reads_.emplace(key_count_);
  if (!direct_columns_) plan_direct_reads(matcher);
  const ColumnSchema& columns = *matcher.schema();
  bool in_place = key_count_ > 0;
  for (std::size_t k = 0; k < key_count_; ++k) {
    KeyRead& read = (*key_reads_)[k];
    const ast::Expression& key = (*projection_.order_by)[k].expression;
    if (const std::size_t slot = layout_.key_columns[k]; slot != ColumnSchema::kNoColumn) {
      read.kind = KeyRead::Kind::Column;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (layout_.item_slots[i] == slot) read.item = i;
      }
      read.compiled = &compiled_items_[read.item].compiled();
      read.in_place = (*direct_columns_)[read.item] != ColumnSchema::kNoColumn &&
                      read.compiled->may_read_records();
    } else if (const ast::PropertyAccess* access = record_key(key)) {
      const auto& variable = *without_brackets(*access->object).as<ast::Variable>();
      read.column = columns.find(variable.name);
      if (read.column != ColumnSchema::kNoColumn) {
        read.kind = KeyRead::Kind::Record;
        read.form = record_keys_.size();
        record_keys_.emplace_back(without_brackets(key), runtime_, base_);
        read.compiled = &record_keys_.back().compiled();
        // Read in the store only where nothing binds the `v.key` name it would read first.
        const std::string dotted = variable.name + "." + access->key;
        read.in_place = columns.find(dotted) == ColumnSchema::kNoColumn &&
                        base_.variable(dotted) == nullptr &&
                        record_keys_.back().compiled().may_read_records();
      }
    }
    in_place = in_place && read.in_place;
  }
  may_outrank_ = in_place;
}

PlainStream::Deferral PlainStream::deferral_of(const ast::Expression& item,
                                               const ColumnSchema& columns) {
  const ast::Expression& expression = without_brackets(item);
  Deferral deferral;
  if (const auto* variable = expression.as<ast::Variable>()) {
    deferral.column = columns.find(variable->name);
    if (deferral.column != ColumnSchema::kNoColumn) deferral.kind = Deferral::Kind::Always;
  } else if (const auto* access = expression.as<ast::PropertyAccess>()) {
    if (const auto* object = without_brackets(*access->object).as<ast::Variable>()) {
      deferral.column = columns.find(object->name);
      if (deferral.column != ColumnSchema::kNoColumn) deferral.kind = Deferral::Kind::WhenStored;
    }
  }
  return deferral;
}

bool PlainStream::drops_unseen(const ChainMatcher& matcher) {
  if (!skip_reads_) {
    skip_reads_.emplace();
    for (const ast::ProjectionItem& item : items_) {
      skip_reads_->push_back(deferral_of(item.expression, *matcher.schema()));
    }
  }
  return std::ranges::all_of(*skip_reads_, [&](const Deferral& read) {
    return read.kind == Deferral::Kind::Always ||
           (read.kind == Deferral::Kind::WhenStored &&
            matcher.stored_column(read.column).kind != StoredEntity::Kind::None);
  });
}

void PlainStream::plan_deferrals(const ChainMatcher& matcher) {
  deferrals_.emplace(items_.size());
  std::vector<std::string> key_names;
  if (projection_.order_by) {
    for (std::size_t k = 0; k < key_count_; ++k) {
      // A key read from the match's record reads no projected item.
      if ((*key_reads_)[k].kind == KeyRead::Kind::Record) continue;
      if (!collect_read_names((*projection_.order_by)[k].expression, key_names)) {
        may_outrank_ = false;
        return;
      }
    }
  }
  const ColumnSchema& columns = *matcher.schema();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::string name = projection_item_name(items_[i]);
    if (std::find(key_names.begin(), key_names.end(), name) != key_names.end()) continue;
    (*deferrals_)[i] = deferral_of(items_[i].expression, columns);
  }
  // The records outranked() reads: those items wait on or read in place, and those keys read.
  auto record_at = [&](std::size_t column) {
    const auto found = std::find(outrank_columns_.begin(), outrank_columns_.end(), column);
    if (found != outrank_columns_.end())
      return static_cast<std::size_t>(found - outrank_columns_.begin());
    outrank_columns_.push_back(column);
    return outrank_columns_.size() - 1;
  };
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Deferral& deferral = (*deferrals_)[i];
    if (deferral.kind == Deferral::Kind::Always) continue;
    const std::size_t column =
        deferral.kind == Deferral::Kind::WhenStored ? deferral.column : (*direct_columns_)[i];
    if (column == ColumnSchema::kNoColumn) {
      may_outrank_ = false;
      return;
    }
    record_at(column);
  }
  for (KeyRead& read : *key_reads_) {
    read.record =
        record_at(read.kind == KeyRead::Kind::Column ? (*direct_columns_)[read.item] : read.column);
  }
  outrank_blocks_.resize(outrank_columns_.size());
  start_decides_ = may_outrank_ && outrank_columns_.size() == 1 &&
                   matcher.column_is_found_start(outrank_columns_.front());
}

bool PlainStream::passes_over(PropertyEntries entries) {
  // As project() decides for a match, without the projection's other steps.
  if (!start_decides_ || error_ || gave_up_ || kept_.size() < cap_) return false;
  outrank_blocks_.front() = entries;
  if (!outranked_by_blocks()) return false;
  ++arrived_;
  return true;
}

std::size_t PlainStream::next_shown(const ChainMatcher::StartRun& run, std::size_t from) {
  // As passes_over decides for each node, reading the columns in place of the blocks.
  if (!runtime_.rules().allows(PlanRule::ColumnTopK) || !start_decides_ || error_ || gave_up_ ||
      kept_.size() < cap_ || !have_key_columns(run)) {
    return from;
  }
  static const StoredProperty kNullEntry(PropertyTag::Null, nullptr);
  const std::size_t count = run.slots.size();
  // A run other than the last one seen: none of its nodes shown, none marked yet.
  if (run_seen_ != run.slots.data() || run_seen_first_ != run.slots.front() ||
      run_seen_size_ != count) {
    run_seen_ = run.slots.data();
    run_seen_first_ = run.slots.front();
    run_seen_size_ = count;
    shown_in_run_ = 0;
    run_best_.clear();
  }
  const bool marked = !run_best_.empty();
  std::size_t i = from;
  std::uint32_t passed = 0;
  for (; i < count; ++i) {
    const StoredTruth truth = run.truths[i];
    if (truth == StoredTruth::False || truth == StoredTruth::Null) continue;
    if (truth == StoredTruth::Undecided) break;
    if (marked && !run_best_[i]) {
      ++passed;
      continue;
    }
    const Slot slot = run.slots[i];
    const bool outranked = outranked_by([&](std::size_t k) {
      const PropertyColumn* column = key_columns_[k];
      return column != nullptr ? column->entry(slot) : kNullEntry;
    });
    if (!outranked) {
      // Once the run has shown as many nodes as are kept, the run's own best are chosen, and
      // a node not among them passes over too: few runs show that many where the keys come
      // in no order, so few pay for the choice.
      if (marked || keep_ != Keep::Best || cap_ >= count || shown_in_run_ < cap_) {
        ++shown_in_run_;
        break;
      }
      choose_run_best(run);
      arrived_ += passed;
      return next_shown(run, i);
    }
    ++passed;
  }
  arrived_ += passed;
  return i;
}

void PlainStream::choose_run_best(const ChainMatcher::StartRun& run) {
  static const StoredProperty kNullEntry(PropertyTag::Null, nullptr);
  const std::size_t count = run.slots.size();
  run_best_.assign(count, true);
  std::vector<std::uint32_t> passing;
  for (std::size_t i = 0; i < count; ++i) {
    // A node the WHERE could not decide is the general road's, and so is every one after it.
    if (run.truths[i] == StoredTruth::Undecided) return;
    if (run.truths[i] == StoredTruth::True) passing.push_back(static_cast<std::uint32_t>(i));
  }
  if (passing.size() <= cap_) return;
  std::vector<Value> keys(passing.size() * key_count_);
  for (std::size_t p = 0; p < passing.size(); ++p) {
    const Slot slot = run.slots[passing[p]];
    for (std::size_t k = 0; k < key_count_; ++k) {
      const PropertyColumn* column = key_columns_[k];
      const StoredProperty entry = column != nullptr ? column->entry(slot) : kNullEntry;
      check_.observe(k, entry);
      if (!check_.total()) return;
      keys[p * key_count_ + k] = entry.value();
    }
  }
  // By the keys, then by place in the run, as the selection orders rows arriving in it.
  const std::vector<ast::OrderItem>& order = *projection_.order_by;
  std::vector<std::uint32_t> ranked(passing.size());
  for (std::uint32_t p = 0; p < ranked.size(); ++p) ranked[p] = p;
  std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(cap_), ranked.end(),
                   [&](std::uint32_t a, std::uint32_t b) {
                     for (std::size_t k = 0; k < key_count_; ++k) {
                       const int c =
                           sort_compare(keys[a * key_count_ + k], keys[b * key_count_ + k]);
                       if (c == 0) continue;
                       return order[k].direction == ast::SortDirection::Ascending ? c < 0 : c > 0;
                     }
                     return a < b;
                   });
  for (std::size_t r = cap_; r < ranked.size(); ++r) run_best_[passing[ranked[r]]] = false;
}

bool PlainStream::have_key_columns(const ChainMatcher::StartRun& run) {
  if (key_columns_state_ != KeyColumns::Unasked) return key_columns_state_ == KeyColumns::Held;
  key_columns_state_ = KeyColumns::Refused;
  const GraphStorage& storage = runtime_.storage();
  std::vector<std::optional<PropertyKey>> codes;
  std::vector<PropertyKey> distinct;
  for (const KeyRead& read : *key_reads_) {
    const std::string* key = read.compiled->record_key();
    if (key == nullptr) return false;
    codes.push_back(storage.find_property_key(*key));
    if (codes.back() &&
        std::find(distinct.begin(), distinct.end(), *codes.back()) == distinct.end()) {
      distinct.push_back(*codes.back());
    }
  }
  // A column built drops only the least recently asked one: with these and the walk's own
  // within kMaxColumns, none of them.
  if (distinct.size() > run.free_columns) return false;
  const Proceed proceed = [this] {
    auto polled = runtime_.poll_interrupt();
    if (!polled) error_ = std::move(polled.error());
    return polled.has_value();
  };
  std::vector<const PropertyColumn*> columns;
  for (const std::optional<PropertyKey>& code : codes) {
    const PropertyColumn* column = nullptr;
    if (code) {
      column = storage.node_property_column(run.labels, *code, proceed);
      if (column == nullptr) return false;
    }
    columns.push_back(column);
  }
  key_columns_ = std::move(columns);
  key_columns_state_ = KeyColumns::Held;
  return true;
}

bool PlainStream::outranked(ChainMatcher& matcher) {
  // Each item either waits for the row to be kept or is a stored record's property: none can
  // fail, so a row that cannot be kept needs none of them.
  const GraphStorage& storage = runtime_.storage();
  for (std::size_t r = 0; r < outrank_columns_.size(); ++r) {
    const StoredEntity stored = matcher.stored_column(outrank_columns_[r]);
    if (stored.kind == StoredEntity::Kind::None) return false;
    outrank_blocks_[r] = stored.kind == StoredEntity::Kind::Node
                             ? storage.node_property_block(stored.id)
                             : storage.relationship_property_block(stored.id);
  }
  return outranked_by_blocks();
}

bool PlainStream::outranked_by_blocks() {
  static const StoredProperty kNullEntry(PropertyTag::Null, nullptr);
  return outranked_by([this](std::size_t k) {
    const KeyRead& read = (*key_reads_)[k];
    const std::optional<StoredProperty> entry =
        read.compiled->entry_in_record(outrank_blocks_[read.record]);
    return entry ? *entry : kNullEntry;
  });
}

template <class EntryOf>
bool PlainStream::outranked_by(EntryOf&& entry_of) {
  const std::vector<ast::OrderItem>& order = *projection_.order_by;
  if (bounds_of_ != heap_.front()) {
    bounds_of_ = heap_.front();
    bounds_.resize(key_count_);
    for (std::size_t k = 0; k < key_count_; ++k) {
      bounds_[k].hold(entry_keys_[bounds_of_ * key_count_ + k]);
    }
  }
  for (std::size_t k = 0; k < key_count_; ++k) {
    const StoredProperty key = entry_of(k);
    check_.observe(k, key);
    if (!check_.total()) return false;
    const int c = bounds_[k].compare(key);
    if (c == 0) continue;
    return order[k].direction == ast::SortDirection::Ascending ? c > 0 : c < 0;
  }
  return true;  // equal keys: a later row never displaces an earlier one
}

void PlainStream::plan_direct_reads(const ChainMatcher& matcher) {
  direct_columns_.emplace(items_.size(), ColumnSchema::kNoColumn);
  const ColumnSchema& columns = *matcher.schema();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const CompiledExpression& compiled = compiled_items_[i].compiled();
    const std::string* variable = compiled.record_variable();
    // A conjunction reads one record too, but only a plain property is read directly.
    if (variable == nullptr ||
        without_brackets(items_[i].expression).as<ast::PropertyAccess>() == nullptr) {
      continue;
    }
    bool bound = false;
    for (const std::string& name : compiled.record_columns()) {
      bound =
          bound || columns.find(name) != ColumnSchema::kNoColumn || base_.variable(name) != nullptr;
    }
    if (!bound) (*direct_columns_)[i] = columns.find(*variable);
  }
}

bool PlainStream::read_item(std::size_t i, ChainMatcher& matcher, Value& out) {
  if (!direct_columns_) plan_direct_reads(matcher);
  const std::size_t column = (*direct_columns_)[i];
  if (column == ColumnSchema::kNoColumn) return false;
  if (column != entries_column_) {
    const StoredEntity stored = matcher.stored_column(column);
    const GraphStorage& storage = runtime_.storage();
    entries_column_ = column;
    entries_stored_ = stored.kind != StoredEntity::Kind::None;
    if (stored.kind == StoredEntity::Kind::Node) {
      entries_ = storage.node_property_block(stored.id);
    } else if (stored.kind == StoredEntity::Kind::Relationship) {
      entries_ = storage.relationship_property_block(stored.id);
    }
  }
  return entries_stored_ && compiled_items_[i].compiled().read_record(entries_, out);
}

bool PlainStream::project_item(std::size_t i, const Row* row, ChainMatcher* matcher) {
  Value& out = projected_.values[layout_.item_slots[i]];
  if (row == nullptr && read_item(i, *matcher, out)) return true;
  auto value =
      row != nullptr ? compiled_items_[i].evaluate(*row) : compiled_items_[i].evaluate(*matcher);
  if (!value) {
    error_ = std::move(value.error());
    return false;
  }
  out = std::move(*value);
  return true;
}

bool PlainStream::evaluate_pending(ChainMatcher& matcher) {
  for (std::size_t i : pending_) {
    if (!project_item(i, nullptr, &matcher)) return false;
  }
  pending_.clear();
  return true;
}

bool PlainStream::project(const Row* row, ChainMatcher* matcher) {
  if (error_ || gave_up_) return false;
  if (!window_) choose_keep();
  const ColumnSchema* input = row != nullptr ? row->schema.get() : nullptr;
  if (!have_layout_ || (uses_input_schema_ && input != layout_for_)) {
    layout_ = plain_layout(projection_, input);
    layout_for_ = input;
    have_layout_ = true;
    if (layout_.keys_collide && keep_ == Keep::Best) keep_ = Keep::Every;
    keys_are_columns_ = !uses_input_schema_ && key_count_ > 0 && !layout_.keys_collide &&
                        std::find(layout_.key_columns.begin(), layout_.key_columns.end(),
                                  ColumnSchema::kNoColumn) == layout_.key_columns.end();
  }
  const std::uint32_t arrival = arrived_++;
  ExpressionEvaluator& evaluator = runtime_.evaluator();
  projected_.schema = layout_.schema;
  // A row kept whole takes its sort keys too: room for them now saves moving it again.
  const bool keyed_rows = keep_ == Keep::Every && key_count_ > 0 && !keys_are_columns_;
  if (projected_.values.capacity() == 0) projected_.values = std::move(spare_);
  if (keyed_rows) projected_.values.reserve(layout_.keyed_schema->size());
  projected_.values.resize(layout_.schema->size());
  for (std::size_t i = 0; i < layout_.star_columns.size(); ++i) {
    projected_.values[i] = row->values[layout_.star_columns[i]];
  }
  if (matcher != nullptr && !key_reads_) plan_key_reads(*matcher);
  if (keep_ == Keep::First && !distinct_ && matcher != nullptr && arrival < (**window_).skip &&
      drops_unseen(*matcher)) {
    ++unseen_;
    return true;
  }
  // DISTINCT compares every item, so none waits.
  const bool may_defer = matcher != nullptr && keep_ == Keep::Best && cap_ > 0 && !distinct_;
  if (may_defer && !deferrals_) plan_deferrals(*matcher);
  if (may_defer && may_outrank_ && kept_.size() >= cap_ && outranked(*matcher)) return true;
  pending_.clear();
  entries_column_ = ColumnSchema::kNoColumn;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (may_defer) {
      const Deferral& deferral = (*deferrals_)[i];
      if (deferral.kind == Deferral::Kind::Always ||
          (deferral.kind == Deferral::Kind::WhenStored &&
           matcher->stored_column(deferral.column).kind != StoredEntity::Kind::None)) {
        pending_.push_back(i);
        continue;
      }
    }
    if (!project_item(i, row, matcher)) return false;
  }
  // Rows kept whole are sorted by their own columns when every key is one.
  if (key_count_ > 0 && (keep_ != Keep::Every || keyed_rows)) {
    // Keys see the projected names over the input row's; a key that fails sorts as null.
    // (Over a match they read projected names alone.)
    std::optional<Frame> row_frame;
    std::optional<Frame> projected_frame;  // made for the first key that is no column
    for (std::size_t k = 0; k < key_count_; ++k) {
      if (const std::size_t column = layout_.key_columns[k]; column != ColumnSchema::kNoColumn) {
        keys_[k] = projected_.values[column];
        continue;
      }
      if (matcher != nullptr && (*key_reads_)[k].kind == KeyRead::Kind::Record) {
        // What it reads is the match's, under the projected names as beneath them.
        auto key = record_keys_[(*key_reads_)[k].form].evaluate(*matcher);
        keys_[k] = key ? std::move(*key) : Value();
        continue;
      }
      if (!projected_frame) {
        if (row != nullptr) row_frame.emplace(base_, *row);
        projected_frame.emplace(row != nullptr ? *row_frame : base_, projected_);
      }
      auto key = evaluator.evaluate((*projection_.order_by)[k].expression, *projected_frame);
      // A stopped statement is no failing key: it ends here, not after every other row.
      if (!key && key.error().kind() == QueryErrorKind::Interrupted) {
        error_ = std::move(key.error());
        return false;
      }
      keys_[k] = key ? std::move(*key) : Value();
    }
  }
  switch (keep_) {
    case Keep::Every: {
      Row kept{layout_.schema, std::move(projected_.values)};
      projected_.values = {};
      if (keyed_rows) {
        kept.schema = layout_.keyed_schema;
        kept.values.resize(layout_.keyed_schema->size());
        for (std::size_t k = 0; k < key_count_; ++k) {
          kept.values[layout_.key_slots[k]] = std::move(keys_[k]);
        }
      }
      if (distinct_ && !first_of_its_kind(kept)) {
        projected_.values = std::move(kept.values);  // the next row reuses its room
        return true;
      }
      if (kept_.empty() && !distinct_) {
        kept_.reserve(expected_rows_);
        arrivals_.reserve(expected_rows_);
      }
      kept_.push_back(std::move(kept));
      arrivals_.push_back(arrival);
      return true;
    }
    case Keep::First:
      if (kept_.size() + unseen_ < cap_ && (!distinct_ || first_of_its_kind(projected_))) {
        kept_.push_back(projected_);
        arrivals_.push_back(arrival);
      }
      return true;
    case Keep::Best:
      break;
  }
  if (cap_ == 0) return true;
  for (std::size_t k = 0; k < key_count_; ++k) check_.observe(k, keys_[k]);
  if (!check_.total()) {
    gave_up_ = true;
    return false;
  }
  auto before = [this](std::uint32_t a, std::uint32_t b) { return entry_before(a, b); };
  // A row after the last kept one is dropped unseen by DISTINCT: any row like it has the same
  // keys, comes later, and is dropped too, as the last kept row only ever moves forward.
  const bool full = kept_.size() >= cap_;
  if (full && !keys_before(heap_.front())) return true;
  std::size_t hash = 0;
  if (distinct_) {
    hash = keyed_hash();
    if (kept_like_projected(hash) != RowIdentitySet::kNone) return true;
  }
  if (!full) {
    if (!pending_.empty() && !evaluate_pending(*matcher)) return false;
    const auto entry = static_cast<std::uint32_t>(kept_.size());
    if (distinct_) seen_.insert(entry, hash);
    kept_.push_back(projected_);
    arrivals_.push_back(arrival);
    for (Value& key : keys_) entry_keys_.push_back(std::move(key));
    heap_.push_back(entry);
    std::push_heap(heap_.begin(), heap_.end(), before);
    bounds_of_ = kNoEntry;
    return true;
  }
  // A later row displaces the last kept one only when its keys come strictly first.
  const std::uint32_t last = heap_.front();
  if (!pending_.empty() && !evaluate_pending(*matcher)) return false;
  if (distinct_) {
    seen_.erase(last);
    seen_.insert(last, hash);
  }
  std::pop_heap(heap_.begin(), heap_.end(), before);
  kept_[last].schema = projected_.schema;
  kept_[last].values = projected_.values;
  arrivals_[last] = arrival;
  for (std::size_t k = 0; k < key_count_; ++k) {
    entry_keys_[last * key_count_ + k] = std::move(keys_[k]);
  }
  std::push_heap(heap_.begin(), heap_.end(), before);
  bounds_of_ = kNoEntry;
  return true;
}

Result<std::vector<Row>> PlainStream::finish(std::vector<std::uint32_t>* sources) {
  if (error_) return std::unexpected(std::move(*error_));
  if (!window_) window_ = evaluate_row_window(runtime_, projection_);
  if (sources != nullptr) *sources = arrivals_;
  if (keep_ == Keep::Every) {
    // DISTINCT kept each row's first arrival only, as the whole-list step would.
    return finish_projection(projection_, std::move(kept_), false, sources, *window_,
                             keys_are_columns_ ? std::span<const std::size_t>(layout_.key_columns)
                                               : std::span<const std::size_t>());
  }
  if (keep_ == Keep::First) {
    // The rows SKIP dropped unseen were the first it drops.
    RowWindow window = **window_;
    window.skip -= unseen_;
    apply_row_window(window, kept_, sources);
    return std::move(kept_);
  }
  // The kept entries in order; the window's SKIP drops the first of them.
  std::vector<std::uint32_t> order(kept_.size());
  for (std::uint32_t e = 0; e < order.size(); ++e) order[e] = e;
  // Key comparison is not a strict weak order (NaN in vectors), so the sort that survives any
  // comparator; the arrival tie-break makes its order the one the full sort gives.
  // A LIMIT of millions keeps as many: each stretch of their sort is a step of the statement.
  std::optional<QueryError> stopped;
  auto proceed = [this, &stopped] {
    auto polled = runtime_.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  if (!stable_sort_by(
          std::span(order), [this](std::uint32_t a, std::uint32_t b) { return entry_before(a, b); },
          proceed)) {
    return std::unexpected(std::move(*stopped));
  }
  const std::size_t skip = std::min((**window_).skip, order.size());
  std::vector<Row> rows;
  rows.reserve(order.size() - skip);
  if (sources != nullptr) sources->clear();
  for (std::size_t i = skip; i < order.size(); ++i) {
    rows.push_back(std::move(kept_[order[i]]));
    if (sources != nullptr) sources->push_back(arrivals_[order[i]]);
  }
  return rows;
}

}  // namespace

std::unique_ptr<ProjectionStream> make_projection_stream(StatementRuntime& runtime,
                                                         const ast::Projection& projection,
                                                         bool distinct, bool select) {
  if (is_aggregating_projection(projection)) {
    if (!can_stream_groups(projection)) return nullptr;
    return make_group_stream(runtime, projection);
  }
  return std::make_unique<PlainStream>(runtime, projection, distinct, select);
}

}  // namespace tarn
