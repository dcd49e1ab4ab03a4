// Expression types of the syntax tree: every value-producing part of a query. An expression
// nested in an expression is held through a Box; sequences and maps hold their items directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ast/box.h"
#include "ast/expression_map.h"
#include "ast/pattern.h"

namespace tarn::ast {

struct Query;  // statement.h

enum class LiteralKind { Null, Boolean, Integer, Float, String };

// A constant. Built through the named factories: a bare variant would turn a `const char*` into
// a Boolean.
struct Literal {
  std::variant<std::monostate, bool, std::int64_t, double, std::string> value;

  static Literal null() { return Literal{std::monostate{}}; }
  static Literal boolean(bool b) { return Literal{b}; }
  static Literal integer(std::int64_t i) { return Literal{i}; }
  static Literal floating(double d) { return Literal{d}; }
  static Literal string(std::string s) { return Literal{std::move(s)}; }

  LiteralKind kind() const { return static_cast<LiteralKind>(value.index()); }
};

enum class BinaryOperator {
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Power,
  Equal,
  NotEqual,
  LessThan,
  LessThanOrEqual,
  GreaterThan,
  GreaterThanOrEqual,
  And,
  Or,
  Xor,
  RegexMatch,
};

enum class UnaryOperator { Not, Negate, Positive };

enum class StringOperator { StartsWith, EndsWith, Contains };

enum class QuantifierKind { All, Any, None, Single };

struct Parameter {
  std::string name;  // without the leading "$"
};

struct Variable {
  std::string name;
};

struct PropertyAccess {
  Box<Expression> object;
  std::string key;
};

struct IndexAccess {
  Box<Expression> object;
  Box<Expression> index;
};

struct ListSlice {
  Box<Expression> object;
  std::optional<Box<Expression>> start;
  std::optional<Box<Expression>> end;
};

struct LabelCheck {
  Box<Expression> object;
  std::vector<std::string> labels;  // raw
};

struct BinaryOp {
  Box<Expression> left;
  BinaryOperator op;
  Box<Expression> right;
};

struct UnaryOp {
  UnaryOperator op;
  Box<Expression> operand;
};

struct FunctionCall {
  std::vector<std::string> namespace_parts;  // printed as `namespace`
  std::string name;                          // raw: case and backticks kept
  std::vector<Expression> arguments;
  bool distinct = false;
};

struct ListLiteral {
  std::vector<Expression> items;
};

struct MapLiteral {
  ExpressionMap entries;
};

// One WHEN ... THEN ... branch. Prints as a pair.
struct CaseAlternative {
  Box<Expression> when;
  Box<Expression> then;
};

struct CaseExpression {
  std::optional<Box<Expression>> operand;  // present only in the simple form
  std::vector<CaseAlternative> alternatives;
  std::optional<Box<Expression>> default_value;  // printed as `default`
};

struct ListComprehension {
  std::string variable;
  Box<Expression> list;
  std::optional<Box<Expression>> filter;
  std::optional<Box<Expression>> projection;
};

struct PatternComprehension {
  std::optional<std::string> variable;
  Pattern pattern;
  std::optional<Box<Expression>> filter;
  Box<Expression> projection;
};

// EXISTS { ... }. Owns a whole query; its special members are out of line because Query is
// only declared here.
struct ExistsSubquery {
  explicit ExistsSubquery(Query query);
  ExistsSubquery(const ExistsSubquery& other);
  ExistsSubquery(ExistsSubquery&& other) noexcept;
  ExistsSubquery& operator=(const ExistsSubquery& other);
  ExistsSubquery& operator=(ExistsSubquery&& other) noexcept;
  ~ExistsSubquery();

