// The query parts the WITH rewrites take: exactly MATCH, then WITH, then RETURN.
#pragma once

#include <optional>

#include "ast/statement.h"

namespace tarn {

struct MatchWithReturn {
  const ast::MatchClause& match;
  const ast::WithClause& with;
  const ast::Projection& projection;  // the RETURN's
};

inline std::optional<MatchWithReturn> match_with_return(const ast::SingleQuery& query) {
  if (query.clauses.size() != 3 || query.clauses[0].kind() != ast::ClauseKind::Match ||
      query.clauses[1].kind() != ast::ClauseKind::With ||
      query.clauses[2].kind() != ast::ClauseKind::Return) {
    return std::nullopt;
  }
  return MatchWithReturn{query.clauses[0].get<ast::ClauseKind::Match>(),
                         query.clauses[1].get<ast::ClauseKind::With>(),
                         query.clauses[2].get<ast::ClauseKind::Return>().projection};
}

}  // namespace tarn
