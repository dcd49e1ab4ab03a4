// Query text -> result columns and rows, or -> the exact error text, through the whole engine.
#include <gtest/gtest.h>

#include "ast/builder.h"
#include "harness.h"

namespace tarn::testing {
namespace {

// Runs query texts through run_query and compares what comes back with literal column names,
// printed rows or error texts. Most tests hand a table of cases to expect_rows or expect_errors,
// which run them one by one in table order. Tests that need parameters, a partial match on the
// text or a query built at run time call run_query themselves. In each case the outcome's ok flag
// is checked first, because it decides whether the rows or the error mean anything. The expected
// strings fix the printed form as well as the value, so a change in how values or messages are
// printed shows up here too.
struct RowsCase {
  // A view, not a copy. The tables use string literals, which live for the whole program; a query
  // built at run time would have to outlive its case.
  std::string_view query;
  // Header names in order, compared apart from the names inside the rows. The two can differ: a
  // UNION of x and y has the header x but a second row printed as "y: 1".
  std::vector<std::string> columns;
  // One string per row, "name: value" pairs joined by commas. Floats print as Float(1.0), which
  // keeps them apart from the integer 1.
  std::vector<std::string> rows;
};

struct ErrorCase {
  std::string_view query;
  std::string_view error;
};

// An outcome that is not ok ends the table at that query, since ASSERT returns from this function
// only; the calling test then goes on with its next statement. A mismatch in columns or rows is
// recorded and the loop continues.
void expect_rows(const std::vector<RowsCase>& cases) {
  for (const RowsCase& c : cases) {
    // Adds the query text to failures raised in this pass. Without it, a failing case would show
    // only the shared line below.
    SCOPED_TRACE(c.query);
    Outcome outcome = run_query(c.query);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.columns, c.columns);
    // Vector equality, so row order and repeated rows count even for queries without ORDER BY.
    EXPECT_EQ(outcome.rows, c.rows);
  }
}

// The counterpart for failing queries: one that unexpectedly succeeds ends the table, while a
// wrong message is recorded and the next case still runs.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.query);
    Outcome outcome = run_query(c.query);
    ASSERT_FALSE(outcome.ok);
    // The whole message must match, including its leading kind such as "Type error: ".
    EXPECT_EQ(outcome.error, c.error);
  }
}

// Rows count as equal only when names, values and number types all agree, so 1 AS x and 1 AS y
// both stay. UNION also drops repeats inside one part: 2, 1, 2 followed by 1 gives 2, 1. The
// header comes from the first part.
TEST(Union, PartsInOrderWithRowIdentity) {
  expect_rows({
      {"RETURN 1 AS x UNION RETURN 1 AS x", {"x"}, {"x: 1"}},
      {"RETURN 1 AS x UNION ALL RETURN 1 AS x", {"x"}, {"x: 1", "x: 1"}},
      // 1 and 1.0 are different rows; the second part keeps its own column name.
      {"RETURN 1 AS x UNION RETURN 1.0 AS x", {"x"}, {"x: 1", "x: Float(1.0)"}},
      {"RETURN 1 AS x UNION RETURN 1 AS y", {"x"}, {"x: 1", "y: 1"}},
      {"UNWIND [2, 1, 2] AS x RETURN x UNION RETURN 1 AS x", {"x"}, {"x: 2", "x: 1"}},
      // A single query keeps its duplicates: de-duplication belongs to UNION.
      {"UNWIND [1, 1] AS x RETURN x", {"x"}, {"x: 1", "x: 1"}},
  });
  // An error in a middle part fails the whole query, although the first part could produce a row.
  expect_errors({
      {"RETURN 1 AS x UNION RETURN nosuch() AS x UNION RETURN 3 AS x", "Unknown function: nosuch"},
  });
}

// Success with no columns and no rows is the expected outcome for index commands and for a query
// that ends without RETURN. With two RETURN clauses, the last one decides the result.
TEST(Statement, SchemaCommandsAndQueriesWithoutReturn) {
  expect_rows({
      {"CREATE INDEX ON :Person(name)", {}, {}},
      {"DROP INDEX ON :Person(name)", {}, {}},
      {"UNWIND [1, 2] AS x", {}, {}},
      {"RETURN 1 AS a RETURN 2 AS b", {"b"}, {"b: 2"}},
  });
}

