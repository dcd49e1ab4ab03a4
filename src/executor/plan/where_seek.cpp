// The WHERE conjuncts that seed a pattern part's start node from the equality index.
#include "executor/plan/where_seek.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ast/pattern.h"
#include "ast/statement.h"
#include "executor/plan/failure_free.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/plan/stable_expression.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/row.h"
#include "executor/runtime/runtime.h"

namespace tarn {
namespace {

// `v.k` under brackets, v a variable.
const ast::PropertyAccess* variable_property(const ast::Expression& expression) {
  const auto* access = without_brackets(expression).as<ast::PropertyAccess>();
  if (access == nullptr || without_brackets(*access->object).as<ast::Variable>() == nullptr) {
    return nullptr;
  }
  return access;
}

const std::string& variable_of(const ast::PropertyAccess& access) {
  return without_brackets(*access.object).as<ast::Variable>()->name;
}

// Whether e reads nothing the pattern binds (nor a hidden column of its rows) and gives one
// value however often it is evaluated for an input row.
bool constant_for_input_row(const ast::Expression& e, const std::vector<std::string>& bound) {
  if (!is_stable(e)) return false;
  std::vector<std::string> read;
  if (!collect_read_names(e, read, ReadWalk::WithCalls)) return false;
  return std::ranges::none_of(read, [&](const std::string& name) {
    return is_hidden_column(name) || std::ranges::find(bound, name) != bound.end();
  });
}

// The chain a shortest-path part searches between its ends; none for any other part.
const ast::PatternChain* shortest_path_chain(const ast::PatternPart& part) {
  const ast::PatternElement* inner = nullptr;
  if (const auto* one = std::get_if<ast::ShortestPath>(&part.element.value)) {
    inner = one->element.get();
  } else if (const auto* every = std::get_if<ast::AllShortestPaths>(&part.element.value)) {
    inner = every->element.get();
  }
  return inner != nullptr ? std::get_if<ast::PatternChain>(&inner->value) : nullptr;
}

struct SoughtNode {
  std::size_t part;
  bool far_end;
  std::optional<std::size_t> step;
};

// The node a seek of the labelled node `variable` seeds, not sought already: the start of a
// chain part, or an end of a shortest-path part; none if no part starts or ends there.
std::optional<SoughtNode> sought_node(const ast::Pattern& pattern, const std::string& variable,
                                      const std::vector<WhereSeek>& seeks) {
  auto is_it = [&](const ast::NodePattern& node) {
    return node.variable && *node.variable == variable && !node.labels.empty();
  };
  for (std::size_t i = 0; i < pattern.parts.size(); ++i) {
    const ast::PatternPart& part = pattern.parts[i];
    const auto* chain = std::get_if<ast::PatternChain>(&part.element.value);
    const ast::PatternChain* between = chain == nullptr ? shortest_path_chain(part) : nullptr;
    std::optional<SoughtNode> node;
    if (chain != nullptr && is_it(chain->start)) node = SoughtNode{i, false, std::nullopt};
    if (between != nullptr && is_it(between->start)) node = SoughtNode{i, false, std::nullopt};
    if (between != nullptr && !node && is_it(between->chain.back().node))
      node = SoughtNode{i, true, std::nullopt};
    if (!node) continue;
    if (std::ranges::any_of(seeks, [&](const WhereSeek& seek) {
          return seek.part == i && !seek.step && seek.far_end == node->far_end;
        })) {
      return std::nullopt;
    }
    return node;
  }
  return std::nullopt;
}

// The step node a seek of the labelled node `variable` seeds: the first of a chain part's step
// nodes it names, where the part's start has no map and no step node is sought already.
std::optional<SoughtNode> sought_step_node(const ast::Pattern& pattern, const std::string& variable,
                                           const std::vector<WhereSeek>& seeks) {
  for (std::size_t i = 0; i < pattern.parts.size(); ++i) {
    const auto* chain = std::get_if<ast::PatternChain>(&pattern.parts[i].element.value);
    if (chain == nullptr || chain->start.properties) continue;
    const auto step = std::ranges::find_if(chain->chain, [&](const ast::PatternStep& step) {
      return step.node.variable && *step.node.variable == variable && !step.node.labels.empty();
    });
    if (step == chain->chain.end()) continue;
    if (std::ranges::any_of(seeks,
                            [&](const WhereSeek& seek) { return seek.part == i && seek.step; })) {
      return std::nullopt;
    }
    return SoughtNode{i, false, static_cast<std::size_t>(step - chain->chain.begin())};
  }
  return std::nullopt;
}

// Values whose equality the index decides as `=` does: for these `=` gives true exactly where
// the stored value is equal, and null or NaN is equal to nothing.
bool index_decides(const Value& value) {
  return value.is_null() || value.as_boolean() != nullptr || value.as_integer() != nullptr ||
         value.as_float() != nullptr || value.as_string() != nullptr;
}

}  // namespace

std::vector<WhereSeek> plan_where_seeks(const StatementRuntime& runtime,
                                        const ast::MatchClause& match, bool optional,
                                        const BoundNames* input, SoughtNodes nodes) {
  std::vector<WhereSeek> seeks;
  if (!runtime.rules().allows(PlanRule::WhereIndexSeek) || !match.where_clause) return seeks;
  const ast::Pattern& pattern = match.pattern;
  // An optional part that matches nothing is skipped, padding its variables with nulls.
  if (optional && pattern.parts.size() > 1) return seeks;
  BoundNames names = input != nullptr ? *input : BoundNames(nullptr);
  for (const ast::PatternPart& part : pattern.parts) {
    if (const auto* chain = std::get_if<ast::PatternChain>(&part.element.value)) {
      if (!chain_cannot_fail(*chain, BoundNames(nullptr), runtime)) return {};
      names.bind_chain(*chain, part.variable);
      continue;
    }
    // A shortest-path part's rows hold its ends and its path, no relationship; the searches
    // the seeks leave out are the ones between ends the WHERE rejects.
    const ast::PatternChain* between = shortest_path_chain(part);
    if (between == nullptr || between->chain.empty() ||
        !chain_cannot_fail(*between, BoundNames(nullptr), runtime)) {
      return {};
    }
    if (between->start.variable) names.bind(*between->start.variable, BoundKind::Node);
    const ast::NodePattern& end = between->chain.back().node;
    if (end.variable) names.bind(*end.variable, BoundKind::Node);
    if (part.variable) names.bind(*part.variable, BoundKind::Path);
  }
  const std::vector<std::string> bound = ast::collect_pattern_variables(pattern);
  std::vector<const ast::Expression*> conjuncts;
  collect_conjuncts(*match.where_clause, conjuncts);
  for (const ast::Expression* conjunct : conjuncts) {
    const auto* equal = without_brackets(*conjunct).as<ast::BinaryOp>();
    bool sought = false;
    for (int side = 0;
         equal != nullptr && equal->op == ast::BinaryOperator::Equal && side < 2 && !sought;
         ++side) {
      const ast::PropertyAccess* access =
          variable_property(side == 0 ? *equal->left : *equal->right);
      const ast::Expression& e = side == 0 ? *equal->right : *equal->left;
      if (access == nullptr) continue;
      const std::string& variable = variable_of(*access);
      // A name the pattern also gives a relationship or path may hold either.
      if (names.find(variable) != BoundKind::Node || !constant_for_input_row(e, bound)) continue;
      std::optional<SoughtNode> node = sought_node(pattern, variable, seeks);
      if (!node && nodes == SoughtNodes::EndsAndSteps) {
        node = sought_step_node(pattern, variable, seeks);
      }
      if (!node) continue;
      seeks.push_back(WhereSeek{node->part, variable, access->key, &e, node->far_end, node->step});
      sought = true;
    }
    // The conjunct is evaluated on every row the seeks leave out.
    if (!sought && !cannot_fail(*conjunct, names, runtime)) return {};
  }
  // A part whose start is sought starts from the nodes found: its step node's seek would not
  // be asked.
  std::erase_if(seeks, [&](const WhereSeek& step) {
    return step.step && std::ranges::any_of(seeks, [&](const WhereSeek& start) {
             return start.part == step.part && !start.step && !start.far_end;
           });
  });
  return seeks;
}

bool equals_nothing(const Value& wanted) {
  const double* number = wanted.as_float();
  return wanted.is_null() || (number != nullptr && std::isnan(*number));
}

std::vector<PartSeeks> evaluate_where_seeks(StatementRuntime& runtime,
                                            const std::vector<WhereSeek>& seeks, std::size_t parts,
                                            const Frame& frame) {
  std::vector<PartSeeks> by_part(parts);
  for (const WhereSeek& seek : seeks) {
    Result<Value> wanted = runtime.evaluator().evaluate(*seek.value, frame);
    // The conjunct could fail on a row the seek leaves out: the search finds every row.
    if (!wanted) return std::vector<PartSeeks>(parts);
    // A column the row holds under the name `v.k` is what the conjunct reads, not the property.
    if (frame.dotted_variable(seek.variable, seek.key) != nullptr) continue;
    if (!index_decides(*wanted)) continue;
    PartSeeks& part = by_part[seek.part];
    if (seek.step) {
      part.step_node = StartSeek{seek.key, std::move(*wanted)};
      part.step = *seek.step;
      continue;
    }
    (seek.far_end ? part.far_end : part.start) = StartSeek{seek.key, std::move(*wanted)};
  }
  return by_part;
}

}  // namespace tarn
