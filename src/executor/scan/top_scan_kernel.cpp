// The kernel is all or nothing: it answers only when every node that passes gave every sort
// key an Integer. Over Integers the ORDER BY comparison is a total order, so the first rows
// of the general run's stable sort are exactly the best by (keys, scan position), and the
// general run meets the nodes in the same order (the label set's, or every node's in slot
// order for a node with no label). The winners go through
// the general finish (sort, SKIP, LIMIT) in scan order, which orders them the same way.
#include "executor/scan/scan_kernels.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "ast/statement.h"
#include "executor/eval/evaluator.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/project/sort_selection.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "executor/scan/scan_kernel_parts.h"
#include "executor/scan/stored_comparison.h"
#include "graph/storage.h"

namespace tarn {
namespace {

constexpr std::size_t kMaxConditions = 8;
constexpr std::size_t kMaxSortKeys = 4;

struct Condition {
  const std::string* key = nullptr;
  std::optional<PropertyKey> code;  // none for a key no record holds: every node reads null
  StoredComparison comparison;
  std::size_t read = 0;  // which of the node's reads it tests
  // The stored integers it holds for: set for an ordering or equality against an Integer.
  std::optional<std::pair<std::int64_t, std::int64_t>> range;
};

constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();

// The integers `property <op> constant` holds for (lower above upper: none).
std::optional<std::pair<std::int64_t, std::int64_t>> integer_range(ComparisonOperator op,
                                                                   std::int64_t constant) {
  switch (op) {
    case ComparisonOperator::Equal:
      return std::pair{constant, constant};
    case ComparisonOperator::LessThan:
      if (constant == kLowest) return std::pair{kHighest, kLowest};
      return std::pair{kLowest, constant - 1};
    case ComparisonOperator::LessThanOrEqual:
      return std::pair{kLowest, constant};
    case ComparisonOperator::GreaterThan:
      if (constant == kHighest) return std::pair{kHighest, kLowest};
      return std::pair{constant + 1, kHighest};
    case ComparisonOperator::GreaterThanOrEqual:
      return std::pair{constant, kHighest};
    case ComparisonOperator::NotEqual:
      break;
  }
  return std::nullopt;
}

// The conditions of a WHERE of comparisons against literals or scalar parameters joined by
// AND; none for any other WHERE.
std::optional<std::vector<Condition>> conditions_of(StatementRuntime& runtime,
                                                    const ast::Expression& where,
                                                    const std::string& variable) {
  const std::optional<std::vector<ConditionLeaf>> leaves = condition_leaves(
      where, variable, kMaxConditions,
      [&](const ast::Expression& constant) { return scalar_constant(runtime, constant); });
  if (!leaves) return std::nullopt;
  std::vector<Condition> conditions;
  for (const ConditionLeaf& leaf : *leaves) {
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    if (const std::int64_t* integer = leaf.constant.as_integer()) {
      range = integer_range(leaf.constant_first ? mirrored(leaf.op) : leaf.op, *integer);
    }
    conditions.push_back(Condition{leaf.key, std::nullopt,
                                   StoredComparison(leaf.op, leaf.constant, leaf.constant_first), 0,
                                   range});
  }
  return conditions;
}

bool is_integer_tag(PropertyTag tag) {
  return tag == PropertyTag::Int8 || tag == PropertyTag::Int16 || tag == PropertyTag::Int32 ||
         tag == PropertyTag::Int64;
}

const StoredProperty kNull(PropertyTag::Null, nullptr);

struct Candidate {
  std::array<std::int64_t, kMaxSortKeys> keys{};
  std::uint32_t position = 0;
  Slot slot = kNoSlot;
};

}  // namespace

std::optional<Result<QueryRows>> top_scan_kernel(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 const ast::Projection& projection) {
  const std::string* scanned = scanned_node_variable(runtime, match, false);
  if (scanned == nullptr) return std::nullopt;
  if (projection.has_star || is_star_only(projection) || is_aggregating_projection(projection) ||
      projection.distinct || !projection.order_by || projection.order_by->empty() ||
      projection.order_by->size() > kMaxSortKeys || !projection.limit) {
    return std::nullopt;
  }
  const std::string& variable = *scanned;
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  const Frame base(runtime.scope());
  // SKIP and LIMIT would see the general run's first match in the scope.
  if (may_read(projection.skip, variable) || may_read(projection.limit, variable)) {
    return std::nullopt;
  }
  std::vector<Condition> conditions;
  if (match.where_clause) {
    std::optional<std::vector<Condition>> written =
        conditions_of(runtime, *match.where_clause, variable);
    if (!written) return std::nullopt;
    conditions = std::move(*written);
  }

  // Every item a property of the variable, under a name of its own that no sort key or
  // hidden column could be confused with.
  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  std::vector<std::string> names;
  std::vector<const std::string*> item_keys;
  for (const ast::ProjectionItem& item : items) {
    const std::string* key = property_of(item.expression, variable);
    if (key == nullptr) return std::nullopt;
    std::string name = projection_item_name(item);
    if (name == variable || name.starts_with("__") ||
        std::find(names.begin(), names.end(), name) != names.end()) {
      return std::nullopt;
    }
    names.push_back(std::move(name));
    item_keys.push_back(key);
  }
  // Each sort key a projected column (`ORDER BY alias`, or an unaliased `v.key` by its text)
  // or a property of the variable: either way one stored property of the node.
  std::vector<const std::string*> sort_keys;
  std::vector<bool> descending;
  for (const ast::OrderItem& order : *projection.order_by) {
    const std::string* key = nullptr;
    std::string column;
    const ast::Expression& sorted = without_brackets(order.expression);
    if (const auto* name = sorted.as<ast::Variable>()) {
      column = name->name;
    } else if (const auto* access = sorted.as<ast::PropertyAccess>()) {
      const auto* object = without_brackets(*access->object).as<ast::Variable>();
      if (object == nullptr) return std::nullopt;
      column = object->name + "." + access->key;
      if (object->name == variable) key = &access->key;
    } else {
      return std::nullopt;
    }
    const auto found = std::find(names.begin(), names.end(), column);
    if (found != names.end()) key = item_keys[static_cast<std::size_t>(found - names.begin())];
    if (key == nullptr) return std::nullopt;
    sort_keys.push_back(key);
    descending.push_back(order.direction == ast::SortDirection::Descending);
  }

  // The general run evaluates the window after the rows; its errors come from it.
  const Result<RowWindow> window = evaluate_row_window(runtime, projection);
  if (!window || !window->needed() || *window->needed() > kMaxSelectedRows) return std::nullopt;
  const std::size_t needed = *window->needed();

  const GraphStorage& storage = runtime.storage();
  auto code_of = [&](const std::string& key, std::optional<PropertyKey>& code) {
    code = storage.find_property_key(key);
    return base.dotted_variable(variable, key) == nullptr;  // a `v.key` column is read first
  };
  // Each property the WHERE tests is read once per node, however many comparisons test it.
  std::array<PropertyKey, kMaxConditions> reads{};
  std::size_t read_count = 0;
  for (Condition& condition : conditions) {
    if (!code_of(*condition.key, condition.code)) return std::nullopt;
    if (!condition.code) continue;
    condition.read = static_cast<std::size_t>(
        std::find(reads.begin(), reads.begin() + read_count, *condition.code) - reads.begin());
    if (condition.read == read_count) reads[read_count++] = *condition.code;
  }
  // When every comparison is a range of integers, a node whose reads are all stored integers
  // passes exactly when each lies in the ranges of its key intersected.
  bool ranges = !conditions.empty();
  std::array<std::int64_t, kMaxConditions> lower;
  std::array<std::int64_t, kMaxConditions> upper;
  lower.fill(kLowest);
  upper.fill(kHighest);
  for (const Condition& condition : conditions) {
    if (!condition.code || !condition.range) {
      ranges = false;
      break;
    }
    lower[condition.read] = std::max(lower[condition.read], condition.range->first);
    upper[condition.read] = std::min(upper[condition.read], condition.range->second);
  }
  std::vector<std::optional<PropertyKey>> item_codes(item_keys.size());
  for (std::size_t i = 0; i < item_keys.size(); ++i) {
    if (!code_of(*item_keys[i], item_codes[i])) return std::nullopt;
  }
  const std::size_t key_count = sort_keys.size();
  std::array<PropertyKey, kMaxSortKeys> sort_codes{};
  // Per sort key, the WHERE's read of the same property, or read_count to read it anew.
  std::array<std::size_t, kMaxSortKeys> sort_reads{};
  for (std::size_t i = 0; i < key_count; ++i) {
    std::optional<PropertyKey> code;
    // A key no record holds is null on every node, which only the general sort orders.
    if (!code_of(*sort_keys[i], code) || !code) return std::nullopt;
    sort_codes[i] = *code;
    sort_reads[i] = static_cast<std::size_t>(
        std::find(reads.begin(), reads.begin() + read_count, *code) - reads.begin());
  }
  std::array<bool, kMaxSortKeys> down{};
  std::copy(descending.begin(), descending.end(), down.begin());

  // Better first: by the keys in their directions, then by scan position.
  const auto better = [&](const Candidate& a, const Candidate& b) {
    for (std::size_t i = 0; i < key_count; ++i) {
      if (a.keys[i] != b.keys[i]) return down[i] ? a.keys[i] > b.keys[i] : a.keys[i] < b.keys[i];
    }
    return a.position < b.position;
  };
  std::vector<Candidate> heap;  // the best `needed` so far, the worst of them at the front
  heap.reserve(std::min<std::uint64_t>(needed, storage.label_candidate_count(chain.start.labels)));
  bool handled = true;
  std::optional<QueryError> stopped;  // the caller stopped the statement during the loop
  std::uint32_t position = 0;
  Candidate candidate;
  std::array<StoredProperty, kMaxConditions> read{kNull, kNull, kNull, kNull,
                                                  kNull, kNull, kNull, kNull};
  const auto visit = [&](Slot slot) {
    if (auto polled = runtime.poll_interrupt(); !polled) [[unlikely]] {
      stopped = std::move(polled.error());
      return false;
    }
    const PropertyEntries entries = storage.node_properties_at(slot);
    bool integers = ranges;
    bool inside = true;
    for (std::size_t r = 0; r < read_count; ++r) {
      read[r] = entries.find_or_null(reads[r]);
      if (!is_integer_tag(read[r].tag())) {
        integers = false;
        continue;
      }
      const std::int64_t number = read[r].integer();
      inside = inside && lower[r] <= number && number <= upper[r];
    }
    if (integers) {
      if (!inside) return true;
    } else {
      for (const Condition& condition : conditions) {
        const StoredProperty* property = condition.code ? &read[condition.read] : &kNull;
        switch (condition.comparison.compare(property)) {
          case StoredTruth::True:
            continue;
          case StoredTruth::False:
          case StoredTruth::Null:
            return true;
          case StoredTruth::Undecided:
            return handled = false;
        }
      }
    }
    candidate.position = position++;
    const bool full = needed > 0 && heap.size() >= needed;
    for (std::size_t k = 0; k < key_count; ++k) {
      const std::optional<std::int64_t> integer = stored_integer(
          sort_reads[k] < read_count ? read[sort_reads[k]] : entries.find_or_null(sort_codes[k]));
      if (!integer) return handled = false;
      candidate.keys[k] = *integer;
      // A first key past the worst kept one's decides whatever the later keys hold: every sort
      // orders a row with a worse first key after it.
      const std::int64_t worst = heap.empty() ? 0 : heap.front().keys[0];
      if (k == 0 && full && (down[0] ? *integer < worst : *integer > worst)) return true;
    }
    candidate.slot = slot;
    if (heap.size() < needed) {
      heap.push_back(candidate);
      std::push_heap(heap.begin(), heap.end(), better);
    } else if (needed > 0 && better(candidate, heap.front())) {
      std::pop_heap(heap.begin(), heap.end(), better);
      heap.back() = candidate;
      std::push_heap(heap.begin(), heap.end(), better);
    }
    return true;
  };
  // Each node's entries lie apart from its record: they are asked of the cache some nodes
  // ahead of the one the loop reads, so the loop seldom waits for memory.
  constexpr std::size_t kAhead = 16;
  std::array<Slot, kAhead> ahead{};
  std::size_t arrived = 0;
  bool going = true;
  storage.for_each_node_slot_with_labels(chain.start.labels, [&](Slot slot) {
    storage.prefetch_node_properties_at(slot);
    Slot& waiting = ahead[arrived++ % kAhead];
    if (arrived > kAhead) going = visit(waiting);
    waiting = slot;
    return going;
  });
  for (std::size_t i = arrived > kAhead ? arrived - kAhead : 0; i < arrived && going; ++i) {
    going = visit(ahead[i % kAhead]);
  }
  if (stopped) return std::unexpected(std::move(*stopped));
  if (!handled) return std::nullopt;

  // The winners in scan order, with their sort keys as the hidden columns the finish reads.
  std::sort(heap.begin(), heap.end(),
            [](const Candidate& a, const Candidate& b) { return a.position < b.position; });
  std::vector<std::string> keyed_names = names;
  for (std::size_t i = 0; i < key_count; ++i) keyed_names.push_back(sort_key_name(i));
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(keyed_names));
  std::vector<Row> output;
  output.reserve(heap.size());
  for (const Candidate& winner : heap) {
    const PropertyEntries entries = storage.node_properties_at(winner.slot);
    Row row{schema, {}};
    row.values.reserve(schema->size());
    for (const std::optional<PropertyKey>& code : item_codes) {
      row.values.push_back(code ? entries.find_or_null(*code).value() : Value::null());
    }
    for (std::size_t i = 0; i < key_count; ++i)
      row.values.push_back(Value::integer(winner.keys[i]));
    output.push_back(std::move(row));
  }
  auto finished = finish_projection(projection, std::move(output), false, nullptr, window);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows = std::move(*finished);
  return result;
}

}  // namespace tarn
