// The matcher takes the start nodes in the label walk's order and walks each one's outgoing
// list, then its incoming list, newest first (an undirected pattern takes a self-loop once):
// the walk here does the same, testing only what the pattern names (the relationship's type,
// the far node's labels), which cannot fail. Every error of the query is then the aggregating
// stream's, which it reports as the matcher-fed stream would.
#include "executor/match/hop_aggregate.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ast/statement.h"
#include "executor/compiled/entry_program.h"
#include "executor/compiled/integer_pieces.h"
#include "executor/match/counted_match.h"
#include "executor/match/hop_ends_where.h"
#include "executor/match/one_hop_chain.h"
#include "executor/plan/plan_rule.h"
#include "executor/plan/where_seek.h"
#include "executor/project/hop_items.h"
#include "executor/project/projection_stream.h"
#include "executor/project/start_aggregates.h"
#include "executor/runtime/runtime.h"
#include "graph/property_column.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// The matches gathered before their properties are read and the stream takes them.
constexpr std::size_t kRunMatches = 256;
// The answers of a computed property kept by operand, direct-mapped: a key's operands repeat.
constexpr std::size_t kComputedMemo = 1024;
// Each start's lists are asked for some starts ahead.
constexpr std::size_t kListsAhead = 8;
// How the slot-order walk decides the WHERE: there is none, over runs of candidate matches, or
// on the relationship's entry the walk read (HopEndsWhere::relationship_test).
constexpr int kNoWhere = 0;
constexpr int kDecidesRuns = 1;
constexpr int kTestsRelationship = 2;

HopNames hop_names(const ast::PatternChain& chain) {
  const ast::PatternStep& step = chain.chain.front();
  return HopNames{chain.start.variable.value_or(std::string()), step.relationship.variable,
                  step.node.variable, std::nullopt};
}

// Where one property of HopItems::properties is read: the key's code (none when no record
// holds the key: null on every match) and, for a node's, the store's column of the key over
// the node pattern's labels, when it could be had (else each node's block).
struct PropertySource {
  HopEnd end = HopEnd::Start;
  std::optional<PropertyKey> key;
  const PropertyColumn* column = nullptr;
};

class HopWalk {
 public:
  // `where`, when not null, decides the MATCH's WHERE on each candidate match.
  HopWalk(StatementRuntime& runtime, const ast::PatternChain& chain, const HopItems& items,
          ProjectionStream& stream, HopEndsWhere* where)
      : runtime_(runtime),
        storage_(runtime.storage()),
        chain_(chain),
        items_(items),
        stream_(stream),
        types_(storage_.type_filter(chain.chain.front().relationship.types)),
        direction_(chain.chain.front().relationship.direction),
        where_(where) {
    HopEntryTests tests = hop_entry_tests(storage_, chain, types_);
    far_labels_ = std::move(tests.far_labels);
    finds_nothing_ = tests.finds_nothing;
    every_type_ = tests.every_type;
  }

  // Feeds every match to the stream in match order; the statement's stop, if it came.
  Result<void> walk();
  // Whether the WHERE's evaluation failed on a match after all: the walk stopped there, and
  // the stream's state is of no use (the caller hands the query back).
  bool where_failed() const { return where_failed_; }
  // Whether a computed grouping item met an entry that is no Integer or null: the walk stopped
  // there, and the general evaluation is to give the query's answer.
  bool needs_general() const { return needs_general_; }
  // hop-slot-order: feeds every match to the stream in the relationships' slot order (each
  // relationship once for each way round it matches), no start's lists walked; false, with
  // the stream's state of no use, once an entry HopItems::integers names reads other than an
  // Integer or null (the order could show then).
  Result<bool> walk_slot_order();

