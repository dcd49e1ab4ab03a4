// A relationship pattern's direction as the store's traversals take it.
#pragma once

#include "ast/pattern.h"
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

}  // namespace tarn
