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

}  // namespace tarn