 private:
  Result<void> take_sources();
  static bool has_labels(const GraphStorage& storage, Slot node,
                         std::span<const LabelCode> labels) {
    for (LabelCode code : labels) {
      if (!storage.node_has_label_at(node, code)) return false;
    }
    return true;
  }
  bool far_end(Slot node) const { return has_labels(storage_, node, far_labels_); }
  // Whether the match passes the WHERE (true without one); a failed evaluation stops the walk.
  [[gnu::always_inline]] bool passes(Slot start, const PropertyEntries& relationship, Slot far) {
    if (where_ == nullptr) return true;
    const std::optional<bool> holds = where_->holds(start, relationship, far);
    if (!holds) [[unlikely]] {
      where_failed_ = true;
      projecting_ = false;
      return false;
    }
    return *holds;
  }
  // Slot order under a WHERE: the candidate match queued, the WHERE decided over a run of them
  // at once (HopEndsWhere::decide_run: each entry read for the run into a typed column, then
  // each step over the run), the passing ones added in the order they were queued.
  void queue(Slot start, Slot relationship, Slot far, const PropertyEntries& cell) {
    Candidates& run = *candidates_;
    run.starts[run.count] = start;
    run.relationships[run.count] = relationship;
    run.fars[run.count] = far;
    run.cells[run.count] = cell;
    if (++run.count == kEntryRun) decide_candidates();
  }
  void decide_candidates() {
    Candidates& run = *candidates_;
    const std::size_t count = std::exchange(run.count, 0);
    if (count == 0 || !projecting_ || out_of_order_) return;
    if (!where_->decide_run(run.starts, run.cells, run.fars, count, run.passes)) [[unlikely]] {
      where_failed_ = true;
      projecting_ = false;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (run.passes[i]) add(run.starts[i], run.relationships[i], run.fars[i], run.cells[i]);
    }
  }
  // The relationship's entries where the WHERE reads them, else none read.
  PropertyEntries where_entries(Slot relationship) const {
    return where_reads_relationship_ ? storage_.relationship_properties_at(relationship)
                                     : PropertyEntries(std::span<const unsigned char>());
  }
  // Slot order: the relationship's entries are read from its cell as the walk meets it.
  void add(Slot start, Slot relationship, Slot far, const PropertyEntries& cell) {
    add(start, relationship, far, cell, std::nullopt, StoredProperty(PropertyTag::Null, nullptr));
  }
  // The same where the entry of `known` was read already: `known_entry`.
  [[gnu::always_inline]] void add(Slot start, Slot relationship, Slot far,
                                  const PropertyEntries& cell, std::optional<PropertyKey> known,
                                  const StoredProperty& known_entry) {
    for (const CellRead& read : cell_reads_) {
      const StoredProperty entry = read.key == known ? known_entry : cell.find_or_null(read.key);
      read.entries[held_] = entry;
      // Told as it is read, not in a second pass over the run.
      if (read.integers && entry.tag() != PropertyTag::Null && !is_integer_tag(entry.tag())) {
        out_of_order_ = true;
      }
    }
    add(start, relationship, far);
  }
  void add(Slot start, Slot relationship, Slot far) {
    starts_[held_] = start;
    relationships_[held_] = relationship;
    fars_[held_] = far;
    if (++held_ == kRunMatches) flush();
  }
  // The entries of `source` over the held matches, into `out`.
  void read_entries(const PropertySource& source, std::size_t matches, StoredProperty* out) const {
    if (!source.key) return;  // null throughout, as take_sources left it
    const PropertyKey key = *source.key;
    if (source.end == HopEnd::Relationship) {
      if (slot_order_) return;  // read as the walk met each cell
      for (std::size_t m = 0; m < matches; ++m) {
        out[m] = storage_.relationship_properties_at(relationships_[m]).find_or_null(key);
      }
      return;
    }
    const Slot* nodes = source.end == HopEnd::Start ? starts_ : fars_;
    if (source.column != nullptr) {
      for (std::size_t m = 0; m < matches; ++m) out[m] = source.column->entry(nodes[m]);
      return;
    }
    for (std::size_t m = 0; m < matches; ++m) {
      out[m] = storage_.node_properties_at(nodes[m]).find_or_null(key);
    }
  }
  // The ids of `end`'s records over the held matches, into `out`.
  void read_ids(HopEnd end, std::size_t matches, std::uint64_t* out) const {
    if (end == HopEnd::Relationship) {
      for (std::size_t m = 0; m < matches; ++m)
        out[m] = storage_.relationship_id_at(relationships_[m]);
      return;
    }
    const Slot* nodes = end == HopEnd::Start ? starts_ : fars_;
    for (std::size_t m = 0; m < matches; ++m) out[m] = storage_.node_id_at(nodes[m]);
  }
  // Reads the held matches' properties and ids and hands them to the stream.
  void flush();
  // The entries of the computed property `p` over the held matches replaced by its program's
  // answers (HopProperty::program); false at an entry that is no Integer or null. The
  // program is a function of the operand alone, so an answer kept for it is its answer.
  bool compute(std::size_t p, std::size_t matches) {
    const IntegerProgram& program = *items_.properties[p].program;
    StoredProperty* const entries = entries_.data() + p * kRunMatches;
    std::int64_t* const answers = computed_.data() + p * kRunMatches;
    Answer* const memo = memo_.data() + p * kComputedMemo;
    for (std::size_t m = 0; m < matches; ++m) {
      const PropertyTag tag = entries[m].tag();
      if (tag == PropertyTag::Null) continue;  // null in, null out
      if (!is_integer_tag(tag)) return false;
      const std::int64_t operand = entries[m].integer();
      Answer& kept = memo[static_cast<std::uint64_t>(operand) % kComputedMemo];
      if (kept.state == Answer::State::None || kept.operand != operand) {
        kept.operand = operand;
        kept.state =
            program.run(&operand, kept.answer) ? Answer::State::Integer : Answer::State::Null;
      }
      if (kept.state == Answer::State::Null) {
        entries[m] = StoredProperty(PropertyTag::Null, nullptr);
        continue;
      }
      answers[m] = kept.answer;
      entries[m] =
          StoredProperty(PropertyTag::Int64, reinterpret_cast<const unsigned char*>(answers + m));
    }
    return true;
  }

