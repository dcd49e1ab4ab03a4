// A one-hop count's WHERE over the stored properties of the relationship and of both its ends
// (`a.age < b.age`, `r.since > a.joined OR b.age > $x`), decided on the entries read by slot:
// each end's from its label's property column, the relationship's from its cell, no value of
// a node or relationship made.
#pragma once

#include <algorithm>
#include <optional>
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
        reads_, [](const Read& read) { return read.source == Source::Relationship; });
  }

  // The WHERE's truth for the match from the start node in slot `start` over the relationship
  // whose properties are `relationship` to the far node in slot `far`, both ends carrying their
  // pattern's labels; none when the evaluation failed (the caller hands the query back).
  [[gnu::always_inline]] std::optional<bool> holds(Slot start, const PropertyEntries& relationship,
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
          entries[i] = node_entries(start).find_or_null(read.key);
          break;
        case Source::FarBlock:
          entries[i] = node_entries(far).find_or_null(read.key);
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
  HopEndsWhere(const GraphStorage& storage, CompiledExpression where)
      : storage_(&storage), where_(std::move(where)) {}
  PropertyEntries node_entries(Slot node) const;

  const GraphStorage* storage_;
  CompiledExpression where_;
  std::vector<Read> reads_;
  std::vector<StoredProperty> entries_;
  // The WHERE decided on the entries alone, where it has that shape; empty otherwise.
  std::vector<EntryStep> program_;
};

}  // namespace tarn