// Null and the empty list both give zero rows, yet the column x is still reported. A second UNWIND
// evaluates its list once for each incoming row: x = 1 gives 1, 10 and x = 2 gives 2, 10.
TEST(Unwind, ListsNullAndOtherValues) {
  expect_rows({
      {"UNWIND [1, 2, 3] AS x RETURN x", {"x"}, {"x: 1", "x: 2", "x: 3"}},
      {"UNWIND null AS x RETURN x", {"x"}, {}},
      {"UNWIND [] AS x RETURN x", {"x"}, {}},
      {"UNWIND [1, 2] AS x UNWIND [x, 10] AS y RETURN x, y",
       {"x", "y"},
       {"x: 1, y: 1", "x: 1, y: 10", "x: 2, y: 2", "x: 2, y: 10"}},
      // Unwinding into an existing name replaces it in place.
      {"WITH 1 AS x, 2 AS y UNWIND [7] AS x RETURN *", {"x", "y"}, {"x: 7, y: 2"}},
  });
  // A value that is not a list is refused, not treated as a list of one. Strings are not split
  // into characters either, although IN does accept a string on its right side.
  expect_errors({
      {"UNWIND 5 AS x RETURN x", "Type error: UNWIND requires a list, got INTEGER"},
      {"UNWIND 'ab' AS x RETURN x", "Type error: UNWIND requires a list, got STRING"},
  });
}

// The order of steps matters. For [1, 1, 2] with DISTINCT and LIMIT 2, removing duplicates first
// leaves 1, 2; limiting first would leave only 1. For [3, 1, 2] sorted descending, the rows are 3,
// 2, 1, SKIP 1 leaves 2, 1, and x <> 1 leaves 2.
TEST(With, WhereAndDistinct) {
  // In the last two cases the grouped row holds only c = 2, so x is read from the first input row,
  // where it is 1. Hence x = 1 keeps the row and x = 2 drops it; reordering the input list would
  // swap the results.
  expect_rows({
      {"WITH 1 AS a WHERE a > 1 RETURN a", {"a"}, {}},
      {"UNWIND [1, 1, 2] AS x WITH DISTINCT x WHERE x > 0 RETURN x", {"x"}, {"x: 1", "x: 2"}},
      // The test sees the input row's names the projection dropped.
      {"UNWIND [1, 2, 3] AS x WITH x AS y WHERE x >= 2 RETURN y", {"y"}, {"y: 2", "y: 3"}},
      // DISTINCT before LIMIT, and the WHERE after both.
      {"UNWIND [1, 1, 2] AS x WITH DISTINCT x LIMIT 2 WHERE true RETURN x",
       {"x"},
       {"x: 1", "x: 2"}},
      // After sorting, each row is tested against the input row it came from.
      {"UNWIND [3, 1, 2] AS x WITH x AS y ORDER BY y WHERE x = 1 RETURN y", {"y"}, {"y: 1"}},
      {"UNWIND [3, 1, 2] AS x WITH x AS y ORDER BY y DESC SKIP 1 WHERE x <> 1 RETURN y",
       {"y"},
       {"y: 2"}},
      // Aggregating WITH: the WHERE tests the grouped rows.
      {"UNWIND [1, 2, 3] AS x WITH x, count(*) AS c WHERE c > 0 RETURN x",
       {"x"},
       {"x: 1", "x: 2", "x: 3"}},
      // A name the grouped row lacks resolves to the previous clause's first row.
      {"UNWIND [1, 2] AS x WITH count(*) AS c WHERE x = 1 RETURN c", {"c"}, {"c: 2"}},
      {"UNWIND [1, 2] AS x WITH count(*) AS c WHERE x = 2 RETURN c", {"c"}, {}},
  });
}

