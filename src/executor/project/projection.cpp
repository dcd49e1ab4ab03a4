// Plain projection and the steps both projection modes share.
#include "executor/project/projection.h"

#include <algorithm>
#include <optional>
#include <span>

#include "ast/statement.h"
#include "base/permute.h"
#include "base/release.h"
#include "executor/project/column_names.h"
#include "executor/project/leading_text_sort.h"
#include "executor/project/projection_stream.h"
#include "executor/project/sort_keys.h"
#include "executor/project/sort_selection.h"
#include "executor/runtime/runtime.h"
#include "result/partial_sort.h"
#include "result/stable_sort.h"

namespace tarn {
namespace {

// Turns the rows of a projection into its answer: rows go through a ProjectionStream or, where
// none can be made, through project_groups, and finish_projection then drops duplicates, sorts,
// strips the sort-key columns and cuts the SKIP and LIMIT window, in that order. The sort never
// moves rows while comparing; it orders 32-bit row numbers over a flat table of key addresses and
// permutes the rows once at the end. Sort keys either travel as extra columns named by
// sort_key_name or are columns of the rows themselves. A `sources` list, where given, runs
// parallel to the rows, so each step that drops or moves rows does the same to it.
const std::vector<ast::ProjectionItem> kNoItems;

// SKIP or LIMIT: the number of rows it names, or none when the value has no effect.
Result<std::optional<std::size_t>> row_count_argument(StatementRuntime& runtime,
                                                      const ast::Expression& expression,
                                                      std::string_view clause) {
  // The expression is evaluated once over the statement's scope alone, with no row bound, so one
  // count holds for the whole projection.
  const Frame base(runtime.scope());
  auto value = runtime.evaluator().evaluate(expression, base);
  if (!value) return std::unexpected(std::move(value.error()));
  if (const std::int64_t* count = value->as_integer()) {
    // Checked before the cast to an unsigned size, where -1 would become the largest count there
    // is.
    if (*count < 0) {
      return std::unexpected(QueryError(QueryErrorKind::InvalidArgument,
                                        std::string(clause) + " requires a non-negative integer"));
    }
    // Zero is a count like any other: LIMIT 0 gives an engaged optional holding 0 and keeps no
    // row, unlike the empty optional below, which sets no bound.
    return static_cast<std::size_t>(*count);
  }
  // A float is an error even when it is whole, so 3.0 fails where 3 passes.
  if (value->as_float() != nullptr) {
    return std::unexpected(
        QueryError(QueryErrorKind::InvalidArgument,
                   std::string(clause) + " requires an integer value, not a float"));
  }
  // A value neither Integer nor float, null among them, comes back as an empty optional, and the
  // clause then acts as if it had not been written.
  return std::optional<std::size_t>();
}

// Where the sort keys stand in rows of one schema, found by name.
struct KeySlots {
  // Held only to compare addresses, so that a run of rows sharing one schema looks its slots up
  // once; it does not keep the schema alive.
  const ColumnSchema* schema = nullptr;
  std::vector<std::size_t> slots;  // kNoColumn for a key the row lacks
  SchemaPtr stripped;              // the schema without the key columns
  std::vector<std::size_t> kept;   // the slots that remain, in order
  bool keys_trail = false;         // the keys are exactly the last columns
};

// With `key_columns` given, they are taken as the key slots and every column is kept; otherwise
// key i is looked up as sort_key_name(i). Both `slots` and `kept` index a row's values, `slots` in
// ORDER BY order and `kept` in column order.
KeySlots key_slots_for(const SchemaPtr& schema, std::size_t key_count,
                       std::span<const std::size_t> key_columns) {
  KeySlots found;
  found.schema = schema.get();
  if (!key_columns.empty()) {
    // The keys are the rows' own columns: nothing to strip.
    found.slots.assign(key_columns.begin(), key_columns.end());
    found.stripped = schema;
    for (std::size_t i = 0; i < schema->size(); ++i) found.kept.push_back(i);
    found.keys_trail = true;
    return found;
  }
  std::vector<bool> is_key(schema->size(), false);
  for (std::size_t i = 0; i < key_count; ++i) {
    const std::size_t slot = schema->find(sort_key_name(i));
    found.slots.push_back(slot);
    if (slot != ColumnSchema::kNoColumn) is_key[slot] = true;
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < schema->size(); ++i) {
    if (is_key[i]) continue;
    found.kept.push_back(i);
    names.push_back(schema->names()[i]);
  }
  // The keys trail when the kept slots are 0, 1, 2 and so on without a gap. Columns {a, b,
  // __sort_0__} keep {0, 1}, so cutting the row to two values is enough; {a, __sort_0__, b} keep
  // {0, 2}, and 2 is not 1, so the values must be moved one by one.
  found.keys_trail = true;
  for (std::size_t i = 0; i < found.kept.size(); ++i) {
    if (found.kept[i] != i) found.keys_trail = false;
  }
  // Rows with no key column go on sharing their schema; otherwise one new schema is built here and
  // shared by the rows that use this KeySlots.
  found.stripped =
      found.kept.size() == schema->size() ? schema : std::make_shared<const ColumnSchema>(names);
  return found;
}

}  // namespace

// Key 0 is the column "__sort_0__". key_slots_for finds and strips keys by exactly this name, so a
// key column named in another way would sort as null and stay in the answer.
std::string sort_key_name(std::size_t index) { return "__sort_" + std::to_string(index) + "__"; }

// Also true of an explicit list that is empty and has no star beside it. The is_all() test has to
// come first, since std::get throws on an alternative that is not held.
bool is_star_only(const ast::Projection& projection) {
  if (projection.items.is_all()) return true;
  return !projection.has_star &&
         std::get<ast::ProjectionItems::Explicit>(projection.items.value).items.empty();
}

// The reference points into `projection`, or to the shared empty list when there is no explicit
// one, so it must not outlive the projection.
const std::vector<ast::ProjectionItem>& explicit_items(const ast::Projection& projection) {
  if (const auto* list = std::get_if<ast::ProjectionItems::Explicit>(&projection.items.value)) {
    return list->items;
  }
  return kNoItems;
}

bool is_aggregating_projection(const ast::Projection& projection) {
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    if (is_aggregate_expression(item.expression)) return true;
  }
  return false;
}

