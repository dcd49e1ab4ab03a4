// Expressions that cannot fail: literals, given parameters, bound variables, the properties and
// labels of nodes and relationships, the functions that read what a node, relationship, path
// or list holds, one-hop pattern predicates between bound nodes (and EXISTS of one alone), and
// comparisons, null tests, text predicates and AND / OR / XOR / NOT over such values (comparisons
// of values of different kinds give null; the connectives take any value by its truthiness).
#include "executor/plan/failure_free.h"

#include <algorithm>

#include "ast/expression.h"
#include "ast/pattern.h"
#include "executor/compiled/semi_join.h"
#include "executor/plan/pattern_predicate_join.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// A name that `find` does not know arrives as none and matches no kind, so callers refuse unbound
// variables without a test of their own.
bool any_of_kind(std::optional<BoundKind> kind, std::initializer_list<BoundKind> kinds) {
  return kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end();
}

// Walks an expression from the top down and refuses at the first part it cannot vouch for. Names
// are listed during the walk, before the verdict is known, so after a refusal `read_` may hold the
// names met up to that point.
class Checker {
 public:
  // `names` and `runtime` are kept by reference and must outlive the checker.
  Checker(const BoundNames& names, const StatementRuntime& runtime,
          std::vector<std::string>* read = nullptr)
      : names_(names), runtime_(runtime), read_(read) {}

  // Works by admission: a kind without a case of its own falls to the default and is refused, so a
  // new kind of expression stays refused until a case is added here.
  bool value(const ast::Expression& expression) const {
    switch (expression.kind()) {
      case ast::ExpressionKind::Literal:
        return true;
      // A parameter the call did not supply is refused, since its evaluation may raise an error.
      case ast::ExpressionKind::Parameter:
        return runtime_.parameter(expression.as<ast::Parameter>()->name) != nullptr;
      // Any kind will do here, `Value` included: a bare read needs the name bound, not a known
      // kind.
      case ast::ExpressionKind::Variable:
        return bound(*expression.as<ast::Variable>(),
                     names_.find(expression.as<ast::Variable>()->name).has_value());
      // The object must itself be a variable: `a.k` passes for a node `a`, but `a.k.j` is refused
      // because its object is another property access.
      case ast::ExpressionKind::PropertyAccess:
        return of_kind(*expression.as<ast::PropertyAccess>()->object,
                       {BoundKind::Node, BoundKind::Relationship});
      case ast::ExpressionKind::LabelCheck:
        return of_kind(*expression.as<ast::LabelCheck>()->object, {BoundKind::Node});
      case ast::ExpressionKind::FunctionCall:
        return function(*expression.as<ast::FunctionCall>());
      case ast::ExpressionKind::BinaryOp: {
        const auto* op = expression.as<ast::BinaryOp>();
        // Both operands must pass, even where a connective might skip the right one. `a.x < 1 AND
        // b.y = 2` passes for nodes `a` and `b`; `a.x + 1 > 2` is refused, because its left
        // operand reaches the default below.
        switch (op->op) {
          case ast::BinaryOperator::Equal:
          case ast::BinaryOperator::NotEqual:
          case ast::BinaryOperator::LessThan:
          case ast::BinaryOperator::LessThanOrEqual:
          case ast::BinaryOperator::GreaterThan:
          case ast::BinaryOperator::GreaterThanOrEqual:
          case ast::BinaryOperator::And:
          case ast::BinaryOperator::Or:
          case ast::BinaryOperator::Xor:
            return value(*op->left) && value(*op->right);
          default:
            return false;  // arithmetic and regular expressions can fail
        }
      }
      case ast::ExpressionKind::UnaryOp: {
        const auto* op = expression.as<ast::UnaryOp>();
        // Any other unary operator is refused, even over an operand that would pass.
        return op->op == ast::UnaryOperator::Not && value(*op->operand);
      }
      case ast::ExpressionKind::NullPredicate:
        return value(*expression.as<ast::NullPredicate>()->operand);
      case ast::ExpressionKind::StringPredicate: {
        const auto* predicate = expression.as<ast::StringPredicate>();
        return value(*predicate->left) && value(*predicate->right);
      }
      case ast::ExpressionKind::List:
        // An empty list passes, having no item to refuse it.
        return std::ranges::all_of(expression.as<ast::ListLiteral>()->items,
                                   [&](const ast::Expression& item) { return value(item); });
      case ast::ExpressionKind::Map:
        return std::ranges::all_of(expression.as<ast::MapLiteral>()->entries.values(),
                                   [&](const ast::Expression& item) { return value(item); });
      case ast::ExpressionKind::Parenthesized:
        return value(*expression.as<ast::Parenthesized>()->inner);
      case ast::ExpressionKind::PatternPredicate:
        return one_hop_predicate(*expression.as<ast::PatternPredicate>());
      case ast::ExpressionKind::ExistsSubquery: {
        const ast::Pattern* pattern = bare_exists_pattern(*expression.as<ast::ExistsSubquery>());
        // The bare pattern is wrapped as a predicate so that both spellings meet the same test.
        return pattern != nullptr && one_hop_predicate(ast::PatternPredicate{*pattern});
      }
      default:
        return false;
    }
  }

 private:
  // Looks at the expression's own form without unwrapping it, so a variable inside another
  // expression does not count.
  bool of_kind(const ast::Expression& expression, std::initializer_list<BoundKind> kinds) const {
    const auto* variable = expression.as<ast::Variable>();
    return variable != nullptr && bound(*variable, any_of_kind(names_.find(variable->name), kinds));
  }

