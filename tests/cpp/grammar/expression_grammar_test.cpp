// Expressions, postfix access, atoms, patterns and literals: tree shapes and node texts.
#include <gtest/gtest.h>

#include <span>

#include "grammar_test_util.h"

namespace tarn::grammar {
namespace {

using testing::first_text;
using testing::shape;
using testing::ShapeCase;

// The operator ladder and the predicates.
const ShapeCase kLadderShapes[] = {
    {Rule::expression, "a OR b XOR c AND NOT d = e",
     "expression(or_expression(variable(symbol=a) OR xor_expression(variable(symbol=b) XOR "
     "and_expression(variable(symbol=c) AND not_expression(NOT "
     "comparison_expression(variable(symbol=d) partial_comparison_expression(comparison_operator== "
     "variable(symbol=e))))))))"},
    {Rule::expression, "a = b IN c",
     "expression(comparison_expression(variable(symbol=a) "
     "partial_comparison_expression(comparison_operator== in_expression(variable(symbol=b) IN "
     "variable(symbol=c)))))"},
    {Rule::expression, "a IN b = c",
     "expression(comparison_expression(in_expression(variable(symbol=a) IN variable(symbol=b)) "
     "partial_comparison_expression(comparison_operator== variable(symbol=c))))"},
    {Rule::expression, "a + b IN c + d",
     "expression(in_expression(add_subtract_expression(variable(symbol=a) PLUS variable(symbol=b)) "
     "IN add_subtract_expression(variable(symbol=c) PLUS variable(symbol=d))))"},
    {Rule::expression, "a IN b IN c",
     "expression(in_expression(variable(symbol=a) IN variable(symbol=b))) +\"IN c\""},
    {Rule::expression, "x NOT IN l", "expression(variable(symbol=x)) +\"NOT IN l\""},
    {Rule::expression, "a != b", "expression(variable(symbol=a)) +\"!= b\""},
    {Rule::expression, "a < > b", "expression(variable(symbol=a)) +\"< > b\""},
    {Rule::expression, "a<>b",
     "expression(comparison_expression(variable(symbol=a) "
     "partial_comparison_expression(comparison_operator=<> variable(symbol=b))))"},
    {Rule::expression, "a < b <= c",
     "expression(comparison_expression(variable(symbol=a) "
     "partial_comparison_expression(comparison_operator=< variable(symbol=b)) "
     "partial_comparison_expression(comparison_operator=<= variable(symbol=c))))"},
    {Rule::expression, "a >= b",
     "expression(comparison_expression(variable(symbol=a) "
     "partial_comparison_expression(comparison_operator=>= variable(symbol=b))))"},
    {Rule::expression, "NOT NOT a", "expression(not_expression(NOT NOT variable(symbol=a)))"},
    {Rule::expression, "a = NOT b",
     "expression(comparison_expression(variable(symbol=a) "
     "partial_comparison_expression(comparison_operator== variable(symbol=NOT)))) +\"b\""},
    {Rule::expression, "a = (NOT b)",
     "expression(comparison_expression(variable(symbol=a) "
     "partial_comparison_expression(comparison_operator== "
     "parenthesized_expression(expression(not_expression(NOT variable(symbol=b)))))))"},
    {Rule::expression, "not", "error: expected NOT or unary_expression"},
    {Rule::expression, "not_done", "expression(not_expression(NOT variable(symbol=_done)))"},
    {Rule::expression, "-2^2",
     "expression(power_expression(unary_expression(MINUS literal(number_literal=2)) "
     "literal(number_literal=2)))"},
    {Rule::expression, "2^-1",
     "expression(power_expression(literal(number_literal=2) unary_expression(MINUS "
     "literal(number_literal=1))))"},
    {Rule::expression, "2^3^2",
     "expression(power_expression(literal(number_literal=2) literal(number_literal=3) "
     "literal(number_literal=2)))"},
    {Rule::expression, "- - a", "expression(unary_expression(MINUS MINUS variable(symbol=a)))"},
    {Rule::expression, "+-a", "expression(unary_expression(PLUS MINUS variable(symbol=a)))"},
    {Rule::expression, "a--b",
     "expression(add_subtract_expression(variable(symbol=a) MINUS unary_expression(MINUS "
     "variable(symbol=b))))"},
    {Rule::expression, "a * b / c % d",
     "expression(multiply_divide_expression(variable(symbol=a) MULT variable(symbol=b) DIV "
     "variable(symbol=c) MOD variable(symbol=d)))"},
    {Rule::expression, "a + b CONTAINS c",
     "expression(add_subtract_expression(variable(symbol=a) PLUS "
     "string_list_null_predicate_expression(variable(symbol=b) "
     "predicate_expression(string_predicate(CONTAINS variable(symbol=c))))))"},
    {Rule::expression, "a CONTAINS b + c",
     "expression(add_subtract_expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(CONTAINS variable(symbol=b)))) PLUS "
     "variable(symbol=c)))"},
    {Rule::expression, "a STARTS WITH 'x' + 'y'",
     "expression(add_subtract_expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(STARTS WITH_KW literal(string_literal='x')))) PLUS "
     "literal(string_literal='y')))"},
    {Rule::expression, "-a IS NULL",
     "expression(unary_expression(MINUS string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(null_predicate(IS NULL)))))"},
    {Rule::expression, "a STARTS b", "expression(variable(symbol=a)) +\"STARTS b\""},
    {Rule::expression, "a STARTSWITH b", "expression(variable(symbol=a)) +\"STARTSWITH b\""},
    {Rule::expression, "a starts /* c */ with b",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(STARTS WITH_KW variable(symbol=b)))))"},
    {Rule::expression, "a ENDS WITH b",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(ENDS WITH_KW variable(symbol=b)))))"},
    {Rule::expression, "a IS NOT", "expression(variable(symbol=a)) +\"IS NOT\""},
    {Rule::expression, "n.x IS NULL OR n.y IS NOT NULL",
     "expression(or_expression(string_list_null_predicate_expression(property_or_labels_expression("
     "variable(symbol=n) property_lookup(property_key_name(symbol=x))) "
     "predicate_expression(null_predicate(IS NULL))) OR "
     "string_list_null_predicate_expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=y))) predicate_expression(null_predicate(IS NOT "
     "NULL)))))"},
    {Rule::expression, "a = ~'x'", "expression(variable(symbol=a)) +\"= ~'x'\""},
    {Rule::expression, "a =~ 'x'",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(REGEX_MATCH literal(string_literal='x')))))"},
    {Rule::expression, "a //2", "expression(variable(symbol=a))"},
    {Rule::expression, "a / /* c */ 2",
     "expression(multiply_divide_expression(variable(symbol=a) DIV literal(number_literal=2)))"},
    {Rule::expression, "a /* b", "expression(variable(symbol=a)) +\"/* b\""},
    {Rule::expression, "a CONTAINS b CONTAINS c",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(CONTAINS variable(symbol=b))))) +\"CONTAINS c\""},
    {Rule::expression, "a IS NULL IS NULL",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(null_predicate(IS NULL)))) +\"IS NULL\""},
    {Rule::expression, "a STARTS WITH b IS NOT NULL",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(STARTS WITH_KW variable(symbol=b))))) +\"IS NOT "
     "NULL\""},
    {Rule::expression, "a STARTS WITH -1",
     "expression(string_list_null_predicate_expression(variable(symbol=a) "
     "predicate_expression(string_predicate(STARTS WITH_KW literal(number_literal=-1)))))"},
};