  StatementRuntime& runtime_;
  const GraphStorage& storage_;
  const ast::PatternChain& chain_;
  const HopItems& items_;
  ProjectionStream& stream_;
  TypeFilter types_;
  ast::Direction direction_;
  HopEndsWhere* where_;
  bool where_reads_relationship_ = where_ != nullptr && where_->reads_relationship();
  bool where_failed_ = false;
  std::vector<LabelCode> far_labels_;
  bool finds_nothing_ = false;
  bool every_type_ = false;
  bool projecting_ = true;
  bool slot_order_ = false;
  bool out_of_order_ = false;  // slot order met an entry whose order could show
  bool needs_general_ = false;
  std::vector<PropertySource> sources_;
  std::size_t held_ = 0;
  Slot starts_[kRunMatches];
  Slot relationships_[kRunMatches];
  Slot fars_[kRunMatches];
  // Slot order: the relationship's properties, by their place in sources_ and key.
  struct CellRead {
    StoredProperty* entries;  // the property's place in entries_
    PropertyKey key;
    bool integers;  // one of HopItems::integers
  };
  std::vector<CellRead> cell_reads_;
  // Slot order's candidate matches waiting for the WHERE.
  struct Candidates {
    Slot starts[kEntryRun];
    Slot relationships[kEntryRun];
    Slot fars[kEntryRun];
    PropertyEntries cells[kEntryRun];
    bool passes[kEntryRun];
    std::size_t count = 0;
  };
  std::unique_ptr<Candidates> candidates_;
  // Property p of the held match m at p * kRunMatches + m; the ids laid out the same way.
  std::vector<StoredProperty> entries_;
  std::vector<std::uint64_t> ids_;
  // The computed properties' answers the entries of entries_ point to, laid out the same way.
  std::vector<std::int64_t> computed_;
  // Per computed property, kComputedMemo answers kept by operand.
  struct Answer {
    std::int64_t operand = 0;
    std::int64_t answer = 0;
    enum class State : std::uint8_t { None, Integer, Null } state = State::None;
  };
  std::vector<Answer> memo_;
};

