// Scripts, statements, schema commands, procedure calls and clauses: tree shapes, what the
// whole-script parse accepts, and the spans that trailing skips give the nodes.
#include <gtest/gtest.h>

#include <span>

#include "grammar_test_util.h"

namespace tarn::grammar {
namespace {

using testing::first_text;
using testing::shape;
using testing::ShapeCase;

// Scripts, statements, queries and unions.
const ShapeCase kScriptShapes[] = {
    {Rule::script, "RETURN 1",
     "script(statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)))))))))"
     ")) EOI)"},
    {Rule::script, "RETURN 1;",
     "script(statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)))))))))"
     ")) EOI)"},
    {Rule::script, "RETURN 1; RETURN 2",
     "script(statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)))))))))"
     ")) statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=2)))))))))"
     ")) EOI)"},
    {Rule::script, "/* head */ RETURN 1 // tail",
     "script(statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)))))))))"
     ")) EOI)"},
    {Rule::script, "MATCH (n) RETURN n MATCH (m) RETURN m",
     "script(statement(query(regular_query(single_query(clause(match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))) "
     "clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n))))))) "
     "clause(match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=m))))))) "
     "clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=m))))))))))) "
     "EOI)"},
    {Rule::script, "RETURN 1 AS x UNION ALL RETURN 2 AS x UNION RETURN 3 AS x",
     "script(statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)) AS "
     "symbol=x)))))) union_clause(UNION ALL single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=2)) AS "
     "symbol=x))))))) union_clause(UNION single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=3)) AS "
     "symbol=x)))))))))) EOI)"},
    {Rule::script, "return 1 union all return 2",
     "script(statement(query(regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)))))))) "
     "union_clause(UNION ALL single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=2)))))))))"
     "))) EOI)"},
    {Rule::script, "CALL p()",
     "script(statement(query(regular_query(single_query(clause(call_clause(CALL "
     "procedure_call(procedure_name(namespace symbol=p)))))))) EOI)"},
    {Rule::script, "CALL p() YIELD x RETURN x",
     "script(statement(query(regular_query(single_query(clause(call_clause(CALL "
     "procedure_call(procedure_name(namespace symbol=p)) yield_clause(YIELD "
     "yield_items(yield_item(symbol=x))))) clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=x))))))))))) "
     "EOI)"},
    {Rule::script, "CALL p() MATCH (n) RETURN n",
     "script(statement(query(regular_query(single_query(clause(call_clause(CALL "
     "procedure_call(procedure_name(namespace symbol=p)))) clause(match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))) "
     "clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n))))))))))) "
     "EOI)"},
    {Rule::script, "CREATE INDEX ON :Person(name)",
     "script(statement(schema_command(create_index(CREATE INDEX ON symbol=Person "
     "property_key_name(symbol=name)))) EOI)"},
    {Rule::script, "MATCH (n)RETURN n",
     "script(statement(query(regular_query(single_query(clause(match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))) "
     "clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n))))))))))) "
     "EOI)"},
    {Rule::standalone_call, "CALL p()",
     "standalone_call(CALL procedure_call(procedure_name(namespace symbol=p)))"},
};

// Index and constraint commands.
const ShapeCase kSchemaShapes[] = {
    {Rule::schema_command, "CREATE INDEX ON :Person(name)",
     "schema_command(create_index(CREATE INDEX ON symbol=Person property_key_name(symbol=name)))"},
    {Rule::schema_command, "create index on :person(name)",
     "schema_command(create_index(CREATE INDEX ON symbol=person property_key_name(symbol=name)))"},
    {Rule::schema_command, "DROP INDEX ON :Person(name)",
     "schema_command(drop_index(DROP_KW INDEX ON symbol=Person property_key_name(symbol=name)))"},
    {Rule::schema_command, "CREATE INDEX ON : Person ( name )",
     "schema_command(create_index(CREATE INDEX ON symbol=Person property_key_name(symbol=name)))"},
    {Rule::schema_command, "CREATE CONSTRAINT ON (p:Person) ASSERT p.email IS UNIQUE",
     "schema_command(create_constraint(CREATE CONSTRAINT ON constraint_pattern(symbol=p "
     "symbol=Person) ASSERT constraint_expr(symbol=p symbol=email IS UNIQUE)))"},
    {Rule::schema_command, "CREATE CONSTRAINT ON ()-[r:KNOWS]->() ASSERT r.since IS NOT NULL",
     "schema_command(create_constraint(CREATE CONSTRAINT ON constraint_pattern(symbol=r "
     "symbol=KNOWS) ASSERT constraint_expr(symbol=r symbol=since IS NOT NULL)))"},
    {Rule::schema_command, "CREATE CONSTRAINT ON (p:Person) ASSERT q.email IS UNIQUE",
     "schema_command(create_constraint(CREATE CONSTRAINT ON constraint_pattern(symbol=p "
     "symbol=Person) ASSERT constraint_expr(symbol=q symbol=email IS UNIQUE)))"},
    {Rule::schema_command, "DROP CONSTRAINT ON (p:Person) ASSERT p.email IS UNIQUE",
     "schema_command(drop_constraint(DROP_KW CONSTRAINT ON constraint_pattern(symbol=p "
     "symbol=Person) ASSERT constraint_expr(symbol=p symbol=email IS UNIQUE)))"},
    {Rule::schema_command, "CREATE CONSTRAINT ON ( p : Person ) ASSERT p . email IS UNIQUE",
     "schema_command(create_constraint(CREATE CONSTRAINT ON constraint_pattern(symbol=p "
     "symbol=Person) ASSERT constraint_expr(symbol=p symbol=email IS UNIQUE)))"},
    {Rule::schema_command, "CREATE CONSTRAINT ON () -[ r : KNOWS ]-> () ASSERT r.x IS UNIQUE",
     "schema_command(create_constraint(CREATE CONSTRAINT ON constraint_pattern(symbol=r "
     "symbol=KNOWS) ASSERT constraint_expr(symbol=r symbol=x IS UNIQUE)))"},
    {Rule::schema_command, "CREATE INDEX ON :Person(name, age)", "error: expected CONSTRAINT"},
    {Rule::schema_command, "CREATE INDEX ON Person(name)", "error: expected CONSTRAINT"},
    {Rule::schema_command, "CREATE INDEX ON :Person", "error: expected CONSTRAINT"},
    {Rule::schema_command, "CREATE CONSTRAINT ON (:Person) ASSERT p.email IS UNIQUE",
     "error: expected symbol"},
    {Rule::schema_command, "CREATE CONSTRAINT ON (p) ASSERT p.email IS UNIQUE",
     "error: expected constraint_pattern"},
    {Rule::schema_command, "CREATE CONSTRAINT ON ()<-[r:KNOWS]-() ASSERT r.since IS UNIQUE",
     "error: expected symbol"},
    {Rule::schema_command, "CREATE CONSTRAINT ON (a)-[r:KNOWS]->(b) ASSERT r.since IS UNIQUE",
     "error: expected constraint_pattern"},
    {Rule::schema_command, "CREATE CONSTRAINT ON ( )-[r:KNOWS]->() ASSERT r.x IS UNIQUE",
     "error: expected symbol"},
    {Rule::schema_command, "CREATE CONSTRAINT ON ()- [r:KNOWS]->() ASSERT r.x IS UNIQUE",
     "error: expected symbol"},
};

// Procedure calls.
const ShapeCase kCallShapes[] = {
    {Rule::call_clause, "CALL db.labels()",
     "call_clause(CALL procedure_call(procedure_name(namespace(symbol=db) symbol=labels)))"},
    {Rule::call_clause, "CALL db.labels",
     "call_clause(CALL procedure_call(procedure_name(namespace(symbol=db) symbol=labels)))"},
    {Rule::call_clause, "CALL labels()",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=labels)))"},
    {Rule::call_clause, "CALL a.b.c(1, 'x', $p)",
     "call_clause(CALL procedure_call(procedure_name(namespace(symbol=a symbol=b) symbol=c) "
     "expression(literal(number_literal=1)) expression(literal(string_literal='x')) "
     "expression(parameter(symbol=p))))"},
    {Rule::call_clause, "CALL p() YIELD *",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=p)) yield_clause(YIELD "
     "yield_items))"},
    {Rule::call_clause, "CALL p() YIELD a, b AS c WHERE c > 1",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=p)) yield_clause(YIELD "
     "yield_items(yield_item(symbol=a) yield_item(symbol=b AS symbol=c)) where_clause(WHERE "
     "expression(comparison_expression(variable(symbol=c) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=1)))))))"},
    {Rule::call_clause, "call Db.Labels() yield X",
     "call_clause(CALL procedure_call(procedure_name(namespace(symbol=Db) symbol=Labels)) "
     "yield_clause(YIELD yield_items(yield_item(symbol=X))))"},
    {Rule::call_clause, "CALL db . labels ( 1 , 2 )",
     "call_clause(CALL procedure_call(procedure_name(namespace(symbol=db) symbol=labels) "
     "expression(literal(number_literal=1)) expression(literal(number_literal=2))))"},
    {Rule::call_clause, "CALL `my.proc`()",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=`my.proc`)))"},
    {Rule::call_clause, "CALL p(1,)",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=p))) +\"(1,)\""},
    {Rule::call_clause, "CALL p() YIELD *, a",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=p)) yield_clause(YIELD "
     "yield_items)) +\", a\""},
    {Rule::call_clause, "CALL p() YIELD x AS",
     "call_clause(CALL procedure_call(procedure_name(namespace symbol=p)) yield_clause(YIELD "
     "yield_items(yield_item(symbol=x)))) +\"AS\""},
};

