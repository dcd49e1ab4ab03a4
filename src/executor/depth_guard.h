// Bounds the recursion of expression evaluation, so a deeply nested expression or value becomes
// an error value instead of a stack overflow.
#pragma once

#include "base/limits.h"
#include "base/stack_headroom.h"

namespace tarn {

// Deeper than any tree that builds (base/limits.h); small stacks end earlier through the
// stack-headroom check.
inline constexpr int kMaxEvaluationDepth = limits::kMaxEvaluationDepth;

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