Result<void> HopWalk::take_sources() {
  std::optional<QueryError> stopped;
  const Proceed proceed = [&] {
    auto polled = runtime_.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  // A column built drops only the least recently asked one: with no more than kMaxColumns
  // asked here, none of these.
  std::size_t asked = where_ != nullptr ? where_->columns_read() : 0;
  for (const HopProperty& property : items_.properties) {
    PropertySource& source = sources_.emplace_back();
    source.end = property.end;
    source.key = storage_.find_property_key(property.key);
    if (!source.key || property.end == HopEnd::Relationship) continue;
    const std::vector<std::string>& labels =
        property.end == HopEnd::Start ? chain_.start.labels : chain_.chain.front().node.labels;
    for (std::size_t i = 0; i + 1 < sources_.size(); ++i) {
      const PropertySource& other = sources_[i];
      const std::vector<std::string>& other_labels =
          other.end == HopEnd::Start ? chain_.start.labels : chain_.chain.front().node.labels;
      if (other.end != HopEnd::Relationship && other.key == source.key && other_labels == labels) {
        source.column = other.column;
      }
    }
    if (source.column != nullptr || asked == kMaxColumns) continue;
    ++asked;
    source.column = storage_.node_property_column(labels, *source.key, proceed);
    if (stopped) return std::unexpected(std::move(*stopped));
  }
  entries_.assign(kRunMatches * sources_.size(), StoredProperty(PropertyTag::Null, nullptr));
  ids_.assign(kRunMatches * items_.records.size(), 0);
  computed_.assign(kRunMatches * sources_.size(), 0);
  for (const HopProperty& property : items_.properties) {
    if (property.program) {
      memo_.assign(kComputedMemo * sources_.size(), Answer{});
      break;
    }
  }
  for (std::size_t p = 0; p < sources_.size(); ++p) {
    if (sources_[p].end == HopEnd::Relationship && sources_[p].key) {
      cell_reads_.push_back(
          CellRead{entries_.data() + p * kRunMatches, *sources_[p].key,
                   std::ranges::find(items_.integers, p) != items_.integers.end()});
    }
  }
  return {};
}

void HopWalk::flush() {
  const std::size_t matches = std::exchange(held_, 0);
  if (!projecting_ || out_of_order_ || matches == 0) return;
  // Every cell of the run is asked for before any is read, so their loads overlap.
  for (const PropertySource& source : sources_) {
    if (!source.key) continue;
    if (source.end == HopEnd::Relationship) {
      if (slot_order_) continue;  // read in slot order, one after another
      for (std::size_t m = 0; m < matches; ++m) {
        storage_.prefetch_relationship_properties_at(relationships_[m]);
      }
    } else if (source.end == HopEnd::Far && source.column != nullptr) {
      for (std::size_t m = 0; m < matches; ++m) source.column->prefetch(fars_[m]);
    }
  }
  for (std::size_t p = 0; p < sources_.size(); ++p) {
    read_entries(sources_[p], matches, entries_.data() + p * kRunMatches);
  }
  for (std::size_t p = 0; p < sources_.size(); ++p) {
    if (items_.properties[p].program && !compute(p, matches)) {
      needs_general_ = true;
      projecting_ = false;
      return;
    }
  }
  for (std::size_t r = 0; r < items_.records.size(); ++r) {
    read_ids(items_.records[r], matches, ids_.data() + r * kRunMatches);
  }
  if (slot_order_) {
    for (std::size_t p : items_.integers) {
      if (sources_[p].end == HopEnd::Relationship) continue;  // told as the walk read it
      for (const StoredProperty& entry : std::span(entries_).subspan(p * kRunMatches, matches)) {
        const PropertyTag tag = entry.tag();
        if (tag != PropertyTag::Null && (tag < PropertyTag::Int8 || tag > PropertyTag::Int64)) {
          out_of_order_ = true;
          return;
        }
      }
    }
  }
  projecting_ = stream_.add_hop_run(items_, HopRun{matches, kRunMatches, entries_, ids_});
}

// Flattened: the visit of each relationship is the loop's body, not a call per relationship.
[[gnu::flatten]] Result<bool> HopWalk::walk_slot_order() {
  if (finds_nothing_) return true;
  std::vector<LabelCode> start_labels;
  for (const std::string& label : chain_.start.labels) {
    const std::optional<LabelCode> code = storage_.find_label(label);
    if (!code) return true;
    start_labels.push_back(*code);
  }
  if (storage_.label_candidate_count(chain_.start.labels) == storage_.node_count()) {
    start_labels.clear();
  }
  if (auto taken = take_sources(); !taken) return std::unexpected(std::move(taken.error()));
  slot_order_ = true;
  std::optional<QueryError> stopped;
  const bool outgoing = direction_ != ast::Direction::Incoming;
  const bool incoming = direction_ != ast::Direction::Outgoing;
  const bool tests_labels = !start_labels.empty() || !far_labels_.empty();
  // The statement's stop is asked once per run of relationships, as one poll of that many
  // steps.
  std::uint32_t unpolled = 0;
  // A WHERE of one test of the relationship's key is decided on the entry as the walk reads
  // it, by the run its Integer falls in; any other entry by holds() on the match.
  const std::optional<HopEndsWhere::RelationshipTest> test =
      where_ != nullptr ? where_->relationship_test() : std::nullopt;
  // One visit per kind of walk, so the one without a WHERE tests nothing more per relationship.
  const auto visit_deciding = [&](auto decides) {
    return [&, decides](Slot relationship, Slot from, Slot to, TypeCode type,
                        const PropertyEntries& cell) {
      StoredProperty tested(PropertyTag::Null, nullptr);
      bool integer = false;
      bool holds = false;
      // Under a WHERE the match is queued for the run's decision (or decided on the entry
      // tested), else added.
      const auto take = [&](Slot start, Slot far) {
        if constexpr (decltype(decides)::value == kTestsRelationship) {
          if (integer ? holds : passes(start, cell, far)) {
            add(start, relationship, far, cell, test->key, tested);
          }
        } else if constexpr (decltype(decides)::value == kDecidesRuns) {
          queue(start, relationship, far, cell);
        } else {
          add(start, relationship, far, cell);
        }
      };
      if (++unpolled == kRunMatches) [[unlikely]] {
        unpolled = 0;
        if (!projecting_ || out_of_order_) return false;
        if (auto polled = runtime_.poll_interrupt(kRunMatches); !polled) {
          stopped = std::move(polled.error());
          return false;
        }
      }
      if (!every_type_ && !types_.allows(type)) return true;
      if constexpr (decltype(decides)::value == kTestsRelationship) {
        tested = cell.find_or_null(test->key);
        integer = is_integer_tag(tested.tag());
        holds = integer && test->pieces->truth(tested.integer()) == StoredTruth::True;
      }
      if (!tests_labels) {
        if (outgoing) take(from, to);
        // A self-loop matches an undirected pattern once.
        if (incoming && (!outgoing || from != to)) take(to, from);
        return !where_failed_;
      }
      if (outgoing && has_labels(storage_, from, start_labels) && far_end(to)) take(from, to);
      if (incoming && (!outgoing || from != to) && has_labels(storage_, to, start_labels) &&
          far_end(from)) {
        take(to, from);
      }
      return !where_failed_;
    };
  };
  if (test) {
    storage_.for_each_relationship_entries_at(
        visit_deciding(std::integral_constant<int, kTestsRelationship>{}));
  } else if (where_ != nullptr) {
    candidates_ = std::make_unique<Candidates>();
    storage_.for_each_relationship_entries_at(
        visit_deciding(std::integral_constant<int, kDecidesRuns>{}));
    if (!stopped) decide_candidates();
  } else {
    storage_.for_each_relationship_entries_at(
        visit_deciding(std::integral_constant<int, kNoWhere>{}));
  }
  if (stopped) return std::unexpected(std::move(*stopped));
  flush();
  return !out_of_order_ && !where_failed_ && !needs_general_;
}

Result<void> HopWalk::walk() {
  if (finds_nothing_) return {};
  if (auto taken = take_sources(); !taken) return taken;
  const std::vector<NodeId> starts = storage_.nodes_with_labels(chain_.start.labels);
  std::vector<Slot> slots;
  slots.reserve(starts.size());
  for (NodeId id : starts) slots.push_back(storage_.slot_of_node(id));
  const bool outgoing = direction_ != ast::Direction::Incoming;
  const bool incoming = direction_ != ast::Direction::Outgoing;
  const bool both = direction_ == ast::Direction::Both;
  for (std::size_t i = 0; i < slots.size() && projecting_; ++i) {
    if (i + kListsAhead < slots.size()) storage_.prefetch_relationships_at(slots[i + kListsAhead]);
    const Slot node = slots[i];
    const std::uint32_t length = (outgoing ? storage_.out_degree_at(node) : 0) +
                                 (incoming ? storage_.in_degree_at(node) : 0);
    if (auto polled = runtime_.poll_interrupt(length + 1); !polled) {
      return std::unexpected(std::move(polled.error()));
    }
    auto visit = [&](const GraphStorage::EntryAt& entry, bool from_incoming) {
      // A self-loop is in both lists; an undirected pattern takes it once.
      if (from_incoming && both && entry.neighbour == node) return;
      if (!every_type_ && !types_.allows(entry.type)) return;
      if (!far_end(entry.neighbour)) return;
      if (!passes(node, where_entries(entry.relationship), entry.neighbour)) return;
      add(node, entry.relationship, entry.neighbour);
    };
    // When every relationship passes, the walk reads no types.
    const auto walk_list = [&](bool out) {
      const auto each = [&](const GraphStorage::EntryAt& entry) { visit(entry, !out); };
      if (every_type_) {
        storage_.for_each_untyped_entry_at(node, out, each);
      } else {
        storage_.for_each_entry_at(node, out, each);
      }
    };
    if (outgoing) walk_list(true);
    if (incoming) walk_list(false);
  }
  flush();
  return {};
}

}  // namespace

