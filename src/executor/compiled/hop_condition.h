// The WHERE of one hop out of a bound node, inside an EXISTS body or a pattern comprehension
// (`EXISTS { MATCH (p)-[r:KNOWS]->(f) WHERE r.since > $y AND f.age < p.age }`), decided for
// each list entry of the start on the stored entries of the start, the relationship and the
// far node: no row, frame or value of a record made.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "executor/compiled/compiled_expression.h"
#include "graph/ids.h"
#include "graph/property_block.h"
#include "graph/property_keys.h"

namespace tarn {

class GraphStorage;
class StatementRuntime;

namespace ast {
struct Expression;
struct PatternChain;
}  // namespace ast

class HopCondition {
 public:
  // The condition `where` over the one-hop `chain`, or none unless it cannot fail
  // (plan/failure_free.h) over a start and far node and a relationship, every part of it is
  // compiled, it reads no variable but the chain's three, each only by its properties, and it
  // gives only Booleans or null (so true and truthy agree).
  // REQUIRES: `chain` and `where` outlive the condition.
  static std::unique_ptr<HopCondition> make(const ast::PatternChain& chain,
                                            const ast::Expression& where,
                                            StatementRuntime& runtime);
  HopCondition(const HopCondition&) = delete;
  HopCondition& operator=(const HopCondition&) = delete;

  // The `v.key` names the condition reads: where the row binds one, the general evaluation
  // would read it in place of the property, so the caller leaves the answer to it.
  const std::vector<std::string>& read_names() const { return read_names_; }

  // Whether it reads a property of the start node.
  bool reads_start() const;
  // Whether it reads no record's property but the far node's: then it can be decided for a
  // node once, whichever start and relationship lead to it (decide_far).
  bool reads_far_only() const;
  // Whether it reads a property of the relationship.
  bool reads_relationship() const;
  // The condition's truth for the node in slot `far` as the far node, for one that
  // reads_far_only(); none when its evaluation failed.
  std::optional<bool> decide_far(const GraphStorage& storage, Slot far) {
    return decide_without_start(storage, kNoSlot, far);
  }
  // holds() without begin_walk, for one that does not reads_start() (whose relationship is
  // read only where it reads one).
  std::optional<bool> decide_without_start(const GraphStorage& storage, Slot relationship,
                                           Slot far);
  // Reads the start's entries for the walk of the live node in slot `start`'s lists.
  void begin_walk(const GraphStorage& storage, Slot start);
  // The condition's truth for the entry to the far node in slot `far` over the relationship
  // in slot `relationship`, after begin_walk; none when its evaluation failed (the caller
  // leaves the answer to the general evaluation).
  std::optional<bool> holds(const GraphStorage& storage, Slot relationship, Slot far);

 private:
  enum class End : std::uint8_t { Start, Relationship, Far };
  struct Read {
    End end = End::Start;
    const std::string* key_name = nullptr;
    std::optional<PropertyKey> key;  // looked for again while the store has never seen it
  };
  HopCondition(CompiledExpression where) : where_(std::move(where)) {}

  CompiledExpression where_;
  std::vector<Read> reads_;
  std::vector<std::string> read_names_;
  std::vector<StoredProperty> entries_;  // by read
  // The condition decided on the entries alone, where it has that shape; empty otherwise.
  std::vector<EntryStep> program_;
};

}  // namespace tarn
