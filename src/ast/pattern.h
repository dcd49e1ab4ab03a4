// Pattern types of the syntax tree: the node and relationship chains of MATCH, CREATE, MERGE,
// pattern predicates and pattern comprehensions. A pattern holds expressions only in its
// property maps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast/box.h"
#include "ast/expression_map.h"

namespace tarn::ast {

// The property map or parameter of a node or relationship pattern.
struct Properties {
  struct Parameter {
    std::string name;  // without the leading "$"
  };
  struct Map {
    ExpressionMap entries;
  };
  std::variant<Parameter, Map> value;
};

struct NodePattern {
  std::optional<std::string> variable;  // unescaped
  std::vector<std::string> labels;      // raw: backticks kept, repeats kept
  std::optional<Properties> properties;
};

enum class Direction {
  Outgoing,  // -->
  Incoming,  // <--
  Both,      // -- and <-->
};

// The `*` range of a variable-length relationship.
struct RelationshipLength {
  std::optional<std::uint32_t> min;
  std::optional<std::uint32_t> max;  // absent: no upper limit
  bool min_explicit = false;         // a lower bound was written
};

struct RelationshipPattern {
  std::optional<std::string> variable;       // raw
  std::vector<std::string> types;            // raw; empty means any type
  std::optional<RelationshipLength> length;  // absent: exactly one relationship
  std::optional<Properties> properties;
  Direction direction = Direction::Both;
};

// One step of a chain: the relationship and the node it leads to. Prints as a pair.
struct PatternStep {
  RelationshipPattern relationship;
  NodePattern node;
};

struct PatternChain {
  NodePattern start;
  std::vector<PatternStep> chain;  // empty for a single node
};

struct PatternElement;

struct ShortestPath {
  Box<PatternElement> element;
};

struct AllShortestPaths {
  Box<PatternElement> element;
};

enum class PatternElementKind { Chain, ShortestPath, AllShortestPaths };

// The shape of one pattern part. The shortest-path forms hold a Chain when built from text.
struct PatternElement {
  std::variant<PatternChain, ShortestPath, AllShortestPaths> value;

  PatternElementKind kind() const { return static_cast<PatternElementKind>(value.index()); }
  // The chain inside any number of shortest-path wrappers.
  const PatternChain& innermost_chain() const;
};

struct PatternPart {
  std::optional<std::string> variable;  // the path variable of `p = ...`, unescaped
  PatternElement element;
};

struct Pattern {
  std::vector<PatternPart> parts;  // at least one when built from query text
};

// The variables a pattern declares, in text order, repeats kept: per part its path variable,
// the start node's, then each step's relationship and node variable. Absent ones add nothing.
std::vector<std::string> collect_pattern_variables(const Pattern& pattern);

// Deep copies; nothing is shared with the source.
std::vector<PatternPart> clone_pattern_parts(const std::vector<PatternPart>& parts);

}  // namespace tarn::ast