  Box<Query> query;
};

struct CountAll {};

struct StringPredicate {
  Box<Expression> left;
  StringOperator op;
  Box<Expression> right;
};

struct InPredicate {
  Box<Expression> element;
  Box<Expression> list;
};

struct NullPredicate {
  Box<Expression> operand;
  bool is_null;  // true for IS NULL, false for IS NOT NULL
};

struct ReduceExpression {
  std::string accumulator;
  Box<Expression> init;
  std::string variable;
  Box<Expression> list;
  Box<Expression> expression;
};

struct QuantifierExpression {
  QuantifierKind quantifier;
  std::string variable;
  Box<Expression> list;
  Box<Expression> condition;
};

struct PatternPredicate {
  Pattern pattern;
};

struct Parenthesized {
  Box<Expression> inner;
};

// The 24 variants, in the order of ExpressionKind.
enum class ExpressionKind {
  Literal,
  Parameter,
  Variable,
  PropertyAccess,
  IndexAccess,
  ListSlice,
  LabelCheck,
  BinaryOp,
  UnaryOp,
  FunctionCall,
  List,
  Map,
  Case,
  ListComprehension,
  PatternComprehension,
  ExistsSubquery,
  CountAll,
  StringPredicate,
  InPredicate,
  NullPredicate,
  Reduce,
  Quantifier,
  PatternPredicate,
  Parenthesized,
};

// The alternatives much larger than a literal sit behind a Box, so that every expression (and
// so every item of a long list literal) stays the size of a literal; as<T>() sees through it.
template <class T>
inline constexpr bool kBoxedInExpression =
    std::is_same_v<T, FunctionCall> || std::is_same_v<T, MapLiteral> ||
    std::is_same_v<T, CaseExpression> || std::is_same_v<T, ListComprehension> ||
    std::is_same_v<T, PatternComprehension> || std::is_same_v<T, ReduceExpression> ||
    std::is_same_v<T, QuantifierExpression>;

using ExpressionNode =
    std::variant<Literal, Parameter, Variable, PropertyAccess, IndexAccess, ListSlice, LabelCheck,
                 BinaryOp, UnaryOp, Box<FunctionCall>, ListLiteral, Box<MapLiteral>,
                 Box<CaseExpression>, Box<ListComprehension>, Box<PatternComprehension>,
                 ExistsSubquery, CountAll, StringPredicate, InPredicate, NullPredicate,
                 Box<ReduceExpression>, Box<QuantifierExpression>, PatternPredicate, Parenthesized>;

// Two expressions are the same expression exactly when their debug texts are equal
// (append_expression_debug in ast/debug_text.h). Copies are deep.
struct Expression {
  ExpressionNode node;

  // Implicit from every alternative, so builders write `Expression e = Variable{...}`.
  Expression(Literal v) : node(std::move(v)) {}                                          // NOLINT
  Expression(Parameter v) : node(std::move(v)) {}                                        // NOLINT
  Expression(Variable v) : node(std::move(v)) {}                                         // NOLINT
  Expression(PropertyAccess v) : node(std::move(v)) {}                                   // NOLINT
  Expression(IndexAccess v) : node(std::move(v)) {}                                      // NOLINT
  Expression(ListSlice v) : node(std::move(v)) {}                                        // NOLINT
  Expression(LabelCheck v) : node(std::move(v)) {}                                       // NOLINT
  Expression(BinaryOp v) : node(std::move(v)) {}                                         // NOLINT
  Expression(UnaryOp v) : node(std::move(v)) {}                                          // NOLINT
  Expression(FunctionCall v) : node(Box<FunctionCall>(std::move(v))) {}                  // NOLINT
  Expression(ListLiteral v) : node(std::move(v)) {}                                      // NOLINT
  Expression(MapLiteral v) : node(Box<MapLiteral>(std::move(v))) {}                      // NOLINT
  Expression(CaseExpression v) : node(Box<CaseExpression>(std::move(v))) {}              // NOLINT
  Expression(ListComprehension v) : node(Box<ListComprehension>(std::move(v))) {}        // NOLINT
  Expression(PatternComprehension v) : node(Box<PatternComprehension>(std::move(v))) {}  // NOLINT
  Expression(ExistsSubquery v) : node(std::move(v)) {}                                   // NOLINT
  Expression(CountAll v) : node(std::move(v)) {}                                         // NOLINT
  Expression(StringPredicate v) : node(std::move(v)) {}                                  // NOLINT
  Expression(InPredicate v) : node(std::move(v)) {}                                      // NOLINT
  Expression(NullPredicate v) : node(std::move(v)) {}                                    // NOLINT
  Expression(ReduceExpression v) : node(Box<ReduceExpression>(std::move(v))) {}          // NOLINT
  Expression(QuantifierExpression v) : node(Box<QuantifierExpression>(std::move(v))) {}  // NOLINT
  Expression(PatternPredicate v) : node(std::move(v)) {}                                 // NOLINT
  Expression(Parenthesized v) : node(std::move(v)) {}                                    // NOLINT

  ExpressionKind kind() const { return static_cast<ExpressionKind>(node.index()); }

  template <class T>
  const T* as() const {
    if constexpr (kBoxedInExpression<T>) {
      const Box<T>* boxed = std::get_if<Box<T>>(&node);
      return boxed != nullptr ? boxed->get() : nullptr;
    } else {
      return std::get_if<T>(&node);
    }
  }
  template <class T>
  T* as() {
    return const_cast<T*>(std::as_const(*this).as<T>());
  }
};

// A list literal holds its items in place: one of a million items costs this much.
static_assert(sizeof(Expression) <= 48, "an expression grew past the size of a literal");

// Namespace parts and name joined with ".", case kept; the name alone without a namespace.
// Functions and procedures are both looked up under this name.
std::string qualified_name(const std::vector<std::string>& namespace_parts,
                           const std::string& name);

// The name a call is looked up under: namespace parts and name joined with ".", case kept.
std::string function_full_name(const FunctionCall& call);

}  // namespace tarn::ast