// MATCH with hints and WHERE, and UNWIND.
const ShapeCase kReadingShapes[] = {
    {Rule::match_clause, "MATCH (n)",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))"},
    {Rule::match_clause, "OPTIONAL MATCH (n)",
     "match_clause(OPTIONAL MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))"},
    {Rule::match_clause, "MATCH(n)",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))"},
    {Rule::match_clause,
     "MATCH (n) USING INDEX n:Person(name) USING SCAN m:Label USING JOIN ON a, b, c WHERE n.x = 1",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))) "
     "hint(USING index_hint(INDEX symbol=n symbol=Person property_key_name(symbol=name))) "
     "hint(USING scan_hint(SCAN symbol=m symbol=Label)) hint(USING join_hint(JOIN ON symbol=a "
     "symbol=b symbol=c)) where_clause(WHERE "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x))) "
     "partial_comparison_expression(comparison_operator== literal(number_literal=1))))))"},
    {Rule::match_clause, "MATCH (n) USING SCAN a:A USING SCAN a:A USING JOIN ON x",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))) "
     "hint(USING scan_hint(SCAN symbol=a symbol=A)) hint(USING scan_hint(SCAN symbol=a symbol=A)) "
     "hint(USING join_hint(JOIN ON symbol=x)))"},
    {Rule::match_clause, "MATCH (n) USING /* c */\n INDEX n : Person ( name )",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))) "
     "hint(USING index_hint(INDEX symbol=n symbol=Person property_key_name(symbol=name))))"},
    {Rule::match_clause, "MATCH (n) USING SCAN `my n`:`My Label`",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))) "
     "hint(USING scan_hint(SCAN symbol=`my n` symbol=`My Label`)))"},
    {Rule::match_clause, "MATCH (n) USING JOIN ON a, b,",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))) "
     "hint(USING join_hint(JOIN ON symbol=a symbol=b))) +\",\""},
    {Rule::match_clause, "MATCH (n) WHERE n.x = 1 USING SCAN n:Label",
     "match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))) "
     "where_clause(WHERE "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x))) "
     "partial_comparison_expression(comparison_operator== literal(number_literal=1)))))) +\"USING "
     "SCAN n:Label\""},
    {Rule::match_clause, "OPTIONAL (n)", "error: expected MATCH"},
    {Rule::match_clause, "OPTIONAL\n// c\nMATCH (n)",
     "match_clause(OPTIONAL MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))"},
    {Rule::unwind_clause, "UNWIND [1, 2] AS x",
     "unwind_clause(UNWIND expression(literal(list_literal(expression(literal(number_literal=1)) "
     "expression(literal(number_literal=2))))) AS symbol=x)"},
    {Rule::unwind_clause, "UNWIND xs AS match",
     "unwind_clause(UNWIND expression(variable(symbol=xs)) AS symbol=match)"},
    {Rule::unwind_clause, "UNWIND xs AS", "error: expected symbol"},
};

