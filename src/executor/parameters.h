// The query parameters of one `execute` call.
#pragma once

#include <string>
#include <unordered_map>

#include "result/value.h"

namespace tarn {

// The converted `params` of one call, by name without the "$".
using ParameterMap = std::unordered_map<std::string, Value>;

}  // namespace tarn