  // `held` for a read of `variable`, which `read_` then lists.
  bool bound(const ast::Variable& variable, bool held) const {
    // Each name is listed once, in order of first read; a name that is unbound or of the wrong
    // kind is not listed.
    if (held && read_ != nullptr &&
        std::find(read_->begin(), read_->end(), variable.name) == read_->end()) {
      read_->push_back(variable.name);
    }
    return held;
  }

  // A pattern predicate of one hop out of a bound node to an anonymous or bound node, with no
  // length and no property map but of constants: its search meets nothing that can fail.
  bool one_hop_predicate(const ast::PatternPredicate& predicate) const {
    const std::optional<SemiJoin> hop = SemiJoin::of(predicate, runtime_);
    if (!hop) return false;
    auto bound_node = [&](const std::string& name) {
      // An unbound name compares unequal to `Node`, as does one of kind `Value`, so a name known
      // just from the frame is refused.
      return bound(ast::Variable{name}, names_.find(name) == BoundKind::Node);
    };
    // A null `far` stands for an anonymous end node, which has no binding to check.
    const std::string* far = hop->end_variable();
    return bound_node(hop->start_variable()) && (far == nullptr || bound_node(*far));
  }

  // A built-in of one argument that reads what a variable of the kind it takes holds.
  bool function(const ast::FunctionCall& call) const {
    if (!call.namespace_parts.empty() || call.distinct || call.arguments.size() != 1) return false;
    // Lowered first, so `startNode(r)` and `STARTNODE(r)` both match the spelling compared below.
    const std::string name = unicode_lower(call.name);
    const ast::Expression& argument = call.arguments.front();
    if (name == "id" || name == "properties" || name == "keys") {
      return of_kind(argument, {BoundKind::Node, BoundKind::Relationship});
    }
    if (name == "labels") return of_kind(argument, {BoundKind::Node});
    if (name == "type" || name == "startnode" || name == "endnode") {
      return of_kind(argument, {BoundKind::Relationship});
    }
    if (name == "length" || name == "nodes" || name == "relationships") {
      return of_kind(argument, {BoundKind::Path});
    }
    // `size(r)` passes for the `r` of `-[r*1..3]-`, which `bind_chain` records as a list;
    // `size(a.k)` is refused, as the value of a property could be of any kind.
    if (name == "size") return of_kind(argument, {BoundKind::List});
    return false;
  }

  const BoundNames& names_;
  const StatementRuntime& runtime_;
  // Null when the caller wants no names. The const methods can still append, since the list
  // belongs to the caller.
  std::vector<std::string>* read_;
};

bool properties_cannot_fail(const std::optional<ast::Properties>& properties,
                            const Checker& check) {
  if (!properties) return true;
  const auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  // A parameter map is compared entry by entry; it is never evaluated.
  if (map == nullptr) return true;
  return std::ranges::all_of(map->entries.values(),
                             [&](const ast::Expression& entry) { return check.value(entry); });
}

}  // namespace

// `Value` is final: a name bound as `Node` and then as `List` becomes `Value`, and binding it as
// `Node` again leaves it so. Plain reads of it still pass, but property reads and the functions
// above refuse it.
void BoundNames::bind(const std::string& name, BoundKind kind) {
  for (auto& [bound, held] : names_) {
    if (bound != name) continue;
    if (held != kind) held = BoundKind::Value;
    return;
  }
  names_.emplace_back(name, kind);
}

// For `p = (a)-[r*1..2]->(b)` this binds `a` and `b` as nodes, `r` as a list and `p` as a path.
// Anonymous parts add nothing, and a node variable repeated in the chain keeps its kind.
void BoundNames::bind_chain(const ast::PatternChain& chain,
                            const std::optional<std::string>& path_variable) {
  if (chain.start.variable) bind(*chain.start.variable, BoundKind::Node);
  for (const ast::PatternStep& step : chain.chain) {
    if (step.relationship.variable) {
      bind(*step.relationship.variable,
           step.relationship.length ? BoundKind::List : BoundKind::Relationship);
    }
    if (step.node.variable) bind(*step.node.variable, BoundKind::Node);
  }
  if (path_variable) bind(*path_variable, BoundKind::Path);
}

// Names given through `bind` come before the frame's, so their precise kind wins; the frame tells
// that a name is bound, not what it holds.
std::optional<BoundKind> BoundNames::find(const std::string& name) const {
  for (const auto& [bound, held] : names_) {
    if (bound == name) return held;
  }
  if (frame_ != nullptr && frame_->variable(name) != nullptr) return BoundKind::Value;
  return std::nullopt;
}

// Names are added to what `read` already holds, without clearing it; use the list only when the
// answer is true.
bool cannot_fail(const ast::Expression& expression, const BoundNames& names,
                 const StatementRuntime& runtime, std::vector<std::string>* read) {
  return Checker(names, runtime, read).value(expression);
}

// A chain of a single node has no steps, so its own property map decides. With `x` known just from
// the frame, `(a {k: x})` passes but `(a {k: x.j})` is refused, because `x` is then a `Value`.
bool chain_cannot_fail(const ast::PatternChain& chain, const BoundNames& frame_names,
                       const StatementRuntime& runtime) {
  const Checker check(frame_names, runtime);
  if (!properties_cannot_fail(chain.start.properties, check)) return false;
  return std::ranges::all_of(chain.chain, [&](const ast::PatternStep& step) {
    return properties_cannot_fail(step.relationship.properties, check) &&
           properties_cannot_fail(step.node.properties, check);
  });
}

}  // namespace tarn
