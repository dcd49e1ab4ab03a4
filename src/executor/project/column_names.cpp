// Column names of projected items and the fallback rendering of expressions.
#include "executor/project/column_names.h"

#include <string_view>
#include <type_traits>

#include "ast/expression.h"
#include "ast/statement.h"
#include "result/text_format.h"

namespace tarn {
namespace {

// The blanks around each sign are part of the text, so BinaryOp rendering joins left, sign and
// right with no spacing of its own.
std::string_view operator_text(ast::BinaryOperator op) {
  switch (op) {
    case ast::BinaryOperator::Or:
      return " OR ";
    case ast::BinaryOperator::Xor:
      return " XOR ";
    case ast::BinaryOperator::And:
      return " AND ";
    case ast::BinaryOperator::Equal:
      return " = ";
    case ast::BinaryOperator::NotEqual:
      return " <> ";
    case ast::BinaryOperator::LessThan:
      return " < ";
    case ast::BinaryOperator::LessThanOrEqual:
      return " <= ";
    case ast::BinaryOperator::GreaterThan:
      return " > ";
    case ast::BinaryOperator::GreaterThanOrEqual:
      return " >= ";
    case ast::BinaryOperator::RegexMatch:
      return " =~ ";
    case ast::BinaryOperator::Add:
      return " + ";
    case ast::BinaryOperator::Subtract:
      return " - ";
    case ast::BinaryOperator::Multiply:
      return " * ";
    case ast::BinaryOperator::Divide:
      return " / ";
    case ast::BinaryOperator::Modulo:
      return " % ";
    case ast::BinaryOperator::Power:
      return " ^ ";
  }
  // Reached only by a value outside the operators listed above; the name still gets a visible sign
  // in the middle.
  return " ? ";
}

// A larger number binds tighter, and the numbers matter only against each other, in operand_text.
// All comparisons and the regex match share level 4, so one nested directly in another gets no
// brackets.
int precedence(ast::BinaryOperator op) {
  switch (op) {
    case ast::BinaryOperator::Or:
      return 1;
    case ast::BinaryOperator::Xor:
      return 2;
    case ast::BinaryOperator::And:
      return 3;
    case ast::BinaryOperator::Equal:
    case ast::BinaryOperator::NotEqual:
    case ast::BinaryOperator::LessThan:
    case ast::BinaryOperator::LessThanOrEqual:
    case ast::BinaryOperator::GreaterThan:
    case ast::BinaryOperator::GreaterThanOrEqual:
    case ast::BinaryOperator::RegexMatch:
      return 4;
    case ast::BinaryOperator::Add:
    case ast::BinaryOperator::Subtract:
      return 5;
    case ast::BinaryOperator::Multiply:
    case ast::BinaryOperator::Divide:
    case ast::BinaryOperator::Modulo:
      return 6;
    case ast::BinaryOperator::Power:
      return 7;
  }
  // Below every listed level, so an unlisted operator nested under a listed one is bracketed.
  return 0;
}

// The branch is picked at compile time from the exact type held, so a bool never passes for an
// integer: true gives "true", not "1".
std::string literal_text(const ast::Literal& literal) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return float_user_text(v);
        } else {
          // Whatever type the branches above do not take lands here and is joined to quote
          // characters. A new kind of literal therefore needs its own branch, or it either fails
          // to compile or is quoted as text.
          return "'" + v + "'";
        }
      },
      literal.value);
}

// An empty list gives an empty text, so a call without arguments renders as "f()" and an empty
// list as "[]".
std::string joined(const std::vector<ast::Expression>& expressions) {
  std::string out;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    if (i > 0) out += ", ";
    out += expression_to_text(expressions[i]);
  }
  return out;
}

// Brackets are added only on a strictly lower level. Under a `*` (6), an operand `a + b` (5)
// becomes "(a + b)"; under a `+` (5), an operand `a * b` (6) stays bare.
std::string operand_text(const ast::Expression& operand, int parent_precedence) {
  std::string text = expression_to_text(operand);
  // Only a bare BinaryOp is tested. A Parenthesized operand is another kind and already brings its
  // own brackets, so they are not doubled.
  if (const auto* binary = operand.as<ast::BinaryOp>();
      binary != nullptr && precedence(binary->op) < parent_precedence) {
    return "(" + text + ")";
  }
  return text;
}

}  // namespace