// An item without an alias is named by its source text, spacing included, as in "count( * )". A
// repeated alias appears twice in the header but once in the row, with the last value.
TEST(Projection, StarAndColumnNames) {
  // After `*`, an item reusing a name replaces the value in its old position, so b becomes 3 and
  // stays second. With no input rows `*` yields no columns at all, unlike a column that is named
  // explicitly.
  expect_rows({
      {"WITH 1 AS x RETURN *", {"x"}, {"x: 1"}},
      {"WITH 1 AS __hidden, 2 AS v RETURN *", {"v"}, {"v: 2"}},
      {"WITH 1 AS a, 2 AS b RETURN *, a AS c", {"a", "b", "c"}, {"a: 1, b: 2, c: 1"}},
      {"WITH 1 AS a, 2 AS b WITH *, 3 AS b RETURN *", {"a", "b"}, {"a: 1, b: 3"}},
      {"RETURN 1 AS a, 2 AS a", {"a", "a"}, {"a: 2"}},
      {"RETURN count( * )", {"count( * )"}, {"count( * ): 1"}},
      {"RETURN 1   =   1 AS same, [1,2]", {"same", "[1,2]"}, {"same: true, [1,2]: [1, 2]"}},
      {"UNWIND [] AS x RETURN *", {}, {}},
  });
}

// Null sorts after the other values ascending and before them descending. Ties keep input order
// both ways, so a descending sort cannot be an ascending one reversed: that would put 3.0 ahead of
// 3.
TEST(Projection, OrderSkipLimitDistinct) {
  // A null or string LIMIT, or a null SKIP, has no effect. SKIP x reads x = 1 from the first row
  // and so drops one row. DISTINCT compares maps by entry order too, and with ORDER BY y the pairs
  // (1, 1) and (1, 2) differ, so x: 1 appears twice.
  expect_rows({
      {"UNWIND [3, 1, 2] AS x RETURN x ORDER BY x", {"x"}, {"x: 1", "x: 2", "x: 3"}},
      {"UNWIND [3, 1, 2] AS x RETURN x ORDER BY x DESC", {"x"}, {"x: 3", "x: 2", "x: 1"}},
      {"UNWIND [3, 1, 2] AS x RETURN x ORDER BY x DESC SKIP 1", {"x"}, {"x: 2", "x: 1"}},
      {"UNWIND [1, null, 2] AS x RETURN x ORDER BY x", {"x"}, {"x: 1", "x: 2", "x: null"}},
      {"UNWIND [1, null, 2] AS x RETURN x ORDER BY x DESC", {"x"}, {"x: null", "x: 2", "x: 1"}},
      {"UNWIND [1, 2, 3] AS x RETURN x AS y ORDER BY y DESC", {"y"}, {"y: 3", "y: 2", "y: 1"}},
      // Ties keep their input order, descending too (3 and 3.0 sort equal).
      {"UNWIND [3, 1, 3.0, 2, 1.0] AS x RETURN x ORDER BY x DESC",
       {"x"},
       {"x: 3", "x: Float(3.0)", "x: 2", "x: 1", "x: Float(1.0)"}},
      {"UNWIND [1, 2] AS x RETURN x AS a ORDER BY x DESC", {"a"}, {"a: 2", "a: 1"}},
      // Equal keys keep their input order (1 and 1.0 sort alike).
      {"UNWIND [1, 1.0, 0, 1] AS x RETURN x ORDER BY x",
       {"x"},
       {"x: 0", "x: 1", "x: Float(1.0)", "x: 1"}},
      {"UNWIND [2, 1] AS x UNWIND [1, 2] AS y RETURN x, y ORDER BY y, x DESC",
       {"x", "y"},
       {"x: 2, y: 1", "x: 1, y: 1", "x: 2, y: 2", "x: 1, y: 2"}},
      // A key that fails for every row sorts as null: the input order stays.
      {"UNWIND [3, 1, 2] AS x RETURN x ORDER BY nosuch(x)", {"x"}, {"x: 3", "x: 1", "x: 2"}},
      {"UNWIND [1, 2, 3, 4] AS x RETURN x SKIP 1 LIMIT 2", {"x"}, {"x: 2", "x: 3"}},
      {"UNWIND [1, 2, 3, 4] AS x RETURN x SKIP 10", {"x"}, {}},
      {"UNWIND [1, 2, 3, 4] AS x RETURN x LIMIT 0", {"x"}, {}},
      {"UNWIND [1, 2] AS x RETURN x LIMIT null", {"x"}, {"x: 1", "x: 2"}},
      {"UNWIND [1, 2] AS x RETURN x LIMIT 'two'", {"x"}, {"x: 1", "x: 2"}},
      {"UNWIND [1, 2] AS x RETURN x SKIP null", {"x"}, {"x: 1", "x: 2"}},
      // SKIP sees the first row of the previous clause, not the row being projected.
      {"UNWIND [1, 2, 3] AS x RETURN x SKIP x", {"x"}, {"x: 2", "x: 3"}},
      {"UNWIND [1, 1, 2] AS x RETURN DISTINCT x", {"x"}, {"x: 1", "x: 2"}},
      {"UNWIND [1, 1.0] AS x RETURN DISTINCT x", {"x"}, {"x: 1", "x: Float(1.0)"}},
      {"UNWIND [{a: 1, b: 2}, {b: 2, a: 1}, {a: 1, b: 2}] AS m RETURN DISTINCT m",
       {"m"},
       {"m: {a: 1, b: 2}", "m: {b: 2, a: 1}"}},
      // The sort keys take part in DISTINCT.
      {"UNWIND [1, 1] AS x UNWIND [2, 1] AS y RETURN DISTINCT x ORDER BY y",
       {"x"},
       {"x: 1", "x: 1"}},
      {"RETURN 1 AS x ORDER BY x", {"x"}, {"x: 1"}},
      // An alias equal to a sort-key name is overwritten by the key and removed with it.
      {"UNWIND [2, 1] AS x RETURN x, 0 AS __sort_0__ ORDER BY x",
       {"x", "__sort_0__"},
       {"x: 1", "x: 2"}},
  });
  // Floats and negative numbers are errors here, unlike null or a string. An unknown function in a
  // returned item also fails the query, whereas in a sort key it only makes the key null.
  expect_errors({
      {"UNWIND [1] AS x RETURN x SKIP -1",
       "Invalid argument: SKIP requires a non-negative integer"},
      {"UNWIND [1] AS x RETURN x LIMIT -1",
       "Invalid argument: LIMIT requires a non-negative integer"},
      {"UNWIND [1] AS x RETURN x SKIP 1.5",
       "Invalid argument: SKIP requires an integer value, not a float"},
      {"UNWIND [1] AS x RETURN x LIMIT 1.5",
       "Invalid argument: LIMIT requires an integer value, not a float"},
      // SKIP fails before LIMIT is looked at.
      {"UNWIND [1] AS x RETURN x SKIP -1 LIMIT 1.5",
       "Invalid argument: SKIP requires a non-negative integer"},
      {"UNWIND [1, 2] AS x RETURN nosuch(x)", "Unknown function: nosuch"},
  });
}

