// Joining the rows of two pattern parts on their shared visible columns. The right rows are
// hashed on those columns with a hash that agrees with value equality (1 and 1.0 alike, nulls
// alike), and each left row probes them, so the join costs the rows plus the matches instead
// of every pair; left-major order is kept because each bucket lists right rows in order.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <unordered_map>

#include "executor/match/pattern_matcher.h"

namespace tarn {
namespace {

// Equal values (by value_equals) hash alike. Kinds whose equality looks inside containers or
// across representations share one hash and are told apart by value_equals.
std::size_t equality_hash(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return 0x51ed27;
    case ValueKind::Boolean:
      return *value.as_boolean() ? 3 : 5;
    case ValueKind::Integer:
    case ValueKind::Float: {
      double number = value.as_integer() != nullptr ? static_cast<double>(*value.as_integer())
                                                    : *value.as_float();
      if (number == 0.0) number = 0.0;  // -0.0 equals 0.0
      return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(number));
    }
    case ValueKind::String:
      return std::hash<std::string>{}(*value.as_string());
    case ValueKind::Node:
      return std::hash<std::uint64_t>{}(value.as_node()->id) ^ 0x9e37;
    case ValueKind::Relationship:
      return std::hash<std::uint64_t>{}(value.as_relationship()->id) ^ 0x7f4a;
    default:
      return 0x2545f491;
  }
}

// The shared visible columns of two schemas as (left index, right index) pairs.
std::vector<std::pair<std::size_t, std::size_t>> shared_columns(const ColumnSchema& left,
                                                                const ColumnSchema& right) {
  std::vector<std::pair<std::size_t, std::size_t>> shared;
  for (std::size_t r = 0; r < right.size(); ++r) {
    const std::string& name = right.names()[r];
    if (is_hidden_column(name)) continue;
    const std::size_t l = left.find(name);
    if (l != ColumnSchema::kNoColumn) shared.emplace_back(l, r);
  }
  return shared;
}

}  // namespace

Result<std::vector<Row>> join_rows(std::vector<Row> left, std::vector<Row> right,
                                   InterruptPoll& poll) {
  std::vector<Row> joined;
  if (left.empty() || right.empty()) return joined;
  // The one empty row a match starts from joins as the right side itself.
  if (left.size() == 1 && left.front().values.empty()) return right;
  // Past kMaxRowCells the join ends the statement as out of memory; a product's size is
  // known before any row of it is built.
  const std::size_t columns =
      std::max<std::size_t>(left.front().values.size() + right.front().values.size(), 1);
  const std::size_t most_rows = kMaxRowCells / columns;
  const auto add = [&](Row row) {
    if (joined.size() >= most_rows) throw std::bad_alloc();
    joined.push_back(std::move(row));
  };
  RowMerger merger;
  // The rows of one part share a schema; the general path below handles any mixture.
  const bool uniform =
      std::all_of(left.begin(), left.end(),
                  [&](const Row& row) { return row.schema == left.front().schema; }) &&
      std::all_of(right.begin(), right.end(),
                  [&](const Row& row) { return row.schema == right.front().schema; });
  if (!uniform) {
    for (const Row& l : left) {
      for (const Row& r : right) {
        if (auto polled = poll.step(); !polled) return std::unexpected(polled.error());
        bool compatible = true;
        for (std::size_t i = 0; i < r.values.size() && compatible; ++i) {
          const std::string& name = r.schema->names()[i];
          if (is_hidden_column(name)) continue;
          const Value* mine = l.find(name);
          compatible = mine == nullptr || value_equals(*mine, r.values[i]);
        }
        if (compatible) add(merger.merge(l, r));
      }
    }
    return joined;
  }
  const auto shared = shared_columns(*left.front().schema, *right.front().schema);
  if (shared.empty()) {
    if (left.size() > most_rows / right.size()) throw std::bad_alloc();
    joined.reserve(left.size() * right.size());
    for (const Row& l : left) {
      for (const Row& r : right) {
        if (auto polled = poll.step(); !polled) return std::unexpected(polled.error());
        joined.push_back(merger.merge(l, r));
      }
    }
    return joined;
  }
  auto key_hash = [&](const Row& row, bool is_left) {
    std::size_t hash = 0;
    for (const auto& [l, r] : shared) {
      hash = hash * 0x100000001b3ull ^ equality_hash(row.values[is_left ? l : r]);
    }
    return hash;
  };
  // Right rows by key hash, each bucket in right order.
  std::unordered_map<std::size_t, std::vector<std::size_t>> buckets;
  buckets.reserve(right.size());
  for (std::size_t i = 0; i < right.size(); ++i) buckets[key_hash(right[i], false)].push_back(i);
  for (const Row& l : left) {
    auto found = buckets.find(key_hash(l, true));
    if (found == buckets.end()) continue;
    for (std::size_t i : found->second) {
      if (auto polled = poll.step(); !polled) return std::unexpected(polled.error());
      const Row& r = right[i];
      bool compatible = true;
      for (const auto& [li, ri] : shared) {
        if (!value_equals(l.values[li], r.values[ri])) {
          compatible = false;
          break;
        }
      }
      if (compatible) add(merger.merge(l, r));
    }
  }
  return joined;
}

}  // namespace tarn
