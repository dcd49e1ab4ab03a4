// Bounds the recursion of expression evaluation, so a deeply nested expression or value becomes
// an error value instead of a stack overflow.
#pragma once

#include "base/stack_headroom.h"

namespace tarn {

// Chosen so the sanitizer build, whose frames are several times larger, still fits in the
// smallest thread stack a Python program is likely to run us on.
inline constexpr int kMaxEvaluationDepth = 800;

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

  bool too_deep() const {
    return depth_ > kMaxEvaluationDepth ||
           stack_nearly_exhausted_at(static_cast<std::size_t>(depth_));
  }

 private:
  int& depth_;
};

}  // namespace tarn
