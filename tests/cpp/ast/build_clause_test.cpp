// Statements, clauses, projections, patterns and update clauses built from query text,
// compared whole with their debug texts.
#include <gtest/gtest.h>

#include <vector>

#include "build_helpers.h"
#include "tree_text.h"

namespace tarn::ast::testing {
namespace {

// Compares the debug text printed for queries with expected text put together from small string
// helpers. Here item feeds projection, projection feeds ret, and single_node_match covers a match
// on one node. Equality is exact, so a changed field name, field order or space in the printed
// tree fails these tests. Build errors sit in the same tables, their message standing where the
// tree text would be. WorkedExamples spells its trees out in full and so does not lean on the
// helpers.
struct QueryCase {
  std::string query;
  std::string debug;
};

// Later clauses, such as the RETURN that ends many queries, take no part in the comparison.
// EXPECT_EQ does not stop the loop, so one run reports each failing row, with its query from the
// trace.
void expect_first_clauses(const std::vector<QueryCase>& cases) {
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(first_clause_text(c.query), c.debug);
  }
}

// An empty alias means no alias and prints None. The alias is given without backticks, as the tree
// holds it: total count for a column named with backticks in the query.
std::string item(const std::string& expression, std::string_view original,
                 std::string_view alias = "") {
  std::string alias_text = alias.empty() ? "None" : "Some(" + q(alias) + ")";
  return "ProjectionItem { expression: " + expression + ", alias: " + alias_text +
         ", original_text: Some(" + q(original) + ") }";
}

// The items text is pasted in unchecked, which lets a caller add a field after it: text ending in
// has_star: true puts that field between items and order_by. A caller that sets one of the
// trailing fields must spell out all three, because rest replaces the whole default.
std::string projection(std::string_view items,
                       std::string_view rest = "order_by: None, skip: None, limit: None",
                       bool distinct = false) {
  return std::string("Projection { distinct: ") + (distinct ? "true" : "false") +
         ", items: " + std::string(items) + ", " + std::string(rest) + " }";
}

std::string ret(const std::string& body) {
  return "Return(ReturnClause { projection: " + body + " })";
}

// The variant changes just the outer name; the struct inside is MatchClause for OPTIONAL MATCH
// too. The where text brings its own None or Some(...), whereas hints comes without its brackets.
std::string single_node_match(std::string_view variant, const std::string& node,
                              std::string_view where, std::string_view hints = "") {
  return std::string(variant) + "(MatchClause { pattern: " + Pat(Part("", Chain(node))) +
         ", where_clause: " + std::string(where) + ", hints: [" + std::string(hints) + "] })";
}

// Shows where the parts of a query end up: WHERE lands inside the MatchClause, and LIMIT inside
// the projection of RETURN rather than beside it.
TEST(BuildStatement, WorkedExamples) {
  const std::string match =
      "Match(MatchClause { pattern: Pattern { parts: [PatternPart { variable: None, element: "
      "Chain(PatternChain { start: NodePattern { variable: Some(\"n\"), labels: [\"Person\"], "
      "properties: None }, chain: [] }) }] }, where_clause: Some(BinaryOp(PropertyAccess("
      "Variable(\"n\"), \"age\"), GreaterThan, Literal(Integer(30)))), hints: [] })";
  const std::string ret_n =
      "Return(ReturnClause { projection: Projection { distinct: false, items: Explicit(["
      "ProjectionItem { expression: Variable(\"n\"), alias: None, original_text: Some(\"n\") }]), "
      "order_by: None, skip: None, limit: Some(Literal(Integer(5))) } })";
  EXPECT_EQ(statements_text("MATCH (n:Person) WHERE n.age > 30 RETURN n LIMIT 5"),
            "Query(Query { parts: [SingleQuery { clauses: [" + match + ", " + ret_n +
                "] }], union_all: false })");
  // The start node stands apart, and each relationship is paired with the node it leads to. Here
  // min_explicit is true because the lower bound 1 was written.
  EXPECT_EQ(
      first_clause_text("MATCH (a)-[:KNOWS*1..3]->(b {name: 'Bob'})"),
      "Match(MatchClause { pattern: Pattern { parts: [PatternPart { variable: None, element: "
      "Chain(PatternChain { start: NodePattern { variable: Some(\"a\"), labels: [], properties: "
      "None }, "
      "chain: [(RelationshipPattern { variable: None, types: [\"KNOWS\"], length: "
      "Some(RelationshipLength { "
      "min: Some(1), max: Some(3), min_explicit: true }), properties: None, direction: Outgoing }, "
      "NodePattern { variable: Some(\"b\"), labels: [], properties: Some(Map({\"name\": "
      "Literal(String(\"Bob\"))})) })] }) }] }, where_clause: None, hints: [] })");
}

// Statement texts are joined by a newline, and a trailing semicolon adds no statement. An error in
// the second statement replaces the whole text, so nothing of the valid RETURN 1 before it is
// printed.
TEST(BuildStatement, ScriptsQueriesAndSchemaCommands) {
  const std::string ret1 = ret(projection("Explicit([" + item(I(1), "1") + "])"));
  const std::string ret2 = ret(projection("Explicit([" + item(I(2), "2") + "])"));
  const std::string ret3 = ret(projection("Explicit([" + item(I(3), "3") + "])"));
  // One flag serves the whole query, however many unions it has, and the last union decides it:
  // UNION ALL followed by UNION gives false, UNION followed by UNION ALL gives true.
  auto query = [](std::string_view parts, bool all) {
    return "Query(Query { parts: [" + std::string(parts) +
           "], union_all: " + (all ? "true" : "false") + " })";
  };
  auto single = [](const std::string& clause) {
    return "SingleQuery { clauses: [" + clause + "] }";
  };
  // Index commands keep the backticks of label and property names, unlike names in patterns.
  // 9223372036854775808 is one more than the largest signed 64-bit integer, hence the overflow
  // row.
  const std::vector<QueryCase> cases = {
      {"RETURN 1", query(single(ret1), false)},
      {"RETURN 1;", query(single(ret1), false)},
      {"RETURN 1 UNION ALL RETURN 2 UNION RETURN 3",
       query(single(ret1) + ", " + single(ret2) + ", " + single(ret3), false)},
      {"RETURN 1 UNION RETURN 2 UNION ALL RETURN 3",
       query(single(ret1) + ", " + single(ret2) + ", " + single(ret3), true)},
      {"MATCH (n) RETURN n; CREATE INDEX ON :A(b)",
       query(single(single_node_match("Match", NodeP("n"), "None") + ", " +
                    ret(projection("Explicit([" + item(V("n"), "n") + "])"))),
             false) +
           "\nSchemaCommand(CreateIndex(CreateIndex { label: \"A\", property: \"b\" }))"},
      {"DROP INDEX ON :`My Label`(`my key`)",
       "SchemaCommand(DropIndex(DropIndex { label: \"`My Label`\", property: \"`my key`\" }))"},
      {"CALL db.labels()", query(single("Call(CallClause { procedure: ProcedureCall { namespace: "
                                        "[\"db\"], name: \"labels\", "
                                        "arguments: [] }, yield_items: None })"),
                                 false)},
      {"CREATE CONSTRAINT ON (n:L) ASSERT n.p IS UNIQUE",
       "Unexpected rule: expected schema command, found create_constraint"},
      {"RETURN 1; DROP CONSTRAINT ON (n:L) ASSERT n.p IS UNIQUE",
       "Unexpected rule: expected schema command, found drop_constraint"},
      {"RETURN 1; RETURN 9223372036854775808", "Integer overflow: 9223372036854775808"},
  };
  // The union parts, second statements and schema commands lie outside the first clause, so these
  // rows compare the text of the full script.
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(statements_text(c.query), c.debug);
  }
}

