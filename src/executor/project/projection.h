// Projection: turns binding rows into the rows of a WITH or RETURN. Items are evaluated row by
// row (aggregates accumulate per group), sort keys are added as hidden columns, then DISTINCT,
// ORDER BY (a stable sort; with LIMIT, a selection of the rows that sort would put first),
// removal of the keys, SKIP and LIMIT, always with that result (projection_stream.h feeds
// rows one at a time and keeps only what these steps can return).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "executor/runtime/row.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct Projection;
struct Expression;
struct ProjectionItem;
}  // namespace ast

struct ProjectionOptions {
  // Leave DISTINCT out (a non-aggregating WITH ... WHERE applies it after its test).
  bool withhold_distinct = false;
  // When set (plain mode only), receives for each output row the index of the input row it
  // was projected from, in output order.
  std::vector<std::uint32_t>* sources = nullptr;
};

// Every row is evaluated in a frame of its own above the runtime's scope, and SKIP and LIMIT
// in the scope itself. Any failure drops all rows.
[[nodiscard]] Result<std::vector<Row>> execute_projection(StatementRuntime& runtime,
                                                          const ast::Projection& projection,
                                                          const std::vector<Row>& rows,
                                                          const ProjectionOptions& options = {});
// The same over rows nothing reads after it: a row's room may go to a later row of the
// projection once it is projected.
[[nodiscard]] Result<std::vector<Row>> execute_projection(StatementRuntime& runtime,
                                                          const ast::Projection& projection,
                                                          std::vector<Row>&& rows);

// Whether a projection is a `*` alone (items All, or an empty explicit list without items).
bool is_star_only(const ast::Projection& projection);
// The explicit items of a projection (empty for `*` alone).
const std::vector<ast::ProjectionItem>& explicit_items(const ast::Projection& projection);
// Whether the projection aggregates: explicit items, at least one of them aggregating.
bool is_aggregating_projection(const ast::Projection& projection);

// "__sort_<i>__".
std::string sort_key_name(std::size_t index);

// SKIP and LIMIT, evaluated once: the rows skipped and the most rows kept after them.
struct RowWindow {
  std::size_t skip = 0;
  std::optional<std::size_t> limit;
  // Whether the rows the window keeps may be chosen without ordering or keeping every row (a
  // bounded selection, a partial sort); false for the reference run, which sorts every row.
  bool may_select = true;

  // How many rows from the front of the ordered rows the window can keep; none without LIMIT.
  std::optional<std::size_t> needed() const {
    if (!limit) return std::nullopt;
    const std::size_t most = static_cast<std::size_t>(-1);
    return skip > most - *limit ? most : skip + *limit;
  }
};

// SKIP, then LIMIT, each evaluated in the runtime's scope; the first failure.
[[nodiscard]] Result<RowWindow> evaluate_row_window(StatementRuntime& runtime,
                                                    const ast::Projection& projection);

// The steps after the rows (and their sort keys) are built, shared by both modes: DISTINCT,
// the sort, removal of the key columns, SKIP and LIMIT. `sources`, when given, is permuted
// and cut along with the rows. The first form evaluates the window itself; the second takes
// one evaluated before (or its error, returned once the rows are known to have none).
// `key_columns`, when not empty, says the rows hold no key columns: key k of every row is its
// column key_columns[k] (an `ORDER BY` of a projected name), read where it is.
[[nodiscard]] Result<std::vector<Row>> finish_projection(StatementRuntime& runtime,
                                                         const ast::Projection& projection,
                                                         std::vector<Row> rows, bool distinct,
                                                         std::vector<std::uint32_t>* sources);
[[nodiscard]] Result<std::vector<Row>> finish_projection(
    const ast::Projection& projection, std::vector<Row> rows, bool distinct,
    std::vector<std::uint32_t>* sources, const Result<RowWindow>& window,
    std::span<const std::size_t> key_columns = {});
// Cuts rows (and `sources`, when given) to the window.
void apply_row_window(const RowWindow& window, std::vector<Row>& rows,
                      std::vector<std::uint32_t>* sources);

// Aggregating mode over collected rows, for what can_stream_groups refuses; `rows` come back
// with their sort keys, ready for finish_projection.
[[nodiscard]] Result<std::vector<Row>> project_groups(StatementRuntime& runtime,
                                                      const ast::Projection& projection,
                                                      const std::vector<Row>& rows);

// The aggregate test: count(*), a call of an aggregate function, or one of them at any depth
// below the operands searched (aggregate_operands.h: all but those in a scope of their own).
bool is_aggregate_expression(const ast::Expression& expression);

}  // namespace tarn