namespace {

// The chain of `match` when hop-aggregate takes it: one hop of labels and types, and no
// WHERE or one hop-ends-where decides on the entries of the relationship and its ends (not
// one whose start the equality index finds: that road is the shorter).
const ast::PatternChain* aggregated_hop(StatementRuntime& runtime, const ast::MatchClause& match) {
  if (!runtime.rules().allows(PlanRule::HopAggregate)) return nullptr;
  const ast::PatternChain* chain = one_hop_chain(runtime, match);
  if (chain == nullptr || !match.where_clause) return chain;
  if (!runtime.rules().allows(PlanRule::HopEndsWhere) ||
      !plan_where_seeks(runtime, match, false).empty() ||
      !where_of_hop_ends(runtime, *chain, *match.where_clause)) {
    return nullptr;
  }
  return chain;
}

}  // namespace

bool aggregates_over_hop(StatementRuntime& runtime, const ast::MatchClause& match,
                         const ast::Projection& projection) {
  const ast::PatternChain* chain = aggregated_hop(runtime, match);
  return chain != nullptr && hop_items(runtime, projection, hop_names(*chain)).has_value();
}

bool aggregates_in_slot_order(StatementRuntime& runtime, const ast::MatchClause& match,
                              const ast::Projection& projection) {
  if (!runtime.rules().allows(PlanRule::HopSlotOrder)) return false;
  const ast::PatternChain* chain = aggregated_hop(runtime, match);
  if (chain == nullptr) return false;
  const std::optional<HopItems> items = hop_items(runtime, projection, hop_names(*chain));
  return items && items->order_free;
}

