// Splitting a WHERE that cannot fail into conjuncts over single pattern parts.
#include "executor/plan/part_filters.h"

#include <algorithm>

#include "ast/expression.h"
#include "ast/pattern.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

using Names = std::vector<std::string>;

bool contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void add(Names& names, const std::string& name) {
  if (!contains(names, name)) names.push_back(name);
}

// The node variables a chain part declares.
Names part_nodes(const ast::PatternPart& part) {
  Names names;
  const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
  if (chain == nullptr) return names;
  if (chain->start.variable) add(names, *chain->start.variable);
  for (const ast::PatternStep& step : chain->chain) {
    if (step.node.variable) add(names, *step.node.variable);
  }
  return names;
}

// Names the pattern gives to anything but a node: they may hold lists, relationships, paths.
Names other_names(const ast::Pattern& pattern) {
  Names names;
  for (const ast::PatternPart& part : pattern.parts) {
    if (part.variable) add(names, *part.variable);
    if (const auto* chain = std::get_if<ast::PatternChain>(&part.element.value)) {
      for (const ast::PatternStep& step : chain->chain) {
        if (step.relationship.variable) add(names, *step.relationship.variable);
      }
    }
  }
  return names;
}

}  // namespace

PartFilters split_where_by_part(const StatementRuntime& runtime, const ast::Pattern& pattern,
                                const ast::Expression& where) {
  PartFilters filters;
  if (pattern.parts.size() < 2) return filters;
  std::vector<Names> parts;
  Names nodes;
  const Names others = other_names(pattern);
  for (const ast::PatternPart& part : pattern.parts) {
    Names names = part_nodes(part);
    std::erase_if(names, [&](const std::string& name) { return contains(others, name); });
    for (const std::string& name : names) add(nodes, name);
    parts.push_back(std::move(names));
  }
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(where, conjuncts);
  BoundNames bound(nullptr);
  for (const std::string& name : nodes) bound.bind(name, BoundKind::Node);
  PartFilters split;
  split.conjuncts.resize(parts.size());
  for (const ast::Expression* conjunct : conjuncts) {
    Names read;
    if (!cannot_fail(*conjunct, bound, runtime, &read)) return filters;  // the WHERE could fail
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!std::ranges::all_of(read,
                               [&](const std::string& name) { return contains(parts[i], name); })) {
        continue;
      }
      split.conjuncts[i].push_back(conjunct);
      for (const std::string& name : read) add(split.variables, name);
      break;
    }
  }
  return split;
}

bool part_filters_apply(const PartFilters& filters, const Frame& frame) {
  return std::ranges::none_of(filters.variables,
                              [&](const std::string& name) { return frame.variable(name); });
}

}  // namespace tarn
