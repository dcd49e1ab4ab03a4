// What a shortestPath or allShortestPaths part may walk along: its relationship pattern's
// direction, types, length bounds and property map, as the store's path searches take them.
#pragma once

#include <optional>
#include <unordered_map>

#include "executor/match/pattern_tests.h"
#include "executor/runtime/frame.h"
#include "graph/path_search.h"
#include "result/error.h"

namespace tarn {

class StatementRuntime;

namespace ast {
struct RelationshipPattern;
}  // namespace ast

class ShortestPathRule {
 public:
  ShortestPathRule(StatementRuntime& runtime, const ast::RelationshipPattern& pattern,
                   const Frame& frame);
  ShortestPathRule(const ShortestPathRule&) = delete;  // the rule's test points at it
  ShortestPathRule& operator=(const ShortestPathRule&) = delete;

  const PathRule& rule() const { return rule_; }
  // The first error a property expression gave in the searches so far; from then on no
  // relationship is admitted, so the search that met it ends soon.
  std::optional<QueryError>& error() { return error_; }

 private:
  bool admits(RelationshipId id);

  RelationshipTest test_;
  // Each relationship's answer, kept so that it stays the same while the searches run (the
  // searches ask again) and is worked out once.
  std::unordered_map<RelationshipId, bool> admitted_;
  std::optional<QueryError> error_;
  PathRule rule_;
};

}  // namespace tarn
