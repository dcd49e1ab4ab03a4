// Pattern builders: parts, chains, node and relationship patterns, ranges, property maps.
#include <charconv>
#include <unordered_map>

#include "ast/builder_internal.h"

namespace tarn::ast::detail {
namespace {

// Tree levels between a pattern and the expressions of its property maps.
constexpr int kPatternPropertyLevels = 4;

// The position of the range's ".." token in the query text, skipping whitespace and comments
// (a ".." inside a comment is none), or none.
std::optional<std::size_t> find_range_dots(std::string_view text, NodeView node) {
  std::size_t i = node.start();
  const std::size_t end = node.end();
  while (i < end) {
    if (text.compare(i, 2, "/*") == 0) {
      std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos || close + 2 > end) return std::nullopt;
      i = close + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < end && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (i + 1 < end && text[i] == '.' && text[i + 1] == '.') {
      return i;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// A range bound: an unsigned 32-bit number in decimal, hexadecimal ("0x") or octal ("0o").
Built<std::uint32_t> parse_range_bound(std::string_view text) {
  std::string_view digits = text;
  int base = 10;
  // std::from_chars doesn't accept a "0x" or "0o" prefix, so the prefix picks the base and is cut
  // off: "0x1F" parses as "1F" in base 16 and gives 31, "0o17" gives 15. A bare leading zero stays
  // decimal, so "010" is 10.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'o' || digits[1] == 'O')) {
    base = 8;
    digits.remove_prefix(2);
  }
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // The number must use up its whole text and fit 32 bits: 4294967295 passes, 4294967296 fails. An
  // empty text and trailing characters fail with the same error, which gets the original text,
  // prefix included, rather than the stripped digits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(integer_overflow(text));
  }
  return value;
}

}  // namespace

// range_literal <- "*" (integer_literal (".." integer_literal?)? | ".." integer_literal?)?
Built<RelationshipLength> build_range_literal(std::string_view text, NodeView node) {
  // The position of ".." tells a lower bound from an upper one, since a lone integer child looks
  // the same in "*2.." and "*..2".
  std::optional<std::size_t> dots = find_range_dots(text, node);
  RelationshipLength length;
  for (NodeView child : node.children()) {
    // With no integer child, as in "*" or "*..", the loop sets nothing and the length keeps its
    // default values.
    if (child.rule() != Rule::integer_literal) continue;
    Built<std::uint32_t> bound = parse_range_bound(child.text());
    if (!bound) return std::unexpected(std::move(bound.error()));
    // Without dots the single number fixes both ends: "*3" gives min 3 and max 3.
    if (!dots) {
      length.min = *bound;
      length.max = *bound;
      length.min_explicit = true;
    } else if (child.start() < *dots) {
      // For "*2..5" the 2 starts before the dots and becomes min, while the 5 starts after them
      // and becomes max. In "*..5" only max is set and min_explicit keeps its default, so a min
      // that was written stays distinguishable from one that wasn't.
      length.min = *bound;
      length.min_explicit = true;
    } else {
      length.max = *bound;
    }
  }
  return length;
}

// pattern <- pattern_part ("," pattern_part)*
Built<Pattern> build_pattern(BuildContext& context, NodeView node) {
  Pattern pattern;
  for (NodeView child : node.children()) {
    // Children of other rules are passed over. Parts keep their query order, and the first one
    // that fails ends the build with its error.
    if (child.rule() != Rule::pattern_part) continue;
    Built<PatternPart> part = build_pattern_part(context, child);
    if (!part) return std::unexpected(std::move(part.error()));
    pattern.parts.push_back(std::move(*part));
  }
  return pattern;
}

// pattern_part           <- (symbol "=")? anonymous_pattern_part
// anonymous_pattern_part <- shortest_path_pattern | all_shortest_paths_pattern | pattern_element
Built<PatternPart> build_pattern_part(BuildContext& context, NodeView node) {
  // Stays empty for a part without a "name =" prefix, and is handed on that way in the
  // PatternPart.
  std::optional<std::string> variable;
  std::optional<PatternElement> element;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::symbol) {
      variable = symbol_text(child.text());
    } else if (child.rule() == Rule::anonymous_pattern_part) {
      std::optional<NodeView> form = first_child(child);
      if (!form) return std::unexpected(missing_element("pattern element"));
      // The two shortest-path forms hold their pattern element one level further down, while the
      // plain form is itself the element, so it goes to build_pattern_element directly.
      switch (form->rule()) {
        case Rule::shortest_path_pattern:
        case Rule::all_shortest_paths_pattern: {
          std::optional<NodeView> inner = find_child_node(*form, Rule::pattern_element);
          if (!inner) return std::unexpected(missing_element("pattern element"));
          Built<PatternElement> built = build_pattern_element(context, *inner);
          if (!built) return std::unexpected(std::move(built.error()));
          // Both functions are built alike up to this point, and only the wrapper type records
          // which of them was written.
          if (form->rule() == Rule::shortest_path_pattern) {
            element = PatternElement{ShortestPath{std::move(*built)}};
          } else {
            element = PatternElement{AllShortestPaths{std::move(*built)}};
          }
          break;
        }
        case Rule::pattern_element: {
          Built<PatternElement> built = build_pattern_element(context, *form);
          if (!built) return std::unexpected(std::move(built.error()));
          element = std::move(*built);
          break;
        }
        default:
          return std::unexpected(unexpected_rule("pattern element", form->rule()));
      }
    }
  }
  // Reached without an element when no anonymous_pattern_part child was found, for instance if
  // only a symbol was present.
  if (!element) return std::unexpected(missing_element("pattern element"));
  return PatternPart{std::move(variable), std::move(*element)};
}