// SKIP is evaluated before LIMIT, so when both are bad the error of SKIP is the one reported. A
// value without effect leaves `skip` at its default and `limit` empty.
Result<RowWindow> evaluate_row_window(StatementRuntime& runtime,
                                      const ast::Projection& projection) {
  RowWindow window;
  window.may_select = runtime.rules().allows(PlanRule::BoundedSelection);
  if (projection.skip) {
    auto skip = row_count_argument(runtime, *projection.skip, "SKIP");
    if (!skip) return std::unexpected(std::move(skip.error()));
    if (*skip) window.skip = **skip;
  }
  if (projection.limit) {
    auto limit = row_count_argument(runtime, *projection.limit, "LIMIT");
    if (!limit) return std::unexpected(std::move(limit.error()));
    window.limit = *limit;
  }
  return window;
}

Result<std::vector<Row>> finish_projection(StatementRuntime& runtime,
                                           const ast::Projection& projection, std::vector<Row> rows,
                                           bool distinct, std::vector<std::uint32_t>* sources) {
  // Nothing before the window can fail, so evaluating it first changes no answer.
  return finish_projection(projection, std::move(rows), distinct, sources,
                           evaluate_row_window(runtime, projection));
}

Result<std::vector<Row>> finish_projection(const ast::Projection& projection, std::vector<Row> rows,
                                           bool distinct, std::vector<std::uint32_t>* sources,
                                           const Result<RowWindow>& window,
                                           std::span<const std::size_t> key_columns) {
  // The window arrives as a Result so that its error ends the projection here, before any work on
  // the rows.
  if (!window) return std::unexpected(window.error());
  if (distinct) {
    if (auto deduped = dedup_rows(rows, sources); !deduped) {
      return std::unexpected(deduped.error());
    }
  }

  if (projection.order_by) {
    const std::vector<ast::OrderItem>& order = *projection.order_by;
    const std::size_t key_count = order.size();
    KeySlots slots;
    if (rows.size() >= 2) {
      // The keys' addresses go into one flat table, so the comparator only indexes it; a key
      // a row lacks sorts as null.
      static const Value kNullKey;
      // Key k of row r stands at r * key_count + k: with three keys, key 1 of row 2 is entry 7.
      // The entries point into the rows' own values, so the rows must stay untouched until the
      // sort is done.
      std::vector<const Value*> keys(rows.size() * key_count, &kNullKey);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].schema.get() != slots.schema)
          slots = key_slots_for(rows[r].schema, key_count, key_columns);
        for (std::size_t k = 0; k < key_count; ++k) {
          if (slots.slots[k] != ColumnSchema::kNoColumn) {
            keys[r * key_count + k] = &rows[r].values[slots.slots[k]];
          }
        }
      }
      std::vector<std::uint32_t> order_of_rows(rows.size());
      for (std::size_t r = 0; r < rows.size(); ++r)
        order_of_rows[r] = static_cast<std::uint32_t>(r);
      // With a LIMIT, only the rows it keeps need their places: the smallest by (keys,
      // arrival), when the keys allow choosing them that way.
      std::size_t selected = rows.size();
      if (const std::optional<std::size_t> needed = window->needed();
          window->may_select && needed && *needed < selected) {
        // Choosing the smallest rows agrees with a full stable sort only when the keys compare as
        // a total preorder. Each entry is shown to the check under its key number (entry 7 of
        // three keys is key 1), and one failure leaves `selected` at all rows, which means a full
        // sort.
        SortKeyCheck check(key_count);
        for (std::size_t i = 0; i < keys.size() && check.total(); ++i) {
          check.observe(i % key_count, *keys[i]);
        }
        if (check.total()) selected = *needed;
      }
      const auto prefix_end = order_of_rows.begin() + static_cast<std::ptrdiff_t>(selected);
      // Sorting millions of rows, or choosing millions of them, takes seconds: each stretch of
      // the sort is a step of the statement, so its caller can stop it.
      std::optional<Result<void>> stop;
      // The sorts learn only true or false from this, so the error itself is kept in `stop` for
      // the return after the sort.
      auto proceed = [&stop] {
        if (auto going = step_running_statement(); !going) {
          stop = std::move(going);
          return false;
        }
        return true;
      };
      bool in_order = true;
      bool integer_keys = key_count == 1;
      for (std::size_t r = 0; r < rows.size() && integer_keys; ++r) {
        // There is one key per row here, so keys[r] is the key of row r. A null or missing key
        // rules the dense array out, as it has no Integer to store.
        integer_keys = keys[r]->as_integer() != nullptr;
      }
      if (integer_keys) {
        // One integer key, the common case: the keys go into one dense array, so the merge
        // passes compare plain numbers instead of chasing each key into its row.
        std::vector<std::int64_t> numbers(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) numbers[r] = *keys[r]->as_integer();
        const bool ascending = order[0].direction == ast::SortDirection::Ascending;
        if (selected < rows.size()) {
          in_order = partial_sort_by(
              order_of_rows.begin(), prefix_end, order_of_rows.end(),
              [&](std::uint32_t a, std::uint32_t b) {
                if (numbers[a] != numbers[b]) {
                  return ascending ? numbers[a] < numbers[b] : numbers[a] > numbers[b];
                }
                // A partial sort does not keep ties in arrival order by itself; row numbers are
                // arrival numbers, so comparing them settles each tie as the stable sort would.
                return a < b;
              },
              proceed);
        } else if (ascending) {
          in_order = stable_sort_by(
              std::span(order_of_rows),
              [&](std::uint32_t a, std::uint32_t b) { return numbers[a] < numbers[b]; }, proceed);
        } else {
          // Descending has its own comparison rather than a reversed ascending result, which would
          // reverse ties too: keys 5, 7, 5 must give rows 1, 0, 2, not 1, 2, 0.
          in_order = stable_sort_by(
              std::span(order_of_rows),
              [&](std::uint32_t a, std::uint32_t b) { return numbers[a] > numbers[b]; }, proceed);
        }
      } else if (selected < rows.size()) {
        in_order = partial_sort_by(
            order_of_rows.begin(), prefix_end, order_of_rows.end(),
            [&](std::uint32_t a, std::uint32_t b) {
              for (std::size_t k = 0; k < key_count; ++k) {
                // The first key that differs decides, in its own direction. Under `a DESC, b`,
                // rows (2, 9) and (2, 1) tie on a, and b puts the second one first.
                const int c = sort_compare(*keys[a * key_count + k], *keys[b * key_count + k]);
                if (c == 0) continue;
                return order[k].direction == ast::SortDirection::Ascending ? c < 0 : c > 0;
              }
              return a < b;
            },
            proceed);
      } else {
        const SortKeys table(keys, key_count);
        const auto less = [&](std::uint32_t a, std::uint32_t b) {
          for (std::size_t k = 0; k < key_count; ++k) {
            const int c = table.compare(a, b, k);
            if (c == 0) continue;
            return order[k].direction == ast::SortDirection::Ascending ? c < 0 : c > 0;
          }
          // Rows equal on every key must answer false: both sorts below rely on a strict order and
          // keep arrival order among equals themselves.
          return false;
        };
        // Sorting by leading text needs a text as the first key of every row and a total preorder
        // over all keys. The cheaper question comes first, and when it fails the loop below
        // observes nothing.
        bool total = table.texts_only(0);
        SortKeyCheck check(key_count);
        for (std::size_t i = 0; i < keys.size() && total; ++i) {
          check.observe(i % key_count, *keys[i]);
          total = check.total();
        }
        if (total) {
          in_order = sort_by_leading_text(std::span(order_of_rows), table,
                                          order[0].direction == ast::SortDirection::Descending,
                                          less, proceed);
        } else {
          in_order = stable_sort_by(std::span(order_of_rows), less, proceed);
        }
      }
      // A sort answers false only after `proceed` did, so `stop` holds the error by now.
      if (!in_order) return std::unexpected(std::move(stop->error()));
      release(keys);
      // Sources follow the same order as the rows: sources {4, 9, 2} with row order {2, 0, 1}
      // become {2, 4, 9}. Only the selected ones are written, matching the cut made to the rows
      // below.
      if (sources != nullptr) {
        std::vector<std::uint32_t> sorted_sources;
        sorted_sources.reserve(selected);
        for (std::size_t i = 0; i < selected; ++i) {
          sorted_sources.push_back((*sources)[order_of_rows[i]]);
        }
        *sources = std::move(sorted_sources);
      }
      // The rows move into their places where they lie, not into a second list of rows.
      permute_in_place(rows, order_of_rows);
      // The order still names every row, chosen ones first, so the rows left out are cut only
      // after the permutation. With a full sort nothing is erased.
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(selected), rows.end());
    }
    slots = KeySlots{};
    // Runs for zero or one row too, which skip the sort but still carry key columns to strip.
    for (Row& row : rows) {
      // Keys that are the rows' own columns belong to the answer, so nothing is stripped.
      if (!key_columns.empty()) break;
      if (row.schema.get() != slots.schema) slots = key_slots_for(row.schema, key_count, {});
      if (slots.kept.size() == row.values.size()) continue;
      if (slots.keys_trail) {
        row.values.resize(slots.kept.size());
      } else {
        std::vector<Value> kept;
        kept.reserve(slots.kept.size());
        for (std::size_t slot : slots.kept) kept.push_back(std::move(row.values[slot]));
        row.values = std::move(kept);
      }
      row.schema = slots.stripped;
    }
  }

  // Even after a selection this is needed: the rows SKIP passes over had to be sorted into place
  // and are dropped only here.
  apply_row_window(*window, rows, sources);
  return rows;
}

