// Property maps for the store's tests, written as key-value pairs in the order given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graph/types.h"
#include "result/value_map.h"

namespace tarn::testing {

inline PropertyMap properties_of(std::vector<std::pair<std::string, Value>> entries) {
  ValueMap map;
  for (auto& [key, value] : entries) map.insert_or_assign(key, value);
  return value_map_to_property_map(std::move(map));
}

}  // namespace tarn::testing