// pattern_element <- node_pattern pattern_element_chain* | "(" pattern_element ")"
Built<PatternElement> build_pattern_element(BuildContext& context, NodeView node) {
  // Parentheses around a pattern element change nothing; they are unwrapped in a loop, since
  // they nest as deep as the grammar allows and add no level to the tree.
  while (true) {
    std::optional<NodeView> inner;
    for (NodeView child : node.children()) {
      // A node_pattern child marks the unparenthesized form, which ends the unwrapping. For
      // "((a))" the outer element holds a pattern_element, so one round steps inward, and the next
      // finds the node "(a)" and stops.
      if (child.rule() == Rule::node_pattern) break;
      if (child.rule() == Rule::pattern_element) {
        inner = child;
        break;
      }
    }
    if (!inner) break;
    // From here on node is the innermost element, and the second pass over its children reads the
    // actual chain.
    node = *inner;
  }
  std::optional<NodePattern> start;
  std::vector<PatternStep> chain;
  for (NodeView child : node.children()) {
    // Only the first node_pattern becomes the start. Later nodes of the path arrive inside
    // pattern_element_chain children: "(a)-->(b)<--(c)" gives start a and two steps, and "(a)"
    // alone gives an empty chain.
    if (child.rule() == Rule::node_pattern && !start) {
      Built<NodePattern> built = build_node_pattern(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      start = std::move(*built);
    } else if (child.rule() == Rule::pattern_element_chain) {
      Built<PatternStep> step = build_chain_step(context, child);
      if (!step) return std::unexpected(std::move(step.error()));
      chain.push_back(std::move(*step));
    }
  }
  if (!start) return std::unexpected(missing_element("start node"));
  return PatternElement{PatternChain{std::move(*start), std::move(chain)}};
}

// pattern_element_chain <- relationship_pattern node_pattern
Built<PatternStep> build_chain_step(BuildContext& context, NodeView node) {
  // Both halves are held as optionals until the children have been walked, because a step can't be
  // formed unless its relationship and its target node are both present.
  std::optional<RelationshipPattern> relationship;
  std::optional<NodePattern> target;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::relationship_pattern) {
      Built<RelationshipPattern> built = build_relationship_pattern(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      relationship = std::move(*built);
    } else if (child.rule() == Rule::node_pattern) {
      Built<NodePattern> built = build_node_pattern(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      target = std::move(*built);
    }
  }
  if (!relationship) return std::unexpected(missing_element("relationship"));
  if (!target) return std::unexpected(missing_element("node"));
  return PatternStep{std::move(*relationship), std::move(*target)};
}

// relationship_pattern <- left_arrow_head? dash rel_detail? dash right_arrow_head?
// rel_detail           <- "[" symbol? rel_types? range_literal? properties? "]"
// rel_types            <- ":" rel_type_name ("|" ":"? rel_type_name)*
Built<RelationshipPattern> build_relationship_pattern(BuildContext& context, NodeView node) {
  RelationshipPattern relationship;
  bool left = false;
  bool right = false;
  for (NodeView child : node.children()) {
    // The arrow heads are siblings of rel_detail, so they are noted before the test below skips
    // every child other than the bracketed detail.
    if (child.rule() == Rule::left_arrow_head) left = true;
    if (child.rule() == Rule::right_arrow_head) right = true;
    if (child.rule() != Rule::rel_detail) continue;
    for (NodeView detail : child.children()) {
      switch (detail.rule()) {
        case Rule::symbol:
          relationship.variable = symbol_text(detail.text());
          break;
        case Rule::rel_types:
          // Starting from an empty list means one rel_types group supplies the whole set of types.
          // Both "|" and "|:" separators come out the same, as only rel_type_name children are
          // read.
          relationship.types.clear();
          for (NodeView type : detail.children()) {
            if (type.rule() != Rule::rel_type_name) continue;
            if (std::optional<NodeView> name = find_child_node(type, Rule::symbol)) {
              relationship.types.push_back(symbol_text(name->text()));
            }
          }
          break;
        case Rule::range_literal: {
          // The range builder needs the full query text, not the detail's own text, because it
          // indexes with node offsets. The length is assigned only when a range was written, so
          // "[r]" leaves it at its default.
          Built<RelationshipLength> length = build_range_literal(context.text, detail);
          if (!length) return std::unexpected(std::move(length.error()));
          relationship.length = *length;
          break;
        }
        case Rule::properties: {
          Built<Properties> properties = build_properties(context, detail);
          if (!properties) return std::unexpected(std::move(properties.error()));
          relationship.properties = std::move(*properties);
          break;
        }
        default:
          break;
      }
    }
  }
  // Equal flags mean no single direction: "--" has no head and "<-->" has two, and both become
  // Both. Otherwise one head decides, "<--" giving Incoming and "-->" giving Outgoing.
  relationship.direction = left == right ? Direction::Both
                           : left        ? Direction::Incoming
                                         : Direction::Outgoing;
  return relationship;
}

// node_pattern <- "(" symbol? node_labels? properties? ")"
Built<NodePattern> build_node_pattern(BuildContext& context, NodeView node) {
  // Every part of a node is optional, so "()" returns this default pattern without an error. Only
  // the property map or parameter can make the build fail.
  NodePattern pattern;
  for (NodeView child : node.children()) {
    if (child.rule() == Rule::symbol) {
      pattern.variable = symbol_text(child.text());
    } else if (child.rule() == Rule::node_labels) {
      pattern.labels = build_node_labels(child);
    } else if (child.rule() == Rule::properties) {
      Built<Properties> properties = build_properties(context, child);
      if (!properties) return std::unexpected(std::move(properties.error()));
      pattern.properties = std::move(*properties);
    }
  }
  return pattern;
}

// node_labels <- node_label+;  node_label <- ":" symbol
std::vector<std::string> build_node_labels(NodeView node) {
  // Labels keep their written order and repeats are not removed. A node_label without a symbol
  // adds nothing, so the function has no error to return. Label checks after an expression are
  // read through this function too.
  std::vector<std::string> labels;
  for (NodeView label : node.children()) {
    if (label.rule() != Rule::node_label) continue;
    if (std::optional<NodeView> name = find_child_node(label, Rule::symbol)) {
      labels.push_back(symbol_text(name->text()));
    }
  }
  return labels;
}

// properties <- map_literal | parameter
Built<Properties> build_properties(BuildContext& context, NodeView node) {
  std::optional<NodeView> child = first_child(node);
  if (!child) return std::unexpected(missing_element("map or parameter"));
  // A parameter holds no nested expressions, so it returns before any depth is charged.
  if (child->rule() == Rule::parameter)
    return Properties{Properties::Parameter{parameter_name(*child)}};
  if (child->rule() != Rule::map_literal) {
    return std::unexpected(unexpected_rule("map or parameter", child->rule()));
  }
  // The scope must stay alive while build_map_literal runs, so that the values are counted at the
  // depth they have under the pattern. The check comes first, which stops an overly deep map
  // before the recursion into its expressions.
  DepthScope scope(context, kPatternPropertyLevels);
  if (scope.too_deep()) return std::unexpected(too_deep(context, node));
  Built<ExpressionMap> map = build_map_literal(context, *child);
  if (!map) return std::unexpected(std::move(map.error()));
  return Properties{Properties::Map{std::move(*map)}};
}

// map_literal <- "{" (map_entry ("," map_entry)*)? "}"
// map_entry   <- property_key_name ":" expression
Built<ExpressionMap> build_map_literal(BuildContext& context, NodeView node) {
  // keys and values run in parallel: the entry at one index in either belongs to the same index in
  // the other, and no key occurs twice.
  std::vector<std::string> keys;
  std::vector<std::optional<Expression>> values;
  // The keys of a short map are searched in turn; a long one's are found by hash, the table
  // made once the map grows past the short.
  constexpr std::size_t kKeysSearchedInTurn = 8;
  std::unordered_map<std::string, std::size_t> position_of;
  auto position = [&](const std::string& name) -> std::optional<std::size_t> {
    // The choice depends on the keys stored so far. The ninth distinct key is still looked up by
    // scanning eight, and the next lookup finds nine stored keys and switches to the table.
    if (keys.size() <= kKeysSearchedInTurn) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == name) return i;
      }
      return std::nullopt;
    }
    // The table is filled from all stored keys at the first lookup past the limit. An empty table
    // therefore means it hasn't been made yet, which the insertion below relies on too.
    if (position_of.empty()) {
      for (std::size_t i = 0; i < keys.size(); ++i) position_of.emplace(keys[i], i);
    }
    auto found = position_of.find(name);
    if (found == position_of.end()) return std::nullopt;
    return found->second;
  };
  for (NodeView entry : node.children()) {
    if (entry.rule() != Rule::map_entry) continue;
    std::optional<NodeView> key = find_child_node(entry, Rule::property_key_name);
    std::optional<NodeView> value = find_child_node(entry, Rule::expression);
    if (!key || !value) return std::unexpected(missing_element("map entry"));
    // The value is built before its key is looked up, so an error in a value is reported even if a
    // later entry with the same key would have replaced it.
    Built<Expression> built = build_expression(context, *value);
    if (!built) return std::unexpected(std::move(built.error()));
    std::string name = symbol_text(trim_white_space(key->text()));
    // A repeated key keeps its first place and takes the last value.
    if (std::optional<std::size_t> known = position(name)) {
      // For "{a: 1, b: 2, a: 3}" the third entry finds a at index 0 and overwrites 1 with 3,
      // giving a: 3, b: 2.
      values[*known] = std::move(*built);
      continue;
    }
    // Once the table exists, each new key must enter it too, or a later repeat would be missed.
    // This happens before the push, while keys.size() is still the new key's index and name hasn't
    // been moved away.
    if (!position_of.empty()) position_of.emplace(name, keys.size());
    keys.push_back(std::move(name));
    values.emplace_back(std::move(*built));
  }
  ExpressionMap map;
  // Repeats were merged above, so the keys handed to append_unique are already distinct. Both
  // vectors are emptied by moves here and must not be read afterwards.
  for (std::size_t i = 0; i < keys.size(); ++i)
    map.append_unique(std::move(keys[i]), std::move(*values[i]));
  return map;
}

