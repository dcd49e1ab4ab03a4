// Giving a container's memory back at once, not when it goes out of scope: a step that is done
// with a large buffer lets the steps after it reuse the memory instead of adding to it.
#pragma once

#include <utility>

namespace tarn {

template <class Container>
void release(Container& container) noexcept {
  Container().swap(container);
}

}  // namespace tarn
