// Bounds the recursion of expression evaluation, so a deeply nested expression or value becomes
// an error value instead of a stack overflow.
#pragma once

#include "base/limits.h"
#include "base/stack_headroom.h"

namespace tarn {

// Deeper than any tree that builds (base/limits.h); small stacks end earlier through the
// stack-headroom check.
inline constexpr int kMaxEvaluationDepth = limits::kMaxEvaluationDepth;

// Whether an evaluation at nesting level `level` must end with the "too deep" error: past the
// depth limit, or nearly out of machine stack.
inline bool too_deep_at(int level, const StackFloor& floor) {
  return level > kMaxEvaluationDepth || floor.reached();
}

// Counts one level of evaluation for its lifetime.
class DepthGuard {
 public:
  DepthGuard(int& depth, const StackFloor& floor) : depth_(depth), floor_(floor) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

  bool too_deep() const { return too_deep_at(depth_, floor_); }

 private:
  int& depth_;
  const StackFloor& floor_;
};

}  // namespace tarn
