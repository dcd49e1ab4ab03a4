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
struct Spec {
  Rule rule;
  std::vector<Spec> children = {};
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

void flatten(const Spec& spec, std::vector<ParseNode>& nodes) {
  std::size_t index = nodes.size();
  nodes.push_back(ParseNode{spec.rule, spec.start, spec.end, 0});
  for (const Spec& child : spec.children) flatten(child, nodes);
  nodes[index].subtree_end = static_cast<std::uint32_t>(nodes.size());
}

std::string build_error(std::string_view text, const Spec& statement_child) {
  std::vector<ParseNode> nodes;
  flatten(Spec{Rule::script, {Spec{Rule::statement, {statement_child}}, Spec{Rule::EOI}}}, nodes);
  ParseTree tree(text, std::move(nodes));
  auto built = build_statements(tree);
  return built ? "built" : built.error().text();
}

Spec query_of(Spec clause) {
  return Spec{Rule::query, {Spec{Rule::regular_query, {Spec{Rule::single_query, {Spec{Rule::clause, {std::move(clause)}}}}}}}};
}
Spec returning(Spec expression_child) {
  return query_of(Spec{Rule::return_clause,
                       {Spec{Rule::projection_body,
                             {Spec{Rule::projection_items,
                                   {Spec{Rule::projection_item, {Spec{Rule::expression, {std::move(expression_child)}}}}}}}}}});
}
Spec atom_of(Spec child) {
  return Spec{Rule::property_or_labels_expression, {Spec{Rule::atom, {std::move(child)}}}};
}
const Spec kSymbol{Rule::symbol};
const Spec kVariableAtom = Spec{Rule::atom, {Spec{Rule::variable, {kSymbol}}}};
const Spec kNode{Rule::node_pattern};
const Spec kChainStep{Rule::pattern_element_chain, {Spec{Rule::relationship_pattern}, kNode}};
Spec pattern_of(Spec element_child) {
  return Spec{Rule::pattern, {Spec{Rule::pattern_part, {Spec{Rule::anonymous_pattern_part, {std::move(element_child)}}}}}};
}
Spec match_of(Spec pattern) { return query_of(Spec{Rule::match_clause, {std::move(pattern)}}); }
Spec set_of(Spec item) { return query_of(Spec{Rule::set_clause, {Spec{Rule::set_item, std::move(item.children)}}}); }
Spec remove_of(std::vector<Spec> parts) { return query_of(Spec{Rule::remove_clause, {Spec{Rule::remove_item, std::move(parts)}}}); }

struct ErrorCase {
  const char* what;
  Spec tree;
  std::string text;
};

TEST(BuildErrors, EveryStructuralErrorHasItsText) {
  const std::vector<ErrorCase> cases = {
      {"statement", kSymbol, "Unexpected rule: expected query or schema_command, found symbol"},
      {"query", Spec{Rule::query, {kSymbol}}, "Unexpected rule: expected query, found symbol"},
      {"clause", query_of(kSymbol), "Unexpected rule: expected clause, found symbol"},
      {"hint", query_of(Spec{Rule::match_clause, {pattern_of(Spec{Rule::pattern_element, {kNode}}),
                                                  Spec{Rule::hint, {Spec{Rule::USING}, kSymbol}}}}),
       "Unexpected rule: expected hint, found symbol"},
      {"match", query_of(Spec{Rule::match_clause}), "Missing required element: pattern"},
      {"create", query_of(Spec{Rule::create_clause}), "Missing required element: pattern"},
      {"merge", query_of(Spec{Rule::merge_clause}), "Missing required element: pattern"},
      {"unwind", query_of(Spec{Rule::unwind_clause, {kSymbol}}), "Missing required element: expression"},
      {"unwind variable", query_of(Spec{Rule::unwind_clause, {Spec{Rule::expression, {atom_of(Spec{Rule::variable, {kSymbol}})}}}}),
       "Missing required element: variable"},
      {"with", query_of(Spec{Rule::with_clause}), "Missing required element: projection"},
      {"return", query_of(Spec{Rule::return_clause}), "Missing required element: projection_body"},
      {"call", query_of(Spec{Rule::call_clause}), "Missing required element: procedure"},
      {"projection item", query_of(Spec{Rule::return_clause, {Spec{Rule::projection_body, {Spec{Rule::projection_items, {Spec{Rule::projection_item}}}}}}}),
       "Missing required element: expression"},
      {"order item", query_of(Spec{Rule::return_clause, {Spec{Rule::projection_body, {Spec{Rule::order_clause, {Spec{Rule::order_item}}}}}}}),
       "Missing required element: expression"},
      {"pattern form", match_of(pattern_of(kSymbol)), "Unexpected rule: expected pattern element, found symbol"},
      {"pattern part", match_of(Spec{Rule::pattern, {Spec{Rule::pattern_part}}}), "Missing required element: pattern element"},
      {"start node", match_of(pattern_of(Spec{Rule::pattern_element})), "Missing required element: start node"},
      {"relationship", match_of(pattern_of(Spec{Rule::pattern_element, {kNode, Spec{Rule::pattern_element_chain, {kNode}}}})),
       "Missing required element: relationship"},
      {"node", match_of(pattern_of(Spec{Rule::pattern_element, {kNode, Spec{Rule::pattern_element_chain, {Spec{Rule::relationship_pattern}}}}})),
       "Missing required element: node"},
      {"properties", match_of(pattern_of(Spec{Rule::pattern_element, {Spec{Rule::node_pattern, {Spec{Rule::properties, {kSymbol}}}}}})),
       "Unexpected rule: expected map or parameter, found symbol"},
      {"relationships pattern", returning(atom_of(Spec{Rule::relationships_pattern})), "Missing required element: node pattern"},
      {"set parts", set_of(Spec{Rule::set_item, {kSymbol}}), "Missing required element: set item parts"},
      {"set target", set_of(Spec{Rule::set_item, {kVariableAtom, Spec{Rule::expression, {atom_of(Spec{Rule::variable, {kSymbol}})}}}}),
       "Unexpected rule: expected property or symbol, found atom"},
      {"set property", set_of(Spec{Rule::set_item, {Spec{Rule::property_expr, {kVariableAtom}}, Spec{Rule::expression, {atom_of(Spec{Rule::variable, {kSymbol}})}}}}),
       "Unexpected rule: expected property access, found expression"},
      {"remove item", remove_of({}), "Missing required element: remove item"},
      {"remove labels", remove_of({kSymbol}), "Missing required element: labels"},
      {"remove target", remove_of({kVariableAtom}), "Unexpected rule: expected property or symbol, found atom"},
      {"remove property", remove_of({Spec{Rule::property_expr, {kVariableAtom}}}), "Unexpected rule: expected property access, found expression"},
      {"foreach variable", query_of(Spec{Rule::foreach_clause}), "Missing required element: variable"},
      {"foreach list", query_of(Spec{Rule::foreach_clause, {kSymbol}}), "Missing required element: expression"},
      {"foreach update", query_of(Spec{Rule::foreach_clause, {kSymbol, Spec{Rule::update_clause, {kSymbol}}}}),
       "Unexpected rule: expected update clause, found symbol"},
      {"expression", returning(kSymbol), "Unexpected rule: expected expression, found symbol"},
      {"not run", returning(Spec{Rule::not_expression, {Spec{Rule::NOT}}}), "Missing required element: expression"},
      {"sign run", returning(Spec{Rule::unary_expression, {Spec{Rule::MINUS}}}), "Missing required element: expression"},
      {"binary chain", returning(Spec{Rule::or_expression, {Spec{Rule::OR}}}), "Missing required element: expression"},
      {"property target", set_of(Spec{Rule::set_item, {Spec{Rule::property_expr, {Spec{Rule::property_lookup, {kSymbol}}}}, kSymbol}}),
       "Missing required element: atom"},
      {"predicate", returning(Spec{Rule::string_list_null_predicate_expression, {atom_of(Spec{Rule::variable, {kSymbol}}), Spec{Rule::predicate_expression, {kSymbol}}}}),
       "Unexpected rule: expected predicate, found symbol"},
      {"predicate operand", returning(Spec{Rule::string_list_null_predicate_expression, {atom_of(Spec{Rule::variable, {kSymbol}}), Spec{Rule::predicate_expression, {Spec{Rule::string_predicate, {Spec{Rule::CONTAINS}}}}}}}),
       "Missing required element: predicate expression"},
      {"postfix atom", returning(Spec{Rule::property_or_labels_expression, {Spec{Rule::property_lookup, {kSymbol}}}}), "Missing required element: atom"},
      {"bracket atom", returning(Spec{Rule::property_or_labels_expression, {kVariableAtom, Spec{Rule::bracket_access, {Spec{Rule::bracket_contents, {Spec{Rule::bracket_expression, {Spec{Rule::bracket_unary, {Spec{Rule::bracket_atom, {kSymbol}}}}}}}}}}}}),
       "Unexpected rule: expected bracket_atom, found symbol"},
      {"atom", returning(atom_of(kSymbol)), "Unexpected rule: expected atom, found symbol"},
      {"comprehension variable", returning(atom_of(Spec{Rule::list_comprehension})), "Missing required element: variable"},
      {"comprehension list", returning(atom_of(Spec{Rule::list_comprehension, {Spec{Rule::filter_expression, {kSymbol}}}})), "Missing required element: list"},
      {"quantifier variable", returning(atom_of(Spec{Rule::quantifier, {Spec{Rule::ALL}}})), "Missing required element: variable"},
      {"quantifier list", returning(atom_of(Spec{Rule::any_expression, {Spec{Rule::filter_expression, {kSymbol}}}})), "Missing required element: list"},
      {"pattern comprehension", returning(atom_of(Spec{Rule::pattern_comprehension})), "Missing required element: pattern"},
      {"pattern comprehension projection", returning(atom_of(Spec{Rule::pattern_comprehension, {Spec{Rule::relationships_pattern, {kNode, kChainStep}}}})),
       "Missing required element: projection"},
      {"reduce", returning(atom_of(Spec{Rule::reduce_expression, {kSymbol, kSymbol}})), "Missing required element: reduce parts"},
      {"exists", returning(atom_of(Spec{Rule::existential_subquery, {Spec{Rule::EXISTS}}})), "Missing required element: exists subquery content"},
      {"literal", returning(atom_of(Spec{Rule::literal, {kSymbol}})), "Unexpected rule: expected literal, found symbol"},
      {"boolean", returning(atom_of(Spec{Rule::literal, {Spec{Rule::boolean_literal, {kSymbol}}}})), "Unexpected rule: expected boolean, found symbol"},
      {"float", returning(atom_of(Spec{Rule::literal, {Spec{Rule::number_literal, {}, 0, 5}}})), "Missing required element: float"},
      {"integer", returning(atom_of(Spec{Rule::literal, {Spec{Rule::number_literal, {}, 6, 9}}})), "Integer overflow: 12a"},
      {"empty integer", returning(atom_of(Spec{Rule::literal, {Spec{Rule::number_literal, {}, 10, 12}}})), "Integer overflow: 0x"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(build_error("1.2.3 12a 0x", c.tree), c.text);
  }
}

TEST(BuildErrors, FirstErrorInTextOrderWins) {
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
    EXPECT_EQ(testing::statements_text(query), text);
  }
}

}  // namespace
}  // namespace tarn::ast
