// Helpers shared by the grammar tests: compact tree shapes, node texts and error texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "grammar/parser.h"

namespace tarn::grammar::testing {

// The tree as nested `rule(children)`. Leaves that carry a name or a value show their text
// (`symbol=n`, `number_literal=1`); keyword leaves show only their rule. Expression-ladder
// levels with a single child are left out, so `RETURN a` reads ... projection_item(expression(
// variable(symbol=a))). Text left after the match follows as +"rest". On a failed parse:
// "error: " and the message line.
std::string shape(Rule start, std::string_view text);

// The first node of `rule` among `nodes` and their descendants, in pre-order.
std::optional<NodeView> first_of(NodeView::ChildRange nodes, Rule rule);

// The text of the first node of `rule` in pre-order, or "<none>" / "error: ...".
std::string first_text(Rule start, std::string_view text, Rule rule);

// The six-line error text, or "<parsed>".
std::string error_text(Rule start, std::string_view text);

// The message line of the error ("expected ..."), or "<parsed>".
std::string error_message(Rule start, std::string_view text);

// True when `start` matches the whole of `text`.
bool matches_whole(Rule start, std::string_view text);

}  // namespace tarn::grammar::testing

namespace tarn::grammar::testing {

// One row of a shape table: what `shape(start, text)` must give.
struct ShapeCase {
  Rule start;
  std::string_view text;
  std::string_view shape;
};

}  // namespace tarn::grammar::testing
