// Expressions built from query text, compared whole with their debug texts.
#include <gtest/gtest.h>

#include <vector>

#include "build_helpers.h"
#include "tree_text.h"

namespace tarn::ast::testing {
namespace {

// Pairs an expression, written as in a query, with the whole text expected for it. That text is
// the tree's debug form or, when the builder must refuse, the error message.
struct ExpressionCase {
  std::string expression;
  std::string debug;
};

// Accepted and refused expressions share this loop, because expression_text returns a string in
// both cases. Failures are all reported at the comparison below, so the trace is what tells which
// expression was wrong.
void expect_all(const std::vector<ExpressionCase>& cases) {
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(expression_text(c.expression), c.debug);
  }
}

// Debug texts of common variables, such as Variable("x") for x, kept as strings so that larger
// expected texts can be joined from them. They are declared after expect_all, whose loop variable
// is also called c.
const std::string a = V("a"), b = V("b"), c = V("c"), d = V("d"), x = V("x"), l = V("l"),
                  n = V("n");

// From loosest to tightest the order is OR, XOR, AND, NOT, comparison, then arithmetic. Equal
// levels group to the left, and this includes the power operator: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, or 64,
// not 512. A sign binds tighter than power, so -2 ^ 2 is (-2) ^ 2, or 4.
TEST(BuildExpression, OperatorLadderGroupsToTheLeft) {
  // NOT needs no space after it, which is why not_done is NOT applied to _done. In a--b the first
  // minus subtracts and the second negates b. Stacked signs nest with the leftmost outermost, and
  // a comment between operands leaves no trace in the tree.
  expect_all({
      {"a OR b XOR c AND d", Bin(a, "Or", Bin(b, "Xor", Bin(c, "And", d)))},
      {"a OR b OR c", Bin(Bin(a, "Or", b), "Or", c)},
      {"a OR b XOR c AND NOT d = e",
       Bin(a, "Or", Bin(b, "Xor", Bin(c, "And", Un("Not", Bin(d, "Equal", V("e"))))))},
      {"NOT NOT x", Un("Not", Un("Not", x))},
      {"NOT a = b", Un("Not", Bin(a, "Equal", b))},
      {"not_done", Un("Not", V("_done"))},
      {"1 - 2 - 3", Bin(Bin(I(1), "Subtract", I(2)), "Subtract", I(3))},
      {"8 / 4 * 2 % 3", Bin(Bin(Bin(I(8), "Divide", I(4)), "Multiply", I(2)), "Modulo", I(3))},
      {"1 + 2 * 3", Bin(I(1), "Add", Bin(I(2), "Multiply", I(3)))},
      {"2 ^ 3 ^ 2", Bin(Bin(I(2), "Power", I(3)), "Power", I(2))},
      {"-2 ^ 2", Bin(Un("Negate", I(2)), "Power", I(2))},
      {"2^-1", Bin(I(2), "Power", Un("Negate", I(1)))},
      {"-+x", Un("Negate", Un("Positive", x))},
      {"- -1", Un("Negate", Un("Negate", I(1)))},
      {"+1", Un("Positive", I(1))},
      {"a--b", Bin(a, "Subtract", Un("Negate", b))},
      {"a / /* c */ 2", Bin(a, "Divide", I(2))},
  });
}

// A chain becomes one comparison per neighbouring pair, joined by And from the left. In 1 < 2 < 3
// the 2 appears twice, as the right side of the first comparison and the left side of the second.
TEST(BuildExpression, ComparisonsChainIntoConjunctions) {
  // IN binds tighter than the comparisons and looser than addition: a = b IN c compares a with the
  // result of b IN c, while a + b IN c + d tests one sum against the other.
  expect_all({
      {"1 < 2", Bin(I(1), "LessThan", I(2))},
      {"1 < 2 < 3", Bin(Bin(I(1), "LessThan", I(2)), "And", Bin(I(2), "LessThan", I(3)))},
      {"a = b = c", Bin(Bin(a, "Equal", b), "And", Bin(b, "Equal", c))},
      {"a < b <= c < d", Bin(Bin(Bin(a, "LessThan", b), "And", Bin(b, "LessThanOrEqual", c)), "And",
                             Bin(c, "LessThan", d))},
      {"a <> b", Bin(a, "NotEqual", b)},
      {"a >= b", Bin(a, "GreaterThanOrEqual", b)},
      {"a > b", Bin(a, "GreaterThan", b)},
      {"a = b IN c", Bin(a, "Equal", "InPredicate(" + b + ", " + c + ")")},
      {"x IN [1, 2]", "InPredicate(" + x + ", List([" + I(1) + ", " + I(2) + "]))"},
      {"a + b IN c + d", "InPredicate(" + Bin(a, "Add", b) + ", " + Bin(c, "Add", d) + ")"},
  });
}

// These predicates bind tighter than arithmetic and signs. So -x IS NULL negates the result of the
// null test, and a + b CONTAINS c applies CONTAINS to b alone.
TEST(BuildExpression, Predicates) {
  // The flag of NullPredicate is true for IS NULL and false for IS NOT NULL. The regex match is a
  // plain binary operator, not a StringPredicate. After STARTS WITH the operand -1 is a single
  // negative literal, unlike the usual Negate around 1.
  expect_all({
      {"n.name STARTS WITH 'A'",
       "StringPredicate(" + Prop(n, "name") + ", StartsWith, " + S("A") + ")"},
      {"s ENDS WITH t", "StringPredicate(" + V("s") + ", EndsWith, " + V("t") + ")"},
      {"s CONTAINS t", "StringPredicate(" + V("s") + ", Contains, " + V("t") + ")"},
      {"a starts /* c */ with b", "StringPredicate(" + a + ", StartsWith, " + b + ")"},
      {"name =~ 'A.*'", Bin(V("name"), "RegexMatch", S("A.*"))},
      {"x IS NULL", "NullPredicate(" + x + ", true)"},
      {"x IS NOT NULL", "NullPredicate(" + x + ", false)"},
      {"-x IS NULL", Un("Negate", "NullPredicate(" + x + ", true)")},
      {"a + b CONTAINS c", Bin(a, "Add", "StringPredicate(" + b + ", Contains, " + c + ")")},
      {"a STARTS WITH 'x' + 'y'",
       Bin("StringPredicate(" + a + ", StartsWith, " + S("x") + ")", "Add", S("y"))},
      {"a STARTS WITH -1", "StringPredicate(" + a + ", StartsWith, " + I(-1) + ")"},
  });
}

// 9223372036854775808 is 2 to the power 63, one more than a signed 64-bit integer can hold, so it
// is valid only when a minus is folded into it. The hexadecimal and octal forms here have the same
// value. One step lower, 9223372036854775807 fits by itself and keeps its separate Negate.
TEST(BuildExpression, SmallestIntegerNeedsExactlyOneMinus) {
  // Given as text because C++ reads such a literal as a minus applied to 9223372036854775808,
  // which does not fit in a signed 64-bit type.
  const std::string smallest = I("-9223372036854775808");
  // Outside brackets the fold fails when there is a second sign, a parenthesis or a postfix
  // predicate, and for a decimal with a leading zero. Inside brackets a single minus is an
  // operator, so the number overflows; with two, the second belongs to the number and the first
  // negates it. There a leading zero is refused in decimal but accepted in hexadecimal, and the
  // refused text includes the minus.
  expect_all({
      {"-9223372036854775808", smallest},
      {"-0x8000000000000000", smallest},
      {"-0o1000000000000000000000", smallest},
      {"-9223372036854775807", Un("Negate", I("9223372036854775807"))},
      {"9223372036854775807", I("9223372036854775807")},
      {"- -9223372036854775808", "Integer overflow: 9223372036854775808"},
      {"+-9223372036854775808", "Integer overflow: 9223372036854775808"},
      {"-(9223372036854775808)", "Integer overflow: 9223372036854775808"},
      {"-9223372036854775808 IS NULL", "Integer overflow: 9223372036854775808"},
      {"9223372036854775808", "Integer overflow: 9223372036854775808"},
      {"0x8000000000000000", "Integer overflow: 0x8000000000000000"},
      {"-09223372036854775808", "Integer overflow: 09223372036854775808"},
      {"l[-9223372036854775808]", "Integer overflow: 9223372036854775808"},
      {"l[--9223372036854775808]", Idx(l, Un("Negate", I("-9223372036854775808")))},
      {"l[--09223372036854775808]", "Integer overflow: -09223372036854775808"},
      {"l[--0x08000000000000000]", Idx(l, Un("Negate", I("-9223372036854775808")))},
  });
}

// Postfix steps apply from left to right, each wrapping the result so far: a.b[0].c reads b, then
// index 0, then c. A keyword such as match is accepted as a property name after the dot.
TEST(BuildExpression, PostfixAccess) {
  // Slice bounds are optional and independent, so l[..] has neither. In l[1...2] the first two
  // dots are the range and the third begins .2, giving the bounds 1 and 0.2. A plus inside
  // brackets leaves no node, while +1 elsewhere becomes Positive. 1.e3 reads property e3 of the
  // integer 1, unlike the float 1e3.
  expect_all({
      {"n.name", Prop(n, "name")},
      {"n.`first name`", Prop(n, "first name")},
      {"a.b.c", Prop(Prop(a, "b"), "c")},
      {"a.b[0].c", Prop(Idx(Prop(a, "b"), I(0)), "c")},
      {"n . match", Prop(n, "match")},
      {"l [ 0 ]", Idx(l, I(0))},
      {"m['k']", Idx(V("m"), S("k"))},
      {"l[$i]", Idx(l, P("i"))},
      {"l[-1]", Idx(l, Un("Negate", I(1)))},
      {"l[+1]", Idx(l, I(1))},
      {"l[size(l) - 1]", Idx(l, Bin(Call("", "size", l), "Subtract", I(1)))},
      {"l[(n.i)]", Idx(l, Paren(Prop(n, "i")))},
      {"l[`i`]", Idx(l, V("i"))},
      {"l[1..3]", Slice(l, Some(I(1)), Some(I(3)))},
      {"l[..3]", Slice(l, kNone, Some(I(3)))},
      {"l[1..]", Slice(l, Some(I(1)), kNone)},
      {"l[1.. ]", Slice(l, Some(I(1)), kNone)},
      {"l[..]", Slice(l, kNone, kNone)},
      {"l[1...2]", Slice(l, Some(I(1)), Some(F("0.2")))},
      {"l[1..3][0]", Idx(Slice(l, Some(I(1)), Some(I(3))), I(0))},
      {"n:Person", "LabelCheck(" + n + ", [\"Person\"])"},
      {"n:A:B", "LabelCheck(" + n + ", [\"A\", \"B\"])"},
      {"n:`My Label`", "LabelCheck(" + n + ", [\"My Label\"])"},
      {"n:Person.name", "LabelCheck(" + Prop(n, "name") + ", [\"Person\"])"},
      {"n:A.x:B", "LabelCheck(" + Prop(n, "x") + ", [\"B\"])"},
      {"$p.key", Prop(P("p"), "key")},
      {"[1, 2, 3][0]", Idx("List([" + I(1) + ", " + I(2) + ", " + I(3) + "])", I(0))},
      {"{k: 1}.k", Prop("Map({\"k\": " + I(1) + "})", "k")},
      {"1.e3", Prop(I(1), "e3")},
  });
}

// Bracket contents have grammar rules of their own, so the ladder checked for ordinary expressions
// proves nothing about them and precedence is tested again here.
TEST(BuildExpression, BracketArithmeticHasTheUsualPrecedence) {
  // In 1 - 6 % 4 * 2 + 3 the product side groups first: 6 % 4 is 2, times 2 is 4, then 1 - 4 + 3
  // gives 0. A different grouping would change the expected text. In l[--1] the inner minus is
  // part of the literal -1 and the outer one is a Negate.
  expect_all({
      {"l[1 + 2 * 3]", Idx(l, Bin(I(1), "Add", Bin(I(2), "Multiply", I(3))))},
      {"l[2 * 3 + 1]", Idx(l, Bin(Bin(I(2), "Multiply", I(3)), "Add", I(1)))},
      {"l[10 - 2 - 3]", Idx(l, Bin(Bin(I(10), "Subtract", I(2)), "Subtract", I(3)))},
      {"l[8 / 4 * 2]", Idx(l, Bin(Bin(I(8), "Divide", I(4)), "Multiply", I(2)))},
      {"l[1 - 6 % 4 * 2 + 3]",
       Idx(l, Bin(Bin(I(1), "Subtract", Bin(Bin(I(6), "Modulo", I(4)), "Multiply", I(2))), "Add",
                  I(3)))},
      {"l[(1 + 2 * 3)]", Idx(l, Paren(Bin(I(1), "Add", Bin(I(2), "Multiply", I(3)))))},
      {"l[--1]", Idx(l, Un("Negate", I(-1)))},
      {"l[1..2 * 3]", Slice(l, Some(I(1)), Some(Bin(I(2), "Multiply", I(3))))},
  });
}

// Many of these inputs look alike at the start and are told apart by what follows. count alone is
// a variable, count(n) a call and count(*) its own CountAll node.
TEST(BuildExpression, Atoms) {
  // This prefix stops right after "filter: ", so each case that uses it must add the filter, the
  // projection and the closing brackets.
  const std::string in_l_gt =
      "ListComprehension(ListComprehension { variable: \"x\", list: " + l + ", filter: ";
  // Without WHERE or a bar, [x IN [1,2,3]] is a list holding one IN test, and reduce without its
  // bar is an ordinary call with two arguments. Function names keep their case, as in Count, while
  // quantifier keywords match in any case. DISTINCT may stand without arguments or run straight
  // into a name. A doubled backtick inside a quoted name stands for one. In CASE WHEN(x) WHEN 1
  // the first WHEN is read as a function call and becomes the operand.
  expect_all({
      {"$name", P("name")},
      {"$ name", P("name")},
      {"$0", P("0")},
      {"$`my param`", P("my param")},
      {"$/* c */p", P("p")},
      {"count(*)", "CountAll"},
      {"COUNT ( * )", "CountAll"},
      {"count(n)", Call("", "count", n)},
      {"Count(DISTINCT n)", Call("", "Count", n, true)},
      {"f()", Call("", "f", "")},
      {"f(distinct)", Call("", "f", "", true)},
      {"f(distinct_x)", Call("", "f", V("_x"), true)},
      {"a.b.c(1, 2)", Call("\"a\", \"b\"", "c", I(1) + ", " + I(2))},
      {"`my fn`(1)", Call("", "my fn", I(1))},
      {"`my ns`.f()", Call("\"my ns\"", "f", "")},
      {"exists(n.p)", Call("", "exists", Prop(n, "p"))},
      {"extract(x)", Call("", "extract", x)},
      {"reduce(acc = 0, x IN l)",
       Call("", "reduce",
            Bin(V("acc"), "Equal", I(0)) + ", " + "InPredicate(" + x + ", " + l + ")")},
      {"(1)", Paren(I(1))},
      {"(1 + 2)", Paren(Bin(I(1), "Add", I(2)))},
      {"`a b`", V("a b")},
      {"end", V("end")},
      {"count", V("count")},
      {"[x IN [1,2,3]]",
       "List([InPredicate(" + x + ", List([" + I(1) + ", " + I(2) + ", " + I(3) + "]))])"},
      {"[x IN l WHERE x > 1]",
       in_l_gt + "Some(" + Bin(x, "GreaterThan", I(1)) + "), projection: None })"},
      {"[x IN l | x * 2]", in_l_gt + "None, projection: Some(" + Bin(x, "Multiply", I(2)) + ") })"},
      {"[`e l` IN l WHERE `e l` | `e l`]",
       "ListComprehension(ListComprehension { variable: \"e l\", list: " + l + ", filter: Some(" +
           V("e l") + "), projection: Some(" + V("e l") + ") })"},
      {"all(x IN l WHERE x > 0)",
       "Quantifier(QuantifierExpression { quantifier: All, variable: \"x\", list: " + l +
           ", condition: " + Bin(x, "GreaterThan", I(0)) + " })"},
      {"ANY (x IN l WHERE x)",
       "Quantifier(QuantifierExpression { quantifier: Any, variable: \"x\", list: " + l +
           ", condition: " + x + " })"},
      {"none(x IN l WHERE x)",
       "Quantifier(QuantifierExpression { quantifier: None, variable: \"x\", list: " + l +
           ", condition: " + x + " })"},
      {"Single(x IN l WHERE x)",
       "Quantifier(QuantifierExpression { quantifier: Single, variable: \"x\", list: " + l +
           ", condition: " + x + " })"},
      {"reduce(s = 0, x IN l | s + x)",
       "Reduce(ReduceExpression { accumulator: \"s\", init: " + I(0) +
           ", variable: \"x\", list: " + l + ", expression: " + Bin(V("s"), "Add", x) + " })"},
      {"REDUCE (`a``b` = '', w IN words | 1)",
       "Reduce(ReduceExpression { accumulator: \"a`b\", init: " + S("") +
           ", variable: \"w\", list: " + V("words") + ", expression: " + I(1) + " })"},
      {"CASE n.x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END",
       "Case(CaseExpression { operand: Some(" + Prop(n, "x") + "), alternatives: [(" + I(1) + ", " +
           S("a") + "), (" + I(2) + ", " + S("b") + ")], default: Some(" + S("c") + ") })"},
      {"CASE WHEN a THEN 1 END", "Case(CaseExpression { operand: None, alternatives: [(" + a +
                                     ", " + I(1) + ")], default: None })"},
      {"CASE WHEN x = 1 THEN 'one' ELSE null END",
       "Case(CaseExpression { operand: None, alternatives: [(BinaryOp(Variable(\"x\"), Equal, "
       "Literal(Integer(1))), "
       "Literal(String(\"one\")))], default: Some(Literal(Null)) })"},
      {"CASE WHEN(x) WHEN 1 THEN 2 END", "Case(CaseExpression { operand: Some(" +
                                             Call("", "WHEN", x) + "), alternatives: [(" + I(1) +
                                             ", " + I(2) + ")], default: None })"},
  });
}

// Parentheses and dashes can mean either a pattern or arithmetic. (a)-->(b) is a pattern, but
// (1)--(2) cannot be one since 1 is no node name, so it is 1 minus the negated 2.
TEST(BuildExpression, PatternsInExpressions) {
  // The text of the pattern (a)-->(b), shared by the predicate, comprehension and list cases,
  // which must all hold the same pattern.
  const std::string ab = Pat(Part("", Chain(NodeP("a"), Step(RelP("Outgoing"), NodeP("b")))));
  // A bar inside the brackets makes a pattern comprehension; without it the result is a list with
  // one pattern predicate. EXISTS with a bare pattern is expanded to a MATCH, which takes the
  // WHERE, followed by a RETURN of all items. When MATCH is written out, no RETURN is added.
  expect_all({
      {"(a)-->(b)", "PatternPredicate(" + ab + ")"},
      {"(a) - -(b)", "PatternPredicate(" +
                         Pat(Part("", Chain(NodeP("a"), Step(RelP("Both"), NodeP("b"))))) + ")"},
      {"(1)--(2)", Bin(Paren(I(1)), "Subtract", Un("Negate", Paren(I(2))))},
      {"[(a)-->(b) | b]", "PatternComprehension(PatternComprehension { variable: None, pattern: " +
                              ab + ", filter: None, projection: " + b + " })"},
      {"[p = (a)-[:R]->(b) WHERE b.x > 1 | b.name]",
       "PatternComprehension(PatternComprehension { variable: Some(\"p\"), pattern: " +
           Pat(Part("", Chain(NodeP("a"), Step(RelP("Outgoing", "", "\"R\""), NodeP("b"))))) +
           ", filter: Some(" + Bin(Prop(b, "x"), "GreaterThan", I(1)) +
           "), projection: " + Prop(b, "name") + " })"},
      {"[(a)-->(b)]", "List([PatternPredicate(" + ab + ")])"},
      {"EXISTS { MATCH (n)-->(m) RETURN m }",
       "ExistsSubquery(Query { parts: [SingleQuery { clauses: [Match(MatchClause { pattern: " +
           Pat(Part("", Chain(NodeP("n"), Step(RelP("Outgoing"), NodeP("m"))))) +
           ", where_clause: None, hints: [] }), Return(ReturnClause { projection: Projection { "
           "distinct: false, "
           "items: Explicit([ProjectionItem { expression: Variable(\"m\"), alias: None, "
           "original_text: Some(\"m\") }]), "
           "order_by: None, skip: None, limit: None } })] }], union_all: false })"},
      {"EXISTS { (n)-->(m) WHERE m.x = 1 }",
       "ExistsSubquery(Query { parts: [SingleQuery { clauses: [Match(MatchClause { pattern: " +
           Pat(Part("", Chain(NodeP("n"), Step(RelP("Outgoing"), NodeP("m"))))) +
           ", where_clause: Some(" + Bin(Prop(V("m"), "x"), "Equal", I(1)) +
           "), hints: [] }), Return(ReturnClause { projection: Projection { "
           "distinct: false, items: All, order_by: None, skip: None, limit: None } })] }], "
           "union_all: false })"},
      {"EXISTS { MATCH (n) }",
       "ExistsSubquery(Query { parts: [SingleQuery { clauses: [Match(MatchClause { pattern: " +
           Pat(Part("", Chain(NodeP("n")))) +
           ", where_clause: None, hints: [] })] }], union_all: false })"},
  });
}

// Integers and floats differ at the limits: a float too large becomes infinity and one too small
// becomes 0.0, while an integer too large is an error.
TEST(BuildExpression, Literals) {
  expect_all({
      {"42", I(42)},
      {"007", I(7)},
      {"0x1F", I(31)},
      {"0x1f", I(31)},
      {"0o17", I(15)},
      {"0xE", I(14)},
      {"1.5", F("1.5")},
      {"1e3", F("1000.0")},
      {"1E3", F("1000.0")},
      {"1.0e+3", F("1000.0")},
      {".5", F("0.5")},
      {"1.5E-3", F("0.0015")},
      {"1e400", F("inf")},
      {"-1e400", Un("Negate", F("inf"))},
      {"1e-400", F("0.0")},
      {"0.1", F("0.1")},
      {"0.00001", F("1e-5")},
      {"1e15", F("1000000000000000.0")},
      {"1e16", F("1e16")},
      {"12345678901234567890.0", F("1.2345678901234567e19")},
      {"'abc'", S("abc")},
      {"\"abc\"", S("abc")},
      {"''", S("")},
      {"'it\\'s'", S("it's")},
      {"\"it's\"", S("it's")},
      {"'a\\nb'", S("a\\nb")},
      {"'\\t\\r\\b\\f\\/\\\\\\\"'", S("\\t\\r\\u{8}\\u{c}/\\\\\\\"")},
      {"'\\u00e9'", S("\xc3\xa9")},
      {"'\\u0041BC'", S("ABC")},
      {"'line\nbreak'", S("line\\nbreak")},
      {"true", B(true)},
      {"TRUE", B(true)},
      {"False", B(false)},
      {"null", kNull},
      {"NULL", kNull},
      {"[1, 'a', null]", "List([" + I(1) + ", " + S("a") + ", " + kNull + "])"},
      {"[]", "List([])"},
      {"[x, y]", "List([" + x + ", " + V("y") + "])"},
      {"{a: 1, b: 2}", "Map({\"a\": " + I(1) + ", \"b\": " + I(2) + "})"},
      {"{b: 1, a: 2}", "Map({\"b\": " + I(1) + ", \"a\": " + I(2) + "})"},
      {"{a: 1, b: 2, a: 3}", "Map({\"a\": " + I(3) + ", \"b\": " + I(2) + "})"},
      {"{`my key`: 1, match: 2}", "Map({\"my key\": " + I(1) + ", \"match\": " + I(2) + "})"},
      {"{}", "Map({})"},
  });
}

TEST(BuildExpression, SurrogateEscapesNeverVanish) {
  // A pair is one character; a lone half is the replacement character.
  expect_all({
      {"'\\ud83d\\ude00'", S("\xf0\x9f\x98\x80")},
      {"'x\\ud800y'", S("x\xef\xbf\xbdy")},
      {"'x\\udc00y'", S("x\xef\xbf\xbdy")},
      {"'\\ude00\\ud83d'", S("\xef\xbf\xbd\xef\xbf\xbd")},
      {"'\\ud83d\\u0041'", S("\xef\xbf\xbd"
                             "A")},
  });
}

// extract with an IN inside has its own rule, which the builder refuses, while extract(x) remains
// a plain call. A quantifier needs its WHERE and does not fall back to a call the way reduce does.
// An overflow deep in a projection or map value replaces the whole result.
TEST(BuildExpression, RefusedAtoms) {
  expect_all({
      {"extract(x IN l | x.name)", "Unexpected rule: expected atom, found extract_expression"},
      {"extract(x IN l)", "Unexpected rule: expected atom, found extract_expression"},
      {"all(x IN l)", "Missing required element: condition"},
      {"[x IN l | 99999999999999999999]", "Integer overflow: 99999999999999999999"},
      {"{a: 99999999999999999999}", "Integer overflow: 99999999999999999999"},
  });
}

}  // namespace
}  // namespace tarn::ast::testing