// Property lookups, labels, and the bracket sub-grammar.
const ShapeCase kPostfixShapes[] = {
    {Rule::expression, "n.name",
     "expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=name))))"},
    {Rule::expression, "n . name",
     "expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=name))))"},
    {Rule::expression, "n.match",
     "expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=match))))"},
    {Rule::expression, "n.`my key`",
     "expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=`my key`))))"},
    {Rule::expression, "n:Person:Admin",
     "expression(property_or_labels_expression(variable(symbol=n) "
     "node_labels(node_label(symbol=Person) node_label(symbol=Admin))))"},
    {Rule::expression, "a.b[0].c:L",
     "expression(property_or_labels_expression(variable(symbol=a) "
     "property_lookup(property_key_name(symbol=b)) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(number_"
     "literal=0)))))) property_lookup(property_key_name(symbol=c)) "
     "node_labels(node_label(symbol=L))))"},
    {Rule::expression, "l [ 0 ]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(number_"
     "literal=0))))))))"},
    {Rule::expression, "l[-1]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(MINUS "
     "bracket_atom(literal(number_literal=1))))))))"},
    {Rule::expression, "l[size(l) - 1]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(function_"
     "invocation(function_name(namespace symbol=size) expression(variable(symbol=l))))) MINUS "
     "bracket_unary(bracket_atom(literal(number_literal=1))))))))"},
    {Rule::expression, "l[1 + 2 * 3]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(number_"
     "literal=1))) PLUS bracket_unary(bracket_atom(literal(number_literal=2))) MULT "
     "bracket_unary(bracket_atom(literal(number_literal=3))))))))"},
    {Rule::expression, "l[n.i]", "expression(variable(symbol=l)) +\"[n.i]\""},
    {Rule::expression, "l[(n.i)]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(parenthesized_"
     "expression(expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=i))))))))))))"},
    {Rule::expression, "l[x[0]]", "expression(variable(symbol=l)) +\"[x[0]]\""},
    {Rule::expression, "l[(x[0])]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(parenthesized_"
     "expression(expression(property_or_labels_expression(variable(symbol=x) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(number_"
     "literal=0))))))))))))))))"},
    {Rule::expression, "l[--i]", "expression(variable(symbol=l)) +\"[--i]\""},
    {Rule::expression, "l[-(-i)]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(MINUS "
     "bracket_atom(parenthesized_expression(expression(unary_expression(MINUS "
     "variable(symbol=i)))))))))))"},
    {Rule::expression, "l[--1]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(MINUS "
     "bracket_atom(literal(number_literal=-1))))))))"},
    {Rule::expression, "l[..]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(slice_expression))))"},
    {Rule::expression, "l[1..]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(slice_expression(bracket_expression(bracket_unary(bracket_"
     "atom(literal(number_literal=1)))))))))"},
    {Rule::expression, "l[..1]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(slice_expression(bracket_expression(bracket_unary(bracket_"
     "atom(literal(number_literal=1)))))))))"},
    {Rule::expression, "l[1 ..2]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(slice_expression(bracket_expression(bracket_unary(bracket_"
     "atom(literal(number_literal=1)))) "
     "bracket_expression(bracket_unary(bracket_atom(literal(number_literal=2)))))))))"},
    {Rule::expression, "l[1...2]",
     "expression(property_or_labels_expression(variable(symbol=l) "
     "bracket_access(bracket_contents(slice_expression(bracket_expression(bracket_unary(bracket_"
     "atom(literal(number_literal=1)))) "
     "bracket_expression(bracket_unary(bracket_atom(literal(number_literal=.2)))))))))"},
    {Rule::expression, "l[]", "expression(variable(symbol=l)) +\"[]\""},
    {Rule::expression, "l[1, 2]", "expression(variable(symbol=l)) +\"[1, 2]\""},
    {Rule::expression, "l[1..2..3]", "expression(variable(symbol=l)) +\"[1..2..3]\""},
    {Rule::expression, "l[1. .3]", "expression(variable(symbol=l)) +\"[1. .3]\""},
    {Rule::expression, "m['key']",
     "expression(property_or_labels_expression(variable(symbol=m) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(string_"
     "literal='key'))))))))"},
    {Rule::expression, "m[$k]",
     "expression(property_or_labels_expression(variable(symbol=m) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(parameter("
     "symbol=k))))))))"},
    {Rule::expression, "f(x)[1]",
     "expression(property_or_labels_expression(function_invocation(function_name(namespace "
     "symbol=f) expression(variable(symbol=x))) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(number_"
     "literal=1))))))))"},
    {Rule::expression, "$p.key",
     "expression(property_or_labels_expression(parameter(symbol=p) "
     "property_lookup(property_key_name(symbol=key))))"},
    {Rule::expression, "[1, 2, 3][0]",
     "expression(property_or_labels_expression(literal(list_literal(expression(literal(number_"
     "literal=1)) expression(literal(number_literal=2)) expression(literal(number_literal=3)))) "
     "bracket_access(bracket_contents(bracket_expression(bracket_unary(bracket_atom(literal(number_"
     "literal=0))))))))"},
    {Rule::expression, "{k: 1}.k",
     "expression(property_or_labels_expression(literal(map_literal(map_entry(property_key_name("
     "symbol=k) expression(literal(number_literal=1))))) "
     "property_lookup(property_key_name(symbol=k))))"},
    {Rule::expression, "1.e3",
     "expression(property_or_labels_expression(literal(number_literal=1) "
     "property_lookup(property_key_name(symbol=e3))))"},
};

