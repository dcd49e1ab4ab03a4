// SET, REMOVE and FOREACH: the items of SET (also of MERGE's ON CREATE and ON MATCH), the items
// of REMOVE, and FOREACH with its nested update clauses.
#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// Tree levels a FOREACH puts between itself and the clauses nested in it.
constexpr int kForeachLevels = 2;

// True when the text between a SET variable and its value holds "+=" outside comments.
bool is_merge_operator(std::string_view between) {
  std::size_t i = 0;
  while (i < between.size()) {
    // compare shortens its range at the end of the text, so looking two characters ahead is valid
    // on the last character too.
    if (between.compare(i, 2, "/*") == 0) {
      std::size_t close = between.find("*/", i + 2);
      if (close == std::string_view::npos) return false;
      i = close + 2;
    } else if (between.compare(i, 2, "//") == 0) {
      while (i < between.size() && between[i] != '\n' && between[i] != '\r') ++i;
    } else if (between[i] == '+') {
      // The plus sign alone settles it, since the grammar allows just "=" or "+=" between a
      // variable and its value.
      return true;
    } else {
      ++i;
    }
  }
  return false;
}

// The object and key of a built property target; refused when it is no property access.
Built<PropertyAccess> as_property_access(Built<Expression> built) {
  // Taking the whole result by value lets callers pass build_expression's return straight in, and
  // a failed build goes through with its own error.
  if (!built) return std::unexpected(std::move(built.error()));
  // The pointer refers into `built`, which lives until the function returns, so the access can be
  // moved out below.
  PropertyAccess* access = built->as<PropertyAccess>();
  if (!access) return std::unexpected(unexpected_word("property access", "expression"));
  return std::move(*access);
}

// set_item <- property_expr "=" expression | symbol "=" expression | symbol "+=" expression
//           | symbol node_labels
Built<SetItem> build_set_item(BuildContext& context, std::string_view text, NodeView node) {
  std::vector<NodeView> parts = child_list(node);
  // Every form has at least two parts, so parts[0] and parts[1] can be read freely from here on.
  if (parts.size() < 2) return std::unexpected(missing_element("set item parts"));
  if (parts[0].rule() == Rule::property_expr) {
    // The target is built before the value, so when both are faulty the error of the target is the
    // one reported.
    Built<PropertyAccess> target = as_property_access(build_expression(context, parts[0]));
    if (!target) return std::unexpected(std::move(target.error()));
    Built<Expression> value = build_expression(context, parts[1]);
    if (!value) return std::unexpected(std::move(value.error()));
    // The access is taken apart: `n.age = 3` becomes the object n, the key age and the value 3.
    return SetItem{
        SetItem::Property{std::move(*target->object), std::move(target->key), std::move(*value)}};
  }
  if (parts[0].rule() != Rule::symbol) {
    return std::unexpected(unexpected_rule("property or symbol", parts[0].rule()));
  }
  std::string variable = symbol_text(parts[0].text());
  // Labels are handled before the value is built, because this form has neither an operator nor an
  // expression.
  if (parts[1].rule() == Rule::node_labels) {
    return SetItem{SetItem::Labels{std::move(variable), build_node_labels(parts[1])}};
  }
  Built<Expression> value = build_expression(context, parts[1]);
  if (!value) return std::unexpected(std::move(value.error()));
  // The operator is read from the source between the two nodes. In `SET n += m` the variable ends
  // at 5 and the value starts at 9, so four characters are cut out, " += ". Node offsets count
  // from the start of the whole text, so `text` must be that text and not the item's own.
  std::string_view between = text.substr(parts[0].end(), parts[1].start() - parts[0].end());
  if (is_merge_operator(between)) {
    return SetItem{SetItem::MergeProperties{std::move(variable), std::move(*value)}};
  }
  return SetItem{SetItem::AllProperties{std::move(variable), std::move(*value)}};
}

// remove_item <- property_expr | symbol node_labels
Built<RemoveItem> build_remove_item(BuildContext& context, NodeView node) {
  std::vector<NodeView> parts = child_list(node);
  if (parts.empty()) return std::unexpected(missing_element("remove item"));
  if (parts[0].rule() == Rule::property_expr) {
    Built<PropertyAccess> target = as_property_access(build_expression(context, parts[0]));
    if (!target) return std::unexpected(std::move(target.error()));
    return RemoveItem{RemoveItem::Property{std::move(*target->object), std::move(target->key)}};
  }
  if (parts[0].rule() != Rule::symbol) {
    return std::unexpected(unexpected_rule("property or symbol", parts[0].rule()));
  }
  // The count is checked only in the label form, since a property target is complete with a single
  // part.
  if (parts.size() < 2 || parts[1].rule() != Rule::node_labels) {
    return std::unexpected(missing_element("labels"));
  }
  return RemoveItem{RemoveItem::Labels{symbol_text(parts[0].text()), build_node_labels(parts[1])}};
}