// Hints keep their written order, and their names are not checked against the pattern: USING SCAN
// m:Movie is accepted though only n is matched. Backticks are removed from the UNWIND variable and
// the procedure name, yet a YIELD name keeps them.
TEST(BuildStatement, ReadingClauses) {
  const std::string n_gt_1 = "Some(" + Bin(Prop(V("n"), "x"), "GreaterThan", I(1)) + ")";
  expect_first_clauses({
      {"OPTIONAL MATCH (n) WHERE n.x > 1 RETURN n",
       single_node_match("OptionalMatch", NodeP("n"), n_gt_1)},
      {"MATCH (n:Person) USING INDEX n:Person(name) USING SCAN m:Movie RETURN n",
       single_node_match("Match", NodeP("n", "\"Person\""), "None",
                         "UseIndex(\"n\", \"Person\", \"name\"), UseScan(\"m\", \"Movie\")")},
      {"MATCH (a), (b) USING JOIN ON a, b RETURN a",
       "Match(MatchClause { pattern: " +
           Pat(Part("", Chain(NodeP("a"))) + ", " + Part("", Chain(NodeP("b")))) +
           ", where_clause: None, hints: [UseJoin([\"a\", \"b\"])] })"},
      {"UNWIND [1] AS `x y`",
       "Unwind(UnwindClause { expression: List([" + I(1) + "]), variable: \"x y\" })"},
      {"CALL db.labels() YIELD label AS l WHERE l <> 'x' RETURN l",
       "Call(CallClause { procedure: ProcedureCall { namespace: [\"db\"], name: \"labels\", "
       "arguments: [] }, "
       "yield_items: Some(YieldClause { items: Explicit([YieldItem { name: \"label\", alias: "
       "Some(\"l\") }]), "
       "where_clause: Some(" +
           Bin(V("l"), "NotEqual", S("x")) + ") }) })"},
      {"CALL p() YIELD *",
       "Call(CallClause { procedure: ProcedureCall { namespace: [], name: \"p\", arguments: [] }, "
       "yield_items: Some(YieldClause { items: All, where_clause: None }) })"},
      {"CALL `my proc`(1, 2) YIELD `a`",
       "Call(CallClause { procedure: ProcedureCall { namespace: [], name: \"my proc\", arguments: "
       "[" +
           I(1) + ", " + I(2) +
           "] }, yield_items: Some(YieldClause { items: Explicit([YieldItem { name: \"`a`\", "
           "alias: None }]), "
           "where_clause: None }) })"},
  });
}

