/*
 * Decides whether an aggregating projection can take all matches of one start node at once, and
 * describes how each aggregate then grows. The items are walked once in order: a grouping item
 * only has to pass its checks, while an aggregating item adds one entry to the result. The first
 * item that does not fit ends the walk with nullopt, so a caller gets a description of the whole
 * projection or none. The keys to read from the far node are then drawn from that result.
 */
#include "executor/project/start_aggregates.h"

#include <algorithm>

#include "ast/statement.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/stable_expression.h"
#include "executor/project/projection.h"
#include "executor/project/projection_stream.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// The variable an expression is, brackets looked through; null for any other expression.
const std::string* variable_name(const ast::Expression& written) {
  const ast::Expression& expression = without_brackets(written);
  if (expression.kind() != ast::ExpressionKind::Variable) return nullptr;
  return &expression.as<ast::Variable>()->name;
}

}  // namespace

std::optional<std::vector<StartAggregate>> start_aggregates(const ast::Projection& projection,
                                                            const HopNames& names) {
  if (!is_aggregating_projection(projection) || !can_stream_groups(projection)) {
    return std::nullopt;
  }
  // An unwritten relationship, far node or path is an empty optional, which equals no string, so
  // it matches no name.
  const auto bound_by_hop = [&](const std::string& name) {
    return name == names.start || name == names.relationship || name == names.far ||
           name == names.path;
  };
  std::vector<StartAggregate> aggregates;
  for (const ast::ProjectionItem& item : explicit_items(projection)) {
    const ast::Expression& expression = without_brackets(item.expression);
    if (!is_aggregate_expression(expression)) {
      std::vector<std::string> read;
      if (!collect_read_names(expression, read, ReadWalk::WithCalls) || !is_stable(expression)) {
        return std::nullopt;
      }
      // Matches of one start differ in these names, so a grouping item reading one could split
      // them over several groups. Reading the start or an outer name is fine.
      if (std::ranges::any_of(read, [&](const std::string& name) {
            return name != names.start && bound_by_hop(name);
          })) {
        return std::nullopt;
      }
      continue;
    }
    if (expression.kind() == ast::ExpressionKind::CountAll) {
      aggregates.push_back(StartAggregate{});
      continue;
    }
    const auto* call = expression.as<ast::FunctionCall>();
    if (call == nullptr || call->arguments.empty()) return std::nullopt;
    const ast::Expression& operand = call->arguments.front();
    if (const std::string* variable = variable_name(operand)) {
      // The name is lowered first, so COUNT(r) passes like count(r), while count(DISTINCT r),
      // max(r) or a namespaced call is refused.
      if (call->distinct || !bound_by_hop(*variable) || !call->namespace_parts.empty() ||
          unicode_lower(call->name) != "count") {
        return std::nullopt;
      }
      StartAggregate aggregate;
      // Only the start has a value in a padded row, so count(start) grows there and a count of
      // another hop variable does not.
      aggregate.counts_padded_row = *variable == names.start;
      aggregates.push_back(std::move(aggregate));
      continue;
    }
    const ast::Expression& read = without_brackets(operand);
    if (read.kind() != ast::ExpressionKind::PropertyAccess || !names.far) return std::nullopt;
    const auto& access = *read.as<ast::PropertyAccess>();
    const std::string* object = variable_name(*access.object);
    if (object == nullptr || *object != *names.far) return std::nullopt;
    aggregates.push_back(StartAggregate{StartAggregate::Kind::FarProperty, access.key});
  }
  return aggregates;
}

// Keeps order and repeats: sum(b.x), count(*), max(b.x) with far node b gives x, x.
std::vector<std::string> far_property_keys(const std::vector<StartAggregate>& aggregates) {
  std::vector<std::string> keys;
  for (const StartAggregate& aggregate : aggregates) {
    if (aggregate.kind == StartAggregate::Kind::FarProperty) keys.push_back(aggregate.key);
  }
  return keys;
}

}  // namespace tarn
