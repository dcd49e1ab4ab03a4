// Counting the matches of a one-hop MATCH by walking each start node's relationships in place,
// with no matcher state, no row and no neighbour list per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "graph/ids.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct MatchClause;
}

// Receives each start node with passing matches, and their number.
class StartCounts {
 public:
  virtual void add(NodeId node, Slot slot, std::uint64_t passed) = 0;

 protected:
  ~StartCounts() = default;
};

// StartCounts calling `add` (a lambda), so a caller needs no class of its own.
template <class Add>
class StartCountsTo final : public StartCounts {
 public:
  explicit StartCountsTo(Add add) : add_(std::move(add)) {}
  void add(NodeId node, Slot slot, std::uint64_t passed) override { add_(node, slot, passed); }

 private:
  Add add_;
};

// Receives the far end of each passing match, one call per match, in match order.
class FarEnds {
 public:
  virtual void add(Slot far) = 0;

 protected:
  ~FarEnds() = default;
};

// FarEnds calling `add` (a lambda).
template <class Add>
class FarEndsTo final : public FarEnds {
 public:
  explicit FarEndsTo(Add add) : add_(std::move(add)) {}
  void add(Slot far) override { add_(far); }

 private:
  Add add_;
};

// The number of matches of `match` that pass its WHERE, or the WHERE's first error, when the
// pattern is one chain `(a:L...)-[r:T|...]-(b:L...)` (any direction) with labels and types
// only, none of its variables bound before nor repeated, and the WHERE (if any) is a record
// predicate of `r` in the compiled form (leaves of `r.key` against constants joined by AND, OR,
// XOR and NOT), decided on the relationship's stored cell. None when the shape does not fit: the
// caller matches as usual. With `per_start`, each start node with passing
// matches is handed over with their number, in the order the matcher takes start nodes, as the walk
// finds them (so some may be handed over before an error). With `per_far`, so is the far end of
// each passing match, in the matcher's order.
std::optional<Result<std::size_t>> count_one_hop(StatementRuntime& runtime,
                                                 const ast::MatchClause& match,
                                                 StartCounts* per_start = nullptr,
                                                 FarEnds* per_far = nullptr);

}  // namespace tarn