// Atoms: comprehensions, quantifiers, reduce, CASE, calls, subqueries.
const ShapeCase kAtomShapes[] = {
    {Rule::expression, "[x IN [1,2,3]]",
     "expression(literal(list_literal(expression(in_expression(variable(symbol=x) IN "
     "literal(list_literal(expression(literal(number_literal=1)) "
     "expression(literal(number_literal=2)) expression(literal(number_literal=3)))))))))"},
    {Rule::expression, "[x IN l WHERE x > 1]",
     "expression(list_comprehension(filter_expression(symbol=x IN expression(variable(symbol=l)) "
     "WHERE expression(comparison_expression(variable(symbol=x) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=1)))))))"},
    {Rule::expression, "[x IN l | x * 2]",
     "expression(list_comprehension(filter_expression(symbol=x IN expression(variable(symbol=l))) "
     "expression(multiply_divide_expression(variable(symbol=x) MULT literal(number_literal=2)))))"},
    {Rule::expression, "[x IN l WHERE x > 1 | x]",
     "expression(list_comprehension(filter_expression(symbol=x IN expression(variable(symbol=l)) "
     "WHERE expression(comparison_expression(variable(symbol=x) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=1))))) "
     "expression(variable(symbol=x))))"},
    {Rule::expression, "[p = (a)-[:R]->(b) WHERE b.age > 30 | b.name]",
     "expression(pattern_comprehension(symbol=p relationships_pattern(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(rel_types(rel_type_name(symbol=R))) "
     "right_arrow_head) node_pattern(symbol=b))) where_clause(WHERE "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=b) "
     "property_lookup(property_key_name(symbol=age))) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=30))))) "
     "expression(property_or_labels_expression(variable(symbol=b) "
     "property_lookup(property_key_name(symbol=name))))))"},
    {Rule::expression, "[(a)-->(b) | b]",
     "expression(pattern_comprehension(relationships_pattern(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=b))) "
     "expression(variable(symbol=b))))"},
    {Rule::expression, "[(a)-->(b)]",
     "expression(literal(list_literal(expression(relationships_pattern(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=b)))))))"},
    {Rule::expression, "count(*)", "expression(count_all)"},
    {Rule::expression, "COUNT(*)", "expression(count_all)"},
    {Rule::expression, "count ( * )", "expression(count_all)"},
    {Rule::expression, "count/* c */(*)", "expression(count_all)"},
    {Rule::expression, "count(n)",
     "expression(function_invocation(function_name(namespace symbol=count) "
     "expression(variable(symbol=n))))"},
    {Rule::expression, "count(DISTINCT n)",
     "expression(function_invocation(function_name(namespace symbol=count) DISTINCT "
     "expression(variable(symbol=n))))"},
    {Rule::expression, "count(DISTINCT *)", "expression(variable(symbol=count)) +\"(DISTINCT *)\""},
    {Rule::expression, "counter(*)", "expression(variable(symbol=counter)) +\"(*)\""},
    {Rule::expression, "all(x IN l WHERE x > 0)",
     "expression(quantifier(ALL filter_expression(symbol=x IN expression(variable(symbol=l)) WHERE "
     "expression(comparison_expression(variable(symbol=x) "
     "partial_comparison_expression(comparison_operator=> literal(number_literal=0)))))))"},
    {Rule::expression, "ANY (x IN l)",
     "expression(quantifier(ANY_KW filter_expression(symbol=x IN "
     "expression(variable(symbol=l)))))"},
    {Rule::expression, "none(x IN l WHERE x)",
     "expression(quantifier(NONE filter_expression(symbol=x IN expression(variable(symbol=l)) "
     "WHERE expression(variable(symbol=x)))))"},
    {Rule::expression, "Single(x IN l WHERE x)",
     "expression(quantifier(SINGLE filter_expression(symbol=x IN expression(variable(symbol=l)) "
     "WHERE expression(variable(symbol=x)))))"},
    {Rule::expression, "all(x)",
     "expression(function_invocation(function_name(namespace symbol=all) "
     "expression(variable(symbol=x))))"},
    {Rule::expression, "any(l)",
     "expression(function_invocation(function_name(namespace symbol=any) "
     "expression(variable(symbol=l))))"},
    {Rule::expression, "reduce(acc = 0, x IN l | acc + x)",
     "expression(reduce_expression(symbol=acc expression(literal(number_literal=0)) symbol=x IN "
     "expression(variable(symbol=l)) expression(add_subtract_expression(variable(symbol=acc) PLUS "
     "variable(symbol=x)))))"},
    {Rule::expression, "REDUCE (s = '', w IN words | s + w)",
     "expression(reduce_expression(symbol=s expression(literal(string_literal='')) symbol=w IN "
     "expression(variable(symbol=words)) expression(add_subtract_expression(variable(symbol=s) "
     "PLUS variable(symbol=w)))))"},
    {Rule::expression, "reduce(acc = 0, x IN l)",
     "expression(function_invocation(function_name(namespace symbol=reduce) "
     "expression(comparison_expression(variable(symbol=acc) "
     "partial_comparison_expression(comparison_operator== literal(number_literal=0)))) "
     "expression(in_expression(variable(symbol=x) IN variable(symbol=l)))))"},
    {Rule::expression, "extract(x IN l | x.name)",
     "expression(extract_expression(filter_expression(symbol=x IN expression(variable(symbol=l))) "
     "expression(property_or_labels_expression(variable(symbol=x) "
     "property_lookup(property_key_name(symbol=name))))))"},
    {Rule::expression, "extract(x IN l)",
     "expression(extract_expression(filter_expression(symbol=x IN "
     "expression(variable(symbol=l)))))"},
    {Rule::expression, "extract(x)",
     "expression(function_invocation(function_name(namespace symbol=extract) "
     "expression(variable(symbol=x))))"},
    {Rule::expression, "f()", "expression(function_invocation(function_name(namespace symbol=f)))"},
    {Rule::expression, "f ( )",
     "expression(function_invocation(function_name(namespace symbol=f)))"},
    {Rule::expression, "f(distinct)",
     "expression(function_invocation(function_name(namespace symbol=f) DISTINCT))"},
    {Rule::expression, "f(distinct, 1)", "expression(variable(symbol=f)) +\"(distinct, 1)\""},
    {Rule::expression, "f(distinct_x)",
     "expression(function_invocation(function_name(namespace symbol=f) DISTINCT "
     "expression(variable(symbol=_x))))"},
    {Rule::expression, "a.b.c(1, 2)",
     "expression(function_invocation(function_name(namespace(symbol=a symbol=b) symbol=c) "
     "expression(literal(number_literal=1)) expression(literal(number_literal=2))))"},
    {Rule::expression, "n.f(x)",
     "expression(function_invocation(function_name(namespace(symbol=n) symbol=f) "
     "expression(variable(symbol=x))))"},
    {Rule::expression, "exists(n.name)",
     "expression(function_invocation(function_name(namespace symbol=exists) "
     "expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=name))))))"},
    {Rule::expression, "EXISTS (n.name)",
     "expression(function_invocation(function_name(namespace symbol=EXISTS) "
     "expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=name))))))"},
    {Rule::expression, "EXISTS { MATCH (n)-->(m) RETURN m }",
     "expression(existential_subquery(EXISTS regular_query(single_query(clause(match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=m)))))))) "
     "clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(variable(symbol=m)))))))))))"},
    {Rule::expression, "EXISTS { (n)-->(m) WHERE m.x = 1 }",
     "expression(existential_subquery(EXISTS "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=m)))))) "
     "where_clause(WHERE "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=m) "
     "property_lookup(property_key_name(symbol=x))) "
     "partial_comparison_expression(comparison_operator== literal(number_literal=1)))))))"},
    {Rule::expression, "EXISTS { MATCH (n) }",
     "expression(existential_subquery(EXISTS regular_query(single_query(clause(match_clause(MATCH "
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n))))))))))"
     ")"},
    {Rule::expression, "EXISTS { RETURN 1 UNION RETURN 2 }",
     "expression(existential_subquery(EXISTS "
     "regular_query(single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=1)))))))) "
     "union_clause(UNION single_query(clause(return_clause(RETURN "
     "projection_body(projection_items(projection_item(expression(literal(number_literal=2)))))))))"
     ")))"},
    {Rule::expression, "CASE n.x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END",
     "expression(case_expression(CASE expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x)))) case_alternatives(WHEN "
     "expression(literal(number_literal=1)) THEN expression(literal(string_literal='a'))) "
     "case_alternatives(WHEN expression(literal(number_literal=2)) THEN "
     "expression(literal(string_literal='b'))) else_clause(ELSE "
     "expression(literal(string_literal='c'))) END))"},
    {Rule::expression, "CASE WHEN n.x = 1 THEN 'a' END",
     "expression(case_expression(CASE case_alternatives(WHEN "
     "expression(comparison_expression(property_or_labels_expression(variable(symbol=n) "
     "property_lookup(property_key_name(symbol=x))) "
     "partial_comparison_expression(comparison_operator== literal(number_literal=1)))) THEN "
     "expression(literal(string_literal='a'))) END))"},
    {Rule::expression, "CASE WHEN 1 THEN 2",
     "expression(variable(symbol=CASE)) +\"WHEN 1 THEN 2\""},
    {Rule::expression, "CASE WHEN(x) WHEN 1 THEN 2 END",
     "expression(case_expression(CASE expression(function_invocation(function_name(namespace "
     "symbol=WHEN) expression(variable(symbol=x)))) case_alternatives(WHEN "
     "expression(literal(number_literal=1)) THEN expression(literal(number_literal=2))) END))"},
    {Rule::expression, "(n)",
     "expression(parenthesized_expression(expression(variable(symbol=n))))"},
    {Rule::expression, "(n)--(m)",
     "expression(relationships_pattern(node_pattern(symbol=n) "
     "pattern_element_chain(relationship_pattern node_pattern(symbol=m))))"},
    {Rule::expression, "(n) - -(m)",
     "expression(relationships_pattern(node_pattern(symbol=n) "
     "pattern_element_chain(relationship_pattern node_pattern(symbol=m))))"},
    {Rule::expression, "(n) - (m)",
     "expression(add_subtract_expression(parenthesized_expression(expression(variable(symbol=n))) "
     "MINUS parenthesized_expression(expression(variable(symbol=m)))))"},
    {Rule::expression, "(1)--(2)",
     "expression(add_subtract_expression(parenthesized_expression(expression(literal(number_"
     "literal=1))) MINUS unary_expression(MINUS "
     "parenthesized_expression(expression(literal(number_literal=2))))))"},
    {Rule::expression, "end", "expression(variable(symbol=end))"},
    {Rule::expression, "count", "expression(variable(symbol=count))"},
    {Rule::expression, "exists", "expression(variable(symbol=exists))"},
    {Rule::expression, "`my var`", "expression(variable(symbol=`my var`))"},
    {Rule::expression, "true", "expression(literal(boolean_literal(TRUE)))"},
    {Rule::expression, "NULL", "expression(literal(null_literal=NULL))"},
    {Rule::expression, "False", "expression(literal(boolean_literal(FALSE)))"},
    {Rule::expression, "true_x", "expression(literal(boolean_literal(TRUE))) +\"_x\""},
    {Rule::expression, "null_x", "expression(literal(null_literal=null)) +\"_x\""},
    {Rule::expression, "trueish", "expression(variable(symbol=trueish))"},
    {Rule::expression, "nullable", "expression(variable(symbol=nullable))"},
    {Rule::expression, "true1", "expression(variable(symbol=true1))"},
    {Rule::expression, "truex", "expression(variable(symbol=truex))"},
    {Rule::expression, "nothing", "expression(variable(symbol=nothing))"},
    {Rule::expression, "notes", "expression(variable(symbol=notes))"},
};