void apply_row_window(const RowWindow& window, std::vector<Row>& rows,
                      std::vector<std::uint32_t>* sources) {
  const std::size_t first = std::min(window.skip, rows.size());
  std::size_t last = rows.size();
  // The limit is compared with the rows left after the skip instead of being added to `first`, so
  // a huge LIMIT cannot overflow. Over 6 rows, SKIP 4 LIMIT 5 gives first 4 and last 4 + min(5, 2)
  // = 6.
  if (window.limit) last = first + std::min(*window.limit, last - first);
  if (first > 0 || last < rows.size()) {
    // The tail goes first, because erasing the front would shift the position `last` stands for.
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(last), rows.end());
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first));
    if (sources != nullptr) {
      sources->erase(sources->begin() + static_cast<std::ptrdiff_t>(last), sources->end());
      sources->erase(sources->begin(), sources->begin() + static_cast<std::ptrdiff_t>(first));
    }
  }
}

namespace {

// execute_projection; with `spent` (the rows themselves), each row's room is handed to the
// stream once the row is projected.
Result<std::vector<Row>> project_rows(StatementRuntime& runtime, const ast::Projection& projection,
                                      const std::vector<Row>& rows,
                                      const ProjectionOptions& options, std::vector<Row>* spent) {
  const bool distinct = projection.distinct && !options.withhold_distinct;
  std::unique_ptr<ProjectionStream> stream = make_projection_stream(runtime, projection, distinct);
  // No stream for this projection: project_groups makes the rows from the whole input at once, and
  // the shared finishing steps follow.
  if (stream == nullptr) {
    auto grouped = project_groups(runtime, projection, rows);
    if (!grouped) return grouped;
    return finish_projection(runtime, projection, std::move(*grouped), distinct, nullptr);
  }
  // Compiled items evaluate without the evaluator's poll: each row is a step here, so that a
  // projection of millions of rows can be stopped.
  auto add_rows = [&]() -> Result<void> {
    stream->expect_rows(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (auto polled = runtime.poll_interrupt(); !polled) return polled;
      // A false answer ends the feeding without being an error; gave_up() below tells whether the
      // stream abandoned the work or can finish with what it has.
      if (!stream->add(rows[r])) break;
      // Comes after add() because `spent` and `rows` are the same vector, and the row has to be
      // read before its values are handed over.
      if (spent != nullptr) stream->take_room(std::move((*spent)[r].values));
    }
    return {};
  };
  if (auto added = add_rows(); !added) return std::unexpected(std::move(added.error()));
  if (stream->gave_up()) {
    stream = make_projection_stream(runtime, projection, distinct, false);
    if (auto added = add_rows(); !added) return std::unexpected(std::move(added.error()));
  }
  return stream->finish(options.sources);
}

}  // namespace

Result<std::vector<Row>> execute_projection(StatementRuntime& runtime,
                                            const ast::Projection& projection,
                                            const std::vector<Row>& rows,
                                            const ProjectionOptions& options) {
  return project_rows(runtime, projection, rows, options, nullptr);
}

Result<std::vector<Row>> execute_projection(StatementRuntime& runtime,
                                            const ast::Projection& projection,
                                            std::vector<Row>&& rows) {
  // `rows` is passed twice, once to be read and once as the room to hand on, which the caller
  // allows by giving the rows up.
  return project_rows(runtime, projection, rows, {}, &rows);
}

}  // namespace tarn
