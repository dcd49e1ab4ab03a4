// Growth and release of a node's spilled label array.
#include "graph/node_labels.h"

#include <new>

namespace tarn {

void NodeLabels::reserve_one() {
  if (size_ < capacity_) return;
  std::uint32_t grown = capacity_ * 2;
  Member* bigger = new Member[grown];  // may throw; nothing changed yet
  const Member* old = data();
  for (std::uint32_t i = 0; i < size_; ++i) bigger[i] = old[i];
  release();
  set_heap(bigger);
  capacity_ = grown;
}

void NodeLabels::release() noexcept {
  if (!inline_storage()) delete[] heap();
  capacity_ = 1;
}

}  // namespace tarn
