// The names a plain expression reads, and value sameness for reusing its result.
#include "executor/read_names.h"

#include <cstring>

#include "ast/statement.h"

namespace tarn {

// Appends to `names` without clearing it or removing repeats. On false, the names found before the
// unsupported part stay in it, so the list is complete only when true is returned.
bool collect_read_names(const ast::Expression& expression, std::vector<std::string>& names) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
      return true;
    case ExpressionKind::Variable:
      names.push_back(expression.as<ast::Variable>()->name);
      return true;
    case ExpressionKind::PropertyAccess: {
      const auto& access = *expression.as<ast::PropertyAccess>();
      // `n.age` adds "n.age" here and then "n" through the recursion. For `n.a.b` the outer object
      // is no variable, so only the inner access adds its dotted name: "n.a", then "n".
      if (const auto* variable = access.object->as<ast::Variable>()) {
        names.push_back(variable->name + "." + access.key);
      }
      return collect_read_names(*access.object, names);
    }
    case ExpressionKind::Parenthesized:
      return collect_read_names(*expression.as<ast::Parenthesized>()->inner, names);
    case ExpressionKind::UnaryOp:
      return collect_read_names(*expression.as<ast::UnaryOp>()->operand, names);
    case ExpressionKind::NullPredicate:
      return collect_read_names(*expression.as<ast::NullPredicate>()->operand, names);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return collect_read_names(*binary.left, names) && collect_read_names(*binary.right, names);
    }
    default:
      return false;
  }
}

// Every part must be of a listed kind, so one unlisted operand deep in the tree makes the whole
// answer false. Parentheses are not listed: `(a) + 1` gives false here although collect_read_names
// walks through them.
bool compiles_fully(const ast::Expression& expression) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::Variable:
      return true;
    case ExpressionKind::PropertyAccess:
      return compiles_fully(*expression.as<ast::PropertyAccess>()->object);
    case ExpressionKind::UnaryOp:
      return compiles_fully(*expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::NullPredicate:
      return compiles_fully(*expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return compiles_fully(*binary.left) && compiles_fully(*binary.right);
    }
    default:
      return false;
  }
}

// Stricter than equality in the query language, since a result may be reused only for an input
// that cannot be told apart: integer 1 and float 1.0 differ by kind.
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
      // Comparing bits keeps 0.0 and -0.0 apart, which == would merge, and lets a NaN match an
      // identical NaN, which == would refuse.
      return std::memcmp(a.as_float(), b.as_float(), sizeof(double)) == 0;
    case ValueKind::String:
      // The pointer test spares reading the bytes when both values share one string.
      return a.as_string() == b.as_string() || *a.as_string() == *b.as_string();
    case ValueKind::Node:
      return a.as_node() == b.as_node();
    case ValueKind::Relationship:
      // Compares identity, not content: equal relationships held in separate objects count as
      // different.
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
