// A one-hop count's WHERE over the stored properties of the relationship and of both its ends
// (`a.age < b.age`, `r.since > a.joined OR b.age > $x`), decided on the entries read by slot:
// each end's from its label's property column, the relationship's from its cell, no value of
// a node or relationship made. Its top-level conjuncts that read the start alone (or nothing)
// are decided once per start node, those that read the far node alone once per far node, each
// kept by the node's slot, so a match only tests the conjuncts that read across the hop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "executor/compiled/compiled_expression.h"
#include "graph/ids.h"
#include "graph/property_column.h"
#include "graph/property_entries.h"
#include "graph/property_keys.h"

namespace tarn {

class GraphStorage;
class StatementRuntime;

namespace ast {
struct Expression;
struct PatternChain;
}  // namespace ast

// Whether `where` over the one-hop `chain` is such a WHERE: it cannot fail over any match
// (plan/failure_free.h), every part of it is compiled, and it reads no variable but the
// chain's start, relationship and far node, each only by its properties, none of them (nor a
// `v.key` name it reads) bound around the MATCH.
bool where_of_hop_ends(StatementRuntime& runtime, const ast::PatternChain& chain,
                       const ast::Expression& where);

class HopEndsWhere {
 public:
  // None when where_of_hop_ends does not hold, or a column build was stopped (then `stopped`).
  static std::optional<HopEndsWhere> make(StatementRuntime& runtime, const ast::PatternChain& chain,
                                          const ast::Expression& where,
                                          std::optional<QueryError>& stopped);
  HopEndsWhere(HopEndsWhere&&) = default;

  // Whether the WHERE reads a property of the relationship: else holds() never reads its
  // properties, and a caller need not find them.
  bool reads_relationship() const {
    return std::ranges::any_of(
        across_, [](const Conjunct& conjunct) { return conjunct.reads_relationship(); });
  }

  // The WHERE when it is one test of one key of the relationship whose truth over a stored
  // Integer is known by the run the Integer falls in (`r.since >= $y`): the key, and those
  // runs. A walk that reads the relationship's cell decides such a WHERE on the entry it
  // read; any other entry it hands to holds().
  struct RelationshipTest {
    PropertyKey key = 0;
    const IntegerPieces* pieces = nullptr;
  };
  std::optional<RelationshipTest> relationship_test() const {
    if (!start_.conjuncts.empty() || !far_.conjuncts.empty() || across_.size() != 1) {
      return std::nullopt;
    }
    const Conjunct& conjunct = across_.front();
    if (conjunct.reads_.size() != 1 || conjunct.reads_[0].source != Source::Relationship ||
        conjunct.program_.size() != 1 || conjunct.piece_of_step_[0] == nullptr) {
      return std::nullopt;
    }
    return RelationshipTest{conjunct.reads_[0].key, conjunct.piece_of_step_[0]};
  }

  // Whether the WHERE is one comparison of two entries across the hop, each the
  // relationship's or an end's column's (`r.since > b.id`): a walk that meets each match once
  // may decide it with compared() on the match, no run of matches gathered.
  bool compares_two_entries() const {
    if (!start_.conjuncts.empty() || !far_.conjuncts.empty() || across_.size() != 1) {
      return false;
    }
    const Conjunct& conjunct = across_.front();
    if (conjunct.program_.size() != 1 || conjunct.program_[0].kind != EntryStep::Kind::Compare) {
      return false;
    }
    return std::ranges::all_of(conjunct.reads_, [](const Read& read) {
      return read.source == Source::Relationship || read.source == Source::StartColumn ||
             read.source == Source::FarColumn;
    });
  }
  // Where compares_two_entries(): `walk(compared)`, with compared(start, relationship, far)
  // holds() for that match, made for where the two entries come from, so a walk's loop makes
  // no choice of source or operator per match: two Integers compared where they lie, any
  // other pair of entries by holds(). Returns what `walk` returns.
  template <class Walk>
  bool with_compared(Walk&& walk);

  // Whether some conjunct reads the start alone (or nothing).
  bool tests_starts() const { return !start_.conjuncts.empty(); }
  // Decides the start conjuncts for `starts` (at most kEntryRun) together, so start_holds
  // then reads each one's kept truth; false when the evaluation failed.
  bool decide_starts(std::span<const Slot> starts) {
    return decide_ends(start_, starts.data(), starts.size());
  }

