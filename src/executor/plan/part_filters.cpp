// Splitting a WHERE that cannot fail into conjuncts over single pattern parts.
#include "executor/plan/part_filters.h"

#include <algorithm>
#include <cctype>

#include "ast/expression.h"
#include "ast/pattern.h"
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

bool is_id_call(const ast::FunctionCall& call) {
  if (!call.namespace_parts.empty() || call.distinct || call.arguments.size() != 1) return false;
  std::string name = call.name;
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "id";
}

class Reader {
 public:
  Reader(const StatementRuntime& runtime, const Names& nodes) : runtime_(runtime), nodes_(nodes) {}

  // A value that cannot fail to evaluate: the variables it reads go to `read`.
  bool operand(const ast::Expression& expression, Names& read) const {
    switch (expression.kind()) {
      case ast::ExpressionKind::Literal:
        return true;
      case ast::ExpressionKind::Parameter:
        return runtime_.parameter(expression.as<ast::Parameter>()->name) != nullptr;
      case ast::ExpressionKind::Variable:
        return node(expression, read);
      case ast::ExpressionKind::PropertyAccess:
        return node(*expression.as<ast::PropertyAccess>()->object, read);
      case ast::ExpressionKind::FunctionCall: {
        const auto* call = expression.as<ast::FunctionCall>();
        return is_id_call(*call) && node(call->arguments.front(), read);
      }
      case ast::ExpressionKind::Parenthesized:
        return operand(*expression.as<ast::Parenthesized>()->inner, read);
      default:
        return false;
    }
  }

  // A boolean or null that cannot fail to evaluate.
  bool condition(const ast::Expression& expression, Names& read) const {
    switch (expression.kind()) {
      case ast::ExpressionKind::Literal: {
        const ast::LiteralKind kind = expression.as<ast::Literal>()->kind();
        return kind == ast::LiteralKind::Boolean || kind == ast::LiteralKind::Null;
      }
      case ast::ExpressionKind::BinaryOp: {
        const auto* op = expression.as<ast::BinaryOp>();
        switch (op->op) {
          case ast::BinaryOperator::Equal:
          case ast::BinaryOperator::NotEqual:
            return operand(*op->left, read) && operand(*op->right, read);
          case ast::BinaryOperator::And:
          case ast::BinaryOperator::Or:
          case ast::BinaryOperator::Xor:
            return condition(*op->left, read) && condition(*op->right, read);
          default:
            return false;
        }
      }
      case ast::ExpressionKind::UnaryOp: {
        const auto* op = expression.as<ast::UnaryOp>();
        return op->op == ast::UnaryOperator::Not && condition(*op->operand, read);
      }
      case ast::ExpressionKind::NullPredicate:
        return operand(*expression.as<ast::NullPredicate>()->operand, read);
      case ast::ExpressionKind::Parenthesized:
        return condition(*expression.as<ast::Parenthesized>()->inner, read);
      default:
        return false;
    }
  }

 private:
  bool node(const ast::Expression& expression, Names& read) const {
    const auto* variable = expression.as<ast::Variable>();
    if (variable == nullptr || !contains(nodes_, variable->name)) return false;
    add(read, variable->name);
    return true;
  }

  const StatementRuntime& runtime_;
  const Names& nodes_;
};

void collect_conjuncts(const ast::Expression& expression,
                       std::vector<const ast::Expression*>& out) {
  if (const auto* inner = expression.as<ast::Parenthesized>()) {
    collect_conjuncts(*inner->inner, out);
    return;
  }
  if (const auto* op = expression.as<ast::BinaryOp>(); op && op->op == ast::BinaryOperator::And) {
    collect_conjuncts(*op->left, out);
    collect_conjuncts(*op->right, out);
    return;
  }
  out.push_back(&expression);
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
  const Reader reader(runtime, nodes);
  PartFilters split;
  split.conjuncts.resize(parts.size());
  for (const ast::Expression* conjunct : conjuncts) {
    Names read;
    if (!reader.condition(*conjunct, read)) return filters;  // the WHERE could fail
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