// WITH and RETURN with their projection bodies.
const ShapeCase kProjectionShapes[] = {
    {Rule::return_clause, "RETURN *", "return_clause(RETURN projection_body(projection_items))"},
    {Rule::return_clause, "RETURN *, a, b",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=a))) "
     "projection_item(expression(variable(symbol=b))))))"},
    {Rule::return_clause, "RETURN DISTINCT *",
     "return_clause(RETURN projection_body(DISTINCT projection_items))"},
    {Rule::return_clause, "RETURN count(*)",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(count_all)))))"},
    {Rule::return_clause, "RETURN DISTINCT n",
     "return_clause(RETURN projection_body(DISTINCT "
     "projection_items(projection_item(expression(variable(symbol=n))))))"},
    {Rule::return_clause, "RETURN distinctive",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=distinctive)))))"
     ")"},
    {Rule::return_clause, "RETURN `distinct`",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=`distinct`)))))"
     ")"},
    {Rule::return_clause, "RETURN n AS order ORDER BY order",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)) AS "
     "symbol=order)) order_clause(ORDER BY order_item(expression(variable(symbol=order))))))"},
    {Rule::return_clause, "RETURN n ORDER BY a, b DESC, c ascending",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(variable(symbol=a))) "
     "order_item(expression(variable(symbol=b)) DESC) order_item(expression(variable(symbol=c)) "
     "ASC))))"},
    {Rule::return_clause, "RETURN n ORDER BY x desc",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(variable(symbol=x)) DESC))))"},
    {Rule::return_clause, "RETURN n ORDER BY desc",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(variable(symbol=desc))))))"},
    {Rule::return_clause, "RETURN n SKIP 1 LIMIT 2",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "skip_clause(SKIP expression(literal(number_literal=1))) limit_clause(LIMIT "
     "expression(literal(number_literal=2)))))"},
    {Rule::return_clause, "RETURN n ORDER BY n.x LIMIT 5",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x)))))) limit_clause(LIMIT "
     "expression(literal(number_literal=5)))))"},
    {Rule::return_clause, "RETURN n ORDER /* c */ BY n",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(variable(symbol=n))))))"},
    {Rule::return_clause, "RETURN n LIMIT 2 SKIP 1",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "limit_clause(LIMIT expression(literal(number_literal=2))))) +\"SKIP 1\""},
    {Rule::return_clause, "RETURN n ORDER BY a ASC DESC",
     "return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(variable(symbol=a)) ASC)))) +\"DESC\""},
    {Rule::with_clause, "WITH * WHERE x > 1",
     "with_clause(WITH projection_body(projection_items) where_clause(WHERE "
     "expression(comparison_expression(variable(symbol=x) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=1))))))"},
    {Rule::with_clause, "WITH n ORDER BY n.x LIMIT 3 WHERE n.y > 0",
     "with_clause(WITH "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n)))) "
     "order_clause(ORDER BY order_item(expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x)))))) limit_clause(LIMIT "
     "expression(literal(number_literal=3)))) where_clause(WHERE "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=y))) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=0))))))"},
    {Rule::with_clause, "WITH n WHERE n.y > 0 ORDER BY n.x",
     "with_clause(WITH "
     "projection_body(projection_items(projection_item(expression(variable(symbol=n))))) "
     "where_clause(WHERE "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=y))) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=0)))))) +\"ORDER "
     "BY n.x\""},
};

