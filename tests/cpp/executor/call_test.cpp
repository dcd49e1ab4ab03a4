// CALL: the unknown-procedure errors, and the YIELD machinery driven by procedures that only
// these tests register.
#include <gtest/gtest.h>

#include "executor/clauses/procedures.h"
#include "harness.h"

namespace tarn::testing {
namespace {

// Returns fixed rows, and records the arguments of its last call.
class FixedRows : public Procedure {
 public:
  FixedRows(std::vector<ProcedureRow> rows, ProcedureSignature signature = {})
      : rows_(std::move(rows)), signature_(std::move(signature)) {}
  const ProcedureSignature& signature() const override { return signature_; }
  Result<std::vector<ProcedureRow>> invoke(std::vector<Value> arguments) const override {
    last_arguments_ = std::move(arguments);
    ++calls_;
    return rows_;
  }
  mutable std::vector<Value> last_arguments_;
  mutable int calls_ = 0;

 private:
  std::vector<ProcedureRow> rows_;
  ProcedureSignature signature_;
};

// Yields one row {n: number of arguments, args: the arguments}.
class Echo : public Procedure {
 public:
  explicit Echo(ProcedureSignature signature) : signature_(std::move(signature)) {}
  const ProcedureSignature& signature() const override { return signature_; }
  Result<std::vector<ProcedureRow>> invoke(std::vector<Value> arguments) const override {
    ProcedureRow row;
    row.emplace_back("n", Value::integer(static_cast<std::int64_t>(arguments.size())));
    row.emplace_back("args", Value::list(std::move(arguments)));
    return std::vector<ProcedureRow>{row};
  }

 private:
  ProcedureSignature signature_;
};

class Failing : public Procedure {
 public:
  const ProcedureSignature& signature() const override { return signature_; }
  Result<std::vector<ProcedureRow>> invoke(std::vector<Value>) const override {
    return std::unexpected(QueryError::invalid_argument("procedure refused"));
  }

 private:
  ProcedureSignature signature_;
};

ProcedureRow row_of(std::vector<std::pair<std::string, Value>> entries) { return entries; }

class CallTest : public ::testing::Test {
 protected:
  CallTest() {
    std::map<std::string, std::shared_ptr<const Procedure>, std::less<>> procedures;
    rows_ = std::make_shared<FixedRows>(std::vector<ProcedureRow>{
        row_of({{"a", Value::integer(1)}, {"b", Value::integer(2)}}),
        row_of({{"a", Value::integer(3)}}),
    });
    procedures.emplace("test.rows", rows_);
    procedures.emplace("test.none", std::make_shared<FixedRows>(std::vector<ProcedureRow>{}));
    procedures.emplace(
        "test.echo",
        std::make_shared<Echo>(ProcedureSignature{{{"x", false}, {"y", true}, {"z", false}}}));
    procedures.emplace("test.fail", std::make_shared<Failing>());
    registry_ = std::make_unique<ProcedureRegistry>(std::move(procedures));
  }

  Outcome run(std::string_view query, ParameterMap parameters = {}) {
    return run_query(query, std::move(parameters), registry_.get());
  }

  std::shared_ptr<FixedRows> rows_;
  std::unique_ptr<ProcedureRegistry> registry_;
};

TEST_F(CallTest, UnknownProceduresFailBeforeAnyRow) {
  struct Case {
    std::string_view query;
    std::string_view error;
  };
  const Case cases[] = {
      {"CALL my.proc()", "Unknown procedure: my.proc"},
      {"CALL my.proc", "Unknown procedure: my.proc"},
      {"CALL my.proc() YIELD x RETURN x", "Unknown procedure: my.proc"},
      {"CALL p()", "Unknown procedure: p"},
      {"CALL a.b.c()", "Unknown procedure: a.b.c"},
      {"UNWIND [] AS x CALL x.y(x)", "Unknown procedure: x.y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Neither the process-wide registry nor the test's knows these names.
    for (const ProcedureRegistry* registry :
         {static_cast<const ProcedureRegistry*>(nullptr),
          static_cast<const ProcedureRegistry*>(registry_.get())}) {
      Outcome outcome = run_query(c.query, {}, registry);
      ASSERT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.error, c.error);
    }
  }
}

TEST_F(CallTest, YieldShapesEachResultRow) {
  struct Case {
    std::string_view query;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // Standalone: the first row's columns and every row.
      {"CALL test.rows()", {"a", "b"}, {"a: 1, b: 2", "a: 3"}},
      {"CALL test.rows() YIELD * RETURN *", {"a", "b"}, {"a: 1, b: 2", "a: 3"}},
      // A missing entry yields null under the alias.
      {"UNWIND [10, 20] AS i CALL test.rows() YIELD a AS z, b RETURN i, z, b",
       {"i", "z", "b"},
       {"i: 10, z: 1, b: 2", "i: 10, z: 3, b: null", "i: 20, z: 1, b: 2", "i: 20, z: 3, b: null"}},
      // A result entry overwrites an existing column in its place.
      {"WITH 5 AS b, 6 AS c CALL test.rows() RETURN *",
       {"b", "c", "a"},
       {"b: 2, c: 6, a: 1", "b: 5, c: 6, a: 3"}},
      // No result rows: every input row passes unchanged.
      {"UNWIND [1, 2] AS i CALL test.none() RETURN i", {"i"}, {"i: 1", "i: 2"}},
      {"UNWIND [1, 2] AS i CALL test.none()", {"i"}, {"i: 1", "i: 2"}},
      // No input rows: the procedure runs once and each result is a new row.
      {"UNWIND [] AS i CALL test.rows() YIELD a RETURN a", {"a"}, {"a: 1", "a: 3"}},
      // YIELD ... WHERE filters the output rows.
      {"CALL test.rows() YIELD a WHERE a > 1 RETURN a", {"a"}, {"a: 3"}},
      {"CALL test.none() YIELD a", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Outcome outcome = run(c.query);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.columns, c.columns);
    EXPECT_EQ(outcome.rows, c.rows);
  }
}

TEST_F(CallTest, ArgumentsListedOrTakenFromTheSignature) {
  struct Case {
    std::string_view query;
    bool with_parameter_z;
    std::string row;
  };
  const Case cases[] = {
      {"CALL test.echo(1, 'a') YIELD n, args RETURN n, args", false, "n: 2, args: [1, 'a']"},
      // x from a variable, y optional and absent, z from a parameter.
      {"WITH 7 AS x CALL test.echo() YIELD n, args RETURN n, args", true, "n: 2, args: [7, 9]"},
      // A required parameter found nowhere: invoked without arguments.
      {"WITH 7 AS x CALL test.echo() YIELD n, args RETURN n, args", false, "n: 0, args: []"},
      // A query parameter wins over a variable of the same name.
      {"WITH 7 AS x, 8 AS z CALL test.echo YIELD args RETURN args", true, "args: [7, 9]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ParameterMap parameters;
    if (c.with_parameter_z) parameters.emplace("z", Value::integer(9));
    Outcome outcome = run(c.query, std::move(parameters));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0], c.row);
  }
}

TEST_F(CallTest, ErrorsOfArgumentsAndProceduresEndTheQuery) {
  Outcome bad_argument = run("CALL test.rows(nosuch)");
  EXPECT_EQ(bad_argument.error, "Variable not found: nosuch");
  Outcome refused = run("UNWIND [1] AS i CALL test.fail()");
  EXPECT_EQ(refused.error, "Invalid argument: procedure refused");
  EXPECT_EQ(rows_->calls_, 0);
}

}  // namespace
}  // namespace tarn::testing
