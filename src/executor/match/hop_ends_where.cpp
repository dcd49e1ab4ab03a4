// The entries the WHERE reads are planned once per count: a key no record holds reads as
// absent, an end's key from its label's column where one can be had (at most the store's
// number of live columns, so asking for one cannot drop another this WHERE reads), else from
// the end's block.
#include "executor/match/hop_ends_where.h"

#include <algorithm>
#include <string>

#include "ast/statement.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/runtime/runtime.h"
#include "graph/storage.h"

namespace tarn {
namespace {

// The chain's named variables, start, relationship and far node, with the kind each holds.
struct HopVariables {
  // The three lists run in parallel, one entry per named part. The names are borrowed from the
  // chain, so the chain must outlive this struct. Their index is the variable number that
  // read_entries_of hands back, which ends turns into a side of the hop.
  std::vector<const std::string*> names;
  std::vector<BoundKind> kinds;
  std::vector<int> ends;  // 0 start, 1 relationship, 2 far node
};

// Reads the chain's first step unchecked, so the chain must have one; where_of_hop_ends tests the
// length before calling. An unnamed part is skipped, so an index is not an end number: with only
// the two nodes named, ends is {0, 2} and index 1 means the far node.
HopVariables hop_variables(const ast::PatternChain& chain) {
  HopVariables found;
  const ast::PatternStep& step = chain.chain.front();
  const std::optional<std::string>* variables[] = {
      &chain.start.variable, &step.relationship.variable, &step.node.variable};
  for (int end = 0; end < 3; ++end) {
    if (!*variables[end]) continue;
    found.names.push_back(&**variables[end]);
    found.kinds.push_back(end == 1 ? BoundKind::Relationship : BoundKind::Node);
    found.ends.push_back(end);
  }
  return found;
}

}  // namespace

bool where_of_hop_ends(StatementRuntime& runtime, const ast::PatternChain& chain,
                       const ast::Expression& where) {
  if (chain.chain.size() != 1) return false;
  const HopVariables variables = hop_variables(chain);
  // No frame: a name bound around the MATCH may fail the check, never pass it.
  BoundNames names(nullptr);
  for (std::size_t i = 0; i < variables.names.size(); ++i) {
    if (runtime.scope().variable(*variables.names[i]) != nullptr) return false;
    names.bind(*variables.names[i], variables.kinds[i]);
  }
  if (!cannot_fail(where, names, runtime)) return false;
  // Compiled whole only to learn whether every part can be read by entries; this form is dropped
  // on return, and make compiles each conjunct anew.
  CompiledExpression compiled(where, runtime);
  bool unbound = true;
  const bool read =
      compiled.read_entries_of(variables.names, [&](std::size_t variable, const std::string& key) {
        // A `v.key` name bound around the MATCH is what the evaluator reads for the property.
        if (runtime.scope().variable(*variables.names[variable] + "." + key) != nullptr) {
          unbound = false;
        }
        // The place does not matter here, since nothing is evaluated on this compiled form. A
        // bound name cannot end the walk from inside the callback, so it is noted in unbound
        // instead.
        return std::uint32_t{0};
      });
  return read && unbound;
}

std::optional<HopEndsWhere> HopEndsWhere::make(StatementRuntime& runtime,
                                               const ast::PatternChain& chain,
                                               const ast::Expression& where,
                                               std::optional<QueryError>& stopped) {
  if (!where_of_hop_ends(runtime, chain, where)) return std::nullopt;
  const GraphStorage& storage = runtime.storage();
  const HopVariables variables = hop_variables(chain);
  // A column build learns only whether to go on, so the poll's error is put in stopped, which is
  // how the caller tells an interrupt from a WHERE of another shape.
  const Proceed proceed = [&] {
    auto polled = runtime.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(where, conjuncts);
  HopEndsWhere made(storage);
  // Reserved: a conjunct's steps point into its compiled form, which must not move again.
  made.start_.conjuncts.reserve(conjuncts.size());
  made.far_.conjuncts.reserve(conjuncts.size());
  made.across_.reserve(conjuncts.size());
  // Every column read is counted: at most the store's live columns are asked for, so asking
  // for one cannot drop another this WHERE reads.
  std::size_t columns = 0;
  for (const ast::Expression* part : conjuncts) {
    // Compiled on its own, so the places of its entries count from 0 within the conjunct.
    Conjunct conjunct{CompiledExpression(*part, runtime)};
    // An entry's index here is its place in the compiled form, and reads_ and entries_ must keep
    // the same order. The keys are held by address until the loop below has looked them up.
    std::vector<std::pair<std::size_t, const std::string*>> asked;
    const bool read = conjunct.where_.read_entries_of(
        variables.names, [&](std::size_t variable, const std::string& key) {
          asked.emplace_back(variable, &key);
          return static_cast<std::uint32_t>(asked.size() - 1);
        });
    if (!read) return std::nullopt;
    // One bit per part read: 1 start, 2 relationship, 4 far node. A conjunct over both nodes gives
    // 1 | 4 = 5, neither at most 1 nor equal to 4, so it is tested across the hop.
    unsigned ends = 0;
    for (const auto& [variable, key] : asked) {
      const int end = variables.ends[variable];
      ends |= 1u << end;
      Read entry;
      const std::optional<PropertyKey> code = storage.find_property_key(*key);
      if (!code) {
        // An absent key still takes its place, or the later reads would shift against the compiled
        // form. Its end's bit is already set, so the conjunct is grouped as if the key were
        // stored.
        conjunct.reads_.push_back(entry);
        continue;
      }
      entry.key = *code;
      // The block is the fallback for a node; a column replaces it below when one is had.
      entry.source = end == 1   ? Source::Relationship
                     : end == 0 ? Source::StartBlock
                                : Source::FarBlock;
      // Counts reads, not distinct columns: two reads of one column count twice, so the limit may
      // be met early but never passed.
      if (end != 1 && columns < kMaxColumns) {
        const std::vector<std::string>& labels =
            end == 0 ? chain.start.labels : chain.chain.front().node.labels;
        entry.column = storage.node_property_column(labels, *code, proceed);
        if (stopped) return std::nullopt;
        if (entry.column != nullptr) {
          ++columns;
          entry.source = end == 0 ? Source::StartColumn : Source::FarColumn;
        }
      }
      conjunct.reads_.push_back(entry);
    }
    // Without a program the conjunct stays valid: program_ is empty and every match goes through
    // the compiled expression.
    if (std::optional<std::vector<EntryStep>> program = conjunct.where_.entry_program()) {
      conjunct.program_ = std::move(*program);
    }
    conjunct.entries_.assign(conjunct.reads_.size(), StoredProperty(PropertyTag::Null, nullptr));
    // Needs reads_ and program_ in their final state, since it sizes its buffers from both.
    conjunct.plan_columns();
    // A conjunct of no variable is constant: decided with the start's.
    std::vector<Conjunct>& into = ends <= 1u   ? made.start_.conjuncts
                                  : ends == 4u ? made.far_.conjuncts
                                               : made.across_;
    into.push_back(std::move(conjunct));
  }
  for (EndConjuncts* end : {&made.start_, &made.far_}) {
    // Indexed by node slot, one byte for each slot the storage has now. An end with no conjuncts
    // keeps an empty vector, so decide_ends, which indexes it unchecked, may only be called for an
    // end that has some.
    if (!end->conjuncts.empty()) end->truths.assign(storage.node_slot_count(), kUnknown);
  }
  return made;
}

// The node stands in for both ends and the relationship is empty: a conjunct grouped here reads
// one end alone, so the other arguments are never looked at. A failed evaluation returns before
// the truth is written, leaving the node unknown.
std::optional<bool> HopEndsWhere::decide_end(EndConjuncts& end, Slot node) {
  const PropertyEntries none(nullptr);
  bool holds = true;
  for (Conjunct& conjunct : end.conjuncts) {
    const std::optional<bool> known = conjunct.holds(*storage_, node, none, node);
    if (!known) return std::nullopt;
    if (!*known) {
      holds = false;
      break;
    }
  }
  end.truths[node] = holds ? kTrue : kNotTrue;
  return holds;
}

// Read r owns the kEntryRun cells from r * kEntryRun in each buffer. The stored pointers survive a
// move of the conjunct, because a moved vector hands over its allocation, but not a resize of
// these vectors. Call it once: the pointer lists are appended to, and a second call would double
// them.
void HopEndsWhere::Conjunct::plan_columns() {
  const std::size_t reads = reads_.size();
  columns_.assign(reads * kEntryRun, StoredProperty(PropertyTag::Null, nullptr));
  integral_.assign(reads * kEntryRun, 0);
  integers_.assign(reads * kEntryRun, 0);
  for (std::size_t read = 0; read < reads; ++read) {
    column_starts_.push_back(columns_.data() + read * kEntryRun);
    integral_starts_.push_back(integral_.data() + read * kEntryRun);
    integer_starts_.push_back(integers_.data() + read * kEntryRun);
  }
  // Sized in full before any address is taken, as growing it later would leave piece_of_step_
  // dangling. A step that is no Test keeps a null there, so the steps and pieces stay aligned.
  pieces_.resize(program_.size());
  for (std::size_t step = 0; step < program_.size(); ++step) {
    if (program_[step].kind == EntryStep::Kind::Test) {
      pieces_[step] = entry_test_pieces(*program_[step].test);
    }
    piece_of_step_.push_back(pieces_[step] ? &*pieces_[step] : nullptr);
  }
}

bool HopEndsWhere::decide_ends(EndConjuncts& end, const Slot* nodes, std::size_t count) {
  // The run's nodes whose truth is not known yet, each once.
  Slot pending[kEntryRun];
  std::size_t waiting = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t& truth = end.truths[nodes[i]];
    if (truth != kUnknown) continue;
    // Marks the node as taken, so a repeat in the same run is skipped: nodes {7, 9, 7}, all
    // unknown, give pending {7, 9}.
    truth = kPending;
    pending[waiting++] = nodes[i];
  }
  if (waiting == 0) return true;
  // Holds indexes into pending, not slots, and passes is indexed the same way.
  std::uint16_t picked[kEntryRun];
  bool passes[kEntryRun];
  for (std::size_t j = 0; j < waiting; ++j) {
    picked[j] = static_cast<std::uint16_t>(j);
    passes[j] = true;
  }
  std::size_t left = waiting;
  for (Conjunct& conjunct : end.conjuncts) {
    if (left == 0) break;
    // The pending nodes serve as starts and as fars, so the conjunct finds its node whichever end
    // it reads. The relationship arguments can be null because no conjunct of an end reads one.
    if (!conjunct.decide_picked(*storage_, pending, nullptr, pending, picked, left, passes,
                                nullptr)) {
      // The marks must be taken back: end_holds treats anything but kUnknown as decided, and would
      // read a leftover kPending as a node that fails.
      for (std::size_t j = 0; j < waiting; ++j) end.truths[pending[j]] = kUnknown;
      return false;
    }
  }
  for (std::size_t j = 0; j < waiting; ++j) {
    end.truths[pending[j]] = passes[j] ? kTrue : kNotTrue;
  }
  return true;
}

// Works on a shrinking list of match indexes: picked[0..left) are the matches still passing, in
// their first order, and each dropped one has its passes cleared. The local arrays hold kEntryRun,
// which bounds count. After a false return passes is only partly decided and must not be used.
bool HopEndsWhere::decide_run(const Slot* starts, const PropertyEntries* relationships,
                              const Slot* fars, std::size_t count, bool* passes,
                              const Slot* relationship_slots) {
  std::uint16_t picked[kEntryRun];
  std::size_t left = count;
  for (std::size_t i = 0; i < count; ++i) picked[i] = static_cast<std::uint16_t>(i);
  std::fill_n(passes, count, true);
  // Each end's conjuncts decided for the nodes the run meets first, the far node's only for
  // matches whose start passes.
  for (EndConjuncts* end : {&start_, &far_}) {
    if (end->conjuncts.empty() || left == 0) continue;
    const Slot* const ends = end == &start_ ? starts : fars;
    Slot nodes[kEntryRun];
    // Gathered by position among the remaining matches, so nodes[j] belongs to match picked[j].
    for (std::size_t j = 0; j < left; ++j) nodes[j] = ends[picked[j]];
    if (!decide_ends(*end, nodes, left)) return false;
    std::size_t kept = 0;
    for (std::size_t j = 0; j < left; ++j) {
      if (end->truths[nodes[j]] == kTrue) {
        // Compacting in place is sound because kept never exceeds j. With picked {0, 1, 2, 3} and
        // only match 1 failing, it becomes {0, 2, 3} and left becomes 3.
        picked[kept++] = picked[j];
      } else {
        passes[picked[j]] = false;
      }
    }
    left = kept;
  }
  for (Conjunct& conjunct : across_) {
    if (left == 0) break;
    if (!conjunct.decide_picked(*storage_, starts, relationships, fars, picked, left, passes,
                                relationship_slots)) {
      return false;
    }
  }
  return true;
}

// Works in three steps: gathers each read's entries for all picked matches, lets the program
// decide them together, then evaluates those left undecided one by one. Position j in the buffers
// is the j-th picked match; picked[j] leads back to the caller's arrays.
bool HopEndsWhere::Conjunct::decide_picked(const GraphStorage& storage, const Slot* starts,
                                           const PropertyEntries* relationships, const Slot* fars,
                                           std::uint16_t* picked, std::size_t& left, bool* passes,
                                           const Slot* relationship_slots) {
  const std::size_t count = left;
  for (std::size_t r = 0; r < reads_.size(); ++r) {
    const Read& read = reads_[r];
    StoredProperty* const column = columns_.data() + r * kEntryRun;
    std::uint8_t* const integral = integral_.data() + r * kEntryRun;
    std::int64_t* const integers = integers_.data() + r * kEntryRun;
    // Writes all three forms of an entry each time, since the buffers are reused from run to run
    // and an old flag or number would otherwise be taken for this match's.
    auto put = [&](std::size_t j, const StoredProperty& entry) __attribute__((always_inline)) {
      column[j] = entry;
      const bool integer = is_integer_tag(entry.tag());
      integral[j] = integer ? 1 : 0;
      integers[j] = integer ? entry.integer() : 0;
    };
    // A column's Integer is an Int64 in its cell, read without the entry's decoding.
    auto put_cell = [&](std::size_t j, const PropertyColumn& from, Slot slot)
        __attribute__((always_inline)) {
      column[j] = from.entry(slot);
      const bool integer = from.tag(slot) == PropertyTag::Int64;
      integral[j] = integer ? 1 : 0;
      integers[j] = integer ? from.integer(slot) : 0;
    };
    // The source chosen once for the run.
    switch (read.source) {
      case Source::StartColumn:
        for (std::size_t j = 0; j < count; ++j) put_cell(j, *read.column, starts[picked[j]]);
        break;
      case Source::FarColumn:
        for (std::size_t j = 0; j < count; ++j) put_cell(j, *read.column, fars[picked[j]]);
        break;
      case Source::Relationship:
        // Here relationship_slots must be given. All cells are prefetched before the first is
        // read, so their loads can overlap instead of each being waited for in turn.
        if (relationships == nullptr) {
          for (std::size_t j = 0; j < count; ++j) {
            storage.prefetch_relationship_properties_at(relationship_slots[picked[j]]);
          }
          for (std::size_t j = 0; j < count; ++j) {
            put(j, storage.relationship_properties_at(relationship_slots[picked[j]])
                       .find_or_null(read.key));
          }
          break;
        }
        for (std::size_t j = 0; j < count; ++j) {
          put(j, relationships[picked[j]].find_or_null(read.key));
        }
        break;
      case Source::StartBlock:
        for (std::size_t j = 0; j < count; ++j) {
          put(j, node_entries(storage, starts[picked[j]]).find_or_null(read.key));
        }
        break;
      case Source::FarBlock:
        for (std::size_t j = 0; j < count; ++j) {
          put(j, node_entries(storage, fars[picked[j]]).find_or_null(read.key));
        }
        break;
      case Source::Absent:
        for (std::size_t j = 0; j < count; ++j) put(j, StoredProperty(PropertyTag::Null, nullptr));
        break;
    }
  }
  StoredTruth truths[kEntryRun];
  if (program_.empty()) {
    // With no steps, every match is marked for the evaluator below.
    std::fill_n(truths, count, StoredTruth::Undecided);
  } else {
    const EntryColumns columns{column_starts_.data(), integral_starts_.data(),
                               integer_starts_.data(), piece_of_step_.data()};
    entry_truths(program_, columns, count, truths);
  }
  std::size_t kept = 0;
  for (std::size_t j = 0; j < count; ++j) {
    bool holds = truths[j] == StoredTruth::True;
    if (truths[j] == StoredTruth::Undecided) [[unlikely]] {
      // Turns the columns back into one match's row, in the order of places that the compiled form
      // expects.
      for (std::size_t r = 0; r < reads_.size(); ++r) entries_[r] = column_starts_[r][j];
      const Result<const Value*> value = where_.evaluate_entries(entries_.data());
      // Leaves picked partly compacted and left unchanged, so the callers give up on the whole
      // run.
      if (!value) return false;
      const bool* flag = (*value)->as_boolean();
      // A value that is no Boolean, null included, rejects the match just as false does. That is
      // why the WHERE can be split at its top-level ANDs and each conjunct tested alone.
      holds = flag != nullptr && *flag;
    }
    if (holds) {
      picked[kept++] = picked[j];
    } else {
      passes[picked[j]] = false;
    }
  }
  left = kept;
  return true;
}

PropertyEntries HopEndsWhere::Conjunct::node_entries(const GraphStorage& storage, Slot node) {
  return storage.node_properties_at(node);
}

// Sorts the codes by their text, then gives each code the sorted position of the first text equal
// to its own. Codes 0, 1, 2 for pear, apple, pear rank as 1, 0, 1. The order in which the sort
// leaves equal texts does not matter.
std::vector<std::int64_t> HopEndsWhere::text_ranks(const PropertyColumn& column) {
  const DistinctTexts& texts = column.texts();
  if (texts.size() == 0) return {};
  std::vector<std::uint32_t> codes(texts.size());
  for (std::uint32_t code = 0; code < codes.size(); ++code) codes[code] = code;
  std::ranges::sort(
      codes, [&](std::uint32_t a, std::uint32_t b) { return texts.text(a) < texts.text(b); });
  std::vector<std::int64_t> ranks(codes.size());
  std::int64_t rank = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The rank moves only when the text changes, and jumps to the position, so ranks may have
    // gaps; comparing them needs only their order and equality.
    if (i > 0 && texts.text(codes[i]) != texts.text(codes[i - 1]))
      rank = static_cast<std::int64_t>(i);
    ranks[codes[i]] = rank;
  }
  return ranks;
}

}  // namespace tarn
