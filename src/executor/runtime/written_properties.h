// The properties one statement wrote, as (record id, key) pairs, each counted once however
// often it is written.
//
// A whole map written to one record (CREATE with a map, SET n = map, SET n += map) is kept as
// the map itself, shared, not as a pair per key: writing a map of a million keys then costs
// nothing here, and count() unites the pairs and the maps once, at the end of the statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "result/value_map.h"

namespace tarn {

class WrittenProperties {
 public:
  // The key `key` of record `id` was written.
  void add(std::uint64_t id, std::string key);
  // Every key of `map` was written to record `id`, but those whose value is null when
  // `skip_nulls` holds (a record created with a map stores no null). REQUIRES: `map` not null.
  void add_all(std::uint64_t id, std::shared_ptr<const ValueMap> map, bool skip_nulls);
  // Everything `other` holds.
  void merge(const WrittenProperties& other);
  // The number of distinct (id, key) pairs written.
  [[nodiscard]] std::size_t count() const;

 private:
  struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::string>& written) const;
  };
  using Pairs = std::unordered_set<std::pair<std::uint64_t, std::string>, PairHash>;
  struct WholeMap {
    std::uint64_t id;
    std::shared_ptr<const ValueMap> map;
    bool skip_nulls;
  };

  Pairs pairs_;
  std::vector<WholeMap> maps_;
};

}  // namespace tarn
