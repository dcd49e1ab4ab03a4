// Written properties: single keys in a set, whole maps shared, united when counted.
#include "executor/runtime/written_properties.h"

#include <functional>
#include <unordered_map>

#include "base/hash.h"

namespace tarn {

namespace {

// The keys `visit` is called with: every key of the map, or those whose value is not null.
template <class Visit>
void for_each_written_key(const ValueMap& map, bool skip_nulls, Visit&& visit) {
  for (const auto& [key, value] : map) {
    if (!skip_nulls || !value.is_null()) visit(key);
  }
}

}  // namespace

std::size_t WrittenProperties::PairHash::operator()(
    const std::pair<std::uint64_t, std::string>& written) const {
  return hash_combine(std::hash<std::uint64_t>{}(written.first),
                      std::hash<std::string>{}(written.second));
}

void WrittenProperties::add(std::uint64_t id, std::string key) {
  pairs_.emplace(id, std::move(key));
}

void WrittenProperties::add_all(std::uint64_t id, std::shared_ptr<const ValueMap> map,
                                bool skip_nulls) {
  if (!map->empty()) maps_.push_back(WholeMap{id, std::move(map), skip_nulls});
}

void WrittenProperties::merge(const WrittenProperties& other) {
  pairs_.insert(other.pairs_.begin(), other.pairs_.end());
  maps_.insert(maps_.end(), other.maps_.begin(), other.maps_.end());
}

std::size_t WrittenProperties::count() const {
  if (maps_.empty()) return pairs_.size();
  // A record written by one map and nothing else counts that map's keys; the pairs of every
  // other record written by a map are united in a set.
  std::unordered_map<std::uint64_t, std::size_t> maps_per_id;
  for (const WholeMap& whole : maps_) ++maps_per_id[whole.id];
  std::unordered_set<std::uint64_t> ids_with_pairs;
  std::size_t total = 0;
  for (const auto& [id, key] : pairs_) {
    if (maps_per_id.contains(id)) {
      ids_with_pairs.insert(id);
    } else {
      ++total;
    }
  }
  Pairs united;
  for (const WholeMap& whole : maps_) {
    if (maps_per_id[whole.id] == 1 && !ids_with_pairs.contains(whole.id)) {
      for_each_written_key(*whole.map, whole.skip_nulls, [&](const std::string&) { ++total; });
    } else {
      for_each_written_key(*whole.map, whole.skip_nulls,
                           [&](const std::string& key) { united.emplace(whole.id, key); });
    }
  }
  for (const auto& pair : pairs_) {
    if (ids_with_pairs.contains(pair.first)) united.insert(pair);
  }
  return total + united.size();
}

}  // namespace tarn
