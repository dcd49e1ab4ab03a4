#include "executor/project/group_table.h"

#include <algorithm>
#include <utility>

#include "base/release.h"
#include "base/same_bytes.h"

namespace tarn {

std::size_t GroupTable::spread_record_or_value_hash(const KeyPart& part) {
  switch (part.kind) {
    case KeyPart::Kind::Value: {
      const std::size_t hash = value_identity_hash(*part.value);
      return part.value->as_string() != nullptr ? hash : static_cast<std::size_t>(mix_bits(hash));
    }
    case KeyPart::Kind::Integer:
    case KeyPart::Kind::Text:
      return spread_part_hash(part);
    case KeyPart::Kind::Node:
      return static_cast<std::size_t>(mix_bits(record_identity_hash(ValueKind::Node, part.id)));
    case KeyPart::Kind::Relationship:
      return static_cast<std::size_t>(
          mix_bits(record_identity_hash(ValueKind::Relationship, part.id)));
  }
  return 0;
}

std::optional<bool> GroupTable::same_part(const Value& held, const Record& record,
                                          const KeyPart& part) {
  switch (part.kind) {
    case KeyPart::Kind::Value:
      // A record held by its id alone, its value unmade, is that record's value and no other.
      if (record.kind != KeyPart::Kind::Value && held.is_null()) {
        const std::optional<KeyPart> other = KeyPart::of_record_value(*part.value);
        return other && other->kind == record.kind && other->id == record.id;
      }
      return value_identity_equal(held, *part.value);
    case KeyPart::Kind::Integer: {
      const std::int64_t* integer = held.as_integer();
      return integer != nullptr && *integer == part.integer;
    }
    case KeyPart::Kind::Text: {
      const std::string* text = held.as_string();
      return text != nullptr && text->size() == part.text.size() &&
             same_bytes(text->data(), part.text.data(), part.text.size());
    }
    case KeyPart::Kind::Node:
    case KeyPart::Kind::Relationship:
      // The store does not change while one table is filled: one record, one value.
      if (record.kind != KeyPart::Kind::Value)
        return record.kind == part.kind && record.id == part.id;
      if (part.kind == KeyPart::Kind::Node) {
        const NodeValue* node = held.as_node();
        if (node == nullptr || node->id != part.id) return false;
      } else {
        const RelationshipValue* relationship = held.as_relationship();
        if (relationship == nullptr || relationship->id != part.id) return false;
      }
      return std::nullopt;  // a value from a row, maybe of the record as it was
  }
  return false;
}

std::optional<KeyPart> GroupTable::record_part(std::size_t group, std::size_t i) const {
  const std::size_t at = group * width_ + i;
  // A key part held by its id alone has no value to read it from.
  if (!records_.empty() && records_[at].kind != KeyPart::Kind::Value) {
    return KeyPart::of_record(records_[at].kind, records_[at].id);
  }
  return KeyPart::of_record_value(keys_[at]);
}

std::uint32_t GroupTable::find_or_add(std::vector<Value>& key, bool& made) {
  std::vector<KeyPart> parts;
  parts.reserve(key.size());
  for (const Value& value : key) parts.push_back(KeyPart::of(value));
  // Only a new group makes its parts' values: each is taken from the key once.
  return find_or_add(parts, made, [&](std::size_t i) { return std::move(key[i]); });
}

void GroupTable::widen_direct_integers(std::uint64_t small) {
  const std::uint64_t widened = std::max<std::uint64_t>(small + 1, direct_integers_ * 2);
  for (std::uint32_t group = 0; group < count_; ++group) {
    const std::int64_t* integer = width_ == 1 ? keys_[group].as_integer() : nullptr;
    if (integer == nullptr) continue;
    const auto held = static_cast<std::uint64_t>(*integer);
    if (held < direct_integers_ || held >= widened) continue;
    if (held >= small_groups_.size()) small_groups_.resize(held + 1, 0);
    small_groups_[held] = group + 1;
  }
  direct_integers_ = widened;
}

std::uint32_t GroupTable::add_direct_integer(std::uint64_t small, bool& made) {
  made = true;
  const auto integer = static_cast<std::int64_t>(small);
  keys_.push_back(Value::integer(integer));
  add_plain_key_value();
  const auto group = static_cast<std::uint32_t>(count_++);
  // Its hash is kept as every group's is, so a rehash files it too; no probe ever asks for it.
  hashes_.push_back(integer_hash(integer));
  if (small >= small_groups_.size()) {
    const std::uint64_t grown = std::max<std::uint64_t>(small + 1, small_groups_.size() * 2);
    small_groups_.resize(std::min(grown, direct_integers_), 0);
  }
  small_groups_[small] = group + 1;
  return group;
}

std::uint32_t GroupTable::probe_integer(std::int64_t integer, bool& made) {
  if (slots_.empty()) rehash(planned_slots_);
  const std::size_t hash = integer_hash(integer);
  std::size_t slot = hash & (slots_.size() - 1);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  made = true;
  std::uint32_t group = kEmpty;
  while (slots_[slot].group != kEmpty) {
    const std::uint32_t candidate = slots_[slot].group;
    if (slots_[slot].tag == tag) {
      const std::int64_t* held = keys_[candidate].as_integer();
      if (held != nullptr && *held == integer) {
        made = false;
        group = candidate;
        break;
      }
    }
    slot = (slot + 1) & (slots_.size() - 1);
  }
  if (made) {
    keys_.push_back(Value::integer(integer));
    add_plain_key_value();
    group = add_group(slot, hash);
  }
  return group;
}

void GroupTable::reserve(std::size_t groups) {
  if (count_ == 0) direct_integers_ = std::max<std::uint64_t>(direct_integers_, 2 * groups);
  // The texts and records are reserved with the keys' room when the first one comes.
  keys_.reserve(groups * width_);
  hashes_.reserve(groups);
  std::size_t size = 16;
  while (size < groups * 2) size *= 2;
  if (slots_.empty()) {
    planned_slots_ = std::max(planned_slots_, size);
  } else if (size > slots_.size()) {
    rehash(size);
  }
}

void GroupTable::keep_keys_only() noexcept {
  release(records_);
  release(texts_);
  release(hashes_);
  release(slots_);
  release(small_groups_);
  release(node_groups_);
}

std::uint32_t GroupTable::add_group(std::size_t slot, std::size_t hash) {
  const auto group = static_cast<std::uint32_t>(count_++);
  hashes_.push_back(hash);
  slots_[slot] = Slot{group, static_cast<std::uint32_t>(hash >> 32)};
  if (count_ * 2 > slots_.size()) rehash(slots_.size() * 4);
  return group;
}

void GroupTable::rehash(std::size_t size) {
  // Groups filed by node id alone may come before the first probe: room for all of them.
  while (size < count_ * 2) size *= 2;
  slots_.assign(size, Slot{});
  for (std::uint32_t group = 0; group < count_; ++group) {
    std::size_t slot = hashes_[group] & (size - 1);
    while (slots_[slot].group != kEmpty) slot = (slot + 1) & (size - 1);
    slots_[slot] = Slot{group, static_cast<std::uint32_t>(hashes_[group] >> 32)};
  }
}

}  // namespace tarn
