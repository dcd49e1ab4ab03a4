// Helpers shared by the grammar tests.
#include "grammar_test_util.h"

namespace tarn::grammar::testing {
namespace {

// Turns parse results into short strings that a test can compare in one assertion. Each public
// helper that takes a start rule parses its text afresh with parse_rule, so calls share no state.
// shape walks the tree through append_shape, where the two rule lists decide which levels vanish
// and which leaves show text; first_text searches the tree with first_of instead. On a failed
// parse last_line cuts the error down to its message, while error_text returns it in full.
bool is_pass_through_level(Rule rule) {
  switch (rule) {
    case Rule::or_expression:
    case Rule::xor_expression:
    case Rule::and_expression:
    case Rule::not_expression:
    case Rule::comparison_expression:
    case Rule::in_expression:
    case Rule::add_subtract_expression:
    case Rule::multiply_divide_expression:
    case Rule::power_expression:
    case Rule::unary_expression:
    case Rule::string_list_null_predicate_expression:
    case Rule::property_or_labels_expression:
    case Rule::atom:
      return true;
    default:
      return false;
  }
}

bool shows_text(Rule rule) {
  switch (rule) {
    case Rule::symbol:
    case Rule::number_literal:
    case Rule::integer_literal:
    case Rule::string_literal:
    case Rule::null_literal:
    case Rule::parameter:
    case Rule::comparison_operator:
      return true;
    default:
      return false;
  }
}

void append_shape(NodeView node, std::string& out) {
  // The child count matters: a `not_expression` over a lone variable vanishes, but with a NOT
  // child as well it has two children and stays, so operators remain visible.
  if (is_pass_through_level(node.rule()) && node.child_count() == 1) {
    append_shape(node.child(0), out);
    return;
  }
  out += rule_name(node.rule());
  if (node.children().empty()) {
    if (shows_text(node.rule())) {
      out += '=';
      out += node.text();
    }
    return;
  }
  out += '(';
  bool first = true;
  for (NodeView child : node.children()) {
    if (!first) out += ' ';
    first = false;
    append_shape(child, out);
  }
  out += ')';
}

std::string last_line(const std::string& text) {
  std::size_t newline = text.rfind('\n');
  std::string line = newline == std::string::npos ? text : text.substr(newline + 1);
  // Drops everything through the first "= ", so "  = call limit reached" becomes "call limit
  // reached"; a line without it comes back whole.
  std::size_t equals = line.find("= ");
  return equals == std::string::npos ? line : line.substr(equals + 2);
}

}  // namespace

std::string shape(Rule start, std::string_view text) {
  auto tree = parse_rule(start, text);
  if (!tree) return "error: " + last_line(tree.error().text());
  std::string out;
  // Stays 0 when the parse yields no nodes, so a silent rule reports its entire text as the rest.
  std::uint32_t end = 0;
  for (NodeView root : tree->roots()) {
    if (!out.empty()) out += ' ';
    append_shape(root, out);
    end = root.end();
  }
  if (end < text.size()) out += " +\"" + std::string(text.substr(end)) + "\"";
  return out;
}

std::optional<NodeView> first_of(NodeView::ChildRange nodes, Rule rule) {
  for (NodeView node : nodes) {
    if (node.rule() == rule) return node;
    if (std::optional<NodeView> inside = first_of(node.children(), rule)) return inside;
  }
  return std::nullopt;
}

std::string first_text(Rule start, std::string_view text, Rule rule) {
  auto tree = parse_rule(start, text);
  if (!tree) return "error: " + last_line(tree.error().text());
  std::optional<NodeView> found = first_of(tree->roots(), rule);
  // Copied into a string of its own because the tree ends with this call.
  return found ? std::string(found->text()) : "<none>";
}

std::string error_text(Rule start, std::string_view text) {
  auto tree = parse_rule(start, text);
  if (tree) return "<parsed>";
  return tree.error().text();
}

std::string error_message(Rule start, std::string_view text) {
  auto tree = parse_rule(start, text);
  if (tree) return "<parsed>";
  return last_line(tree.error().text());
}

bool matches_whole(Rule start, std::string_view text) {
  auto tree = parse_rule(start, text);
  if (!tree) return false;
  auto roots = tree->roots();
  // A successful parse can leave no nodes, as silent rules do. That counts as no match here, and
  // begin() may only be dereferenced when a root exists.
  if (roots.empty()) return false;
  return (*roots.begin()).end() == text.size();
}

}  // namespace tarn::grammar::testing
