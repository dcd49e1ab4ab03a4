// Debug text of expressions, literals and expression maps.
#include <array>
#include <string_view>
#include <utility>

#include "ast/debug_text.h"
#include "ast/debug_writer.h"

namespace tarn::ast {
namespace {

using debug::put_bool;
using debug::put_optional;
using debug::put_sequence;
using debug::put_text;
using debug::put_texts;

constexpr std::array<std::string_view, 16> kBinaryOperatorNames = {
    "Add",         "Subtract",        "Multiply", "Divide",
    "Modulo",      "Power",           "Equal",    "NotEqual",
    "LessThan",    "LessThanOrEqual", "GreaterThan", "GreaterThanOrEqual",
    "And",         "Or",              "Xor",      "RegexMatch",
};
constexpr std::array<std::string_view, 3> kUnaryOperatorNames = {"Not", "Negate", "Positive"};
constexpr std::array<std::string_view, 3> kStringOperatorNames = {"StartsWith", "EndsWith",
                                                                  "Contains"};
constexpr std::array<std::string_view, 4> kQuantifierNames = {"All", "Any", "None", "Single"};

void put_expr(std::string& out, const Expression& e) { fmt_expression_debug(e, out); }
void put_box(std::string& out, const Box<Expression>& e) { fmt_expression_debug(*e, out); }
void put_optional_box(std::string& out, const std::optional<Box<Expression>>& e) {
  put_optional(out, e, put_box);
}
void put_expressions(std::string& out, const std::vector<Expression>& items) {
  put_sequence(out, items, put_expr);
}

// Writes the variant name and opens its payload.
struct Writer {
  std::string& out;

  void open(std::string_view variant) {
    out += variant;
    out += '(';
  }
  void next() { out += ", "; }
  void close() { out += ')'; }

