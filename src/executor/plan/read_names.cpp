// The names a plain expression reads, and value sameness for reusing its result.
#include "executor/plan/read_names.h"

#include <cstring>

#include "ast/statement.h"

namespace tarn {

namespace {

// Deeper expressions count as reading more than they name, and as not compiling whole: the
// callers then take the general path, whose depth guards end such input in an orderly error,
// instead of these walks running out of stack first.
constexpr int kMaxWalkDepth = 64;

bool collect_names(const ast::Expression& expression, std::vector<std::string>& names,
                   ReadWalk walk, int depth);
bool compiles_whole(const ast::Expression& expression, int depth);

}  // namespace

bool collect_read_names(const ast::Expression& expression, std::vector<std::string>& names,
                        ReadWalk walk) {
  return collect_names(expression, names, walk, 0);
}

bool compiles_fully(const ast::Expression& expression) { return compiles_whole(expression, 0); }

namespace {

bool collect_names(const ast::Expression& expression, std::vector<std::string>& names,
                   ReadWalk walk, int depth) {
  using ast::ExpressionKind;
  if (++depth > kMaxWalkDepth) return false;
  auto all = [&](const auto&... parts) {
    return (collect_names(*parts, names, walk, depth) && ...);
  };
  auto each = [&](const std::vector<ast::Expression>& parts) {
    for (const ast::Expression& part : parts) {
      if (!collect_names(part, names, walk, depth)) return false;
    }
    return true;
  };
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
      return true;
    case ExpressionKind::Variable:
      names.push_back(expression.as<ast::Variable>()->name);
      return true;
    case ExpressionKind::PropertyAccess: {
      const auto& access = *expression.as<ast::PropertyAccess>();
      if (const auto* variable = access.object->as<ast::Variable>()) {
        names.push_back(variable->name + "." + access.key);
      }
      return all(access.object);
    }
    case ExpressionKind::Parenthesized:
      return all(expression.as<ast::Parenthesized>()->inner);
    case ExpressionKind::UnaryOp:
      return all(expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::NullPredicate:
      return all(expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return all(binary.left, binary.right);
    }
    default:
      break;
  }
  if (walk == ReadWalk::Plain) return false;
  switch (expression.kind()) {
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::LabelCheck:
      return all(expression.as<ast::LabelCheck>()->object);
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      return all(predicate.left, predicate.right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      return all(predicate.element, predicate.list);
    }
    case ExpressionKind::IndexAccess: {
      const auto& access = *expression.as<ast::IndexAccess>();
      return all(access.object, access.index);
    }
    case ExpressionKind::FunctionCall:
      return each(expression.as<ast::FunctionCall>()->arguments);
    case ExpressionKind::List:
      return each(expression.as<ast::ListLiteral>()->items);
    case ExpressionKind::Case: {
      const auto& choice = *expression.as<ast::CaseExpression>();
      if (choice.operand && !all(*choice.operand)) return false;
      if (choice.default_value && !all(*choice.default_value)) return false;
      for (const ast::CaseAlternative& alternative : choice.alternatives) {
        if (!all(alternative.when, alternative.then)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool compiles_whole(const ast::Expression& expression, int depth) {
  using ast::ExpressionKind;
  if (++depth > kMaxWalkDepth) return false;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::Variable:
      return true;
    case ExpressionKind::PropertyAccess:
      return compiles_whole(*expression.as<ast::PropertyAccess>()->object, depth);
    case ExpressionKind::Parenthesized:
      return compiles_whole(*expression.as<ast::Parenthesized>()->inner, depth);
    case ExpressionKind::UnaryOp:
      return compiles_whole(*expression.as<ast::UnaryOp>()->operand, depth);
    case ExpressionKind::NullPredicate:
      return compiles_whole(*expression.as<ast::NullPredicate>()->operand, depth);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return compiles_whole(*binary.left, depth) && compiles_whole(*binary.right, depth);
    }
    default:
      return false;
  }
}

}  // namespace

bool same_value(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::Null:
      return true;
    case ValueKind::Boolean:
      return *a.as_boolean() == *b.as_boolean();
    case ValueKind::Integer:
      return *a.as_integer() == *b.as_integer();
    case ValueKind::Float:
      return std::memcmp(a.as_float(), b.as_float(), sizeof(double)) == 0;
    case ValueKind::String:
      return a.as_string() == b.as_string() || *a.as_string() == *b.as_string();
    case ValueKind::Node:
      return a.as_node() == b.as_node();
    case ValueKind::Relationship:
      return a.as_relationship() == b.as_relationship();
    case ValueKind::List:
      return a.as_list() == b.as_list();
    case ValueKind::Map:
      return a.as_map() == b.as_map();
    case ValueKind::Path:
      return a.as_path() == b.as_path();
    default:
      return false;
  }
}

}  // namespace tarn
