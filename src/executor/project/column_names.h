// How projected items name their columns, and the rendering of an expression that names an item
// when neither an alias nor its source text is known.
#pragma once

#include <string>
#include <vector>

namespace tarn::ast {
struct Expression;
struct ProjectionItem;
class ExpressionMap;
}  // namespace tarn::ast

namespace tarn {

// The item's alias; else its source text as written; else `expression_to_text`.
std::string projection_item_name(const ast::ProjectionItem& item);

// One name per item, in item order; two items with one name give that name twice.
std::vector<std::string> projection_column_names(const std::vector<ast::ProjectionItem>& items);

// Never fails. Binary operands are parenthesised only when their operator binds more loosely
// than the parent's, so `1 - (2 - 3)` renders as "1 - 2 - 3" unless a Parenthesized node keeps
// the brackets.
std::string expression_to_text(const ast::Expression& expression);

// "key: <value text>" for each entry, in entry order.
std::vector<std::string> map_entry_texts(const ast::ExpressionMap& entries);

}  // namespace tarn