// The original text is the expression as typed, with its case, inner spaces and comments, but
// without the alias or the blanks before a comma. A lone star prints All, while a star with
// further items prints Explicit plus has_star: true. A sort key without a direction prints
// Ascending. The WHERE of a WITH goes beside the projection, not into it.
TEST(BuildStatement, Projections) {
  const std::string a = V("a"), b = V("b");
  expect_first_clauses({
      {"RETURN *", ret(projection("All"))},
      {"WITH * RETURN 1",
       "With(WithClause { projection: " + projection("All") + ", where_clause: None })"},
      // The star stays beside the listed items.
      {"RETURN *, n.x AS y",
       ret(projection("Explicit([" + item(Prop(V("n"), "x"), "n.x", "y") + "]), has_star: true"))},
      {"WITH *, 1 AS one RETURN one",
       "With(WithClause { projection: " +
           projection("Explicit([" + item(I(1), "1", "one") + "]), has_star: true") +
           ", where_clause: None })"},
      {"RETURN DISTINCT a, b ORDER BY a DESC, b SKIP 1 LIMIT 2",
       ret(projection("Explicit([" + item(a, "a") + ", " + item(b, "b") + "])",
                      "order_by: Some([OrderItem { expression: " + a +
                          ", direction: Descending }, OrderItem { "
                          "expression: " +
                          b + ", direction: Ascending }]), skip: Some(" + I(1) + "), limit: Some(" +
                          I(2) + ")",
                      true))},
      {"RETURN n.Name  +   1",
       ret(projection("Explicit([" + item(Bin(Prop(V("n"), "Name"), "Add", I(1)), "n.Name  +   1") +
                      "])"))},
      {"RETURN n /* note */ , m", ret(projection("Explicit([" + item(V("n"), "n /* note */") +
                                                 ", " + item(V("m"), "m") + "])"))},
      {"RETURN count(*) AS `total count`",
       ret(projection("Explicit([" + item("CountAll", "count(*)", "total count") + "])"))},
      {"WITH a ORDER BY a asc WHERE a > 1 RETURN a",
       "With(WithClause { projection: " +
           projection("Explicit([" + item(a, "a") + "])",
                      "order_by: Some([OrderItem { expression: " + a +
                          ", direction: Ascending }]), skip: None, limit: None") +
           ", where_clause: Some(" + Bin(a, "GreaterThan", I(1)) + ") })"},
      {"RETURN a ORDER BY a DESCENDING",
       ret(projection("Explicit([" + item(a, "a") + "])",
                      "order_by: Some([OrderItem { expression: " + a +
                          ", direction: Descending }]), skip: None, limit: None"))},
  });
}

