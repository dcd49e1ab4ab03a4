// Debug text of patterns.
#include "ast/debug_text.h"
#include "ast/debug_writer.h"

namespace tarn::ast {
namespace {

using debug::append_optional;
using debug::append_optional_text;
using debug::append_text;
using debug::append_texts;

// Both branches leave their parenthesis open for the shared close at the end. A map with one entry
// reads `Map({"age": Literal(Integer(3))})`. The else branch assumes a map, so a third alternative
// would make `std::get` throw.
void append_properties(std::string& out, const Properties& properties) {
  if (const auto* parameter = std::get_if<Properties::Parameter>(&properties.value)) {
    out += "Parameter(";
    append_text(out, parameter->name);
  } else {
    out += "Map(";
    append_expression_map_debug(out, std::get<Properties::Map>(properties.value).entries);
  }
  out += ')';
}

// `min_explicit` is written beside the bounds, so two lengths with equal bounds but different
// flags have different texts.
void append_length(std::string& out, const RelationshipLength& length) {
  // Adapts append_unsigned to the callback shape append_optional expects; the 32-bit bound widens
  // to 64 bits without loss.
  auto append_bound = [](std::string& o, std::uint32_t bound) { debug::append_unsigned(o, bound); };
  out += "RelationshipLength { min: ";
  append_optional(out, length.min, append_bound);
  out += ", max: ";
  append_optional(out, length.max, append_bound);
  out += ", min_explicit: ";
  debug::append_bool(out, length.min_explicit);
  out += " }";
}

constexpr std::string_view direction_name(Direction direction) {
  switch (direction) {
    case Direction::Outgoing:
      return "Outgoing";
    case Direction::Incoming:
      return "Incoming";
    case Direction::Both:
      return "Both";
  }
  // Reached only by a value outside the enumerators. Without it, such a value would run off the
  // end of a non-void function.
  return "Both";
}

}  // namespace

void append_node_pattern_debug(std::string& out, const NodePattern& node) {
  out += "NodePattern { variable: ";
  append_optional_text(out, node.variable);
  out += ", labels: ";
  append_texts(out, node.labels);
  out += ", properties: ";
  append_optional(out, node.properties, append_properties);
  out += " }";
}

// A missing length prints `length: None`, which differs from a length whose bounds are both
// missing: that one prints `Some(RelationshipLength { min: None, max: None, ...`.
void append_relationship_pattern_debug(std::string& out, const RelationshipPattern& relationship) {
  out += "RelationshipPattern { variable: ";
  append_optional_text(out, relationship.variable);
  out += ", types: ";
  append_texts(out, relationship.types);
  out += ", length: ";
  append_optional(out, relationship.length, append_length);
  out += ", properties: ";
  append_optional(out, relationship.properties, append_properties);
  out += ", direction: ";
  out += direction_name(relationship.direction);
  out += " }";
}

// The start node stands alone and each step adds one `(relationship, node)` pair, so a chain of 2
// steps prints 3 nodes. A lone node has an empty step list.
void append_pattern_chain_debug(std::string& out, const PatternChain& chain) {
  out += "PatternChain { start: ";
  append_node_pattern_debug(out, chain.start);
  out += ", chain: ";
  debug::append_sequence(out, chain.chain, [](std::string& o, const PatternStep& step) {
    o += '(';
    append_relationship_pattern_debug(o, step.relationship);
    o += ", ";
    append_node_pattern_debug(o, step.node);
    o += ')';
  });
  out += " }";
}

// The two shortest-path forms wrap another element, so the function calls itself and the inner
// kind stays visible: `ShortestPath(Chain(PatternChain { ...`. Each case opens one parenthesis,
// and the line after the switch closes it.
void append_pattern_element_debug(std::string& out, const PatternElement& element) {
  switch (element.kind()) {
    case PatternElementKind::Chain:
      out += "Chain(";
      append_pattern_chain_debug(out, std::get<PatternChain>(element.value));
      break;
    case PatternElementKind::ShortestPath:
      out += "ShortestPath(";
      append_pattern_element_debug(out, *std::get<ShortestPath>(element.value).element);
      break;
    case PatternElementKind::AllShortestPaths:
      out += "AllShortestPaths(";
      append_pattern_element_debug(out, *std::get<AllShortestPaths>(element.value).element);
      break;
  }
  out += ')';
}

// Also called directly for the pattern of a merge clause, which is a single part. Changing this
// text changes both merge clauses and whole patterns.
void append_pattern_part_debug(std::string& out, const PatternPart& part) {
  out += "PatternPart { variable: ";
  append_optional_text(out, part.variable);
  out += ", element: ";
  append_pattern_element_debug(out, part.element);
  out += " }";
}

void append_pattern_debug(std::string& out, const Pattern& pattern) {
  out += "Pattern { parts: ";
  debug::append_sequence(out, pattern.parts, [](std::string& o, const PatternPart& part) {
    append_pattern_part_debug(o, part);
  });
  out += " }";
}

std::string debug_text(const Pattern& pattern) {
  std::string out;
  append_pattern_debug(out, pattern);
  return out;
}

std::string debug_text(const PatternChain& chain) {
  std::string out;
  append_pattern_chain_debug(out, chain);
  return out;
}

}  // namespace tarn::ast
