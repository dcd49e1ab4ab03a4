// The texts of the engine's errors. The kind-to-prefix table below is the only place a
// prefix is written.
#include "result/error.h"

#include <utility>

#include "result/text_format.h"

namespace tarn {

// The views point at string literals, so a caller may keep them for the whole run of the program.
std::string_view query_error_prefix(QueryErrorKind kind) {
  switch (kind) {  // no default: a new kind without a text is a compile warning
    case QueryErrorKind::ParseError:
      return "Parse error: ";
    case QueryErrorKind::TypeMismatch:
      return "Type error: ";
    case QueryErrorKind::InvalidArgument:
      return "Invalid argument: ";
    case QueryErrorKind::UnknownFunction:
      return "Unknown function: ";
    case QueryErrorKind::UnknownProcedure:
      return "Unknown procedure: ";
    case QueryErrorKind::VariableNotFound:
      return "Variable not found: ";
    case QueryErrorKind::PropertyNotFound:
      return "Property not found: ";
    case QueryErrorKind::LabelNotFound:
      return "Label not found: ";
    case QueryErrorKind::NodeNotFound:
      return "Node not found: ";
    case QueryErrorKind::RelationshipNotFound:
      return "Relationship not found: ";
    case QueryErrorKind::ConstraintViolation:
      return "Constraint violation: ";
    case QueryErrorKind::DeleteError:
      return "Delete error: ";
    case QueryErrorKind::DivisionByZero:
      // No colon or trailing space: append_query_error writes nothing after this one, so the
      // prefix is the entire text.
      return "Division by zero";
    case QueryErrorKind::InvalidRegexPattern:
      return "Invalid regex pattern: ";
    case QueryErrorKind::IndexOutOfBounds:
      return "Index out of bounds: ";
    case QueryErrorKind::AggregationError:
      return "Aggregation error: ";
    case QueryErrorKind::PathError:
      return "Path error: ";
    case QueryErrorKind::InternalError:
      return "Internal error: ";
    case QueryErrorKind::SyntaxError:
      return "Syntax error: ";
    case QueryErrorKind::Interrupted:
      return "Interrupted: ";
  }
  // Reached only when `kind` holds a number outside the enumerators, as a cast can produce; the
  // switch returns for each named kind.
  return "Internal error: ";
}

// Picks the text by the alternative the error holds. std::visit needs an overload of Writer for
// each alternative of ParseError::Detail, so adding an alternative without one stops the build
// instead of yielding an empty text.
void append_parse_error(std::string& out, const ParseError& error) {
  struct Writer {
    std::string& out;
    void operator()(const ParseError::GrammarFailure& e) const {
      // Only the text is written. The position, line and column stay in the error, for callers
      // that read them through grammar_failure().
      out += "Parse error: ";
      out += e.text;
    }
    void operator()(const ParseError::UnexpectedRule& e) const {
      out += "Unexpected rule: expected ";
      out += e.expected;
      out += ", found ";
      out += e.found;
    }
    void operator()(const ParseError::MissingRequiredElement& e) const {
      out += "Missing required element: ";
      out += e.element;
    }
    void operator()(const ParseError::IntegerOverflow& e) const {
      out += "Integer overflow: ";
      out += e.literal;
    }
  };
  std::visit(Writer{out}, error.detail());
}

std::string ParseError::text() const {
  std::string out;
  append_parse_error(out, *this);
  return out;
}

// The error moves into a shared constant object, so copies of this QueryError share one ParseError
// instead of copying its strings. `detail_` stays empty here, and parse_error() is what tells this
// form from one built with a text.
QueryError::QueryError(ParseError error)
    : kind_(QueryErrorKind::ParseError),
      parse_error_(std::make_shared<const ParseError>(std::move(error))) {}

// The id travels in `number_` and `detail_` stays empty; append_query_error relies on that
// emptiness to know that it must print the number.
QueryError QueryError::node_not_found(std::uint64_t id) {
  return QueryError(QueryErrorKind::NodeNotFound, id, 0);
}
QueryError QueryError::relationship_not_found(std::uint64_t id) {
  return QueryError(QueryErrorKind::RelationshipNotFound, id, 0);
}
QueryError QueryError::division_by_zero() {
  return QueryError(QueryErrorKind::DivisionByZero, 0, 0);
}
// The private constructor takes the unsigned number first, so the size goes before the index here.
// Swapping them would still compile through integer conversion, but would turn index -4 of size 3
// into a huge size.
QueryError QueryError::index_out_of_bounds(std::int64_t index, std::uint64_t size) {
  return QueryError(QueryErrorKind::IndexOutOfBounds, size, index);
}

void append_query_error(std::string& out, const QueryError& error) {
  out += query_error_prefix(error.kind());
  switch (error.kind()) {
    case QueryErrorKind::ParseError:
      // Null when the ParseError kind was given to the text constructor; the detail is then the
      // only payload there is.
      if (const ParseError* inner = error.parse_error()) {
        append_parse_error(out, *inner);
      } else {
        out += error.detail();
      }
      return;
    case QueryErrorKind::NodeNotFound:
    case QueryErrorKind::RelationshipNotFound:
      // Built through the text constructor, the detail stands in for the id.
      if (!error.detail().empty()) {
        out += error.detail();
      } else {
        append_uint(out, error.id());
      }
      return;
    case QueryErrorKind::DivisionByZero:
      return;
    case QueryErrorKind::IndexOutOfBounds:
      // As with the ids, a detail given to the text constructor wins over the numbers, which are
      // both zero in that case. From the factory, index -4 and size 3 read "-4 for size 3".
      if (!error.detail().empty()) {
        out += error.detail();
        return;
      }
      append_int(out, error.index());
      out += " for size ";
      append_uint(out, error.size());
      return;
    // The remaining kinds carry a text. A kind added to the enum also lands here without a
    // warning, so one with another payload needs its own case above.
    default:
      out += error.detail();
      return;
  }
}

std::string QueryError::text() const {
  std::string out;
  append_query_error(out, *this);
  return out;
}

// A parse-stage error is written by append_parse_error directly, without a kind prefix from
// query_error_prefix; only execution errors go through that table.
void append_engine_error(std::string& out, const EngineError& error) {
  if (const ParseError* parse = error.parse_error()) {
    append_parse_error(out, *parse);
  } else if (const QueryError* query = error.query_error()) {
    append_query_error(out, *query);
  }
}

std::string EngineError::text() const {
  std::string out;
  append_engine_error(out, *this);
  return out;
}

}  // namespace tarn
