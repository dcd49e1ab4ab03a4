// Debug text of patterns.
#include "ast/debug_text.h"
#include "ast/debug_writer.h"

namespace tarn::ast {
namespace {

using debug::put_optional;
using debug::put_optional_text;
using debug::put_text;
using debug::put_texts;

void put_properties(std::string& out, const Properties& properties) {
  if (const auto* parameter = std::get_if<Properties::Parameter>(&properties.value)) {
    out += "Parameter(";
    put_text(out, parameter->name);
  } else {
    out += "Map(";
    fmt_expression_map_debug(std::get<Properties::Map>(properties.value).entries, out);
  }
  out += ')';
}

void put_length(std::string& out, const RelationshipLength& length) {
  auto put_bound = [](std::string& o, std::uint32_t bound) { debug::put_unsigned(o, bound); };
  out += "RelationshipLength { min: ";
  put_optional(out, length.min, put_bound);
  out += ", max: ";
  put_optional(out, length.max, put_bound);
  out += ", min_explicit: ";
  debug::put_bool(out, length.min_explicit);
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
  return "Both";
}

}  // namespace

void fmt_node_pattern_debug(const NodePattern& node, std::string& out) {
  out += "NodePattern { variable: ";
  put_optional_text(out, node.variable);
  out += ", labels: ";
  put_texts(out, node.labels);
  out += ", properties: ";
  put_optional(out, node.properties, put_properties);
  out += " }";
}

void fmt_relationship_pattern_debug(const RelationshipPattern& relationship, std::string& out) {
  out += "RelationshipPattern { variable: ";
  put_optional_text(out, relationship.variable);
  out += ", types: ";
  put_texts(out, relationship.types);
  out += ", length: ";
  put_optional(out, relationship.length, put_length);
  out += ", properties: ";
  put_optional(out, relationship.properties, put_properties);
  out += ", direction: ";
  out += direction_name(relationship.direction);
  out += " }";
}

void fmt_pattern_chain_debug(const PatternChain& chain, std::string& out) {
  out += "PatternChain { start: ";
  fmt_node_pattern_debug(chain.start, out);
  out += ", chain: ";
  debug::put_sequence(out, chain.chain, [](std::string& o, const PatternStep& step) {
    o += '(';
    fmt_relationship_pattern_debug(step.relationship, o);
    o += ", ";
    fmt_node_pattern_debug(step.node, o);
    o += ')';
  });
  out += " }";
}

void fmt_pattern_element_debug(const PatternElement& element, std::string& out) {
  switch (element.kind()) {
    case PatternElementKind::Chain:
      out += "Chain(";
      fmt_pattern_chain_debug(std::get<PatternChain>(element.value), out);
      break;
    case PatternElementKind::ShortestPath:
      out += "ShortestPath(";
      fmt_pattern_element_debug(*std::get<ShortestPath>(element.value).element, out);
      break;
    case PatternElementKind::AllShortestPaths:
      out += "AllShortestPaths(";
      fmt_pattern_element_debug(*std::get<AllShortestPaths>(element.value).element, out);
      break;
  }
  out += ')';
}

void fmt_pattern_part_debug(const PatternPart& part, std::string& out) {
  out += "PatternPart { variable: ";
  put_optional_text(out, part.variable);
  out += ", element: ";
  fmt_pattern_element_debug(part.element, out);
  out += " }";
}

void fmt_pattern_debug(const Pattern& pattern, std::string& out) {
  out += "Pattern { parts: ";
  debug::put_sequence(out, pattern.parts, [](std::string& o, const PatternPart& part) {
    fmt_pattern_part_debug(part, o);
  });
  out += " }";
}

std::string debug_text(const Pattern& pattern) {
  std::string out;
  fmt_pattern_debug(pattern, out);
  return out;
}

std::string debug_text(const PatternChain& chain) {
  std::string out;
  fmt_pattern_chain_debug(chain, out);
  return out;
}

}  // namespace tarn::ast
