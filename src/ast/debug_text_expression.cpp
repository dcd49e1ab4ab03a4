// Debug text of expressions, literals and expression maps.
#include <array>
#include <string_view>
#include <utility>

#include "ast/debug_text.h"
#include "ast/debug_writer.h"

namespace tarn::ast {
namespace {

using debug::append_bool;
using debug::append_optional;
using debug::append_sequence;
using debug::append_text;
using debug::append_texts;

// The enumerator value of `BinaryOp::op` is used directly as the index here, so the entries must
// stay in the order in which the enum declares its operators. Index 4 writes `Modulo` and index 7
// writes `NotEqual`. `operator[]` checks no bounds: a new operator needs its own entry at the
// matching position, and the array size must grow with it.
constexpr std::array<std::string_view, 16> kBinaryOperatorNames = {
    "Add",   "Subtract", "Multiply", "Divide",          "Modulo",      "Power",
    "Equal", "NotEqual", "LessThan", "LessThanOrEqual", "GreaterThan", "GreaterThanOrEqual",
    "And",   "Or",       "Xor",      "RegexMatch",
};
constexpr std::array<std::string_view, 3> kUnaryOperatorNames = {"Not", "Negate", "Positive"};
constexpr std::array<std::string_view, 3> kStringOperatorNames = {"StartsWith", "EndsWith",
                                                                  "Contains"};
// `None` here is the name of a quantifier and appears only in the `quantifier` field. An absent
// optional is also printed as `None`, but in other fields, so the two can't be confused.
constexpr std::array<std::string_view, 4> kQuantifierNames = {"All", "Any", "None", "Single"};

void append_expr(std::string& out, const Expression& e) { append_expression_debug(out, e); }
// Boxing leaves no trace in the text: the box is dereferenced and its expression starts a new
// visit through append_expression_debug. Each nested expression therefore costs a few stack
// frames, and the recursion goes as deep as the tree.
void append_box(std::string& out, const Box<Expression>& e) { append_expression_debug(out, *e); }
// An absent operand still takes its place as `None`. It can't be mistaken for a null literal that
// is present, which reads `Some(Literal(Null))`.
void append_optional_box(std::string& out, const std::optional<Box<Expression>>& e) {
  append_optional(out, e, append_box);
}
void append_expressions(std::string& out, const std::vector<Expression>& items) {
  append_sequence(out, items, append_expr);
}

// Writes the variant name and opens its payload.
struct Writer {
  // Borrowed from the caller. Every nested Writer appends to this same string, so a deep tree is
  // written front to back without joining temporary texts.
  std::string& out;

  // Each open needs exactly one close after the payload, with next between the parts. Nothing
  // checks the pairing, so an overload that misses one yields unbalanced text.
  void open(std::string_view variant) {
    out += variant;
    out += '(';
  }
  void next() { out += ", "; }
  void close() { out += ')'; }