// Kept out of the tables because their cases carry no parameters. It shows that SKIP takes its
// count from a parameter as well as from a literal.
TEST(Projection, SkipFromParameter) {
  ParameterMap parameters;
  parameters.emplace("n", Value::integer(1));
  Outcome outcome = run_query("UNWIND [1, 2, 3] AS x RETURN x SKIP $n", std::move(parameters));
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma in the list would split the macro's arguments.
  EXPECT_EQ(outcome.rows, (std::vector<std::string>{"x: 2", "x: 3"}));
}

// Without a grouping column, empty input still gives one row, with count 0, sum 0, an empty list
// and a null avg; with one, it gives none. The header follows the written item order even where
// the printed row puts grouping columns first.
TEST(Aggregation, GroupsAndAggregates) {
  // Worked numbers: percentileCont of 1 to 4 at 0.5 lies halfway between 2 and 3, so 2.5, while
  // percentileDisc gives the upper middle value, 3.0. For stdevp the mean is 5 and the squared
  // deviations add up to 32; 32 / 8 = 4, whose root is 2. Strings order below numbers, so min is
  // 'a' and max is 3.
  expect_rows({
      {"UNWIND [] AS x RETURN count(*)", {"count(*)"}, {"count(*): 0"}},
      {"UNWIND [] AS x RETURN x, count(*)", {"x", "count(*)"}, {}},
      {"UNWIND [] AS x RETURN count(*), sum(x), collect(x), avg(x)",
       {"count(*)", "sum(x)", "collect(x)", "avg(x)"},
       {"count(*): 0, sum(x): 0, collect(x): [], avg(x): null"}},
      {"UNWIND [1, 1, 2] AS x RETURN x, count(*) AS c ORDER BY x",
       {"x", "c"},
       {"x: 1, c: 2", "x: 2, c: 1"}},
      {"UNWIND [1, 1.0] AS x RETURN x, count(*) AS c ORDER BY c",
       {"x", "c"},
       {"x: 1, c: 1", "x: Float(1.0), c: 1"}},
      // Grouping columns come first, then aggregates, whatever the item order.
      {"UNWIND [1, 2, 2] AS x RETURN count(*) AS c, x ORDER BY x",
       {"c", "x"},
       {"x: 1, c: 1", "x: 2, c: 2"}},
      {"UNWIND [1, 2, 3] AS x RETURN [count(*), 1] AS l", {"l"}, {"l: [3, 1]"}},
      {"UNWIND [1, 2] AS x RETURN collect(x) + [3] AS l", {"l"}, {"l: [1, 2, 3]"}},
      {"UNWIND [1, 2] AS x RETURN collect(x) + 9 AS l", {"l"}, {"l: [1, 2, 9]"}},
      {"UNWIND [1, 2] AS x RETURN 0 + collect(x) AS l", {"l"}, {"l: [0, 1, 2]"}},
      {"UNWIND [1, 2, 3] AS x RETURN [y IN collect(x) WHERE y > 1] AS l", {"l"}, {"l: [2, 3]"}},
      {"UNWIND [1, 2, 3] AS x RETURN all(y IN collect(x) WHERE y > 0) AS a", {"a"}, {"a: true"}},
      {"UNWIND [1, 2, 3] AS x RETURN single(y IN collect(x) WHERE y > 1) AS s",
       {"s"},
       {"s: false"}},
      {"UNWIND [1, 2] AS x RETURN {n: count(*), k: 'v'} AS m", {"m"}, {"m: {n: 2, k: 'v'}"}},
      {"UNWIND [1, 2] AS x WITH x, count(*) AS c RETURN c", {"c"}, {"c: 1", "c: 1"}},
      // Beside aggregates, the columns of `*` group the rows.
      {"UNWIND [1, 1, 2] AS x WITH *, count(*) AS c RETURN * ORDER BY x",
       {"x", "c"},
       {"x: 1, c: 2", "x: 2, c: 1"}},
      {"UNWIND [1, 2] AS x UNWIND [x, x] AS y RETURN *, count(*) AS c ORDER BY y DESC",
       {"x", "y", "c"},
       {"x: 2, y: 2, c: 2", "x: 1, y: 1, c: 2"}},
      {"UNWIND [1, 2, 2, 3, 3, 3] AS x RETURN x AS v, count(*) AS c ORDER BY c DESC, v",
       {"v", "c"},
       {"v: 3, c: 3", "v: 2, c: 2", "v: 1, c: 1"}},
      // ORDER BY count(*) finds the count column through the items' expressions.
      {"UNWIND [1, 2, 2] AS x RETURN x AS v, count(*) AS c ORDER BY count(*) DESC",
       {"v", "c"},
       {"v: 2, c: 2", "v: 1, c: 1"}},
      // A key rebuilt over the row's literal values.
      {"UNWIND [1, 2, 2] AS x RETURN x AS v, count(*) AS c ORDER BY -c",
       {"v", "c"},
       {"v: 2, c: 2", "v: 1, c: 1"}},
      {"UNWIND [1, null, 2] AS x RETURN count(x) AS n, count(DISTINCT x) AS d",
       {"n", "d"},
       {"n: 2, d: 2"}},
      {"UNWIND [1, 1, 1.0] AS x RETURN count(DISTINCT x) AS d, collect(DISTINCT x) AS c",
       {"d", "c"},
       {"d: 2, c: [1, Float(1.0)]"}},
      {"UNWIND [1, 2.5] AS x RETURN sum(x) AS s", {"s"}, {"s: Float(3.5)"}},
      {"UNWIND [1, 2, 3, 4] AS x RETURN percentileCont(x, 0.5) AS c, percentileDisc(x, 0.5) AS d",
       {"c", "d"},
       {"c: Float(2.5), d: Float(3.0)"}},
      {"UNWIND [2, 4, 4, 4, 5, 5, 7, 9] AS x RETURN stdevp(x) AS p", {"p"}, {"p: Float(2.0)"}},
      {"UNWIND [3, 'a', 1] AS x RETURN min(x) AS lo, max(x) AS hi",
       {"lo", "hi"},
       {"lo: 'a', hi: 3"}},
      // An aggregate inside brackets or an operator still aggregates.
      {"UNWIND [1, 2, 2] AS x RETURN x, (count(*)) AS c ORDER BY x",
       {"x", "c"},
       {"x: 1, c: 1", "x: 2, c: 2"}},
      {"UNWIND [1, 2] AS x RETURN collect(x) = [1, 2] AS e", {"e"}, {"e: true"}},
  });
  // An aggregate nested in another's argument gives the same errors as one in a plain WHERE. The
  // comprehension over count(*) fails differently: the count is computed first, and its INTEGER
  // result is then refused as a list.
  expect_errors({
      {"UNWIND [1] AS x RETURN sum(count(*))",
       "Internal error: count(*) not supported in basic evaluator"},
      {"UNWIND [1] AS x RETURN sum(max(x))", "Unknown function: max"},
      {"UNWIND ['a'] AS x RETURN sum(x)", "Type error: sum() requires numeric values, got STRING"},
      {"UNWIND [1] AS x RETURN percentileCont(x)",
       "Invalid argument: percentileCont requires a percentile argument"},
      {"UNWIND [1, 2] AS x RETURN [y IN count(*) WHERE true] AS l",
       "Type error: Expected list in comprehension, got INTEGER"},
      // Per group, aggregate items are evaluated in order over all rows: sum fails first.
      {"UNWIND [[1, 'a'], ['b', 2]] AS p UNWIND p AS x RETURN sum(x), avg(x)",
       "Type error: sum() requires numeric values, got STRING"},
  });
}