// CREATE, MERGE, SET, REMOVE, DELETE and FOREACH.
const ShapeCase kUpdatingShapes[] = {
    {Rule::clause, "CREATE (a), (b)-[:KNOWS]->(c)",
     "clause(create_clause(CREATE "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a)))) "
     "pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=b) "
     "pattern_element_chain(relationship_pattern(rel_detail(rel_types(rel_type_name(symbol=KNOWS)))"
     " right_arrow_head) node_pattern(symbol=c))))))))"},
    {Rule::clause, "MERGE (n) ON CREATE SET n.a = 1 ON MATCH SET n.b = 2, n.c = 3",
     "clause(merge_clause(MERGE "
     "pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n)))) "
     "merge_action(ON CREATE set_clause(SET set_item(property_expr(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=a))) expression(literal(number_literal=1))))) "
     "merge_action(ON MATCH set_clause(SET set_item(property_expr(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=b))) expression(literal(number_literal=2))) "
     "set_item(property_expr(variable(symbol=n) property_lookup(property_key_name(symbol=c))) "
     "expression(literal(number_literal=3)))))))"},
    {Rule::clause, "MERGE (a), (b)",
     "clause(merge_clause(MERGE "
     "pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a)))))) +\", (b)\""},
    {Rule::clause, "MERGE (n) ON DELETE SET n.a = 1",
     "clause(merge_clause(MERGE "
     "pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n)))))) +\"ON DELETE "
     "SET n.a = 1\""},
    {Rule::clause, "SET n.x = 1, n.y = 2",
     "clause(set_clause(SET set_item(property_expr(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x))) expression(literal(number_literal=1))) "
     "set_item(property_expr(variable(symbol=n) property_lookup(property_key_name(symbol=y))) "
     "expression(literal(number_literal=2)))))"},
    {Rule::clause, "SET n = {a: 1}",
     "clause(set_clause(SET set_item(symbol=n "
     "expression(literal(map_literal(map_entry(property_key_name(symbol=a) "
     "expression(literal(number_literal=1)))))))))"},
    {Rule::clause, "SET n += {a: 1}",
     "clause(set_clause(SET set_item(symbol=n "
     "expression(literal(map_literal(map_entry(property_key_name(symbol=a) "
     "expression(literal(number_literal=1)))))))))"},
    {Rule::clause, "SET n:Person:Employee",
     "clause(set_clause(SET set_item(symbol=n node_labels(node_label(symbol=Person) "
     "node_label(symbol=Employee)))))"},
    {Rule::clause, "SET n :Person",
     "clause(set_clause(SET set_item(symbol=n node_labels(node_label(symbol=Person)))))"},
    {Rule::clause, "SET n.a.b = 1",
     "clause(set_clause(SET set_item(property_expr(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=a)) property_lookup(property_key_name(symbol=b))) "
     "expression(literal(number_literal=1)))))"},
    {Rule::clause, "SET n.x = 1,",
     "clause(set_clause(SET set_item(property_expr(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x))) expression(literal(number_literal=1))))) "
     "+\",\""},
    {Rule::clause, "REMOVE n.x, n:Person",
     "clause(remove_clause(REMOVE remove_item(property_expr(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x)))) remove_item(symbol=n "
     "node_labels(node_label(symbol=Person)))))"},
    {Rule::clause, "DELETE n",
     "clause(delete_clause(DELETE expression_list(expression(variable(symbol=n)))))"},
    {Rule::clause, "DETACH DELETE n, r",
     "clause(delete_clause(DETACH DELETE expression_list(expression(variable(symbol=n)) "
     "expression(variable(symbol=r)))))"},
    {Rule::clause, "DETACH\n/* c */ DELETE n",
     "clause(delete_clause(DETACH DELETE expression_list(expression(variable(symbol=n)))))"},
    {Rule::clause, "FOREACH (x IN [1, 2] | CREATE (:N {v: x}) CREATE (:M {v: x}))",
     "clause(foreach_clause(FOREACH symbol=x IN "
     "expression(literal(list_literal(expression(literal(number_literal=1)) "
     "expression(literal(number_literal=2))))) update_clause(create_clause(CREATE "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(node_labels(node_"
     "label(symbol=N)) properties(map_literal(map_entry(property_key_name(symbol=v) "
     "expression(variable(symbol=x)))))))))))) update_clause(create_clause(CREATE "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(node_labels(node_"
     "label(symbol=M)) properties(map_literal(map_entry(property_key_name(symbol=v) "
     "expression(variable(symbol=x))))))))))))))"},
    {Rule::clause, "FOREACH (x IN l | FOREACH (y IN x | CREATE (:N)))",
     "clause(foreach_clause(FOREACH symbol=x IN expression(variable(symbol=l)) "
     "update_clause(foreach_clause(FOREACH symbol=y IN expression(variable(symbol=x)) "
     "update_clause(create_clause(CREATE "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(node_labels(node_"
     "label(symbol=N)))))))))))))"},
    {Rule::clause, "FOREACH(x IN l | DELETE x)",
     "clause(foreach_clause(FOREACH symbol=x IN expression(variable(symbol=l)) "
     "update_clause(delete_clause(DELETE expression_list(expression(variable(symbol=x)))))))"},
};
// Shared driver for the six shape tables; taking a span lets arrays of different lengths share one
// function. An expected string takes one of three forms. A bare tree means that the rule used up
// the text. A tree followed by +"..." means that it matched a prefix and left the quoted rest
// unread. Text starting with "error: expected" means that the rule itself failed. Leftover input
// is therefore a normal result here, while the whole-script tests further down treat the same
// leftover as a failure.
void expect_shapes(std::span<const ShapeCase> cases) {
  for (const ShapeCase& c : cases) {
    // The comparison below sits on one source line for all rows, so without the trace a failure
    // would not show which query text it belongs to. The trace ends with the loop body and does
    // not leak into the next row.
    SCOPED_TRACE(c.text);
    // The comparison is exact, including the single blanks between siblings. Keywords print under
    // their rule name whatever case the input used, while symbols keep their spelling: "call
    // Db.Labels() yield X" prints CALL and YIELD but symbol=Db, symbol=Labels and symbol=X. EXPECT
    // rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(shape(c.start, c.text), c.shape);
  }
}

// Semicolons leave no node, so "RETURN 1" and "RETURN 1;" have the same shape. UNION chains stay
// flat: with three queries, the first single_query and two union_clause nodes are siblings under
// regular_query, and ALL appears only inside the union_clause that had it. Clause order is not
// checked at this level, as "MATCH (n) RETURN n MATCH (m) RETURN m" is one statement with four
// clauses. "CALL p()" parsed as a script becomes a call_clause inside a query; standalone_call
// appears only when it is the start rule.
TEST(StatementGrammar, Scripts) { expect_shapes(kScriptShapes); }
// The grammar does not compare variables: a constraint on p that asserts q.email still parses, so
// checking that they agree is left to whoever reads the tree. Blanks may stand between the parts
// of a relationship pattern, as in "() -[ r : KNOWS ]-> ()", but not inside "()" or "-[", so "( )"
// and "- [" are errors. A malformed CREATE INDEX reports CONSTRAINT as expected, which is the
// keyword of the other CREATE form and not the place where the index text goes wrong.
TEST(StatementGrammar, SchemaCommands) { expect_shapes(kSchemaShapes); }
// The last dotted name is the procedure and the names before it form the namespace, so a.b.c gives
// namespace(a b) and c. The namespace node is present even when it is empty, which keeps the child
// positions under procedure_name predictable. A backticked `my.proc` is one symbol and is not
// split at its dot. The argument list is taken whole or not at all: in "CALL p(1,)" the trailing
// comma spoils the list, so the call ends after p and "(1,)" is left over, without an expression
// node for the 1.
TEST(StatementGrammar, ProcedureCalls) { expect_shapes(kCallShapes); }
// Hints belong between the pattern and WHERE; once WHERE has been read, a later USING is left
// over. A comma counts only when another item follows, so "JOIN ON a, b," keeps a and b and leaves
// the last comma. Repeated identical hints are kept as separate nodes. OPTIONAL without MATCH and
// "UNWIND xs AS" are errors and not partial matches, because the missing piece is mandatory there.
// A keyword such as match can still serve as the name after AS.
TEST(StatementGrammar, ReadingClauses) { expect_shapes(kReadingShapes); }
// A star leaves no node: "RETURN *" gives an empty projection_items, and "RETURN *, a, b" gives
// just the two items, so code that needs to know about the star has to look at the node's text.
// Keywords match whole words only, which is why distinctive stays a variable. ORDER BY, SKIP and
// LIMIT are accepted in that order only: "LIMIT 2 SKIP 1" stops after the limit. In "ORDER BY
// desc" the word is the sort variable, since an expression has to come first. The long form
// ascending prints as ASC.
TEST(StatementGrammar, ProjectionClauses) { expect_shapes(kProjectionShapes); }
// The assignment operator is not a node: "SET n = {a: 1}" and "SET n += {a: 1}" have the same
// shape, so telling a replacement from a merge of properties needs the source text of the
// set_item. MERGE takes one pattern_part, unlike CREATE, and leaves ", (b)" unread. A label target
// gives a symbol with node_labels, while a property target gives a property_expr, which may hold
// several lookups, as in n.a.b. The body of FOREACH is a run of update_clause nodes and can nest
// another FOREACH.
TEST(StatementGrammar, UpdatingClauses) { expect_shapes(kUpdatingShapes); }

// A script and whether it parses in full. No shape is needed because the script rule has to reach
// EOI: it either takes the whole input or fails, and there is no leftover to describe.
struct AcceptCase {
  std::string_view text;
  // False means only that the parse gave no tree; neither the error text nor its position is
  // checked. A row marked false can therefore start failing for a different reason without this
  // table noticing, and messages that matter belong in the shape tables.
  bool parses;
};

// Whole scripts: clause leftovers that no rule takes fail the parse.
const AcceptCase kScripts[] = {
    {"RETURN 1;;", false},
    {";", false},
    {"   ", false},
    {"// note", false},
    {"RETURN 1 UNION", false},
    {"CREATE INDEX ON :Person(name) RETURN 1", false},
    {"CREATE INDEX ON :Person(name); DROP INDEX ON :Person(name);", true},
    {"CALL p(1,)", false},
    {"CALL p(1,", false},
    {"CALL db.()", false},
    {"CALL p() YIELD", false},
    {"CALL p() YIELD x AS", false},
    {"MATCH (n) USING JOIN ON a, b,", false},
    {"MATCH (n) WHERE n.x = 1 USING SCAN n:Label", false},
    {"UNWIND [1, 2] RETURN 1", false},
    {"RETURN a, *", false},
    {"RETURN *, *", false},
    {"RETURN * AS x", false},
    {"RETURN distinct", false},
    {"RETURN n AS", false},
    {"RETURN n ORDER BY a ASC DESC", false},
    {"RETURN n ORDERBY n", false},
    {"RETURN n LIMIT 2 SKIP 1", false},
    {"WITH n WHERE n.y > 0 ORDER BY n.x", false},
    {"RETURN", false},
    {"RETURN n,", false},
    {"MERGE (a), (b)", false},
    {"MERGE (n) ON CREATE SET n.a = 1 SET n.b = 2", true},
    {"MERGE (n) ON DELETE SET n.a = 1", false},
    {"SET n.x += 1", false},
    {"SET n.x = 1,", false},
    {"REMOVE n", false},
    {"DETACHDELETE n", false},
    {"DETACH n", false},
    {"FOREACH (x IN l | )", false},
    {"FOREACH (x IN l CREATE (:N))", false},
    {"FOREACH (x IN l | MATCH (n) DELETE n)", false},
    {"MATCH (match) RETURN match", true},
    {"UNWIND xs AS match RETURN match", true},
    {"OPTION AL MATCH (n) RETURN n", false},
};

// Complements the shape tables: a clause that matched there with a leftover must be refused here
// unless another clause can start at the leftover. "CALL p(1,)" leaves "(1,)", which starts
// nothing, so it is false. "MERGE (n) ON CREATE SET n.a = 1 SET n.b = 2" is true because the
// second SET begins a clause of its own. One semicolon may close the last statement, but "RETURN
// 1;;" fails, as does input that holds only blanks, a comment or a semicolon.
TEST(StatementGrammar, WholeScripts) {
  for (const AcceptCase& c : kScripts) {
    SCOPED_TRACE(c.text);
    // The start rule is fixed to script, which forces the match to run to the end of the text.
    // Starting from clause or return_clause instead would accept many of the rows marked false,
    // since those rules are content with a prefix.
    EXPECT_EQ(parse_rule(Rule::script, c.text).has_value(), c.parses);
  }
}

// A script, a rule to look for in its tree, and the source text which that node should cover. The
// same text may appear in several rows with different rules: "RETURN a AS b" checks both the
// expression, "a ", and the projection_item around it, "a AS b".
struct SpanCase {
  std::string_view text;
  Rule rule;
  // Compared byte for byte, so a trailing blank or comment in the expected text is significant and
  // must not be trimmed when editing rows. It can be empty: in "CALL p " the namespace node exists
  // but covers nothing, and EOI has no width.
  std::string_view node_text;  // of the first node of `rule`
};

// A node whose rule ends in an optional or repeated item that matched nothing keeps the skip
// read before that item; one whose last item matched ends right after it.
const SpanCase kSpans[] = {
    {"RETURN n , m", Rule::projection_item, "n "},
    {"RETURN n /* c */, m", Rule::projection_item, "n /* c */"},
    {"RETURN a /* note */ AS b", Rule::expression, "a /* note */ "},
    {"RETURN a AS b", Rule::expression, "a "},
    {"RETURN a AS b", Rule::projection_item, "a AS b"},
    {"MATCH (n) RETURN n", Rule::match_clause, "MATCH (n) "},
    {"MATCH (n)", Rule::match_clause, "MATCH (n)"},
    {"MATCH (n) WHERE n.x = 1 RETURN n", Rule::match_clause, "MATCH (n) WHERE n.x = 1 "},
    {"MATCH (n) USING JOIN ON a RETURN n", Rule::join_hint, "JOIN ON a "},
    {"MATCH (n) USING JOIN ON a, b RETURN n", Rule::join_hint, "JOIN ON a, b"},
    {"MATCH (n) USING SCAN n:L RETURN n", Rule::scan_hint, "SCAN n:L"},
    {"UNWIND l AS x RETURN x", Rule::unwind_clause, "UNWIND l AS x"},
    {"MERGE (n) RETURN n", Rule::merge_clause, "MERGE (n) "},
    {"SET n.x = 1 RETURN n", Rule::set_clause, "SET n.x = 1 "},
    // x+ reads as x x*: after a single x the skip before the empty x* stays consumed.
    {"SET n:A RETURN n", Rule::node_labels, ":A "},
    {"SET n:A:B RETURN n", Rule::node_labels, ":A:B"},
    {"FOREACH (x IN l | DELETE x) RETURN 1", Rule::foreach_clause, "FOREACH (x IN l | DELETE x)"},
    {"RETURN n ORDER BY n DESC LIMIT 1", Rule::order_item, "n DESC"},
    {"RETURN n ORDER BY n LIMIT 1", Rule::order_clause, "ORDER BY n "},
    {"RETURN * ", Rule::projection_items, "* "},
    {"CALL p ", Rule::namespace_, ""},
    {"CALL a.b.c()", Rule::namespace_, "a.b."},
    {"  RETURN 1  ", Rule::script, "  RETURN 1  "},
    {"RETURN 1 ", Rule::EOI, ""},
};

// Guards the offsets that code slicing the source by node depends on. In "RETURN n , m" the name
// is at offset 7, the blank at 8 and the comma at 9. The first projection_item looks for an AS
// after the blank, finds none and ends at 9, giving "n ". In "RETURN a AS b" the AS part matches,
// so the item runs from 7 to 13 and ends right after b. Changing whether a rule ends in an
// optional item, even without changing what it accepts, moves these ends.
TEST(StatementGrammar, NodeSpans) {
  for (const SpanCase& c : kSpans) {
    SCOPED_TRACE(c.text);
    // The parse starts at script and the node is then looked up by rule, so each span is the one
    // the node gets inside a full parse, with the following clause present. That matters because
    // the skip kept at the end of a node, as in "MATCH (n) " before RETURN, exists only if
    // something follows. When a rule occurs more than once, only its first node is compared:
    // "RETURN n , m" says nothing about m.
    EXPECT_EQ(first_text(Rule::script, c.text, c.rule), c.node_text);
  }
}

// Pins the text format of the dump: one line per node, two blanks of indent per level, the rule
// name and then the covered source text in quotes. Quotes and tabs inside that text are escaped,
// so that a node stays on one line and its end can be seen.
TEST(StatementGrammar, TreeDump) {
  // The \t in this literal is a real tab in the parsed text, placed inside a quoted string
  // together with its double quotes so that one input exercises both escapes. Starting at
  // unwind_clause makes that node the root, which keeps script, statement and query lines out of
  // the dump.
  auto tree = parse_rule(Rule::unwind_clause, "UNWIND [\"a\tb\"] AS `x`");
  // Must be an ASSERT: it leaves the test on failure, and the lines below dereference the result.
  ASSERT_TRUE(tree.has_value());
  // The doubled backslashes stand for escapes that the dump itself prints: the tab comes out as a
  // backslash and a t, and each inner quote as a backslash and a quote. The expression line ends
  // in a blank before its closing quote because the expression keeps the skip read before AS,
  // while the UNWIND line has none.
  std::string expected =
      "unwind_clause \"UNWIND [\\\"a\\tb\\\"] AS `x`\"\n"
      "  UNWIND \"UNWIND\"\n"
      "  expression \"[\\\"a\\tb\\\"] \"\n";
  // Only the first lines are compared, since the next ones show the inside of the expression,
  // which this test leaves open. If the dump is shorter than expected, substr returns what there
  // is and the comparison fails instead of throwing.
  EXPECT_EQ(dump_tree(*tree).substr(0, expected.size()), expected);
  std::string dump = dump_tree(*tree);
  // The line break and exactly two blanks before AS tie it to a direct child of the root; a deeper
  // node would have more blanks after the line break and not match. Searching for both lines as
  // one string also requires symbol to follow AS at once. The backticks stay in the symbol's text,
  // so removing them is up to the reader of the tree. The final \n requires a line break after the
  // symbol line too.
  EXPECT_NE(dump.find("\n  AS \"AS\"\n  symbol \"`x`\"\n"), std::string::npos);
}

// Checks the end of a script through the node interface instead of a printed shape, because shapes
// show that EOI is there but not where it lies.
TEST(StatementGrammar, ScriptEndsWithAnEmptyEoiNode) {
  // The trailing blank is what gives the offset checks their force: the last token ends at 18 and
  // the text at 19, so an EOI placed right after the 2 would be caught. Without the blank both
  // positions would be the same.
  const std::string_view text = "RETURN 1; RETURN 2 ";
  auto tree = parse_rule(Rule::script, text);
  ASSERT_TRUE(tree.has_value());
  NodeView script = *tree->roots().begin();
  // Two statements and the EOI; the semicolon between them adds no child. This is an ASSERT
  // because the calls below index children 0 to 2.
  ASSERT_EQ(script.child_count(), 3u);
  EXPECT_EQ(script.child(0).rule(), Rule::statement);
  EXPECT_EQ(script.child(1).rule(), Rule::statement);
  NodeView eoi = script.child(2);
  EXPECT_EQ(eoi.rule(), Rule::EOI);
  // The blank after the last statement is consumed before EOI, so the node starts at 19, the size
  // of the text, and not at 18. Together with the equal end below, this makes it an empty node at
  // the very end of the input.
  EXPECT_EQ(eoi.start(), text.size());
  EXPECT_EQ(eoi.end(), text.size());
  // The root covers the whole input, including the semicolon and the trailing blank that have no
  // node of their own. Joining the texts of the children would therefore not rebuild the script;
  // its own text has to be used for that.
  EXPECT_EQ(script.text(), text);
}

}  // namespace
}  // namespace tarn::grammar