  // Lets an alternative be held in a box: it is unwrapped and sent to the overload for its own
  // type, so boxing or unboxing an alternative doesn't change its text.
  template <class T>
  void operator()(const Box<T>& boxed) {
    (*this)(*boxed);
  }
  void operator()(const Literal& v) {
    open("Literal");
    append_literal_debug(out, v);
    close();
  }
  void operator()(const Parameter& v) {
    open("Parameter");
    append_text(out, v.name);
    close();
  }
  void operator()(const Variable& v) {
    open("Variable");
    append_text(out, v.name);
    close();
  }
  void operator()(const PropertyAccess& v) {
    open("PropertyAccess");
    append_box(out, v.object);
    next();
    append_text(out, v.key);
    close();
  }
  void operator()(const IndexAccess& v) {
    open("IndexAccess");
    append_box(out, v.object);
    next();
    append_box(out, v.index);
    close();
  }
  // Both bounds are written even when absent, which keeps their positions fixed. A slice with only
  // an end of 3 gives `None, Some(Literal(Integer(3)))`, and one with only a start of 3 gives
  // `Some(Literal(Integer(3))), None`.
  void operator()(const ListSlice& v) {
    open("ListSlice");
    append_box(out, v.object);
    next();
    append_optional_box(out, v.start);
    next();
    append_optional_box(out, v.end);
    close();
  }
  void operator()(const LabelCheck& v) {
    open("LabelCheck");
    append_box(out, v.object);
    next();
    append_texts(out, v.labels);
    close();
  }
  // The operator stands between its operands, so adding 1 and 2 reads
  // `BinaryOp(Literal(Integer(1)), Add, Literal(Integer(2)))`. Operands keep their order: swapping
  // them makes a different expression, even for `Add`.
  void operator()(const BinaryOp& v) {
    open("BinaryOp");
    append_box(out, v.left);
    next();
    out += kBinaryOperatorNames[static_cast<std::size_t>(v.op)];
    next();
    append_box(out, v.right);
    close();
  }
  void operator()(const UnaryOp& v) {
    open("UnaryOp");
    out += kUnaryOperatorNames[static_cast<std::size_t>(v.op)];
    next();
    append_box(out, v.operand);
    close();
  }
  // The name appears twice, first as the variant and then as the record inside it:
  // `FunctionCall(FunctionCall { namespace: ...`. The `distinct` flag is part of the text, so a
  // call with it and the same call without it are different expressions.
  void operator()(const FunctionCall& v) {
    open("FunctionCall");
    out += "FunctionCall { namespace: ";
    append_texts(out, v.namespace_parts);
    out += ", name: ";
    append_text(out, v.name);
    out += ", arguments: ";
    append_expressions(out, v.arguments);
    out += ", distinct: ";
    append_bool(out, v.distinct);
    out += " }";
    close();
  }
  // The variant name is `List`, not the C++ type name. The map, case, reduce and quantifier
  // overloads also use shorter variant names, so renaming a type must not be carried over into
  // these strings.
  void operator()(const ListLiteral& v) {
    open("List");
    append_expressions(out, v.items);
    close();
  }
  void operator()(const MapLiteral& v) {
    open("Map");
    append_expression_map_debug(out, v.entries);
    close();
  }
  void operator()(const CaseExpression& v) {
    open("Case");
    out += "CaseExpression { operand: ";
    append_optional_box(out, v.operand);
    out += ", alternatives: ";
    // Alternatives are written in stored order, each as a `(when, then)` pair. The lambda appends
    // to the string that append_sequence hands it, so it needs no capture.
    append_sequence(out, v.alternatives, [](std::string& o, const CaseAlternative& a) {
      o += '(';
      append_box(o, a.when);
      o += ", ";
      append_box(o, a.then);
      o += ')';
    });
    out += ", default: ";
    append_optional_box(out, v.default_value);
    out += " }";
    close();
  }
  void operator()(const ListComprehension& v) {
    open("ListComprehension");
    out += "ListComprehension { variable: ";
    append_text(out, v.variable);
    out += ", list: ";
    append_box(out, v.list);
    out += ", filter: ";
    append_optional_box(out, v.filter);
    out += ", projection: ";
    append_optional_box(out, v.projection);
    out += " }";
    close();
  }
  // The pattern writer comes back to append_expression_map_debug for property maps, so expressions
  // and patterns recurse into each other.
  void operator()(const PatternComprehension& v) {
    open("PatternComprehension");
    out += "PatternComprehension { variable: ";
    debug::append_optional_text(out, v.variable);
    out += ", pattern: ";
    append_pattern_debug(out, v.pattern);
    out += ", filter: ";
    append_optional_box(out, v.filter);
    out += ", projection: ";
    append_box(out, v.projection);
    out += " }";
    close();
  }
  void operator()(const ExistsSubquery& v) {
    open("ExistsSubquery");
    append_query_debug(out, *v.query);
    close();
  }
  // With no payload there are no parentheses, so this overload bypasses open and close.
  void operator()(const CountAll&) { out += "CountAll"; }
  void operator()(const StringPredicate& v) {
    open("StringPredicate");
    append_box(out, v.left);
    next();
    out += kStringOperatorNames[static_cast<std::size_t>(v.op)];
    next();
    append_box(out, v.right);
    close();
  }
  void operator()(const InPredicate& v) {
    open("InPredicate");
    append_box(out, v.element);
    next();
    append_box(out, v.list);
    close();
  }
  // One node type covers both forms of the test, and only the trailing boolean tells them apart.
  void operator()(const NullPredicate& v) {
    open("NullPredicate");
    append_box(out, v.operand);
    next();
    append_bool(out, v.is_null);
    close();
  }
  void operator()(const ReduceExpression& v) {
    open("Reduce");
    out += "ReduceExpression { accumulator: ";
    append_text(out, v.accumulator);
    out += ", init: ";
    append_box(out, v.init);
    out += ", variable: ";
    append_text(out, v.variable);
    out += ", list: ";
    append_box(out, v.list);
    out += ", expression: ";
    append_box(out, v.expression);
    out += " }";
    close();
  }
  void operator()(const QuantifierExpression& v) {
    open("Quantifier");
    out += "QuantifierExpression { quantifier: ";
    out += kQuantifierNames[static_cast<std::size_t>(v.quantifier)];
    out += ", variable: ";
    append_text(out, v.variable);
    out += ", list: ";
    append_box(out, v.list);
    out += ", condition: ";
    append_box(out, v.condition);
    out += " }";
    close();
  }
  void operator()(const PatternPredicate& v) {
    open("PatternPredicate");
    append_pattern_debug(out, v.pattern);
    close();
  }
  // Parentheses survive as a node of their own, so an expression and the same expression in
  // parentheses have different texts and count as different.
  void operator()(const Parenthesized& v) {
    open("Parenthesized");
    append_box(out, v.inner);
    close();
  }
};

}  // namespace

// The visit must find an overload for every alternative of `node`, so adding an expression type
// without a Writer overload fails to compile instead of printing nothing.
void append_expression_debug(std::string& out, const Expression& expression) {
  std::visit(Writer{out}, expression.node);
}

// The wrapper names the kind, so the integer 1 and the string "1" stay apart as `Integer(1)` and
// `String("1")`. The result of `kind()` must match the alternative held in `value`, because
// `std::get` throws on a mismatch.
void append_literal_debug(std::string& out, const Literal& literal) {
  switch (literal.kind()) {
    case LiteralKind::Null:
      out += "Null";
      return;
    case LiteralKind::Boolean:
      out += "Boolean(";
      append_bool(out, std::get<bool>(literal.value));
      out += ')';
      return;
    case LiteralKind::Integer:
      out += "Integer(";
      debug::append_integer(out, std::get<std::int64_t>(literal.value));
      out += ')';
      return;
    case LiteralKind::Float:
      out += "Float(";
      debug::append_float(out, std::get<double>(literal.value));
      out += ')';
      return;
    case LiteralKind::String:
      out += "String(";
      append_text(out, std::get<std::string>(literal.value));
      out += ')';
      return;
  }
}

// Keys and values are read in parallel: `keys()[i]` belongs to `values()[i]`. Entries come out in
// the order the map holds them, with no sorting here, and an empty map gives `{}`.
void append_expression_map_debug(std::string& out, const ExpressionMap& map) {
  out += '{';
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (i != 0) out += ", ";
    append_text(out, map.keys()[i]);
    out += ": ";
    append_expression_debug(out, map.values()[i]);
  }
  out += '}';
}

std::string debug_text(const Expression& expression) {
  std::string out;
  append_expression_debug(out, expression);
  return out;
}

}  // namespace tarn::ast