// The sample form divides by one less than the count: 32 / 7 is about 4.571, and its root about
// 2.138.
TEST(Aggregation, StdevOfSample) {
  Outcome outcome = run_query("UNWIND [2, 4, 4, 4, 5, 5, 7, 9] AS x RETURN stdev(x) AS s");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // Must stop the test on a mismatch, because the next line indexes the first row.
  ASSERT_EQ(outcome.rows.size(), 1u);
  // Only the leading digits are compared, as the root has no short exact decimal form.
  EXPECT_TRUE(outcome.rows[0].starts_with("s: Float(2.138")) << outcome.rows[0];
}

// A map literal with a repeated key keeps the last value, and startNode and endNode pass null
// through.
TEST(Evaluator, VariablesParametersFunctions) {
  expect_rows({
      {"RETURN [1, 'a', null, [true]] AS l", {"l"}, {"l: [1, 'a', null, [true]]"}},
      {"RETURN {a: 1, a: 2} AS m", {"m"}, {"m: {a: 2}"}},
      {"RETURN startNode(null) AS s, endNode(null) AS e", {"s", "e"}, {"s: null, e: null"}},
      {"RETURN (((1))) AS x", {"x"}, {"x: 1"}},
  });
  // Arguments are evaluated before the function is looked up, so nosuch(x) reports the missing x.
  // Function names are reported in lower case. The argument count is checked even when the
  // arguments are null.
  expect_errors({
      {"RETURN $p", "Variable not found: parameter $p"},
      {"RETURN x", "Variable not found: x"},
      {"RETURN Foo.Bar(1)", "Unknown function: foo.bar"},
      {"RETURN nosuch(x)", "Variable not found: x"},
      {"RETURN [1, 2, x]", "Variable not found: x"},
      {"WITH 1 AS n WHERE count(*) > 0 RETURN n",
       "Internal error: count(*) not supported in basic evaluator"},
      {"WITH 1 AS n WHERE sum(n) > 0 RETURN n", "Unknown function: sum"},
      {"RETURN x.count(1)", "Unknown function: x.count"},
      {"RETURN startNode(1)", "Type error: startNode() requires a relationship, got INTEGER"},
      {"RETURN endNode('a')", "Type error: endNode() requires a relationship, got STRING"},
      {"RETURN startNode(null, null)", "Invalid argument: startNode() requires exactly 1 argument"},
      {"RETURN endNode()", "Invalid argument: endNode() requires exactly 1 argument"},
  });
}

