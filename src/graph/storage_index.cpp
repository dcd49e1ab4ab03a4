// The store's equality indexes over a label and a property key: lookups, lazy building, and the
// upkeep every write of a node's labels or properties runs through.
#include <algorithm>
#include <cmath>
#include <new>

#include "graph/storage.h"

namespace tarn {

void GraphStorage::unindex_node(Slot slot) noexcept {
  for (const std::unique_ptr<PropertyColumn>& column : columns_) column->unfile(slot);
  if (indexes_.empty()) return;
  const auto& record = graph_.node(slot);
  const PropertyBlock& properties = node_block(slot);
  for (PropertyIndex& index : indexes_) {
    if (record.data.labels.find(index.label) == record.data.labels.size()) continue;
    const std::optional<StoredProperty> value = properties.find(index.key);
    if (!value) continue;
    if (auto hash = value->index_hash()) index.remove(*hash, slot);
  }
}

void GraphStorage::index_node(Slot slot) noexcept {
  if (!graph_.node_occupied(slot)) return;
  for (std::size_t i = columns_.size(); i-- > 0;) {
    PropertyColumn& column = *columns_[i];
    if (!column_covers(column, slot)) continue;
    try {
      column.file(slot, node_properties_at(slot));
    } catch (...) {
      // A column that cannot be kept current is dropped; the next scan builds it again.
      columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (indexes_.empty()) return;
  const auto& record = graph_.node(slot);
  const PropertyBlock& properties = node_block(slot);
  for (std::size_t i = indexes_.size(); i-- > 0;) {
    PropertyIndex& index = indexes_[i];
    if (record.data.labels.find(index.label) == record.data.labels.size()) continue;
    const std::optional<StoredProperty> value = properties.find(index.key);
    if (!value) continue;
    if (auto hash = value->index_hash()) {
      try {
        index.add(*hash, slot);
      } catch (...) {
        // An index that cannot be kept current is dropped; the next lookup rebuilds it.
        indexes_.erase(indexes_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

std::optional<LabelCode> GraphStorage::walked_label(std::span<const std::string> labels) const {
  if (labels.empty()) return PropertyColumn::kEveryNode;
  std::optional<LabelCode> smallest;
  for (const std::string& label : labels) {
    const std::optional<LabelCode> code = labels_.find(label);
    if (!code) return std::nullopt;
    if (!smallest ||
        labels_.entry(*code).members.size() < labels_.entry(*smallest).members.size()) {
      smallest = code;
    }
  }
  return smallest;
}

const PropertyColumn* GraphStorage::node_property_column(std::span<const std::string> labels,
                                                         PropertyKey key,
                                                         const Proceed& proceed) const {
  const std::optional<LabelCode> label = walked_label(labels);
  if (!label) return nullptr;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i]->label() != *label || columns_[i]->key() != key) continue;
    // The most recently asked goes last, so the columns one scan asks for outlast the others.
    std::rotate(columns_.begin() + static_cast<std::ptrdiff_t>(i),
                columns_.begin() + static_cast<std::ptrdiff_t>(i) + 1, columns_.end());
    return columns_.back().get();
  }
  try {
    return build_column(*label, key, proceed);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the scan reads the blocks instead
  }
}

const PropertyColumn* GraphStorage::build_column(LabelCode label, PropertyKey key,
                                                 const Proceed& proceed) const {
  auto built = std::make_unique<PropertyColumn>(label, key);
  // Filing a node is a walk of its block and two stores, a few list entries' work.
  constexpr std::uint64_t kStepsPerNode = 4;
  SearchProceed going(proceed);
  bool abandoned = false;
  auto file = [&](Slot slot) {
    if (!going.step(kStepsPerNode)) {
      abandoned = true;
      return false;
    }
    built->file(slot, node_properties_at(slot));
    return true;
  };
  // Room for the cells up to the highest slot filed and an eighth more for nodes created
  // later: doubling toward it would leave up to as much room again unused.
  std::size_t room = 0;
  if (label == PropertyColumn::kEveryNode) {
    room = graph_.node_slot_count();
  } else {
    labels_.entry(label).members.for_each_until([&](Slot slot) {
      room = std::max<std::size_t>(room, std::size_t{slot} + 1);
      return true;
    });
  }
  built->reserve(room + room / 8);
  if (label == PropertyColumn::kEveryNode) {
    for (Slot slot = 0; slot < graph_.node_slot_count() && !abandoned; ++slot) {
      if (graph_.node_occupied(slot)) file(slot);
    }
  } else {
    labels_.entry(label).members.for_each_until(file);
  }
  if (abandoned) return nullptr;
  if (columns_.capacity() < kMaxColumns) columns_.reserve(kMaxColumns);
  if (columns_.size() == kMaxColumns) columns_.erase(columns_.begin());
  columns_.push_back(std::move(built));  // capacity reserved: cannot throw
  return columns_.back().get();
}

const PropertyIndex* GraphStorage::property_index(LabelCode label, PropertyKey key,
                                                  const Proceed& proceed) const {
  for (const PropertyIndex& index : indexes_) {
    if (index.label == label && index.key == key) return &index;
  }
  PropertyIndex built;
  built.label = label;
  built.key = key;
  // Filing a node costs a hash and an insert, about as much as a few dozen list entries read
  // by a search, so the build asks as often for its time.
  constexpr std::uint64_t kStepsPerNode = 16;
  SearchProceed going(proceed);
  bool abandoned = false;
  labels_.entry(label).members.for_each_until([&](Slot slot) {
    if (!going.step(kStepsPerNode)) {
      abandoned = true;
      return false;
    }
    const std::optional<StoredProperty> value = node_block(slot).find(key);
    if (!value) return true;
    if (auto hash = value->index_hash()) built.add(*hash, slot);
    return true;
  });
  if (abandoned) return nullptr;  // half built: the next lookup builds it again
  if (indexes_.size() == indexes_.capacity()) indexes_.reserve(kMaxIndexes);
  if (indexes_.size() == kMaxIndexes) indexes_.erase(indexes_.begin());
  indexes_.push_back(std::move(built));  // capacity reserved: cannot throw
  return &indexes_.back();
}

std::vector<NodeId> GraphStorage::nodes_with_labels_where(std::span<const std::string> labels,
                                                          std::string_view key, const Value& wanted,
                                                          const Proceed& proceed) const {
  std::vector<NodeId> ids;
  const std::optional<std::uint64_t> hash = property_index_hash(wanted);
  if (labels.empty() || !hash) {
    if (wanted.kind() == ValueKind::Float && std::isnan(*wanted.as_float())) return ids;
    SearchProceed going(proceed);
    bool abandoned = false;
    for_each_node_with_labels(labels, [&](NodeId id) {
      if (!going.step()) {
        abandoned = true;
        return false;
      }
      if (node_property_equals(id, key, wanted)) ids.push_back(id);
      return true;
    });
    if (abandoned) ids.clear();
    return ids;
  }
  // The smallest label's set, as for_each_node_with_labels walks it.
  LabelCode smallest = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::optional<LabelCode> code = labels_.find(labels[i]);
    if (!code) return ids;
    if (i == 0 || labels_.entry(*code).members.size() < labels_.entry(smallest).members.size()) {
      smallest = *code;
    }
  }
  // A key no record ever held: no node has it, and a non-null value matches only that key.
  const std::optional<PropertyKey> code = property_keys_.find(key);
  if (!code) return ids;
  const PropertyIndex* index = property_index(smallest, *code, proceed);
  if (index == nullptr) return ids;
  const std::span<const Slot> bucket = index->buckets.find(*hash);
  if (bucket.empty()) return ids;

  struct Candidate {
    SetPosition position;
    NodeId id;
  };
  std::vector<Candidate> found;
  for (Slot slot : bucket) {
    const NodeLabels& carried = graph_.node(slot).data.labels;
    bool has_all = true;
    for (const std::string& label : labels) {
      const std::optional<LabelCode> code = labels_.find(label);
      has_all = has_all && carried.find(*code) != carried.size();
    }
    const NodeId id = graph_.node(slot).id.get();
    if (!has_all) continue;
    const std::optional<StoredProperty> value = node_block(slot).find(*code);
    if (!value || !value->equals(wanted)) continue;
    found.push_back(Candidate{carried.members()[carried.find(smallest)].position, id});
  }
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.position < b.position; });
  ids.reserve(found.size());
  for (const Candidate& candidate : found) ids.push_back(candidate.id);
  return ids;
}

}  // namespace tarn
