// The property maps of one kind of record, by handle. Most relationships and many nodes have no
// properties; keeping maps in a side table costs those records 4 bytes instead of a pointer.
//
// Invariants:
//   1. Handle 0 (kNoProperties) is never handed out and stands for the empty map.
//   2. The free-handle list always has room for every handle, so releasing cannot allocate.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graph/records.h"
#include "graph/types.h"

namespace tarn {

class PropertyTable {
 public:
  PropertyTable() { maps_.emplace_back(); }

  const PropertyMap& get(PropertyHandle handle) const { return maps_[handle]; }
  PropertyMap& get(PropertyHandle handle) { return maps_[handle]; }

  // Makes sure the next `store` neither allocates nor fails. May throw std::bad_alloc.
  void reserve() {
    if (free_.empty() && maps_.size() == maps_.capacity()) {
      maps_.reserve(maps_.capacity() + maps_.capacity() / 2 + 16);
    }
    if (free_.capacity() < maps_.capacity()) free_.reserve(maps_.capacity());
  }

  // Keeps `map` and returns its handle; an empty map gets kNoProperties and needs no reserve.
  // REQUIRES: reserve() succeeded since the last store of a non-empty map.
  PropertyHandle store(PropertyMap map) noexcept {
    if (map.empty()) return kNoProperties;
    if (!free_.empty()) {
      PropertyHandle handle = free_.back();
      free_.pop_back();
      maps_[handle] = std::move(map);
      return handle;
    }
    maps_.push_back(std::move(map));
    return static_cast<PropertyHandle>(maps_.size() - 1);
  }

  // Handles ever handed out plus one (handle 0), and the free ones, for the store's self-check.
  std::size_t size() const { return maps_.size(); }
  const std::vector<PropertyHandle>& free_handles() const { return free_; }

  // Takes the map out and frees the handle.
  PropertyMap release(PropertyHandle handle) noexcept {
    if (handle == kNoProperties) return PropertyMap{};
    PropertyMap map = std::move(maps_[handle]);
    maps_[handle] = PropertyMap{};
    free_.push_back(handle);
    return map;
  }

 private:
  std::vector<PropertyMap> maps_;
  std::vector<PropertyHandle> free_;
};

}  // namespace tarn
