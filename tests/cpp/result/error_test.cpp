// Every error text as the user reads it.
#include <gtest/gtest.h>

#include "result/error.h"

namespace tarn {
namespace {

// Each case is checked both through text() and through append_query_error, so the two ways of
// producing a message cannot drift apart.
TEST(ErrorText, QueryErrors) {
  // Most kinds put a fixed prefix before the given detail, and an empty detail still leaves the
  // prefix with its colon and space. The factories take numbers and format them: index -1 with
  // size 3 becomes "-1 for size 3". The id 18446744073709551615 is the largest unsigned 64-bit
  // number and would print as -1 if it passed through a signed type.
  const struct {
    QueryError error;
    const char* text;
  } cases[] = {
      {QueryError(QueryErrorKind::TypeMismatch, "x"), "Type error: x"},
      {QueryError(QueryErrorKind::TypeMismatch, ""), "Type error: "},
      {QueryError(QueryErrorKind::InvalidArgument, "x"), "Invalid argument: x"},
      {QueryError(QueryErrorKind::UnknownFunction, "foo.bar"), "Unknown function: foo.bar"},
      {QueryError(QueryErrorKind::UnknownProcedure, "db.x"), "Unknown procedure: db.x"},
      {QueryError(QueryErrorKind::VariableNotFound, "parameter $p"),
       "Variable not found: parameter $p"},
      {QueryError(QueryErrorKind::PropertyNotFound, "x"), "Property not found: x"},
      {QueryError(QueryErrorKind::LabelNotFound, "x"), "Label not found: x"},
      {QueryError::node_not_found(7), "Node not found: 7"},
      {QueryError::relationship_not_found(12), "Relationship not found: 12"},
      {QueryError::node_not_found(18446744073709551615ull), "Node not found: 18446744073709551615"},
      {QueryError(QueryErrorKind::ConstraintViolation, "x"), "Constraint violation: x"},
      {QueryError(QueryErrorKind::DeleteError, "x"), "Delete error: x"},
      {QueryError::division_by_zero(), "Division by zero"},
      {QueryError(QueryErrorKind::InvalidRegexPattern, "("), "Invalid regex pattern: ("},
      {QueryError::index_out_of_bounds(-1, 3), "Index out of bounds: -1 for size 3"},
      {QueryError(QueryErrorKind::AggregationError, "x"), "Aggregation error: x"},
      {QueryError(QueryErrorKind::PathError, "x"), "Path error: x"},
      {QueryError(QueryErrorKind::InternalError, "x"), "Internal error: x"},
      {QueryError(QueryErrorKind::SyntaxError, "x"), "Syntax error: x"},
      {QueryError::interrupted(), "Interrupted: the statement was stopped"},
      {QueryError(QueryErrorKind::NodeNotFound, "7"), "Node not found: 7"},  // text form
      {QueryError(ParseError(ParseError::UnexpectedRule{"a", "b"})),
       "Parse error: Unexpected rule: expected a, found b"},
  };
  for (const auto& c : cases) {
    // The cases share the same assertions, so the trace is what tells which one failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.text(), c.text);
    // The sink starts non-empty to show that the function appends: ">" must become ">Type error:
    // x", with the earlier content still in front.
    std::string sink = ">";
    append_query_error(sink, c.error);
    EXPECT_EQ(sink, std::string(">") + c.text);
  }
}

TEST(ErrorText, ParseErrors) {
  EXPECT_EQ(ParseError(ParseError::UnexpectedRule{"schema command", "match_clause"}).text(),
            "Unexpected rule: expected schema command, found match_clause");
  EXPECT_EQ(ParseError(ParseError::MissingRequiredElement{"pattern"}).text(),
            "Missing required element: pattern");
  // The literal is carried as text because it does not fit in 64 bits, whose unsigned maximum is
  // 18446744073709551615.
  EXPECT_EQ(ParseError(ParseError::IntegerOverflow{"99999999999999999999"}).text(),
            "Integer overflow: 99999999999999999999");
  // The text shows the message alone. The position stays out of it but can still be read from the
  // failure, where the last number comes back as the column.
  const ParseError::GrammarFailure failure{"Invalid input 'X'", 3, 1, 4};
  EXPECT_EQ(ParseError(failure).text(), "Parse error: Invalid input 'X'");
  EXPECT_EQ(ParseError(failure).grammar_failure()->column, 4u);
}

// The stage records which side failed, while the text of the wrapped error passes through
// unchanged.
TEST(ErrorText, EngineErrorsAddNothing) {
  const ParseError::GrammarFailure failure{"call limit reached", 0, 1, 1};
  const EngineError parse = EngineError::parse(ParseError(failure));
  EXPECT_EQ(parse.stage(), EngineError::Stage::Parse);
  EXPECT_EQ(parse.text(), "Parse error: call limit reached");
  // The "Parse error: " prefix belongs to grammar failures, not to the parse stage, so this error
  // reads without it.
  const EngineError build = EngineError::parse(ParseError(ParseError::MissingRequiredElement{"x"}));
  EXPECT_EQ(build.text(), "Missing required element: x");
  const EngineError run = EngineError::execution(QueryError(QueryErrorKind::TypeMismatch, "bad"));
  EXPECT_EQ(run.stage(), EngineError::Stage::Execution);
  EXPECT_EQ(run.text(), "Type error: bad");
  // The same grammar failure carried inside a QueryError reads the prefix twice.
  EXPECT_EQ(QueryError(ParseError(failure)).text(), "Parse error: Parse error: call limit reached");
}

}  // namespace
}  // namespace tarn