// Calls itself for each child it renders, directly or through operand_text, joined and
// map_entry_texts. The pointers from as<>() are used without a null check because each case has
// already fixed the node's kind, so a case must ask for the type that matches its label.
std::string expression_to_text(const ast::Expression& expression) {
  using ast::ExpressionKind;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
      return literal_text(*expression.as<ast::Literal>());
    case ExpressionKind::Parameter:
      return "$" + expression.as<ast::Parameter>()->name;
    case ExpressionKind::Variable:
      return expression.as<ast::Variable>()->name;
    case ExpressionKind::PropertyAccess: {
      const auto& access = *expression.as<ast::PropertyAccess>();
      const ExpressionKind object_kind = access.object->kind();
      std::string object = expression_to_text(*access.object);
      // An element or slice is bracketed before its key is added: key `name` of `list[0]` renders
      // as "(list[0]).name".
      if (object_kind == ExpressionKind::IndexAccess || object_kind == ExpressionKind::ListSlice) {
        object = "(" + object + ")";
      }
      return object + "." + access.key;
    }
    case ExpressionKind::IndexAccess: {
      const auto& access = *expression.as<ast::IndexAccess>();
      return expression_to_text(*access.object) + "[" + expression_to_text(*access.index) + "]";
    }
    case ExpressionKind::ListSlice: {
      const auto& slice = *expression.as<ast::ListSlice>();
      std::string text = expression_to_text(*slice.object) + "[";
      // A bound is an optional holding a pointer, hence the two dereferences. A missing bound
      // leaves its side empty: "list[..3]", "list[1..]", or "list[..]" with neither.
      if (slice.start) text += expression_to_text(**slice.start);
      text += "..";
      if (slice.end) text += expression_to_text(**slice.end);
      return text + "]";
    }
    case ExpressionKind::LabelCheck: {
      const auto& check = *expression.as<ast::LabelCheck>();
      std::string text = expression_to_text(*check.object);
      // Each label brings its own colon, so `n` with labels A and B gives "n:A:B".
      for (const std::string& label : check.labels) text += ":" + label;
      return text;
    }
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      // Both sides are measured against this operator's level. For a product whose right side is
      // the sum of 3 and 4, own is 6 and the sum's level is 5, giving "2 * (3 + 4)".
      const int own = precedence(binary.op);
      return operand_text(*binary.left, own) + std::string(operator_text(binary.op)) +
             operand_text(*binary.right, own);
    }
    case ExpressionKind::UnaryOp: {
      const auto& unary = *expression.as<ast::UnaryOp>();
      std::string operand = expression_to_text(*unary.operand);
      switch (unary.op) {
        case ast::UnaryOperator::Not:
          return "NOT " + operand;
        case ast::UnaryOperator::Negate:
          return "-" + operand;
        case ast::UnaryOperator::Positive:
          return "+" + operand;
      }
      // An operator outside the three above adds no sign, and the operand stands alone.
      return operand;
    }
    case ExpressionKind::FunctionCall: {
      const auto& call = *expression.as<ast::FunctionCall>();
      // DISTINCT goes inside the opening bracket, before the first argument: "count(DISTINCT x)".
      return call.name + (call.distinct ? "(DISTINCT " : "(") + joined(call.arguments) + ")";
    }
    case ExpressionKind::List:
      return "[" + joined(expression.as<ast::ListLiteral>()->items) + "]";
    case ExpressionKind::Map: {
      std::string text = "{";
      // The entries are rendered first and joined afterwards, so this text and the one other
      // callers of map_entry_texts get cannot drift apart. An empty map gives "{}".
      const std::vector<std::string> entries =
          map_entry_texts(expression.as<ast::MapLiteral>()->entries);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) text += ", ";
        text += entries[i];
      }
      return text + "}";
    }
    // This kind and the comprehensions, subqueries, reduce, quantifiers and pattern predicates get
    // a fixed text with nothing inside them rendered. Two different CASE items without alias or
    // source text are thus both named "CASE".
    case ExpressionKind::Case:
      return "CASE";
    case ExpressionKind::ListComprehension:
      return "[...]";
    case ExpressionKind::PatternComprehension:
      return "[...]";
    case ExpressionKind::ExistsSubquery:
      return "EXISTS {...}";
    case ExpressionKind::CountAll:
      return "count(*)";
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      // CONTAINS is the starting choice, and the two tests below replace it; an operator that is
      // neither of them renders as CONTAINS.
      std::string_view op = " CONTAINS ";
      if (predicate.op == ast::StringOperator::StartsWith) op = " STARTS WITH ";
      if (predicate.op == ast::StringOperator::EndsWith) op = " ENDS WITH ";
      return expression_to_text(*predicate.left) + std::string(op) +
             expression_to_text(*predicate.right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      return expression_to_text(*predicate.element) + " IN " + expression_to_text(*predicate.list);
    }
    case ExpressionKind::NullPredicate: {
      const auto& predicate = *expression.as<ast::NullPredicate>();
      return expression_to_text(*predicate.operand) +
             (predicate.is_null ? " IS NULL" : " IS NOT NULL");
    }
    case ExpressionKind::Reduce:
      return "reduce(...)";
    case ExpressionKind::Quantifier:
      return "quantifier(...)";
    case ExpressionKind::PatternPredicate:
      return "(pattern)";
    case ExpressionKind::Parenthesized:
      // These brackets are kept whatever the levels say, which preserves a grouping between
      // operators of equal level that operand_text would leave bare.
      return "(" + expression_to_text(*expression.as<ast::Parenthesized>()->inner) + ")";
  }
  // A kind the switch does not list gives an empty text instead of an error, so callers need no
  // failure path.
  return "";
}

// Keys and values are read in parallel by index, so entry i needs both. Keys are written without
// quotes, while a text value gets them from literal_text: "name: 'x'".
std::vector<std::string> map_entry_texts(const ast::ExpressionMap& entries) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    texts.push_back(entries.keys()[i] + ": " + expression_to_text(entries.values()[i]));
  }
  return texts;
}

// The tests ask whether an alias or source text is set, not whether it has characters, so an alias
// that is set but empty still wins.
std::string projection_item_name(const ast::ProjectionItem& item) {
  if (item.alias) return *item.alias;
  if (item.original_text) return *item.original_text;
  return expression_to_text(item.expression);
}

std::vector<std::string> projection_column_names(const std::vector<ast::ProjectionItem>& items) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const ast::ProjectionItem& item : items) names.push_back(projection_item_name(item));
  return names;
}

}  // namespace tarn
