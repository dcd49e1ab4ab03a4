// The engine's error types and their user-facing texts. Errors are values: fallible calls
// return Result<T> (std::expected over QueryError); an error is a kind plus a detail, travels
// up unchanged, and is turned into text only at the edge. Each kind's prefix is written once,
// in the kind-to-text table of error.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tarn {

// The query text did not parse, or its parse tree could not become a syntax tree.
class ParseError {
 public:
  // The parser's failure as the user reads it: its display text and where it happened. The
  // parser's own error type stays with the parser, so the store and the values build without it.
  struct GrammarFailure {
    std::string text;
    std::size_t position = 0;  // byte offset of the furthest position reached
    std::size_t line = 1;      // 1-based
    std::size_t column = 1;    // 1-based, in characters
  };
  struct UnexpectedRule {
    std::string expected;
    std::string found;
  };
  struct MissingRequiredElement {
    std::string element;
  };
  struct IntegerOverflow {
    std::string literal;
  };
  // In this order: GrammarFailure, UnexpectedRule, MissingRequiredElement, IntegerOverflow.
  using Detail =
      std::variant<GrammarFailure, UnexpectedRule, MissingRequiredElement, IntegerOverflow>;

  ParseError(GrammarFailure error) : detail_(std::move(error)) {}          // NOLINT: implicit
  ParseError(UnexpectedRule error) : detail_(std::move(error)) {}          // NOLINT: implicit
  ParseError(MissingRequiredElement error) : detail_(std::move(error)) {}  // NOLINT: implicit
  ParseError(IntegerOverflow error) : detail_(std::move(error)) {}         // NOLINT: implicit

  const Detail& detail() const { return detail_; }
  const GrammarFailure* grammar_failure() const { return std::get_if<GrammarFailure>(&detail_); }
  // "Parse error: <grammar text>", "Unexpected rule: expected X, found Y",
  // "Missing required element: X", "Integer overflow: X".
  std::string text() const;

 private:
  Detail detail_;
};

// The kinds of QueryError, in their fixed order.
enum class QueryErrorKind : std::uint8_t {
  ParseError,
  TypeMismatch,
  InvalidArgument,
  UnknownFunction,
  UnknownProcedure,
  VariableNotFound,
  PropertyNotFound,
  LabelNotFound,
  NodeNotFound,
  RelationshipNotFound,
  ConstraintViolation,
  DeleteError,
  DivisionByZero,
  InvalidRegexPattern,
  IndexOutOfBounds,
  AggregationError,
  PathError,
  InternalError,
  SyntaxError,
  // The caller asked the running statement to stop (a signal handler raised in Python).
  Interrupted,
};

// The prefix of a kind's text: "Type error: ", "Node not found: ", "Division by zero", ...
std::string_view query_error_prefix(QueryErrorKind kind);

// A statement failed while it ran. Small and cheap to move, so Result<T> stays light.
class QueryError {
 public:
  // A kind whose payload is a text. For the kinds with other payloads use the factories below
  // (node_not_found, relationship_not_found, division_by_zero, index_out_of_bounds, and the
  // ParseError constructor); given here, their detail is written in place of the payload.
  QueryError(QueryErrorKind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  explicit QueryError(ParseError error);

  static QueryError type_mismatch(std::string detail) {
    return QueryError(QueryErrorKind::TypeMismatch, std::move(detail));
  }
  static QueryError invalid_argument(std::string detail) {
    return QueryError(QueryErrorKind::InvalidArgument, std::move(detail));
  }
  static QueryError internal(std::string detail) {
    return QueryError(QueryErrorKind::InternalError, std::move(detail));
  }
  // What a statement ends with when an allocation fails (the text fits without allocating).
  static QueryError out_of_memory() { return internal("out of memory"); }
  static QueryError interrupted() {
    return QueryError(QueryErrorKind::Interrupted, "the statement was stopped");
  }
  static QueryError node_not_found(std::uint64_t id);
  static QueryError relationship_not_found(std::uint64_t id);
  static QueryError division_by_zero();
  static QueryError index_out_of_bounds(std::int64_t index, std::uint64_t size);

  QueryErrorKind kind() const { return kind_; }
  // The text payload (empty for the kinds without one).
  const std::string& detail() const { return detail_; }
  // NodeNotFound / RelationshipNotFound: the id. IndexOutOfBounds: the size.
  std::uint64_t id() const { return number_; }
  std::uint64_t size() const { return number_; }
  std::int64_t index() const { return index_; }
  // The carried error of the ParseError kind, else nullptr.
  const ParseError* parse_error() const { return parse_error_.get(); }

  // The user-facing text: the kind's prefix followed by the payload's text.
  std::string text() const;

 private:
  QueryError(QueryErrorKind kind, std::uint64_t number, std::int64_t index)
      : kind_(kind), number_(number), index_(index) {}

  QueryErrorKind kind_;
  std::string detail_;
  std::uint64_t number_ = 0;
  std::int64_t index_ = 0;
  std::shared_ptr<const ParseError> parse_error_;  // immutable once made, so sharing is safe
};

template <class T>
using Result = std::expected<T, QueryError>;

// What the engine entry returns: the stage that failed and its error. The text is the carried
// error's text, unchanged.
class EngineError {
 public:
  enum class Stage : std::uint8_t { Parse, Execution };

  static EngineError parse(ParseError error) { return EngineError(std::move(error)); }
  static EngineError execution(QueryError error) { return EngineError(std::move(error)); }

  Stage stage() const { return detail_.index() == 0 ? Stage::Parse : Stage::Execution; }
  const ParseError* parse_error() const { return std::get_if<ParseError>(&detail_); }
  const QueryError* query_error() const { return std::get_if<QueryError>(&detail_); }
  std::string text() const;

 private:
  explicit EngineError(ParseError error) : detail_(std::move(error)) {}
  explicit EngineError(QueryError error) : detail_(std::move(error)) {}
  std::variant<ParseError, QueryError> detail_;
};

// Sink forms of the texts above: append the text to `out`.
void append_parse_error(std::string& out, const ParseError& error);
void append_query_error(std::string& out, const QueryError& error);
void append_engine_error(std::string& out, const EngineError& error);

}  // namespace tarn
