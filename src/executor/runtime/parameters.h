// The query parameters of one `execute` call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "result/value.h"

namespace tarn {

// Hashes names given as any string type alike, so `$name` is looked up without a copy.
struct ParameterNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

// The converted `params` of one call, by name without the "$".
using ParameterMap = std::unordered_map<std::string, Value, ParameterNameHash, std::equal_to<>>;

}  // namespace tarn
