// The body shared by WITH and RETURN: DISTINCT, items, ORDER BY, SKIP and LIMIT.
#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// projection_item <- expression (AS symbol)?
Built<ProjectionItem> build_projection_item(BuildContext& context, NodeView node) {
  // Both strings are optional beside the expression because only the expression is required.
  // `n.age AS a` yields alias a and original text n.age, while a plain `n.age` yields the text
  // with no alias.
  std::optional<Expression> expression;
  std::optional<std::string> alias;
  std::optional<std::string> original_text;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::expression) {
      // The column name when there is no alias: as written, inner spacing and comments kept.
      original_text = std::string(trim_white_space(child.text()));
      // The first failing expression ends the item, and its error goes up as it is.
      Built<Expression> built = build_expression(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      expression = std::move(*built);
    } else if (child.rule() == Rule::symbol) {
      alias = symbol_text(child.text());
    }
  }
  // A node without an expression child is reported here, so the dereference in the next statement
  // is valid.
  if (!expression) return std::unexpected(missing_element("expression"));
  return ProjectionItem{std::move(*expression), std::move(alias), std::move(original_text)};
}

// order_item <- expression (ASC | DESC)?
Built<OrderItem> build_order_item(BuildContext& context, NodeView node) {
  std::optional<Expression> expression;
  // Ascending stands unless a DESC child is seen. Each order item has its own call and its own
  // direction: `a DESC, b` sorts a descending and b ascending.
  SortDirection direction = SortDirection::Ascending;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::ASC) direction = SortDirection::Ascending;
    if (child.rule() == Rule::DESC) direction = SortDirection::Descending;
    if (child.rule() == Rule::expression) {
      Built<Expression> built = build_expression(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      expression = std::move(*built);
    }
  }
  if (!expression) return std::unexpected(missing_element("expression"));
  return OrderItem{std::move(*expression), direction};
}

// skip_clause <- SKIP expression;  limit_clause <- LIMIT expression
Built<std::optional<Expression>> build_count_clause(BuildContext& context, NodeView node) {
  std::optional<NodeView> expression = find_child_node(node, Rule::expression);
  // No expression is a success with an empty optional, not an error. The caller can therefore tell
  // "no count" from a failed build.
  if (!expression) return std::optional<Expression>();
  Built<Expression> built = build_expression(context, *expression);
  if (!built) return std::unexpected(std::move(built.error()));
  return std::optional<Expression>(std::move(*built));
}

}  // namespace

// projection_body  <- DISTINCT? projection_items order_clause? skip_clause? limit_clause?
// projection_items <- "*" ("," projection_item)* | projection_item ("," projection_item)*
// order_clause     <- ORDER BY order_item ("," order_item)*
Built<Projection> build_projection_body(BuildContext& context, NodeView node) {
  // The values go in by position, so a change to the order of Projection's fields must be matched
  // here. The start state is a plain star without DISTINCT, ordering or counts, and a part missing
  // from the parse tree keeps its start value.
  Projection projection{false,        ProjectionItems{ProjectionItems::All{}},
                        false,        std::nullopt,
                        std::nullopt, std::nullopt};
  for (NodeView child : node.children()) {
    switch (child.rule()) {
      case Rule::DISTINCT:
        projection.distinct = true;
        break;
      case Rule::projection_items: {
        ProjectionItems::Explicit items;
        for (NodeView item_node : child.children()) {
          // Only projection_item children are collected, so a star has to be found another way,
          // from the text of the node.
          if (item_node.rule() != Rule::projection_item) continue;
          Built<ProjectionItem> item = build_projection_item(context, item_node);
          if (!item) return std::unexpected(std::move(item.error()));
          items.items.push_back(std::move(*item));
        }
        // With `*` the list is empty and star is true, giving All. With `*, a AS b` the list has
        // one item and has_star is true. With `a, b` there are two items and has_star is false.
        bool star = child.text().starts_with('*');
        if (star && items.items.empty()) {
          projection.items = ProjectionItems{ProjectionItems::All{}};
          // All alone already expresses the bare star, so has_star is true only together with a
          // non-empty explicit list.
          projection.has_star = false;
        } else {
          // `*, a AS b` keeps the star beside the items: every visible column, then b.
          projection.has_star = star;
          projection.items = ProjectionItems{std::move(items)};
        }
        break;
      }
      case Rule::order_clause: {
        std::vector<OrderItem> order;
        for (NodeView item_node : child.children()) {
          if (item_node.rule() != Rule::order_item) continue;
          Built<OrderItem> item = build_order_item(context, item_node);
          if (!item) return std::unexpected(std::move(item.error()));
          order.push_back(std::move(*item));
        }
        // The list replaces the empty optional only once every item has been built, so a failed
        // item never leaves a partial ordering behind.
        projection.order_by = std::move(order);
        break;
      }
      case Rule::skip_clause:
      case Rule::limit_clause: {
        Built<std::optional<Expression>> count = build_count_clause(context, child);
        if (!count) return std::unexpected(std::move(count.error()));
        // One case serves both rules, and the reference picks the field to fill. For `SKIP 5 LIMIT
        // 10` the loop comes here twice, first with skip as the target, then with limit.
        std::optional<Expression>& target =
            child.rule() == Rule::skip_clause ? projection.skip : projection.limit;
        // This tests the inner optional, as the outer result was checked above. A clause without
        // an expression leaves its field empty.
        if (*count) target = std::move(*count);
        break;
      }
      default:
        break;
    }
  }
  return projection;
}

}  // namespace tarn::ast::detail
