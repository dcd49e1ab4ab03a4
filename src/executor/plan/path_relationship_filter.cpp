// path-relationship-filter's shape: which WHERE conjuncts are quantifiers over one
// variable-length step's relationships that the search may test relationship by relationship.
#include "executor/plan/path_relationship_filter.h"

#include <algorithm>

#include "ast/expression.h"
#include "ast/pattern.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/runtime/frame.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// How many of the chain's variables (and its path's) are named `name`.
std::size_t uses_of(const ast::PatternChain& chain, const std::optional<std::string>& path_variable,
                    const std::string& name) {
  std::size_t uses = (path_variable == name ? 1 : 0) + (chain.start.variable == name ? 1 : 0);
  for (const ast::PatternStep& step : chain.chain) {
    uses += (step.relationship.variable == name ? 1 : 0) + (step.node.variable == name ? 1 : 0);
  }
  return uses;
}

// The step whose relationships, found by its own search, `list` holds on every row: the
// relationships of the path of a chain of one variable-length step, or such a step's list
// variable. A name bound before the chain or named twice in it is followed, not searched.
std::optional<std::size_t> listed_step(const ast::PatternChain& chain,
                                       const std::optional<std::string>& path_variable,
                                       const ast::Expression& list, const Frame& frame) {
  const ast::Expression& plain = without_brackets(list);
  const ast::Variable* named = plain.as<ast::Variable>();
  std::optional<std::size_t> step;
  if (const auto* call = plain.as<ast::FunctionCall>()) {
    if (!call->namespace_parts.empty() || call->distinct || call->arguments.size() != 1 ||
        unicode_lower(call->name) != "relationships") {
      return std::nullopt;
    }
    named = without_brackets(call->arguments.front()).as<ast::Variable>();
    if (named == nullptr || named->name != path_variable || chain.chain.size() != 1) {
      return std::nullopt;
    }
    step = 0;
  } else if (named != nullptr) {
    for (std::size_t i = 0; i < chain.chain.size(); ++i) {
      if (chain.chain[i].relationship.variable == named->name) step = i;
    }
  }
  if (!step || !chain.chain[*step].relationship.length ||
      uses_of(chain, path_variable, named->name) != 1 || frame.variable(named->name) != nullptr) {
    return std::nullopt;
  }
  return step;
}

// `all(x IN list WHERE pred)` or `none(x IN list WHERE NOT pred)`, as a filter of the step the
// list holds, where pred reads nothing but x (and parameters) and cannot fail.
std::optional<PathRelationshipFilter> as_filter(const StatementRuntime& runtime,
                                                const ast::PatternChain& chain,
                                                const std::optional<std::string>& path_variable,
                                                const ast::Expression& conjunct,
                                                const Frame& frame) {
  const auto* quantifier = without_brackets(conjunct).as<ast::QuantifierExpression>();
  if (quantifier == nullptr) return std::nullopt;
  const ast::Expression* predicate = &*quantifier->condition;
  if (quantifier->quantifier == ast::QuantifierKind::None) {
    const auto* negated = without_brackets(*predicate).as<ast::UnaryOp>();
    if (negated == nullptr || negated->op != ast::UnaryOperator::Not) return std::nullopt;
    predicate = &*negated->operand;
  } else if (quantifier->quantifier != ast::QuantifierKind::All) {
    return std::nullopt;
  }
  const std::optional<std::size_t> step =
      listed_step(chain, path_variable, *quantifier->list, frame);
  if (!step) return std::nullopt;
  const std::string& variable = quantifier->variable;
  // Read with x bound to a relationship alone; a `x.key` column of the frame or the match
  // would be read before x's property.
  std::vector<std::string> names;
  if (!collect_read_names(*predicate, names, ReadWalk::WithCalls)) return std::nullopt;
  for (const std::string& name : names) {
    if (name == variable) continue;
    if (!name.starts_with(variable + ".") || frame.variable(name) != nullptr ||
        uses_of(chain, path_variable, name) != 0) {
      return std::nullopt;
    }
  }
  BoundNames bound(&frame);
  bound.bind(variable, BoundKind::Relationship);
  if (!cannot_fail(*predicate, bound, runtime)) return std::nullopt;
  return PathRelationshipFilter{*step, predicate, variable};
}

}  // namespace

std::optional<PathRelationshipFilters> path_relationship_filters(
    const StatementRuntime& runtime, const ast::PatternChain& chain,
    const std::optional<std::string>& path_variable, const ast::Expression& where,
    const Frame& frame) {
  if (!chain_cannot_fail(chain, BoundNames(&frame), runtime)) return std::nullopt;
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(where, conjuncts);
  PathRelationshipFilters taken;
  BoundNames names(&frame);
  names.bind_chain(chain, path_variable);
  for (const ast::Expression* conjunct : conjuncts) {
    if (auto filter = as_filter(runtime, chain, path_variable, *conjunct, frame)) {
      taken.filters.push_back(std::move(*filter));
    } else if (cannot_fail(*conjunct, names, runtime)) {
      taken.rest.push_back(conjunct);
    } else {
      return std::nullopt;
    }
  }
  if (taken.filters.empty()) return std::nullopt;
  return taken;
}

}  // namespace tarn