  // Whether the conjuncts that read the start alone hold for the start node in slot `start`
  // (true where there are none): where not, no match from it passes. None when the evaluation
  // failed (the caller hands the query back).
  [[gnu::always_inline]] std::optional<bool> start_holds(Slot start) {
    return end_holds(start_, start);
  }

  // How many of the store's property columns it reads, so a caller asking for more keeps
  // their number within kMaxColumns (none of these dropped then).
  std::size_t columns_read() const {
    std::vector<const PropertyColumn*> columns;
    const auto add = [&](const std::vector<Conjunct>& conjuncts) {
      for (const Conjunct& conjunct : conjuncts) {
        for (const Read& read : conjunct.reads_) {
          if (read.column != nullptr && std::ranges::find(columns, read.column) == columns.end()) {
            columns.push_back(read.column);
          }
        }
      }
    };
    add(start_.conjuncts);
    add(far_.conjuncts);
    add(across_);
    return columns.size();
  }

  // The WHERE's truth for the match from the start node in slot `start` over the relationship
  // whose properties are `relationship` to the far node in slot `far`, both ends carrying their
  // pattern's labels; none when the evaluation failed (the caller hands the query back).
  [[gnu::always_inline]] std::optional<bool> holds(Slot start, const PropertyEntries& relationship,
                                                   Slot far) {
    if (const std::optional<bool> known = end_holds(start_, start); !known || !*known) {
      return known;
    }
    if (const std::optional<bool> known = end_holds(far_, far); !known || !*known) return known;
    for (Conjunct& conjunct : across_) {
      const std::optional<bool> known = conjunct.holds(*storage_, start, relationship, far);
      if (!known || !*known) return known;
    }
    return true;
  }

  // holds() for a run of `count` matches at once (count <= kEntryRun): the start node in slot
  // `starts[i]` over the relationship whose properties are `relationships[i]` (read only where
  // reads_relationship()) to the far node in slot `fars[i]`; `passes[i]` gets whether the
  // WHERE holds. Each conjunct across the hop reads its entries for the matches still passing,
  // one read for all of them, then its steps decide them together. False when the evaluation
  // failed (the caller hands the query back). With `relationships` null, each relationship's
  // cell is read by its slot, `relationship_slots[i]`, and only for the matches the ends'
  // conjuncts pass: a walk of lists, to which each cell is a random load, reads fewer of them.
  bool decide_run(const Slot* starts, const PropertyEntries* relationships, const Slot* fars,
                  std::size_t count, bool* passes, const Slot* relationship_slots = nullptr);

 private:
  // Where a read's entry comes from: an end's column or block, the relationship's cell, or
  // nowhere (no record holds the key).
  enum class Source : std::uint8_t {
    StartColumn,
    FarColumn,
    Relationship,
    StartBlock,
    FarBlock,
    Absent
  };
  struct Read {
    Source source = Source::Absent;
    PropertyKey key = 0;
    const PropertyColumn* column = nullptr;
  };

  // One top-level conjunct of the WHERE, with the entries it reads and its steps.
  class Conjunct {
   public:
    explicit Conjunct(CompiledExpression where) : where_(std::move(where)) {}
    Conjunct(Conjunct&&) = default;