// Several spellings give one tree: --, <--> and -[]- are all Both, and outer parentheses or
// comments leave no trace. Other differences must survive: [KNOWS] without a colon names a
// variable, not a type, and {} prints an empty map rather than None. A repeated label stays twice,
// but for a repeated map key the last value wins, so {a: 1, a: 2} prints 2.
TEST(BuildPattern, NodesRelationshipsAndPaths) {
  auto match = [](const std::string& pattern) {
    return "Match(MatchClause { pattern: " + pattern + ", where_clause: None, hints: [] })";
  };
  auto chain1 = [](const std::string& rel) {
    return Pat(Part("", Chain(NodeP("a"), Step(rel, NodeP("b")))));
  };
  // A bare star still yields a length, one with neither bound set.
  const std::string any_length = Len("None", "None", false);
  expect_first_clauses({
      {"MATCH (a:Person {name: 'Ann'})-[r:KNOWS|:LIKES *1..3 {since: 2000}]->(b)",
       match(Pat(Part("", Chain(NodeP("a", "\"Person\"", "Some(Map({\"name\": " + S("Ann") + "}))"),
                                Step(RelP("Outgoing", "r", "\"KNOWS\", \"LIKES\"",
                                          Len("Some(1)", "Some(3)", true),
                                          "Some(Map({\"since\": " + I(2000) + "}))"),
                                     NodeP("b"))))))},
      {"MATCH p = shortestPath((a)-[*]-(b))",
       match(Pat(Part(
           "p", "ShortestPath(" +
                    Chain(NodeP("a"), Step(RelP("Both", "", "", any_length), NodeP("b"))) + ")")))},
      {"MATCH allShortestPaths((a)-[*]-(b))",
       match(Pat(Part(
           "", "AllShortestPaths(" +
                   Chain(NodeP("a"), Step(RelP("Both", "", "", any_length), NodeP("b"))) + ")")))},
      {"MATCH ((a)-->(b))", match(chain1(RelP("Outgoing")))},
      {"MATCH (a)<-->(b)", match(chain1(RelP("Both")))},
      {"MATCH (a)<--(b)", match(chain1(RelP("Incoming")))},
      {"MATCH (a)--(b)", match(chain1(RelP("Both")))},
      {"MATCH (a)-/* c */->(b)", match(chain1(RelP("Outgoing")))},
      {"MATCH (a)-[KNOWS]->(b)", match(chain1(RelP("Outgoing", "KNOWS")))},
      {"MATCH (a)-[]-(b)", match(chain1(RelP("Both")))},
      {"MATCH (n :A :A)", match(Pat(Part("", Chain(NodeP("n", "\"A\", \"A\"")))))},
      {"MATCH ()", match(Pat(Part("", Chain(NodeP("")))))},
      {"MATCH (n {})", match(Pat(Part("", Chain(NodeP("n", "", "Some(Map({}))")))))},
      {"MATCH (n $props), (m $ props), (o $0)",
       match(Pat(Part("", Chain(NodeP("n", "", "Some(Parameter(\"props\"))"))) + ", " +
                 Part("", Chain(NodeP("m", "", "Some(Parameter(\"props\"))"))) + ", " +
                 Part("", Chain(NodeP("o", "", "Some(Parameter(\"0\"))")))))},
      {"MATCH (n {a: 1, a: 2})",
       match(Pat(Part("", Chain(NodeP("n", "", "Some(Map({\"a\": " + I(2) + "}))")))))},
      // Backticked names are unescaped everywhere in a pattern.
      {"MATCH p = (`a b`:`Per son`)-[`r s`:`KNO WS`]->(b)",
       match(Pat(Part("p", Chain(NodeP("a b", "\"Per son\""),
                                 Step(RelP("Outgoing", "r s", "\"KNO WS\""), NodeP("b"))))))},
  });
  // CREATE holds the same Pattern text as MATCH but has no where_clause or hints. A longer chain
  // stays flat, each step with its own direction: Outgoing to b, then Incoming to c.
  expect_first_clauses({
      {"CREATE (a)-[:T]->(b)<--(c)",
       "Create(CreateClause { pattern: " +
           Pat(Part("", Chain(NodeP("a"), Step(RelP("Outgoing", "", "\"T\""), NodeP("b")) + ", " +
                                              Step(RelP("Incoming"), NodeP("c"))))) +
           " })"},
      {"CREATE (:`Person`)",
       "Create(CreateClause { pattern: " + Pat(Part("", Chain(NodeP("", "\"Person\"")))) + " })"},
      {"CREATE (n {v: 99999999999999999999})", "Integer overflow: 99999999999999999999"},
  });
}

