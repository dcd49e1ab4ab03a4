// Counting or limiting the product of unconnected pattern parts without building it.
#include "executor/plan/unconnected_parts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/match/chain_matcher.h"
#include "executor/match/counted_match.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/read_names.h"
#include "executor/project/column_names.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "executor/runtime/runtime.h"

namespace tarn {

// The names one chain part binds: its path, nodes and relationships.
std::vector<std::string> part_names(const ast::PatternPart& part) {
  // Throws on any element but a chain, so callers check the kind first, as unconnected_chains
  // does. A name used twice in the part, as in (a)-->(a), comes back twice.
  const auto& chain = std::get<ast::PatternChain>(part.element.value);
  std::vector<std::string> names;
  if (part.variable) names.push_back(*part.variable);
  if (chain.start.variable) names.push_back(*chain.start.variable);
  for (const ast::PatternStep& step : chain.chain) {
    if (step.relationship.variable) names.push_back(*step.relationship.variable);
    if (step.node.variable) names.push_back(*step.node.variable);
  }
  return names;
}

bool unconnected_chains(const ast::Pattern& pattern) {
  std::vector<std::string> seen;
  for (const ast::PatternPart& part : pattern.parts) {
    // This test must come before part_names, which can read only a chain.
    if (part.element.kind() != ast::PatternElementKind::Chain) return false;
    std::vector<std::string> names = part_names(part);
    // A repeat inside one part does not connect it to another: seen grows only after the part's
    // own names are checked, so dropping repeats merely shortens the searches.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return false;
    }
    seen.insert(seen.end(), names.begin(), names.end());
  }
  return true;
}

std::optional<Result<QueryRows>> count_unconnected_parts(StatementRuntime& runtime,
                                                         const ast::MatchClause& match,
                                                         const ast::Projection& projection) {
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  // Each part is matched over this same columnless row, never over another part's bindings; that
  // independence is what lets the counts be multiplied.
  const Frame input_frame(base, unit);
  // One is the neutral start: parts with 3, 4 and 2 matches take it to 3, 12 and 24.
  std::size_t product = 1;
  for (const ast::PatternPart& part : match.pattern.parts) {
    ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                         input_frame);
    auto matched = matcher.stream(nullptr);
    if (!matched) return std::unexpected(std::move(matched.error()));
    // Leaving here skips the later parts, and also keeps a zero from being the divisor below.
    if (*matched == 0) return count_row(projection, 0);
    // A product past what a count holds could never have been built as rows either.
    if (product > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()) / *matched) {
      // Dividing the maximum avoids a multiplication that could wrap. With product 4294967296 and
      // 2147483648 matches, the quotient is 4294967295, which is smaller than product, so no count
      // is given.
      return std::nullopt;
    }
    product *= *matched;
  }
  return count_row(projection, product);
}

std::optional<Result<QueryRows>> limit_unconnected_parts(StatementRuntime& runtime,
                                                         const ast::MatchClause& match,
                                                         const ast::Projection& projection) {
  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  // Made before any matching, so a projection that cannot be streamed costs no search.
  std::unique_ptr<ProjectionStream> stream =
      make_projection_stream(runtime, projection, projection.distinct);
  if (stream == nullptr) return std::nullopt;

  std::vector<std::vector<Row>> rows;
  // Every part is matched in full before the first join, so a failure in the last part is returned
  // however small the LIMIT is.
  for (const ast::PatternPart& part : match.pattern.parts) {
    auto found = ChainMatcher(runtime, std::get<ast::PatternChain>(part.element.value),
                              part.variable, input_frame)
                     .run();
    if (!found) return std::unexpected(std::move(found.error()));
    // Stopping short leaves fewer row lists than parts, which skips the join below; the stream is
    // still finished, with no row added.
    if (found->empty()) break;
    rows.push_back(std::move(*found));
  }
  const std::size_t width = match.pattern.parts.size();
  if (rows.size() == width) {
    // One merger per depth, so each keeps the layout of the rows it joins.
    std::vector<RowMerger> mergers(width);
    // joined[d] holds the merge of the current rows of parts 0 to d, so the last entry is the
    // complete row, and at[d] is the position within part d.
    std::vector<Row> joined(width);
    std::vector<std::size_t> at(width, 0);
    joined[0] = rows[0][0];
    for (std::size_t d = 1; d < width; ++d) joined[d] = mergers[d].merge(joined[d - 1], rows[d][0]);
    runtime.scope().replace_with_row(joined.back());
    while (stream->add(joined.back()) && !stream->has_all_rows()) {
      // Polled for each joined row, since small parts can still have a huge product.
      if (auto polled = runtime.poll_interrupt(); !polled) return std::unexpected(polled.error());
      // The next joined row: the last part moves fastest.
      std::size_t d = width;
      while (d > 0 && at[d - 1] + 1 == rows[d - 1].size()) --d;
      // Every part stands on its last row, so the product is used up.
      if (d == 0) break;
      // With parts of 2 and 3 rows, the positions run (0,0), (0,1), (0,2); then d drops to 1 and
      // they become (1,0).
      ++at[d - 1];
      for (std::size_t k = d; k < width; ++k) at[k] = 0;
      // Merges before the part that moved are still valid, so only it and the deeper ones are
      // redone.
      for (std::size_t k = d - 1; k < width; ++k) {
        const Row& part_row = rows[k][at[k]];
        joined[k] = k == 0 ? part_row : mergers[k].merge(joined[k - 1], part_row);
      }
    }
  }
  // Asked before finishing, so that rows already added are dropped and the caller gets no answer
  // instead of a partial one.
  if (stream->gave_up()) return std::nullopt;
  auto finished = stream->finish(nullptr);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(explicit_items(projection));
  result.rows = std::move(*finished);
  return result;
}

}  // namespace tarn