std::optional<Result<QueryRows>> hop_aggregate(StatementRuntime& runtime,
                                               const ast::MatchClause& match,
                                               const ast::Projection& projection, bool slot_order,
                                               std::span<const std::string> unread) {
  const ast::PatternChain* chain = aggregated_hop(runtime, match);
  if (chain == nullptr) return std::nullopt;
  const std::optional<HopItems> items = hop_items(runtime, projection, hop_names(*chain));
  if (!items) return std::nullopt;
  std::optional<QueryError> stopped;
  std::optional<HopEndsWhere> where =
      match.where_clause ? HopEndsWhere::make(runtime, *chain, *match.where_clause, stopped)
                         : std::nullopt;
  if (stopped) return std::unexpected(std::move(*stopped));
  if (match.where_clause && !where) return std::nullopt;
  HopEndsWhere* const decides = where ? &*where : nullptr;
  const auto stream_of = [&] {
    std::unique_ptr<ProjectionStream> stream =
        make_projection_stream(runtime, projection, projection.distinct);
    // A stream that cannot take runs of matches says so over an empty one.
    if (stream != nullptr && !stream->add_hop_run(*items, HopRun{})) stream.reset();
    if (stream != nullptr) stream->leave_records_unmade(unread);
    return stream;
  };
  if (slot_order && items->order_free) {
    std::unique_ptr<ProjectionStream> stream = stream_of();
    if (stream == nullptr) return std::nullopt;
    HopWalk walk(runtime, *chain, *items, *stream, decides);
    const Result<bool> walked = walk.walk_slot_order();
    if (!walked) return std::unexpected(walked.error());
    if (walk.where_failed()) return std::nullopt;
    // A sum past 64 bits fails as its group finishes: which group's failure comes first is
    // the match order's to say.
    const bool ordered =
        !items->start_key || stream->order_groups_by_walk(*items->start_key, chain->start.labels);
    if (*walked && ordered) {
      if (Result<QueryRows> rows = finished_rows(*stream, projection)) return rows;
    }
  }
  std::unique_ptr<ProjectionStream> stream = stream_of();
  if (stream == nullptr) return std::nullopt;
  HopWalk walk(runtime, *chain, *items, *stream, decides);
  if (Result<void> walked = walk.walk(); !walked) return std::unexpected(std::move(walked.error()));
  if (walk.where_failed() || walk.needs_general()) return std::nullopt;
  return finished_rows(*stream, projection);
}

}  // namespace tarn
