// Statement-level lookups.
#include "ast/statement.h"

namespace tarn::ast {

// Reaches match payloads by variant index, because MatchClause occurs twice and std::get by type
// would not compile. Procedure names go through the same qualified_name as function names.
const MatchClause* Clause::match() const {
  switch (kind()) {
    case ClauseKind::Match:
      return &std::get<static_cast<std::size_t>(ClauseKind::Match)>(value);
    case ClauseKind::OptionalMatch:
      return &std::get<static_cast<std::size_t>(ClauseKind::OptionalMatch)>(value);
    default:
      return nullptr;
  }
}

std::string procedure_full_name(const ProcedureCall& call) {
  return qualified_name(call.namespace_parts, call.name);
}

Query query_of_single(SingleQuery single) {
  Query query;
  // Moving the part in avoids a deep copy of its clauses.
  query.parts.push_back(std::move(single));
  query.union_all = false;
  return query;
}

}  // namespace tarn::ast