    bool reads_relationship() const {
      return std::ranges::any_of(
          reads_, [](const Read& read) { return read.source == Source::Relationship; });
    }
    // Its truth over the match's entries; none when the evaluation failed.
    [[gnu::always_inline]] std::optional<bool> holds(const GraphStorage& storage, Slot start,
                                                     const PropertyEntries& relationship,
                                                     Slot far) {
      // Kept in locals: the entries written below could otherwise alias the members read.
      StoredProperty* const entries = entries_.data();
      const Read* const reads = reads_.data();
      const std::size_t count = reads_.size();
      for (std::size_t i = 0; i < count; ++i) {
        const Read& read = reads[i];
        switch (read.source) {
          case Source::StartColumn:
            entries[i] = read.column->entry(start);
            break;
          case Source::FarColumn:
            entries[i] = read.column->entry(far);
            break;
          case Source::Relationship:
            entries[i] = relationship.find_or_null(read.key);
            break;
          case Source::StartBlock:
            entries[i] = node_entries(storage, start).find_or_null(read.key);
            break;
          case Source::FarBlock:
            entries[i] = node_entries(storage, far).find_or_null(read.key);
            break;
          case Source::Absent:
            entries[i] = StoredProperty(PropertyTag::Null, nullptr);
            break;
        }
      }
      if (!program_.empty()) {
        const StoredTruth truth = entry_truth(program_, entries);
        if (truth != StoredTruth::Undecided) [[likely]]
          return truth == StoredTruth::True;
      }
      const Result<const Value*> value = where_.evaluate_entries(entries_.data());
      if (!value) [[unlikely]]
        return std::nullopt;
      const bool* flag = (*value)->as_boolean();
      return flag != nullptr && *flag;
    }

    // decide_run's part: of the matches at `picked[0..left)`, keeps in `picked` those for
    // which the conjunct holds, and clears `passes` of the others; false when the evaluation
    // failed.
    // Makes the columns and pieces decide_picked uses, once its reads and steps are known.
    void plan_columns();
    bool decide_picked(const GraphStorage& storage, const Slot* starts,
                       const PropertyEntries* relationships, const Slot* fars,
                       std::uint16_t* picked, std::size_t& left, bool* passes,
                       const Slot* relationship_slots);

    CompiledExpression where_;
    std::vector<Read> reads_;
    std::vector<StoredProperty> entries_;
    // The conjunct decided on the entries alone, where it has that shape; empty otherwise.
    std::vector<EntryStep> program_;
    // decide_picked's entries, kEntryRun per read, each also as a typed column, and their
    // places for the steps.
    std::vector<StoredProperty> columns_;
    std::vector<std::uint8_t> integral_;
    std::vector<std::int64_t> integers_;
    std::vector<const StoredProperty*> column_starts_;
    std::vector<const std::uint8_t*> integral_starts_;
    std::vector<const std::int64_t*> integer_starts_;
    // By step: a Test's truths over the Integers, where it has them.
    std::vector<std::optional<IntegerPieces>> pieces_;
    std::vector<const IntegerPieces*> piece_of_step_;

   private:
    static PropertyEntries node_entries(const GraphStorage& storage, Slot node);
  };

  // The conjuncts that read one end alone, and their truth for each node decided so far.
  struct EndConjuncts {
    std::vector<Conjunct> conjuncts;
    // By node slot: kUnknown, or whether every conjunct is true for the node.
    std::vector<std::uint8_t> truths;
  };
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kTrue = 1;
  static constexpr std::uint8_t kNotTrue = 2;
  // Being decided with others of its run (decide_ends).
  static constexpr std::uint8_t kPending = 3;

  explicit HopEndsWhere(const GraphStorage& storage) : storage_(&storage) {}