// x is unbound in the short-circuit cases, so evaluating the right side would end in "Variable not
// found". Regex matching searches inside the string: 'b' matches 'abc', and '^b' does not.
TEST(Evaluator, OperatorsAndTruthiness) {
  // In the last case WHERE drops zeros, empty strings, lists and maps, null and false. [0] and {k:
  // null} pass because they are not empty, whatever they contain.
  expect_rows({
      {"RETURN null AND false AS a, null OR 1 AS b", {"a", "b"}, {"a: false, b: null"}},
      // The right side is never evaluated once the left decides.
      {"RETURN false AND x AS a, true OR x AS b, 0 AND x AS c",
       {"a", "b", "c"},
       {"a: false, b: true, c: false"}},
      {"RETURN 'abc' =~ '^b' AS a, 'abc' =~ 'b' AS b", {"a", "b"}, {"a: false, b: true"}},
      {"RETURN 1 IN [null, 1] AS a, 'b' IN 'abc' AS b, null IS NULL AS c",
       {"a", "b", "c"},
       {"a: true, b: true, c: true"}},
      {"RETURN 'abc' STARTS WITH '' AS a, NOT 0 AS b, -(1) AS c, 1 < 'a' AS d",
       {"a", "b", "c", "d"},
       {"a: true, b: true, c: -1, d: null"}},
      {"RETURN 1 XOR 0 AS a, 2 = 2.0 AS b, [1, null] = [2, null] AS c",
       {"a", "b", "c"},
       {"a: true, b: true, c: false"}},
      {"WITH 1 AS x RETURN x:Person AS l", {"l"}, {"l: false"}},
      {"UNWIND [0, 0.0, -0.0, '', [], {}, null, false, 1, 'a', [0], {k: null}, true] AS x "
       "WITH x WHERE x RETURN x",
       {"x"},
       {"x: 1", "x: 'a'", "x: [0]", "x: {k: null}", "x: true"}},
  });
  expect_errors({
      {"RETURN 1 IN 5", "Type error: IN requires a list or string, got INTEGER"},
      {"RETURN 1 =~ 'a'", "Type error: Cannot regex match INTEGER with STRING"},
      {"RETURN -'a'", "Type error: Cannot negate STRING"},
  });
  // Outside the table because only the start of the message is fixed here; the table helper would
  // demand the full text.
  Outcome outcome = run_query("RETURN 'a' =~ '('");
  ASSERT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.starts_with("Invalid regex pattern: ")) << outcome.error;
}