TEST(BuildPattern, VariableLengthRanges) {
  struct RangeCase {
    std::string range;
    std::string length;
  };
  // Bounds must fit 32 unsigned bits: 4294967295 passes and one more overflows, in decimal and hex
  // alike. Other bases are converted, so *0o17..0x1F becomes 15 and 31. An upper bound below the
  // lower one is neither rejected nor swapped, as *5..2 shows. Dots inside a comment do not make a
  // range. The overflow message quotes just the offending bound, as it was written.
  const std::vector<RangeCase> cases = {
      {"*", Len("None", "None", false)},
      {"*3", Len("Some(3)", "Some(3)", true)},
      {"*007", Len("Some(7)", "Some(7)", true)},
      {"*3..", Len("Some(3)", "None", true)},
      {"*..3", Len("None", "Some(3)", false)},
      {"* .. 3", Len("None", "Some(3)", false)},
      {"* /* .. */ 3", Len("Some(3)", "Some(3)", true)},
      {"*..", Len("None", "None", false)},
      {"*0..2", Len("Some(0)", "Some(2)", true)},
      {"*5..2", Len("Some(5)", "Some(2)", true)},
      {"*0x10", Len("Some(16)", "Some(16)", true)},
      {"*0o17..0x1F", Len("Some(15)", "Some(31)", true)},
      {"*4294967295", Len("Some(4294967295)", "Some(4294967295)", true)},
      {"*0xFFFFFFFF", Len("Some(4294967295)", "Some(4294967295)", true)},
      {"*4294967296", "Integer overflow: 4294967296"},
      {"*2..5000000000", "Integer overflow: 5000000000"},
      {"*0x100000000", "Integer overflow: 0x100000000"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.range);
    // An overflow message is the entire result and is compared bare, while a length is set into
    // the match around it. The choice rests on the leading word Integer, so a row expecting
    // another kind of error needs a wider condition.
    std::string expected =
        c.length.starts_with("Integer")
            ? c.length
            : "Match(MatchClause { pattern: " +
                  Pat(Part("",
                           Chain(NodeP("a"), Step(RelP("Both", "", "", c.length), NodeP("b"))))) +
                  ", where_clause: None, hints: [] })";
    EXPECT_EQ(first_clause_text("MATCH (a)-[" + c.range + "]-(b)"), expected);
  }
}

