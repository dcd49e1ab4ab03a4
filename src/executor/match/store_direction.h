// A relationship pattern's direction as the store's traversals take it.
#pragma once

#include "ast/pattern.h"
#include "ast/statement.h"
#include "graph/traversal.h"

namespace tarn {

inline Direction store_direction(ast::Direction direction) {
  switch (direction) {
    case ast::Direction::Outgoing:
      return Direction::Outgoing;
    case ast::Direction::Incoming:
      return Direction::Incoming;
    case ast::Direction::Both:
      break;
  }
  return Direction::Both;
}

// The direction of the same relationship pattern read from its other end.
inline ast::Direction turned_round(ast::Direction direction) {
  switch (direction) {
    case ast::Direction::Outgoing:
      return ast::Direction::Incoming;
    case ast::Direction::Incoming:
      return ast::Direction::Outgoing;
    case ast::Direction::Both:
      break;
  }
  return ast::Direction::Both;
}

// The MATCH of one chain read from the chain's last node to its start: the same matches,
// each relationship pattern's direction turned round. REQUIRES: its one part is a chain.
inline ast::MatchClause turned_round(const ast::MatchClause& match) {
  ast::MatchClause turned = match;
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  ast::PatternChain reversed;
  reversed.start = chain.chain.empty() ? chain.start : chain.chain.back().node;
  for (std::size_t i = chain.chain.size(); i-- > 0;) {
    ast::PatternStep step{chain.chain[i].relationship,
                          i == 0 ? chain.start : chain.chain[i - 1].node};
    step.relationship.direction = turned_round(step.relationship.direction);
    reversed.chain.push_back(std::move(step));
  }
  turned.pattern.parts.front().element.value = std::move(reversed);
  return turned;
}

}  // namespace tarn