// parameter <- "$" (symbol | digit+)
std::string parameter_name(NodeView node) {
  // Read from the symbol itself, so a comment after "$" never becomes part of the name.
  if (std::optional<NodeView> name = find_child_node(node, Rule::symbol))
    return symbol_text(name->text());
  // The digit form has no symbol child, so the name is cut from the node's text: "$1" gives "1".
  std::string_view text = node.text();
  if (text.starts_with('$')) text.remove_prefix(1);
  return std::string(trim_white_space(text));
}

// relationships_pattern <- node_pattern pattern_element_chain+
Built<Pattern> build_relationships_pattern(BuildContext& context, NodeView node) {
  std::optional<NodePattern> start;
  std::vector<PatternStep> chain;
  for (NodeView child : node.children()) {
    if (!start) {
      // The first child has to be the start node. If it is anything else the loop ends at once and
      // the missing-node error below is returned.
      if (child.rule() != Rule::node_pattern) break;
      Built<NodePattern> built = build_node_pattern(context, child);
      if (!built) return std::unexpected(std::move(built.error()));
      start = std::move(*built);
    } else if (child.rule() == Rule::pattern_element_chain) {
      Built<PatternStep> step = build_chain_step(context, child);
      if (!step) return std::unexpected(std::move(step.error()));
      chain.push_back(std::move(*step));
    }
  }
  if (!start) return std::unexpected(missing_element("node pattern"));
  // The path is wrapped as a pattern with one unnamed part, the same shape that build_pattern
  // gives for a single plain path.
  Pattern pattern;
  pattern.parts.push_back(
      PatternPart{std::nullopt, PatternElement{PatternChain{std::move(*start), std::move(chain)}}});
  return pattern;
}

}  // namespace tarn::ast::detail