  void operator()(const Literal& v) {
    open("Literal");
    fmt_literal_debug(v, out);
    close();
  }
  void operator()(const Parameter& v) {
    open("Parameter");
    put_text(out, v.name);
    close();
  }
  void operator()(const Variable& v) {
    open("Variable");
    put_text(out, v.name);
    close();
  }
  void operator()(const PropertyAccess& v) {
    open("PropertyAccess");
    put_box(out, v.object);
    next();
    put_text(out, v.key);
    close();
  }
  void operator()(const IndexAccess& v) {
    open("IndexAccess");
    put_box(out, v.object);
    next();
    put_box(out, v.index);
    close();
  }
  void operator()(const ListSlice& v) {
    open("ListSlice");
    put_box(out, v.object);
    next();
    put_optional_box(out, v.start);
    next();
    put_optional_box(out, v.end);
    close();
  }
  void operator()(const LabelCheck& v) {
    open("LabelCheck");
    put_box(out, v.object);
    next();
    put_texts(out, v.labels);
    close();
  }
  void operator()(const BinaryOp& v) {
    open("BinaryOp");
    put_box(out, v.left);
    next();
    out += kBinaryOperatorNames[static_cast<std::size_t>(v.op)];
    next();
    put_box(out, v.right);
    close();
  }
  void operator()(const UnaryOp& v) {
    open("UnaryOp");
    out += kUnaryOperatorNames[static_cast<std::size_t>(v.op)];
    next();
    put_box(out, v.operand);
    close();
  }
  void operator()(const FunctionCall& v) {
    open("FunctionCall");
    out += "FunctionCall { namespace: ";
    put_texts(out, v.namespace_parts);
    out += ", name: ";
    put_text(out, v.name);
    out += ", arguments: ";
    put_expressions(out, v.arguments);
    out += ", distinct: ";
    put_bool(out, v.distinct);
    out += " }";
    close();
  }
  void operator()(const ListLiteral& v) {
    open("List");
    put_expressions(out, v.items);
    close();
  }
  void operator()(const MapLiteral& v) {
    open("Map");
    fmt_expression_map_debug(v.entries, out);
    close();
  }
  void operator()(const CaseExpression& v) {
    open("Case");
    out += "CaseExpression { operand: ";
    put_optional_box(out, v.operand);
    out += ", alternatives: ";
    put_sequence(out, v.alternatives, [](std::string& o, const CaseAlternative& a) {
      o += '(';
      put_box(o, a.when);
      o += ", ";
      put_box(o, a.then);
      o += ')';
    });
    out += ", default: ";
    put_optional_box(out, v.default_value);
    out += " }";
    close();
  }
  void operator()(const ListComprehension& v) {
    open("ListComprehension");
    out += "ListComprehension { variable: ";
    put_text(out, v.variable);
    out += ", list: ";
    put_box(out, v.list);
    out += ", filter: ";
    put_optional_box(out, v.filter);
    out += ", projection: ";
    put_optional_box(out, v.projection);
    out += " }";
    close();
  }
  void operator()(const PatternComprehension& v) {
    open("PatternComprehension");
    out += "PatternComprehension { variable: ";
    debug::put_optional_text(out, v.variable);
    out += ", pattern: ";
    fmt_pattern_debug(v.pattern, out);
    out += ", filter: ";
    put_optional_box(out, v.filter);
    out += ", projection: ";
    put_box(out, v.projection);
    out += " }";
    close();
  }
  void operator()(const ExistsSubquery& v) {
    open("ExistsSubquery");
    fmt_query_debug(*v.query, out);
    close();
  }
  void operator()(const CountAll&) { out += "CountAll"; }
  void operator()(const StringPredicate& v) {
    open("StringPredicate");
    put_box(out, v.left);
    next();
    out += kStringOperatorNames[static_cast<std::size_t>(v.op)];
    next();
    put_box(out, v.right);
    close();
  }
  void operator()(const InPredicate& v) {
    open("InPredicate");
    put_box(out, v.element);
    next();
    put_box(out, v.list);
    close();
  }
  void operator()(const NullPredicate& v) {
    open("NullPredicate");
    put_box(out, v.operand);
    next();
    put_bool(out, v.is_null);
    close();
  }
  void operator()(const ReduceExpression& v) {
    open("Reduce");
    out += "ReduceExpression { accumulator: ";
    put_text(out, v.accumulator);
    out += ", init: ";
    put_box(out, v.init);
    out += ", variable: ";
    put_text(out, v.variable);
    out += ", list: ";
    put_box(out, v.list);
    out += ", expression: ";
    put_box(out, v.expression);
    out += " }";
    close();
  }
  void operator()(const QuantifierExpression& v) {
    open("Quantifier");
    out += "QuantifierExpression { quantifier: ";
    out += kQuantifierNames[static_cast<std::size_t>(v.quantifier)];
    out += ", variable: ";
    put_text(out, v.variable);
    out += ", list: ";
    put_box(out, v.list);
    out += ", condition: ";
    put_box(out, v.condition);
    out += " }";
    close();
  }
  void operator()(const PatternPredicate& v) {
    open("PatternPredicate");
    fmt_pattern_debug(v.pattern, out);
    close();
  }
  void operator()(const Parenthesized& v) {
    open("Parenthesized");
    put_box(out, v.inner);
    close();
  }
};

}  // namespace

void fmt_expression_debug(const Expression& expression, std::string& out) {
  std::visit(Writer{out}, expression.node);
}

void fmt_literal_debug(const Literal& literal, std::string& out) {
  switch (literal.kind()) {
    case LiteralKind::Null:
      out += "Null";
      return;
    case LiteralKind::Boolean:
      out += "Boolean(";
      put_bool(out, std::get<bool>(literal.value));
      out += ')';
      return;
    case LiteralKind::Integer:
      out += "Integer(";
      debug::put_integer(out, std::get<std::int64_t>(literal.value));
      out += ')';
      return;
    case LiteralKind::Float:
      out += "Float(";
      debug::put_float(out, std::get<double>(literal.value));
      out += ')';
      return;
    case LiteralKind::String:
      out += "String(";
      put_text(out, std::get<std::string>(literal.value));
      out += ')';
      return;
  }
}

void fmt_expression_map_debug(const ExpressionMap& map, std::string& out) {
  out += '{';
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (i != 0) out += ", ";
    put_text(out, map.keys()[i]);
    out += ": ";
    fmt_expression_debug(map.values()[i], out);
  }
  out += '}';
}

std::string debug_text(const Expression& expression) {
  std::string out;
  fmt_expression_debug(expression, out);
  return out;
}

}  // namespace tarn::ast