// update_clause <- create_clause | merge_clause | set_clause | delete_clause | remove_clause
//                | foreach_clause
Built<ForeachUpdate> build_update_clause(BuildContext& context, NodeView node) {
  std::optional<NodeView> child = first_child(node);
  if (!child) return std::unexpected(missing_element("update clause"));
  // These are the builders build_single_query uses, with the results wrapped as ForeachUpdate
  // instead of Clause. Clauses that read or project, such as match_clause or return_clause, end in
  // the default case and are refused.
  switch (child->rule()) {
    case Rule::create_clause: {
      Built<CreateClause> built = build_create_clause(context, *child);
      if (!built) return std::unexpected(std::move(built.error()));
      return ForeachUpdate{std::move(*built)};
    }
    case Rule::merge_clause: {
      Built<MergeClause> built = build_merge_clause(context, *child);
      if (!built) return std::unexpected(std::move(built.error()));
      return ForeachUpdate{std::move(*built)};
    }
    case Rule::set_clause: {
      Built<std::vector<SetItem>> built = build_set_items(context, *child);
      if (!built) return std::unexpected(std::move(built.error()));
      return ForeachUpdate{SetClause{std::move(*built)}};
    }
    case Rule::delete_clause: {
      Built<DeleteClause> built = build_delete_clause(context, *child);
      if (!built) return std::unexpected(std::move(built.error()));
      return ForeachUpdate{std::move(*built)};
    }
    case Rule::remove_clause: {
      Built<std::vector<RemoveItem>> built = build_remove_items(context, *child);
      if (!built) return std::unexpected(std::move(built.error()));
      return ForeachUpdate{RemoveClause{std::move(*built)}};
    }
    case Rule::foreach_clause: {
      // Nesting comes back to build_foreach_clause, which counts its own levels, so the depth
      // limit also bounds this recursion.
      Built<ForeachClause> built = build_foreach_clause(context, *child);
      if (!built) return std::unexpected(std::move(built.error()));
      return ForeachUpdate{std::move(*built)};
    }
    default:
      return std::unexpected(unexpected_rule("update clause", child->rule()));
  }
}

}  // namespace

// set_clause <- SET set_item ("," set_item)*
Built<std::vector<SetItem>> build_set_items(BuildContext& context, NodeView node) {
  std::vector<SetItem> items;
  for (NodeView child : node.children()) {
    if (child.rule() != Rule::set_item) continue;
    // The whole query text is passed along with the node, because the operator lies outside both
    // child nodes.
    Built<SetItem> item = build_set_item(context, context.text, child);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

// remove_clause <- REMOVE remove_item ("," remove_item)*
Built<std::vector<RemoveItem>> build_remove_items(BuildContext& context, NodeView node) {
  std::vector<RemoveItem> items;
  for (NodeView child : node.children()) {
    if (child.rule() != Rule::remove_item) continue;
    Built<RemoveItem> item = build_remove_item(context, child);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

// foreach_clause <- FOREACH "(" symbol IN expression "|" update_clause+ ")"
Built<ForeachClause> build_foreach_clause(BuildContext& context, NodeView node) {
  // The scope must stay a named local: it keeps the levels counted while all children are built
  // and removes them on every return. Three FOREACH clauses inside one another, starting from
  // depth 0, reach 2, 4 and 6.
  DepthScope scope(context, kForeachLevels);
  // The check comes before any child is built, so a refusal stops the recursion at this node. A
  // depth equal to the limit still passes.
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  std::optional<std::string> variable;
  std::optional<Expression> list;
  std::vector<ForeachUpdate> clauses;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::symbol) {
      // The first symbol is kept, and a later one would not replace it.
      if (!variable) variable = symbol_text(child.text());
    } else if (child.rule() == Rule::expression) {
      Built<Expression> built = build_expression(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      list = std::move(*built);
    } else if (child.rule() == Rule::update_clause) {
      Built<ForeachUpdate> update = build_update_clause(context, child);
      if (!update) return std::unexpected(std::move(update.error()));
      clauses.push_back(std::move(*update));
    }
  }
  // Children are recognised by rule and not by position, so what is required can be checked only
  // after the loop. The clause list has no check of its own, as the grammar asks for at least one
  // update_clause.
  if (!variable) return std::unexpected(missing_element("variable"));
  if (!list) return std::unexpected(missing_element("expression"));
  return ForeachClause{std::move(*variable), std::move(*list), std::move(clauses)};
}

}  // namespace tarn::ast::detail