// Covers two separate limits: the depth of an expression tree built from the query, and the
// nesting of a value passed as a parameter. Both must come back as ordinary error outcomes.
TEST(Depth, DeepExpressionsAndValuesAreErrors) {
  // Every tree that builds evaluates: the deepest fold the builder accepts runs, one level more
  // is refused by the builder, never by the evaluator.
  auto nots = [](int count) {
    // Puts count NOTs before one literal, so a count of 2 gives "RETURN NOT NOT true AS x".
    std::string deep = "RETURN ";
    for (int i = 0; i < count; ++i) deep += "NOT ";
    return deep + "true AS x";
  };
  Outcome deepest = run_query(nots(ast::kMaxTreeDepth));
  ASSERT_TRUE(deepest.ok) << deepest.error;
  // True is right only while kMaxTreeDepth is even, since an odd number of NOTs would give false.
  EXPECT_EQ(deepest.rows, std::vector<std::string>{"x: true"});
  Outcome deeper = run_query(nots(ast::kMaxTreeDepth + 1));
  ASSERT_FALSE(deeper.ok);
  // Only the end of the message is compared, so the text before it is free to vary.
  EXPECT_TRUE(deeper.error.ends_with("= call limit reached")) << deeper.error;

  Value nested = Value::list({});
  // Each pass wraps the value in one more list, so the result is 100,001 lists deep, about ten
  // times the limit of 10000. The moved-from value is assigned again in the same statement. Values
  // this deep must also survive being destroyed, whatever the query does.
  for (int i = 0; i < 100'000; ++i) nested = Value::list({std::move(nested)});
  ParameterMap parameters;
  // The key is the bare name; the dollar sign belongs to the query syntax and the error message.
  parameters.emplace("p", std::move(nested));
  Outcome value = run_query("RETURN $p", std::move(parameters));
  ASSERT_FALSE(value.ok);
  EXPECT_EQ(value.error, "Invalid argument: parameter $p is nested deeper than 10000 levels");
}

}  // namespace
}  // namespace tarn::testing