  // The Integer the read from `source` finds on the match, into `number`; false where the
  // entry is another.
  template <Source source>
  [[gnu::always_inline]] static bool integer_at(const Read& read, Slot start,
                                                const PropertyEntries& relationship, Slot far,
                                                std::int64_t& number) {
    if constexpr (source == Source::Relationship) {
      return relationship.integer_of(read.key, number);
    } else {
      // A column's Integer is an Int64 in its cell.
      const Slot node = source == Source::StartColumn ? start : far;
      if (read.column->tag(node) != PropertyTag::Int64) return false;
      number = read.column->integer(node);
      return true;
    }
  }
  // By text code: the rank of the code's text among the column's texts in byte order, equal
  // texts (a code no cell carries may keep a text a live code has) ranked alike; empty where
  // the column holds no text.
  static std::vector<std::int64_t> text_ranks(const PropertyColumn& column);
  // The rank of the text the read from `source`, a column, finds on the match, into `rank`;
  // false where the entry is no text with a code.
  template <Source source>
  [[gnu::always_inline]] static bool text_rank_at(const Read& read, const std::int64_t* ranks,
                                                  Slot start, Slot far, std::int64_t& rank) {
    if constexpr (source == Source::Relationship) {
      return false;
    } else {
      const std::uint32_t code =
          read.column->text_code(source == Source::StartColumn ? start : far);
      if (code == DistinctTexts::kNoCode) return false;
      rank = ranks[code];
      return true;
    }
  }
  // A comparison operator as the outcomes it holds for: bit 0 where a < b, bit 1 where
  // a == b, bit 2 where a > b, so two Integers are compared with no branch on the operator.
  static unsigned outcomes_holding(ComparisonOperator comparison) {
    switch (comparison) {
      case ComparisonOperator::Equal:
        return 0b010;
      case ComparisonOperator::NotEqual:
        return 0b101;
      case ComparisonOperator::LessThan:
        return 0b001;
      case ComparisonOperator::LessThanOrEqual:
        return 0b011;
      case ComparisonOperator::GreaterThan:
        return 0b100;
      case ComparisonOperator::GreaterThanOrEqual:
        return 0b110;
    }
    return 0;
  }
  [[gnu::always_inline]] static bool holds_for(unsigned outcomes, std::int64_t a, std::int64_t b) {
    const unsigned outcome = static_cast<unsigned>((a > b) - (a < b) + 1);
    return ((outcomes >> outcome) & 1U) != 0;
  }
  // Calls `then(std::integral_constant<Source, s>)` for the source `s` of a column or the
  // relationship, those a compared read comes from.
  template <class Then>
  static bool with_source(Source source, Then&& then) {
    switch (source) {
      case Source::StartColumn:
        return then(std::integral_constant<Source, Source::StartColumn>{});
      case Source::FarColumn:
        return then(std::integral_constant<Source, Source::FarColumn>{});
      default:
        return then(std::integral_constant<Source, Source::Relationship>{});
    }
  }

  [[gnu::always_inline]] std::optional<bool> end_holds(EndConjuncts& end, Slot node) {
    if (end.conjuncts.empty()) return true;
    const std::uint8_t truth = end.truths[node];
    if (truth != kUnknown) [[likely]]
      return truth == kTrue;
    return decide_end(end, node);
  }
  // Decides the end's conjuncts for `node` and keeps the answer.
  std::optional<bool> decide_end(EndConjuncts& end, Slot node);
  // The same for those of `nodes` (a run's, at most kEntryRun, repeats allowed) not decided
  // yet, all together; false when the evaluation failed.
  bool decide_ends(EndConjuncts& end, const Slot* nodes, std::size_t count);

  const GraphStorage* storage_;
  EndConjuncts start_;
  EndConjuncts far_;
  // The conjuncts that read the relationship or both ends, first to last.
  std::vector<Conjunct> across_;
};

template <class Walk>
bool HopEndsWhere::with_compared(Walk&& walk) {
  const Conjunct& conjunct = across_.front();
  const EntryStep& step = conjunct.program_[0];
  const Read left = conjunct.reads_[step.place];
  const Read right = conjunct.reads_[step.other];
  const unsigned outcomes = outcomes_holding(step.comparison);
  // Two reads of one column compare its texts by their ranks among the column's texts.
  const std::vector<std::int64_t> ranks = left.column != nullptr && left.column == right.column
                                              ? text_ranks(*left.column)
                                              : std::vector<std::int64_t>();
  return with_source(left.source, [&](auto left_source) {
    return with_source(right.source, [&](auto right_source) {
      return walk([
        this, left, right, outcomes, ranks = ranks.data()
      ](Slot start, const PropertyEntries& relationship, Slot far) __attribute__((always_inline)) {
        std::int64_t a = 0;
        std::int64_t b = 0;
        if (integer_at<decltype(left_source)::value>(left, start, relationship, far, a) &&
            integer_at<decltype(right_source)::value>(right, start, relationship, far, b))
            [[likely]] {
          return std::optional<bool>(holds_for(outcomes, a, b));
        }
        if (ranks != nullptr &&
            text_rank_at<decltype(left_source)::value>(left, ranks, start, far, a) &&
            text_rank_at<decltype(right_source)::value>(right, ranks, start, far, b)) {
          return std::optional<bool>(holds_for(outcomes, a, b));
        }
        return holds(start, relationship, far);
      });
    });
  });
}

}  // namespace tarn
