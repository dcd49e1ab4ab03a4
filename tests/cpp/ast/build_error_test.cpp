// Every builder error text. The grammar yields only some of these shapes, so the rest are
// fed as hand-made parse trees: the builder must refuse them with its fixed words, never
// crash or return a partial tree.
#include <gtest/gtest.h>

#include <vector>

#include "ast/builder.h"
#include "build_helpers.h"
#include "grammar/parse_tree.h"

namespace tarn::ast {
namespace {

using grammar::ParseNode;
using grammar::ParseTree;
using grammar::Rule;

// A node of a hand-made tree; `start` and `end` index the tree's text.
struct NodeShape {
  Rule rule;
  // The empty default lets a leaf be written as just NodeShape{Rule::symbol}, and a branch as a
  // rule followed by a braced list. NodeShape is still incomplete at this point; std::vector
  // allows that for a member as long as the struct is complete before the vector's own members are
  // used.
  std::vector<NodeShape> children = {};
  // The span is half open, so the default 0, 0 covers no text. The number_literal cases set it
  // because their outcome depends on the characters covered: 0, 5 picks the first five.
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Appends the shape and its descendants in preorder, parent before children and siblings from left
// to right. A node's subtree_end is the index just past its last descendant. For a script holding
// a statement with one symbol, then EOI, the order is script 0, statement 1, symbol 2, EOI 3, and
// the subtree ends are 4, 3, 3, 4.
void flatten(const NodeShape& shape, std::vector<ParseNode>& nodes) {
  // The position is kept as an index, not a reference, because the recursive calls push to the
  // same vector and may reallocate it.
  std::size_t index = nodes.size();
  nodes.push_back(
      ParseNode{.rule = shape.rule, .start = shape.start, .end = shape.end, .subtree_end = 0});
  for (const NodeShape& child : shape.children) flatten(child, nodes);
  // The size is known only after the children have been appended, so the 0 stored above is a
  // placeholder until here. A leaf ends up with its own index plus one.
  nodes[index].subtree_end = static_cast<std::uint32_t>(nodes.size());
}

// Puts the shape under script and statement, adds the closing EOI, builds the result and returns
// the error as text. The tests therefore describe only what lies below the statement.
std::string build_error(std::string_view text, const NodeShape& statement_child) {
  std::vector<ParseNode> nodes;
  flatten(NodeShape{Rule::script,
                    {NodeShape{Rule::statement, {statement_child}}, NodeShape{Rule::EOI}}},
          nodes);
  ParseTree tree(text, std::move(nodes));
  auto built = build_statements(tree);
  // A tree that the builder accepts yields the word "built", which matches none of the expected
  // texts, so a missing refusal shows up as an ordinary mismatch and the error is not read from a
  // successful result.
  return built ? "built" : built.error().text();
}

// Supplies the levels from query down to clause, so that the builder gets as far as the given
// clause before it can object. Passing kSymbol here puts a symbol directly under the clause node,
// which is how the "clause" case is made.
NodeShape query_of(NodeShape clause) {
  return NodeShape{
      Rule::query,
      {NodeShape{Rule::regular_query,
                 {NodeShape{Rule::single_query, {NodeShape{Rule::clause, {std::move(clause)}}}}}}}};
}
// Builds a RETURN with one projection item whose expression node holds the given child. Expression
// cases go through here so that everything above the expression is well formed and the error comes
// from the child itself.
NodeShape returning(NodeShape expression_child) {
  return query_of(
      NodeShape{Rule::return_clause,
                {NodeShape{Rule::projection_body,
                           {NodeShape{Rule::projection_items,
                                      {NodeShape{Rule::projection_item,
                                                 {NodeShape{Rule::expression,
                                                            {std::move(expression_child)}}}}}}}}}});
}
// Adds the postfix level and the atom node around a child. The result can stand as an operand, or
// be given to returning to test the atom alone.
NodeShape atom_of(NodeShape child) {
  return NodeShape{Rule::property_or_labels_expression,
                   {NodeShape{Rule::atom, {std::move(child)}}}};
}
// Serves two purposes: as a name where the builder wants one, and as the misplaced node in the
// "found symbol" cases. Its empty span does not matter to the expected texts, which name the rule
// and not the characters.
const NodeShape kSymbol{Rule::symbol};
// The constants below copy the ones above them, so their order matters: namespace-scope objects in
// one source file are initialized from top to bottom.
const NodeShape kVariableAtom = NodeShape{Rule::atom, {NodeShape{Rule::variable, {kSymbol}}}};
const NodeShape kNode{Rule::node_pattern};
// A complete step, with both a relationship and a node. The case that lacks only a projection
// needs it, since the pattern must build before the missing projection can be reported.
const NodeShape kChainStep{Rule::pattern_element_chain,
                           {NodeShape{Rule::relationship_pattern}, kNode}};
// Leaves the child under anonymous_pattern_part to the caller, so the same wrapper serves a valid
// pattern_element, an empty one and a plain symbol.
NodeShape pattern_of(NodeShape element_child) {
  return NodeShape{
      Rule::pattern,
      {NodeShape{Rule::pattern_part,
                 {NodeShape{Rule::anonymous_pattern_part, {std::move(element_child)}}}}}};
}
NodeShape match_of(NodeShape pattern) {
  return query_of(NodeShape{Rule::match_clause, {std::move(pattern)}});
}
// Only the children of the argument are used; its own rule is dropped and a new set_item is made
// around them.
NodeShape set_of(NodeShape item) {
  return query_of(
      NodeShape{Rule::set_clause, {NodeShape{Rule::set_item, std::move(item.children)}}});
}
// The parts become the direct children of remove_item. An empty list gives a remove_item with no
// children, which is the "remove item" case.
NodeShape remove_of(std::vector<NodeShape> parts) {
  return query_of(NodeShape{Rule::remove_clause, {NodeShape{Rule::remove_item, std::move(parts)}}});
}

// One refusal: the label shown when it fails, the shape to place under the statement, and the
// exact text expected back.
struct ErrorCase {
  const char* what;
  NodeShape tree;
  std::string text;
};

// A misplaced node gives "Unexpected rule" with the wanted and the found rule, while an absent one
// gives "Missing required element". The words are compared exactly, so any change to a message in
// the builder has to be made here too.
TEST(BuildErrors, EveryStructuralErrorHasItsText) {
  // Neighbouring cases fix the order of checks. UNWIND with a symbol but no expression lacks its
  // expression, and with an expression but no symbol it lacks its variable. FOREACH without
  // children lacks its variable, and with only a symbol it lacks its expression. The "foreach
  // update" shape also has no list, yet the bad update clause is what gets reported. When adding a
  // case, keep the rest of the shape valid, or an earlier check may answer instead.
  const std::vector<ErrorCase> cases = {
      {"statement", kSymbol, "Unexpected rule: expected query or schema_command, found symbol"},
      {"query", NodeShape{Rule::query, {kSymbol}}, "Unexpected rule: expected query, found symbol"},
      {"clause", query_of(kSymbol), "Unexpected rule: expected clause, found symbol"},
      {"hint",
       query_of(NodeShape{Rule::match_clause,
                          {pattern_of(NodeShape{Rule::pattern_element, {kNode}}),
                           NodeShape{Rule::hint, {NodeShape{Rule::USING}, kSymbol}}}}),
       "Unexpected rule: expected hint, found symbol"},
      {"match", query_of(NodeShape{Rule::match_clause}), "Missing required element: pattern"},
      {"create", query_of(NodeShape{Rule::create_clause}), "Missing required element: pattern"},
      {"merge", query_of(NodeShape{Rule::merge_clause}), "Missing required element: pattern"},
      {"unwind", query_of(NodeShape{Rule::unwind_clause, {kSymbol}}),
       "Missing required element: expression"},
      {"unwind variable",
       query_of(NodeShape{
           Rule::unwind_clause,
           {NodeShape{Rule::expression, {atom_of(NodeShape{Rule::variable, {kSymbol}})}}}}),
       "Missing required element: variable"},
      {"with", query_of(NodeShape{Rule::with_clause}), "Missing required element: projection"},
      {"return", query_of(NodeShape{Rule::return_clause}),
       "Missing required element: projection_body"},
      {"call", query_of(NodeShape{Rule::call_clause}), "Missing required element: procedure"},
      {"projection item",
       query_of(NodeShape{
           Rule::return_clause,
           {NodeShape{Rule::projection_body,
                      {NodeShape{Rule::projection_items, {NodeShape{Rule::projection_item}}}}}}}),
       "Missing required element: expression"},
      {"order item",
       query_of(
           NodeShape{Rule::return_clause,
                     {NodeShape{Rule::projection_body,
                                {NodeShape{Rule::order_clause, {NodeShape{Rule::order_item}}}}}}}),
       "Missing required element: expression"},
      {"pattern form", match_of(pattern_of(kSymbol)),
       "Unexpected rule: expected pattern element, found symbol"},
      {"pattern part", match_of(NodeShape{Rule::pattern, {NodeShape{Rule::pattern_part}}}),
       "Missing required element: pattern element"},
      {"start node", match_of(pattern_of(NodeShape{Rule::pattern_element})),
       "Missing required element: start node"},
      {"relationship",
       match_of(pattern_of(NodeShape{Rule::pattern_element,
                                     {kNode, NodeShape{Rule::pattern_element_chain, {kNode}}}})),
       "Missing required element: relationship"},
      {"node",
       match_of(pattern_of(NodeShape{Rule::pattern_element,
                                     {kNode, NodeShape{Rule::pattern_element_chain,
                                                       {NodeShape{Rule::relationship_pattern}}}}})),
       "Missing required element: node"},
      {"properties",
       match_of(pattern_of(
           NodeShape{Rule::pattern_element,
                     {NodeShape{Rule::node_pattern, {NodeShape{Rule::properties, {kSymbol}}}}}})),
       "Unexpected rule: expected map or parameter, found symbol"},
      {"relationships pattern", returning(atom_of(NodeShape{Rule::relationships_pattern})),
       "Missing required element: node pattern"},
      {"set parts", set_of(NodeShape{Rule::set_item, {kSymbol}}),
       "Missing required element: set item parts"},
      {"set target",
       set_of(NodeShape{
           Rule::set_item,
           {kVariableAtom,
            NodeShape{Rule::expression, {atom_of(NodeShape{Rule::variable, {kSymbol}})}}}}),
       "Unexpected rule: expected property or symbol, found atom"},
      {"set property",
       set_of(NodeShape{
           Rule::set_item,
           {NodeShape{Rule::property_expr, {kVariableAtom}},
            NodeShape{Rule::expression, {atom_of(NodeShape{Rule::variable, {kSymbol}})}}}}),
       "Unexpected rule: expected property access, found expression"},
      {"remove item", remove_of({}), "Missing required element: remove item"},
      {"remove labels", remove_of({kSymbol}), "Missing required element: labels"},
      {"remove target", remove_of({kVariableAtom}),
       "Unexpected rule: expected property or symbol, found atom"},
      {"remove property", remove_of({NodeShape{Rule::property_expr, {kVariableAtom}}}),
       "Unexpected rule: expected property access, found expression"},
      {"foreach variable", query_of(NodeShape{Rule::foreach_clause}),
       "Missing required element: variable"},
      {"foreach list", query_of(NodeShape{Rule::foreach_clause, {kSymbol}}),
       "Missing required element: expression"},
      {"foreach update",
       query_of(
           NodeShape{Rule::foreach_clause, {kSymbol, NodeShape{Rule::update_clause, {kSymbol}}}}),
       "Unexpected rule: expected update clause, found symbol"},
      {"expression", returning(kSymbol), "Unexpected rule: expected expression, found symbol"},
      {"not run", returning(NodeShape{Rule::not_expression, {NodeShape{Rule::NOT}}}),
       "Missing required element: expression"},
      {"sign run", returning(NodeShape{Rule::unary_expression, {NodeShape{Rule::MINUS}}}),
       "Missing required element: expression"},
      {"binary chain", returning(NodeShape{Rule::or_expression, {NodeShape{Rule::OR}}}),
       "Missing required element: expression"},
      {"property target",
       set_of(
           NodeShape{Rule::set_item,
                     {NodeShape{Rule::property_expr, {NodeShape{Rule::property_lookup, {kSymbol}}}},
                      kSymbol}}),
       "Missing required element: atom"},
      {"predicate",
       returning(NodeShape{Rule::string_list_null_predicate_expression,
                           {atom_of(NodeShape{Rule::variable, {kSymbol}}),
                            NodeShape{Rule::predicate_expression, {kSymbol}}}}),
       "Unexpected rule: expected predicate, found symbol"},
      {"predicate operand",
       returning(NodeShape{
           Rule::string_list_null_predicate_expression,
           {atom_of(NodeShape{Rule::variable, {kSymbol}}),
            NodeShape{Rule::predicate_expression,
                      {NodeShape{Rule::string_predicate, {NodeShape{Rule::CONTAINS}}}}}}}),
       "Missing required element: predicate expression"},
      {"postfix atom",
       returning(NodeShape{Rule::property_or_labels_expression,
                           {NodeShape{Rule::property_lookup, {kSymbol}}}}),
       "Missing required element: atom"},
      {"bracket atom",
       returning(
           NodeShape{Rule::property_or_labels_expression,
                     {kVariableAtom,
                      NodeShape{Rule::bracket_access,
                                {NodeShape{Rule::bracket_contents,
                                           {NodeShape{Rule::bracket_expression,
                                                      {NodeShape{Rule::bracket_unary,
                                                                 {NodeShape{Rule::bracket_atom,
                                                                            {kSymbol}}}}}}}}}}}}),
       "Unexpected rule: expected bracket_atom, found symbol"},
      {"atom", returning(atom_of(kSymbol)), "Unexpected rule: expected atom, found symbol"},
      {"comprehension variable", returning(atom_of(NodeShape{Rule::list_comprehension})),
       "Missing required element: variable"},
      {"comprehension list",
       returning(atom_of(
           NodeShape{Rule::list_comprehension, {NodeShape{Rule::filter_expression, {kSymbol}}}})),
       "Missing required element: list"},
      {"quantifier variable",
       returning(atom_of(NodeShape{Rule::quantifier, {NodeShape{Rule::ALL}}})),
       "Missing required element: variable"},
      {"quantifier list",
       returning(atom_of(
           NodeShape{Rule::any_expression, {NodeShape{Rule::filter_expression, {kSymbol}}}})),
       "Missing required element: list"},
      {"pattern comprehension", returning(atom_of(NodeShape{Rule::pattern_comprehension})),
       "Missing required element: pattern"},
      {"pattern comprehension projection",
       returning(atom_of(NodeShape{Rule::pattern_comprehension,
                                   {NodeShape{Rule::relationships_pattern, {kNode, kChainStep}}}})),
       "Missing required element: projection"},
      {"reduce", returning(atom_of(NodeShape{Rule::reduce_expression, {kSymbol, kSymbol}})),
       "Missing required element: reduce parts"},
      {"exists",
       returning(atom_of(NodeShape{Rule::existential_subquery, {NodeShape{Rule::EXISTS}}})),
       "Missing required element: exists subquery content"},
      {"literal", returning(atom_of(NodeShape{Rule::literal, {kSymbol}})),
       "Unexpected rule: expected literal, found symbol"},
      {"boolean",
       returning(atom_of(NodeShape{Rule::literal, {NodeShape{Rule::boolean_literal, {kSymbol}}}})),
       "Unexpected rule: expected boolean, found symbol"},
      {"float",
       returning(atom_of(NodeShape{Rule::literal, {NodeShape{Rule::number_literal, {}, 0, 5}}})),
       "Missing required element: float"},
      {"integer",
       returning(atom_of(NodeShape{Rule::literal, {NodeShape{Rule::number_literal, {}, 6, 9}}})),
       "Integer overflow: 12a"},
      {"empty integer",
       returning(atom_of(NodeShape{Rule::literal, {NodeShape{Rule::number_literal, {}, 10, 12}}})),
       "Integer overflow: 0x"},
  };
  for (const ErrorCase& c : cases) {
    // The label is needed because every case fails at the same source line. EXPECT_EQ does not
    // stop the loop, so one run shows all the mismatches.
    SCOPED_TRACE(c.what);
    // The number_literal spans index this text: 0 to 5 is "1.2.3", 6 to 9 is "12a" and 10 to 12 is
    // "0x". The first is refused as a float; the other two are refused with the integer overflow
    // text, although neither is a large number. Changing this string means changing those offsets.
    EXPECT_EQ(build_error("1.2.3 12a 0x", c.tree), c.text);
  }
}

// These cases are real query text, each with more than one place that must be refused. The error
// returned has to be the leftmost one, whatever order the builder visits the parts in.
TEST(BuildErrors, FirstErrorInTextOrderWins) {
  // The repeated-digit numbers have twenty digits, beyond the nineteen of the largest signed
  // 64-bit integer, and each uses its own digit so the message shows which one was reported. In
  // the UNION case the first part is valid, the second has the refused extract and the third
  // overflows, so the second must win.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"RETURN 11111111111111111111, 22222222222222222222 LIMIT 33333333333333333333",
       "Integer overflow: 11111111111111111111"},
      {"RETURN 1 ORDER BY 22222222222222222222 SKIP 33333333333333333333",
       "Integer overflow: 22222222222222222222"},
      {"MATCH (n {a: 11111111111111111111})-[*4294967296]-() WHERE 22222222222222222222",
       "Integer overflow: 11111111111111111111"},
      {"UNWIND 11111111111111111111 AS x RETURN extract(x IN l)",
       "Integer overflow: 11111111111111111111"},
      {"RETURN 1 UNION RETURN extract(x IN l) UNION RETURN 33333333333333333333",
       "Unexpected rule: expected atom, found extract_expression"},
  };
  for (const auto& [query, text] : cases) {
    SCOPED_TRACE(query);
    // Inside tarn::ast the name testing finds tarn::ast::testing, where the build helpers live,
    // and not the googletest namespace. The helper gives back the error text when the build fails,
    // so it can be compared directly.
    EXPECT_EQ(testing::statements_text(query), text);
  }
}

}  // namespace
}  // namespace tarn::ast