// MERGE actions are grouped by kind: ON MATCH x, ON CREATE y, ON MATCH z puts y under on_create
// and x, z under on_match. A kind that is not written prints None.
TEST(BuildUpdate, MergeDeleteSetRemoveForeach) {
  const std::string n = V("n");
  // The same text serves a plain SET and the MERGE actions, so the caller adds the wrapper:
  // Set(...) for the first, Some(...) for the others.
  auto set = [](std::string_view items) {
    return "SetClause { items: [" + std::string(items) + "] }";
  };
  // MERGE prints a single PatternPart where MATCH and CREATE print a Pattern with a list of parts,
  // so Pat is not applied here.
  const std::string merge_n = Part("", Chain(NodeP("n", "\"A\"")));
  // The operator picks the item: = with a map prints AllProperties and += prints MergeProperties,
  // whether or not spaces surround it, and a += inside a comment does not count. Property items
  // hold an expression, so a.b.c = 1 has a.b as its target and c as its key, whereas label and
  // whole-map items hold just the variable's name without backticks. A FOREACH body lists its
  // clauses in written order and may hold another FOREACH.
  expect_first_clauses({
      // Two actions of one kind both apply, in text order.
      {"MERGE (n:A) ON CREATE SET n.a = 1 ON CREATE SET n.b = 2",
       "Merge(MergeClause { pattern: " + merge_n + ", on_create: Some(" +
           set("Property(" + n + ", \"a\", " + I(1) + "), Property(" + n + ", \"b\", " + I(2) +
               ")") +
           "), on_match: None })"},
      {"MERGE (n:A) ON MATCH SET n.x = 1 ON CREATE SET n.y = 2 ON MATCH SET n.z = 3",
       "Merge(MergeClause { pattern: " + merge_n + ", on_create: Some(" +
           set("Property(" + n + ", \"y\", " + I(2) + ")") + "), on_match: Some(" +
           set("Property(" + n + ", \"x\", " + I(1) + "), Property(" + n + ", \"z\", " + I(3) +
               ")") +
           ") })"},
      {"MERGE (n)", "Merge(MergeClause { pattern: " + Part("", Chain(NodeP("n"))) +
                        ", on_create: None, on_match: None })"},
      {"DETACH DELETE a, b",
       "Delete(DeleteClause { expressions: [" + V("a") + ", " + V("b") + "], detach: true })"},
      {"DELETE a", "Delete(DeleteClause { expressions: [" + V("a") + "], detach: false })"},
      {"SET n.x = 1, n += {y: 2}, m = {z: 3}, n:A:B",
       "Set(" +
           set("Property(" + n + ", \"x\", " + I(1) + "), MergeProperties(\"n\", Map({\"y\": " +
               I(2) + "})), AllProperties(\"m\", Map({\"z\": " + I(3) +
               "})), Labels(\"n\", [\"A\", \"B\"])") +
           ")"},
      {"SET n+={y: 2}", "Set(" + set("MergeProperties(\"n\", Map({\"y\": " + I(2) + "}))") + ")"},
      {"SET n /* += */ = {}", "Set(" + set("AllProperties(\"n\", Map({}))") + ")"},
      {"SET a.b.c = 1",
       "Set(" + set("Property(" + Prop(V("a"), "b") + ", \"c\", " + I(1) + ")") + ")"},
      {"SET n.`my key` = 1", "Set(" + set("Property(" + n + ", \"my key\", " + I(1) + ")") + ")"},
      {"SET `a b` = {}, `a b` += {}, `a b`:`L M`",
       "Set(" +
           set("AllProperties(\"a b\", Map({})), MergeProperties(\"a b\", Map({})), Labels(\"a "
               "b\", [\"L M\"])") +
           ")"},
      {"REMOVE n.x, n:A, `a b`:`C`",
       "Remove(RemoveClause { items: [Property(" + n +
           ", \"x\"), Labels(\"n\", [\"A\"]), Labels(\"a b\", [\"C\"])] })"},
      {"SET n.x = 99999999999999999999", "Integer overflow: 99999999999999999999"},
      {"FOREACH (x IN [1, 2] | CREATE (:N {v: x}) FOREACH (y IN [3] | SET n.p = y))",
       "Foreach(ForeachClause { variable: \"x\", expression: List([" + I(1) + ", " + I(2) +
           "]), clauses: [Create("
           "CreateClause { pattern: " +
           Pat(Part("", Chain(NodeP("", "\"N\"", "Some(Map({\"v\": " + V("x") + "}))")))) +
           " }), Foreach(ForeachClause { variable: \"y\", expression: List([" + I(3) +
           "]), clauses: [Set(" + set("Property(" + n + ", \"p\", " + V("y") + ")") + ")] })] })"},
      {"FOREACH (`x y` IN l | DELETE a REMOVE a:L MERGE (b))",
       "Foreach(ForeachClause { variable: \"x y\", expression: " + V("l") +
           ", clauses: [Delete(DeleteClause { "
           "expressions: [" +
           V("a") +
           "], detach: false }), Remove(RemoveClause { items: [Labels(\"a\", [\"L\"])] }), "
           "Merge(MergeClause { pattern: " +
           Part("", Chain(NodeP("b"))) + ", on_create: None, on_match: None })] })"},
  });
}

}  // namespace
}  // namespace tarn::ast::testing
