// The arguments of one function call: most calls take few, which then live on the stack.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "result/value.h"

namespace tarn {

class ArgumentBuffer {
 public:
  explicit ArgumentBuffer(std::size_t count) {
    if (count <= kInline) {
      values_ = std::span<Value>(inline_.data(), count);
    } else {
      heap_.resize(count);
      values_ = heap_;
    }
  }
  ArgumentBuffer(const ArgumentBuffer&) = delete;
  ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;

  std::span<Value> values() const { return values_; }

 private:
  static constexpr std::size_t kInline = 4;
  std::array<Value, kInline> inline_;
  std::vector<Value> heap_;
  std::span<Value> values_;
};

}  // namespace tarn