// Node and relationship patterns, paths and shortest paths.
const ShapeCase kPatternShapes[] = {
    {Rule::pattern, "(a)-->(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)<--(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(left_arrow_head) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)--(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)<-->(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(left_arrow_head right_arrow_head) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)->(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a))))) "
     "+\"->(b)\""},
    {Rule::pattern, "(a)<-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a))))) "
     "+\"<-(b)\""},
    {Rule::pattern, "(a) - [r:KNOWS] -> (b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(symbol=r "
     "rel_types(rel_type_name(symbol=KNOWS))) right_arrow_head) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)- ->(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-/* c */->(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[KNOWS]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(symbol=KNOWS)) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[:A|B]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(rel_types(rel_type_name(symbol=A) "
     "rel_type_name(symbol=B)))) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[:A|:B]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(rel_types(rel_type_name(symbol=A) "
     "rel_type_name(symbol=B)))) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[ : A | B ]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(rel_types(rel_type_name(symbol=A) "
     "rel_type_name(symbol=B)))) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[:A:B]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a))))) "
     "+\"-[:A:B]-(b)\""},
    {Rule::pattern, "(a)-[]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[r:T*1..2 {w: 1}]->(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(symbol=r "
     "rel_types(rel_type_name(symbol=T)) range_literal(integer_literal=1 integer_literal=2) "
     "properties(map_literal(map_entry(property_key_name(symbol=w) "
     "expression(literal(number_literal=1)))))) right_arrow_head) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(n:A:B)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n "
     "node_labels(node_label(symbol=A) node_label(symbol=B)))))))"},
    {Rule::pattern, "(n :A :B)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n "
     "node_labels(node_label(symbol=A) node_label(symbol=B)))))))"},
    {Rule::pattern, "(n:A|B)", "error: expected node_label or properties"},
    {Rule::pattern, "(:A)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(node_labels(node_"
     "label(symbol=A)))))))"},
    {Rule::pattern, "()",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern))))"},
    {Rule::pattern, "(n {a: 1} :A)",
     "error: expected node_label, property_lookup, OR, XOR, AND, comparison_operator, PLUS, MINUS, "
     "MULT, DIV, MOD, predicate_expression, IN, or bracket_access"},
    {Rule::pattern, "(n $p)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=n "
     "properties(parameter(symbol=p)))))))"},
    {Rule::pattern, "(a)-[r $p]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(symbol=r "
     "properties(parameter(symbol=p)))) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal)) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*2]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal(integer_literal=2))) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*2..]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal(integer_literal=2))) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*..3]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal(integer_literal=3))) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*2..3]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal(integer_literal=2 "
     "integer_literal=3))) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[* 2 .. 3]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal(integer_literal=2 "
     "integer_literal=3))) node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*0x2]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal(integer_literal=0x2))) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "(a)-[*-1]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a))))) "
     "+\"-[*-1]-(b)\""},
    {Rule::pattern, "(a)-[*1...2]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a))))) "
     "+\"-[*1...2]-(b)\""},
    {Rule::pattern, "(a)-[*..]-(b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal)) "
     "node_pattern(symbol=b))))))"},
    {Rule::pattern, "p = shortestPath((a)-[*]-(b))",
     "pattern(pattern_part(symbol=p "
     "anonymous_pattern_part(shortest_path_pattern(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(rel_detail(range_literal)) "
     "node_pattern(symbol=b)))))))"},
    {Rule::pattern, "SHORTESTPATH((a)--(b))",
     "pattern(pattern_part(anonymous_pattern_part(shortest_path_pattern(pattern_element(node_"
     "pattern(symbol=a) pattern_element_chain(relationship_pattern node_pattern(symbol=b)))))))"},
    {Rule::pattern, "allshortestpaths((a)--(b))",
     "pattern(pattern_part(anonymous_pattern_part(all_shortest_paths_pattern(pattern_element(node_"
     "pattern(symbol=a) pattern_element_chain(relationship_pattern node_pattern(symbol=b)))))))"},
    {Rule::pattern, "shortestPath ((a)--(b))",
     "pattern(pattern_part(anonymous_pattern_part(shortest_path_pattern(pattern_element(node_"
     "pattern(symbol=a) pattern_element_chain(relationship_pattern node_pattern(symbol=b)))))))"},
    {Rule::pattern, "shortestPath(p = (a)--(b))", "error: expected node_pattern"},
    {Rule::pattern, "((a)-->(b))",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(pattern_element(node_pattern("
     "symbol=a) pattern_element_chain(relationship_pattern(right_arrow_head) "
     "node_pattern(symbol=b)))))))"},
    {Rule::pattern, "(((a)))",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(pattern_element(pattern_element("
     "node_pattern(symbol=a)))))))"},
    {Rule::pattern, "(a), (b)",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a)))) "
     "pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=b)))))"},
    {Rule::pattern, "(a),",
     "pattern(pattern_part(anonymous_pattern_part(pattern_element(node_pattern(symbol=a))))) "
     "+\",\""},
    {Rule::pattern, "p = (a)-->(b)-->(c)",
     "pattern(pattern_part(symbol=p anonymous_pattern_part(pattern_element(node_pattern(symbol=a) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=b)) "
     "pattern_element_chain(relationship_pattern(right_arrow_head) node_pattern(symbol=c))))))"},
    {Rule::property_expr, "n.a.b",
     "property_expr(variable(symbol=n) property_lookup(property_key_name(symbol=a)) "
     "property_lookup(property_key_name(symbol=b)))"},
    {Rule::property_expr, "n", "error: expected property_lookup"},
    {Rule::property_expr, "n . a",
     "property_expr(variable(symbol=n) property_lookup(property_key_name(symbol=a)))"},
};

// Numbers read as one literal; what is left goes to the next rule.
const ShapeCase kNumberShapes[] = {
    {Rule::number_literal, "42", "number_literal=42"},
    {Rule::number_literal, "007", "number_literal=007"},
    {Rule::number_literal, "1.5", "number_literal=1.5"},
    {Rule::number_literal, ".5", "number_literal=.5"},
    {Rule::number_literal, "1e3", "number_literal=1e3"},
    {Rule::number_literal, "1E3", "number_literal=1E3"},
    {Rule::number_literal, "1e+3", "number_literal=1e+3"},
    {Rule::number_literal, "1e-3", "number_literal=1e-3"},
    {Rule::number_literal, "1.5e3", "number_literal=1.5e3"},
    {Rule::number_literal, ".5E-2", "number_literal=.5E-2"},
    {Rule::number_literal, "0x1F", "number_literal=0x1F"},
    {Rule::number_literal, "0o17", "number_literal=0o17"},
    {Rule::number_literal, "1.", "number_literal=1 +\".\""},
    {Rule::number_literal, "1..2", "number_literal=1 +\"..2\""},
    {Rule::number_literal, "1.e3", "number_literal=1 +\".e3\""},
    {Rule::number_literal, "1e", "number_literal=1 +\"e\""},
    {Rule::number_literal, "1.5e", "number_literal=1.5 +\"e\""},
    {Rule::number_literal, "0X1F", "number_literal=0 +\"X1F\""},
    {Rule::number_literal, "0o8", "number_literal=0 +\"o8\""},
    {Rule::number_literal, "0x", "number_literal=0 +\"x\""},
    {Rule::number_literal, "1_000", "number_literal=1 +\"_000\""},
    {Rule::number_literal, "-12", "number_literal=-12"},
    {Rule::number_literal, "- 1", "error: expected number_literal"},
};

// Strings, booleans, null, maps, lists and parameters.
const ShapeCase kLiteralShapes[] = {
    {Rule::string_literal, "'it''s'", "string_literal='it' +\"'s'\""},
    {Rule::string_literal, "'it\\'s'", "string_literal='it\\'s'"},
    {Rule::string_literal, "\"it's\"", "string_literal=\"it's\""},
    {Rule::string_literal, "'\\u00e9'", "string_literal='\\u00e9'"},
    {Rule::string_literal, "'\\u00e9f'", "string_literal='\\u00e9f'"},
    {Rule::string_literal, "'\\u00e'", "error: expected string_literal"},
    {Rule::string_literal, "'\\U00E9'", "error: expected string_literal"},
    {Rule::string_literal, "'\\d+'", "error: expected string_literal"},
    {Rule::string_literal, "'\\\\d+'", "string_literal='\\\\d+'"},
    {Rule::string_literal, "'abc", "error: expected string_literal"},
    {Rule::string_literal, "'a\nb'", "string_literal='a\nb'"},
    {Rule::string_literal, "'/* x */ // y'", "string_literal='/* x */ // y'"},
    {Rule::string_literal, "'\\n\\t\\b\\f\\r\\/\\\\\\\"'",
     "string_literal='\\n\\t\\b\\f\\r\\/\\\\\\\"'"},
    {Rule::string_literal, "\"\\\"\"", "string_literal=\"\\\"\""},
    {Rule::expression, "{}", "expression(literal(map_literal))"},
    {Rule::expression, "{a: 1, b: [1, 2]}",
     "expression(literal(map_literal(map_entry(property_key_name(symbol=a) "
     "expression(literal(number_literal=1))) map_entry(property_key_name(symbol=b) "
     "expression(literal(list_literal(expression(literal(number_literal=1)) "
     "expression(literal(number_literal=2)))))))))"},
    {Rule::expression, "{ a : 1 }",
     "expression(literal(map_literal(map_entry(property_key_name(symbol=a) "
     "expression(literal(number_literal=1))))))"},
    {Rule::expression, "{match: 1}",
     "expression(literal(map_literal(map_entry(property_key_name(symbol=match) "
     "expression(literal(number_literal=1))))))"},
    {Rule::expression, "{`my key`: 1}",
     "expression(literal(map_literal(map_entry(property_key_name(symbol=`my key`) "
     "expression(literal(number_literal=1))))))"},
    {Rule::expression, "{'a': 1}", "error: expected symbol"},
    {Rule::expression, "{1: 2}", "error: expected symbol"},
    {Rule::expression, "{a: 1,}", "error: expected symbol"},
    {Rule::expression, "[]", "expression(literal(list_literal))"},
    {Rule::expression, "[1, 'a', [2], {k: null}]",
     "expression(literal(list_literal(expression(literal(number_literal=1)) "
     "expression(literal(string_literal='a')) "
     "expression(literal(list_literal(expression(literal(number_literal=2))))) "
     "expression(literal(map_literal(map_entry(property_key_name(symbol=k) "
     "expression(literal(null_literal=null)))))))))"},
    {Rule::expression, "[1,]", "error: expected not_expression"},
    {Rule::expression, "$name", "expression(parameter(symbol=name))"},
    {Rule::expression, "$0", "expression(parameter=$0)"},
    {Rule::expression, "$12", "expression(parameter=$12)"},
    {Rule::expression, "$`my param`", "expression(parameter(symbol=`my param`))"},
    {Rule::expression, "$1abc", "expression(parameter=$1) +\"abc\""},
    {Rule::expression, "$-1", "error: expected symbol"},
    {Rule::expression, "$ name", "expression(parameter(symbol=name))"},
    {Rule::expression, "$1 2", "expression(parameter=$1 2)"},
};
// Runs one table of cases. Taking a span lets the five arrays, which differ in length, share this
// loop, since a C array converts to a span that carries its own element count. The span only views
// the table, so the array must outlive the call, which holds for these namespace-scope constants.
// An empty span would run no checks and the calling test would still pass.
void expect_shapes(std::span<const ShapeCase> cases) {
  // Cases are independent: each one starts its own parse from its own start rule, so rows can be
  // added, moved or removed without touching their neighbours. Binding by const reference avoids
  // copying the row.
  for (const ShapeCase& c : cases) {
    // Rows share one assertion line, so without this trace a failure would not show which input
    // was being read. The trace is tied to the enclosing scope, which is why it sits inside the
    // loop body, ahead of the check: it is dropped at the end of the iteration and replaced by the
    // next row's text.
    SCOPED_TRACE(c.text);
    // One string comparison covers the tree, the unread input and the failure case. Children stand
    // in parentheses after their parent, some leaves show their text after an equals sign, unread
    // input is appended as a plus sign and a quoted tail, and a failed parse becomes a line
    // starting with "error: expected". For "a != b" the result is the variable a followed by +"!=
    // b", so a partial match counts as a result of its own, not as a failure. EXPECT_EQ is
    // non-fatal, so later rows still run after a mismatch.
    EXPECT_EQ(shape(c.start, c.text), c.shape);
  }
}

// Pins binding strength through nesting. OR is loosest, then XOR, AND, NOT, comparison, IN and
// addition: "a = b IN c" puts the IN node inside the comparison, while "a + b IN c + d" puts both
// sums inside the IN. A sign binds tighter than power, so "-2^2" has (-2) as its first operand,
// and a string or null predicate binds tighter than a sign or a plus. "2^3^2" gives one flat node
// with three operands, so the tree itself records no associativity. IN and the predicates do not
// chain: "a IN b IN c" stops before the second IN.
TEST(ExpressionGrammar, OperatorLadder) { expect_shapes(kLadderShapes); }
// Pins what may follow an atom and the narrower grammar inside brackets. There, operators form a
// flat list: "1 + 2 * 3" gives three operands with PLUS and MULT between them, so precedence has
// to be applied by whoever reads the tree. A property or a nested index needs parentheses:
// "l[n.i]" leaves "[n.i]" unread, "l[(n.i)]" is taken. One sign is allowed before an operand, yet
// "l[--1]" still reads, because the second minus belongs to the number literal -1. "l[1...2]" is a
// slice from 1 to .2, since a number may begin with a dot.
TEST(ExpressionGrammar, PostfixAndBrackets) { expect_shapes(kPostfixShapes); }
// Many rows are near misses that show which form wins. "[x IN [1,2,3]]" is a one-element list
// holding an IN expression, and it takes a WHERE or a bar to make a comprehension. "reduce(acc =
// 0, x IN l)" without the bar falls back to an ordinary call with two arguments, whereas
// "extract(x IN l)" keeps its own node. "(n)--(m)" is a relationship, but "(1)--(2)" is 1 minus a
// negated 2, because a number cannot stand in a node pattern. A keyword is refused before a letter
// or digit but accepted before an underscore: "true1" is a variable, "true_x" is TRUE with "_x"
// left over.
TEST(ExpressionGrammar, Atoms) { expect_shapes(kAtomShapes); }
// Separates leftovers from errors. If the first node is complete, a bad continuation is left
// unread: "(a)->(b)" yields node a and the tail "->(b)", as a relationship needs two dashes. If
// the first node itself cannot be finished, as in "(n:A|B)", the whole parse fails. Hop ranges
// take plain integers, so "*1...2" is refused although a list slice accepts the same dots. "*2"
// and "*2.." print the same shape, and so do "*" and "*..", so the shape alone cannot tell an
// exact count from an open range. The property_expr rows at the end require at least one lookup.
TEST(PatternGrammar, Patterns) { expect_shapes(kPatternShapes); }
// The literal takes the longest valid number and hands back the rest. A dot counts only when
// digits follow, so "1..2" stops at 1 and leaves "..2", which is what lets a slice follow its
// lower bound. An exponent without digits is given back too: "1.5e" reads 1.5 and leaves "e".
// Prefixes are lowercase and need a valid digit, so "0X1F" and "0o8" both read as 0 plus a tail.
// The minus sign is part of this rule but must touch the digits: "-12" matches, "- 1" is an error.
TEST(LiteralGrammar, Numbers) { expect_shapes(kNumberShapes); }
// The inputs are C++ literals, so a doubled backslash here is a single one to the grammar. An
// unknown escape rejects the whole string instead of being kept, and the lowercase u escape needs
// four hex digits: three fail, while a fifth hex character is plain text. Doubling a quote is no
// escape, so the string ends there and the rest stays unread. Trailing commas are errors in both
// maps and lists, and map keys must be symbols. A numeric parameter has no symbol child, which is
// why "$0" prints as parameter=$0 while "$name" prints a nested symbol.
TEST(LiteralGrammar, StringsMapsListsParameters) { expect_shapes(kLiteralShapes); }

// One expectation about the exact source text a node covers. A shape cannot show this for inner
// nodes, because it prints their rule and children but not where they begin and end. Skipped
// blanks inside a node's range therefore go unnoticed in the shape tables and are checked through
// this struct. It is an aggregate, so the rows below depend on the order of its four fields.
struct SpanCase {
  // The rule the parse begins with. It decides what may surround the node under test: "RETURN a AS
  // x" has to start from script, since the blank after a matters there only because AS follows it,
  // while a slice or a call can be read as a bare expression.
  Rule start;
  // The whole input handed to the parser, and also the label in the failure trace. Two rows share
  // "RETURN a AS x", so the label alone does not tell them apart; the differing expected texts in
  // the failure output do. The view owns nothing, which works here because the rows point at
  // string literals that live for the whole program.
  std::string_view text;
  // The rule whose node is looked up in the finished tree. It may name a level that the shapes
  // leave out: property_or_labels_expression and atom are both found for a plain variable here,
  // although the shape of "a" shows just an expression holding a variable.
  Rule rule;
  // The expected slice of the input, compared character by character with blanks included. "a "
  // and "a" are different answers, so a trailing space inside these literals is part of the
  // expectation and must survive any reformatting.
  std::string_view node_text;
};

// Records which nodes include the blanks after them, which matters to code that slices source by
// node. In "RETURN a AS x" the atom is "a", but the level above it, which could still have read a
// lookup or label, ends after the blank. In the same way "-- " keeps its space, as an arrow head
// could have followed, while "-->" ends at the arrow. A namespace includes its dot, so "n.f(x)"
// gives "n.". The sign depends on the place: a leading minus in an expression is an operator and
// leaves "1.5e3", whereas after STARTS WITH the literal is "-1.5e3".
const SpanCase kSpans[] = {
    // A bare operand carries the skip that follows it up through every level of the ladder.
    {Rule::script, "RETURN a AS x", Rule::property_or_labels_expression, "a "},
    {Rule::script, "RETURN a AS x", Rule::atom, "a"},
    {Rule::script, "RETURN a + b AS x", Rule::add_subtract_expression, "a + b "},
    {Rule::script, "RETURN a < b AS x", Rule::comparison_operator, "<"},
    // A slice tells its bounds by its text.
    {Rule::expression, "l[1.. ]", Rule::slice_expression, "1.. "},
    {Rule::expression, "l[..2]", Rule::slice_expression, "..2"},
    {Rule::expression, "l[1 ..2]", Rule::slice_expression, "1 ..2"},
    // After a one-digit name a parameter keeps the skip that follows; after more it does not.
    {Rule::script, "RETURN $1 LIMIT 2", Rule::parameter, "$1 "},
    {Rule::script, "RETURN $12 LIMIT 2", Rule::parameter, "$12"},
    {Rule::script, "RETURN $ name", Rule::parameter, "$ name"},
    {Rule::pattern, "(a)-- (b)", Rule::relationship_pattern, "-- "},
    {Rule::pattern, "(a)--> (b)", Rule::relationship_pattern, "-->"},
    {Rule::pattern, "(a) (b)", Rule::pattern_element, "(a) "},
    {Rule::expression, "[x IN l | x]", Rule::filter_expression, "x IN l "},
    {Rule::expression, "f(x) ", Rule::function_name, "f"},
    {Rule::expression, "n.f(x)", Rule::namespace_, "n."},
    {Rule::script, "RETURN 0x1F, -1.5e3, 'a\\'b'", Rule::string_literal, "'a\\'b'"},
    {Rule::expression, "-1.5e3", Rule::number_literal, "1.5e3"},
    {Rule::expression, "a STARTS WITH -1.5e3", Rule::number_literal, "-1.5e3"},
    {Rule::expression, "TrUe", Rule::TRUE, "TrUe"},
};

// Complements the shape tests, which would still pass if a node grew or shrank by a blank. Slice
// bounds show why this is needed: "l[1..]" and "l[..1]" print identical shapes, with one
// bracket_expression under the slice, so the position of the dots in the node's text is what tells
// a lower bound from an upper one.
TEST(ExpressionGrammar, NodeSpans) {
  // Each row parses its input afresh, even where two rows use the same text, so no tree is shared
  // between checks and their order does not matter.
  for (const SpanCase& c : kSpans) {
    // Names the input for a failure in this iteration. The looked-up rule is not part of the
    // trace, so for the two rows with equal text the expected value has to identify the row.
    SCOPED_TRACE(c.text);
    // Parses from the start rule, finds a node of the wanted rule and compares its text. Input
    // left unread after a match does not spoil the check: "(a) (b)" started as a pattern stops
    // after the first element, and the row still expects "(a) " with its blank. The check is
    // non-fatal, so one run reports the mismatches of the whole table.
    EXPECT_EQ(first_text(c.start, c.text, c.rule), c.node_text);
  }
}

// Tells readers of the tree which node to look for. Reached through an expression, "any(x IN l)"
// becomes a quantifier with an ANY_KW child and a filter, as the atom table shows, so code that
// waits for any_expression would miss it. The four rules still exist as entry points, and the last
// check keeps that working: started directly, the node holds just the filter, with no keyword
// child. If the order of alternatives changed so that one of these rules came first, the loop
// would fail.
TEST(ExpressionGrammar, ShortcutFormsNeverYieldTheirOwnRules) {
  // The quantifier keywords read the same items first, so these rules never make a node.
  for (std::string_view text : {"all(x IN l)", "any(x IN l)", "none(x IN l)", "single(x IN l)"}) {
    // Names the quantifier form for the checks below, including those in the inner loop. The four
    // texts differ in the keyword alone and share the filter "x IN l". That filter is needed:
    // without it, "all(x)" reads as an ordinary function call, and the test would pass without
    // touching the quantifier path.
    SCOPED_TRACE(text);
    // Works on the tree itself rather than its printed shape, because the shape leaves out some
    // nodes, such as the bare ladder levels. A missing name there would not prove that the node
    // was absent. The result is kept in a local so that its roots stay valid through the four
    // lookups that follow.
    auto tree = parse_rule(Rule::expression, text);
    // Fatal on purpose, unlike the other checks: the inner loop dereferences the result, which
    // must not happen when it holds no value. A failed parse also has no nodes to find, so going
    // on could not prove anything about the rules. On failure the macro returns from the test
    // body, so the remaining texts and the direct-start check are skipped.
    ASSERT_TRUE(tree.has_value());
    // Tries the four rules on each text, not just the one that fits its keyword, which gives
    // sixteen lookups in total. This also rules out a text being read under a neighbour's rule,
    // for example "none(x IN l)" as any_expression.
    for (Rule rule : {Rule::all_expression, Rule::any_expression, Rule::none_expression,
                      Rule::single_expression}) {
      // An empty lookup result is the success case, as it means that the rule left no node in the
      // tree. The rule name is streamed into the message because the trace gives just the input,
      // and without it four lookups on one text would fail with the same wording. Being non-fatal,
      // the check lets the other rules be tried after a failure.
      EXPECT_FALSE(testing::first_of(tree->roots(), rule).has_value()) << rule_name(rule);
    }
  }
  // Started directly they do match.
  EXPECT_EQ(shape(Rule::any_expression, "any(x IN l)"),
            "any_expression(filter_expression(symbol=x IN expression(variable(symbol=l))))");
}

}  // namespace
}  // namespace tarn::grammar
