// Counting the product of unconnected pattern parts without building it.
#include "executor/product_count.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/chain_matcher.h"
#include "executor/counted_match.h"
#include "executor/projection.h"
#include "executor/runtime.h"

namespace tarn {
namespace {

// The names one chain part binds: its path, nodes and relationships.
std::vector<std::string> part_names(const ast::PatternPart& part) {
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

}  // namespace

std::optional<Result<QueryRows>> count_unconnected_parts(StatementRuntime& runtime,
                                                         const ast::MatchClause& match,
                                                         const ast::Projection& projection) {
  if (match.where_clause || projection.has_star || is_star_only(projection) ||
      projection.distinct || projection.order_by || projection.skip || projection.limit) {
    return std::nullopt;
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(match.pattern);
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    if (!is_plain_count(item.expression, bound)) return std::nullopt;
  }
  // Parts joined on no shared name pair every row of one with every row of the others.
  std::vector<std::string> seen;
  for (const ast::PatternPart& part : match.pattern.parts) {
    if (part.element.kind() != ast::PatternElementKind::Chain) return std::nullopt;
    std::vector<std::string> names = part_names(part);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return std::nullopt;
    }
    seen.insert(seen.end(), names.begin(), names.end());
  }

  const Frame base(runtime.scope());
  const Row unit{empty_schema(), {}};
  const Frame input_frame(base, unit);
  std::size_t product = 1;
  for (const ast::PatternPart& part : match.pattern.parts) {
    ChainMatcher matcher(runtime, std::get<ast::PatternChain>(part.element.value), part.variable,
                         input_frame);
    auto matched = matcher.stream(nullptr);
    if (!matched) return std::unexpected(std::move(matched.error()));
    if (*matched == 0) return count_row(projection, 0);
    // A product past what a count holds could never have been built as rows either.
    if (product > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()) / *matched) {
      return std::nullopt;
    }
    product *= *matched;
  }
  return count_row(projection, product);
}

}  // namespace tarn
