// Writers of expected debug texts, so tables read like the trees they describe. Each returns
// exactly the text the debug form prints for that node.
#pragma once

#include <string>
#include <string_view>

namespace tarn::ast::testing {

// Builds expected strings from the inside out: leaf writers return plain text, which callers pass
// as arguments to the writers of enclosing nodes. Nothing is parsed or checked, so a misspelt
// operator or a missing bracket surfaces only as a mismatch in a test. Quotes are added here
// without escaping the text between them, so characters that the debug form escapes must arrive
// already escaped. List arguments are single strings whose elements the caller has already joined
// with ", ".
inline std::string q(std::string_view text) { return "\"" + std::string(text) + "\""; }
inline std::string V(std::string_view name) { return "Variable(" + q(name) + ")"; }
inline std::string P(std::string_view name) { return "Parameter(" + q(name) + ")"; }
// Copies the digits as given, so a test can also spell a number that does not fit in long long.
inline std::string I(std::string_view digits) {
  return "Literal(Integer(" + std::string(digits) + "))";
}
// std::to_string yields a std::string, which selects the text overload above rather than this one
// again; I(-5) gives Literal(Integer(-5)).
inline std::string I(long long value) { return I(std::to_string(value)); }
// Takes text, not a double, so the test itself fixes the printed form: F("1.0") gives
// Literal(Float(1.0)).
inline std::string F(std::string_view text) { return "Literal(Float(" + std::string(text) + "))"; }
inline std::string S(std::string_view text) { return "Literal(String(" + q(text) + "))"; }
inline std::string B(bool value) {
  return std::string("Literal(Boolean(") + (value ? "true" : "false") + "))";
}
inline const std::string kNull = "Literal(Null)";
// The operator goes in bare, unlike names and keys, which are quoted.
inline std::string Bin(const std::string& l, std::string_view op, const std::string& r) {
  return "BinaryOp(" + l + ", " + std::string(op) + ", " + r + ")";
}
inline std::string Un(std::string_view op, const std::string& e) {
  return "UnaryOp(" + std::string(op) + ", " + e + ")";
}
inline std::string Prop(const std::string& e, std::string_view key) {
  return "PropertyAccess(" + e + ", " + q(key) + ")";
}
inline std::string Idx(const std::string& e, const std::string& i) {
  return "IndexAccess(" + e + ", " + i + ")";
}
inline std::string Some(const std::string& e) { return "Some(" + e + ")"; }
inline const std::string kNone = "None";
// Both bounds go in as they are, so the caller wraps them: Slice(V("l"), Some(I(1)), kNone) gives
// ListSlice(Variable("l"), Some(Literal(Integer(1))), None).
inline std::string Slice(const std::string& e, const std::string& a, const std::string& b) {
  return "ListSlice(" + e + ", " + a + ", " + b + ")";
}
inline std::string Paren(const std::string& e) { return "Parenthesized(" + e + ")"; }
// Only the name is quoted here; namespace segments must arrive quoted. Call(q("Math"), "Max",
// V("x")) prints namespace: ["Math"], name: "Max".
inline std::string Call(std::string_view ns, std::string_view name, std::string_view args,
                        bool distinct = false) {
  return "FunctionCall(FunctionCall { namespace: [" + std::string(ns) + "], name: " + q(name) +
         ", arguments: [" + std::string(args) + "], distinct: " + (distinct ? "true" : "false") +
         " })";
}

// A node pattern with only a variable (or none), no labels, no properties.
inline std::string NodeP(std::string_view variable, std::string_view labels = "",
                         std::string_view properties = "None") {
  // An empty variable stands for an absent one and prints None. Labels and properties get no such
  // treatment: labels come in already quoted, and present properties need their own Some(...).
  std::string var = variable.empty() ? "None" : "Some(" + q(variable) + ")";
  return "NodePattern { variable: " + var + ", labels: [" + std::string(labels) +
         "], properties: " + std::string(properties) + " }";
}
inline std::string RelP(std::string_view direction, std::string_view variable = "",
                        std::string_view types = "", std::string_view length = "None",
                        std::string_view properties = "None") {
  std::string var = variable.empty() ? "None" : "Some(" + q(variable) + ")";
  return "RelationshipPattern { variable: " + var + ", types: [" + std::string(types) +
         "], length: " + std::string(length) + ", properties: " + std::string(properties) +
         ", direction: " + std::string(direction) + " }";
}
// The Some(...) is already included, so the result goes straight into the length argument of RelP;
// wrapping it again would print it twice.
inline std::string Len(std::string_view min, std::string_view max, bool min_explicit) {
  return "Some(RelationshipLength { min: " + std::string(min) + ", max: " + std::string(max) +
         ", min_explicit: " + (min_explicit ? "true" : "false") + " })";
}
// With no steps the list prints as chain: [], the form of a lone node. Otherwise the steps are
// Step results joined by ", ".
inline std::string Chain(const std::string& start, std::string_view steps = "") {
  return "Chain(PatternChain { start: " + start + ", chain: [" + std::string(steps) + "] })";
}
inline std::string Step(const std::string& rel, const std::string& node) {
  return "(" + rel + ", " + node + ")";
}
inline std::string Part(std::string_view variable, const std::string& element) {
  std::string var = variable.empty() ? "None" : "Some(" + q(variable) + ")";
  return "PatternPart { variable: " + var + ", element: " + element + " }";
}
inline std::string Pat(std::string_view parts) {
  return "Pattern { parts: [" + std::string(parts) + "] }";
}

}  // namespace tarn::ast::testing
