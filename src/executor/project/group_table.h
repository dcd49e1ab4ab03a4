// The group table of an aggregating projection: group keys of any kind stored flat (`width`
// values per group, in order of first rows), found through an open addressing table of group
// numbers. A row's key is looked up by its parts as the row gives them (a value, an Integer, a
// stored text, a stored node or relationship by id), so the key's values are made only for a
// new group; hashes and equality are those of value identity, whatever form a part comes in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "base/same_bytes.h"
#include "result/value.h"

namespace tarn {

// One part of a row's group key, before any value is made of it.
struct KeyPart {
  enum class Kind : std::uint8_t { Value, Integer, Text, Node, Relationship };
  Kind kind = Kind::Value;
  union {  // the member `kind` names is the one read; a part is made once per row and item
    const Value* value = nullptr;  // Value
    std::int64_t integer;          // Integer
    std::uint64_t id;              // Node, Relationship: as the store holds it now
  };
  std::string_view text;  // Text

  static KeyPart of(const Value& value) {
    if (const std::int64_t* number = value.as_integer()) return of_integer(*number);
    KeyPart part;
    part.value = &value;
    return part;
  }
  static KeyPart of_integer(std::int64_t number) {
    KeyPart part;
    part.kind = Kind::Integer;
    part.integer = number;
    return part;
  }
  static KeyPart of_text(std::string_view text) {
    KeyPart part;
    part.kind = Kind::Text;
    part.text = text;
    return part;
  }
  static KeyPart of_record(Kind kind, std::uint64_t id) {
    KeyPart part;
    part.kind = kind;
    part.id = id;
    return part;
  }
  // The stored record `value` is, as a part kept by its id; none for any other value.
  static std::optional<KeyPart> of_record_value(const Value& value) {
    if (const NodeValue* node = value.as_node()) return of_record(Kind::Node, node->id);
    if (const RelationshipValue* relationship = value.as_relationship()) {
      return of_record(Kind::Relationship, relationship->id);
    }
    return std::nullopt;
  }
  // The value this part stands for, made when its group is new.
  // REQUIRES: kind is Value, Integer or Text (a record's value is its caller's to make).
  Value scalar_value() const {
    if (kind == Kind::Integer) return Value::integer(integer);
    if (kind == Kind::Text) return Value::string(std::string(text));
    return *value;
  }
};

class GroupTable {
 public:
  explicit GroupTable(std::size_t width) : width_(width) {}

  std::size_t size() const { return count_; }
  // Room for `groups` groups, so that filling the table to there places no group again.
  void reserve(std::size_t groups);
  std::span<const Value> key(std::size_t group) const {
    return std::span<const Value>(keys_).subspan(group * width_, width_);
  }
  // The stored record (a node or a relationship, by id) that part `i` of `group`'s key
  // holds, if it holds one; node_id the same for a node.
  std::optional<KeyPart> record_part(std::size_t group, std::size_t i) const;
  std::optional<std::uint64_t> node_id(std::size_t group, std::size_t i) const {
    const std::optional<KeyPart> part = record_part(group, i);
    if (!part || part->kind != KeyPart::Kind::Node) return std::nullopt;
    return part->id;
  }
  // Every group's key, `width` values each, in group order.
  std::span<const Value> keys() const { return keys_; }
  // Gives back what finding a group takes (the slots, the direct look-ups, each key value's
  // text and record), keeping the keys: for a caller done filing rows that makes its rows from
  // the keys next. No group is found or added after.
  void keep_keys_only() noexcept;

  // The group of the key whose parts are `parts` (`width` of them), made when new; `made`
  // says which. `make(i)` gives part i's value for a new group, and for a stored record
  // compared with a key that did not come from the store. It may give null for a stored
  // record whose value nothing reads: the key then holds the record by its id alone.
  template <class Make>
  std::uint32_t find_or_add(std::span<const KeyPart> parts, bool& made, Make&& make) {
    if (width_ == 1 && parts.front().kind == KeyPart::Kind::Integer) {
      return find_or_add_integer(parts.front().integer, made);
    }
    // A key of one stored node is found by its id, directly, once seen.
    const bool direct =
        width_ == 1 && parts.front().kind == KeyPart::Kind::Node && parts.front().id < kDirectNodes;
    if (direct && parts.front().id < node_groups_.size() && node_groups_[parts.front().id] != 0) {
      made = false;
      return node_groups_[parts.front().id] - 1;
    }
    // Before any probe, every group was filed directly (by a node id or a small integer): a
    // node not filed yet is in none of them, and needs no slots.
    const std::uint32_t group =
        direct && slots_.empty() ? add_unprobed(parts, made, make) : probe(parts, made, make);
    if (direct) {
      const std::uint64_t id = parts.front().id;
      if (id >= node_groups_.size()) {
        node_groups_.resize(std::max<std::uint64_t>(id + 1, node_groups_.size() * 2), 0);
      }
      node_groups_[id] = group + 1;
    }
    return group;
  }

  // The group find_or_add_of_node filed for `node`, if any (and the node's id is looked up
  // directly).
  std::optional<std::uint32_t> group_of_node(std::uint64_t node) const {
    if (node < node_groups_.size() && node_groups_[node] != 0) return node_groups_[node] - 1;
    return std::nullopt;
  }

  // find_or_add for a key read whole from the stored node `node` (the node itself one of its
  // parts, each other part read from that node): found by the node's id directly once seen,
  // with no hash made or probe taken, as the store does not change while one table fills.
  template <class Make>
  std::uint32_t find_or_add_of_node(std::uint64_t node, std::span<const KeyPart> parts, bool& made,
                                    Make&& make) {
    if (node >= kDirectNodes) return find_or_add(parts, made, make);
    if (node < node_groups_.size() && node_groups_[node] != 0) {
      made = false;
      return node_groups_[node] - 1;
    }
    made = true;
    add_key(parts, make);
    // Filed by id alone: no probe reaches it, and none could find it, its node being in no
    // other key. Its hash is kept all the same, so a rehash files it where a probe would look.
    const auto group = static_cast<std::uint32_t>(count_++);
    hashes_.push_back(key_hash(parts));
    if (node >= node_groups_.size()) {
      node_groups_.resize(std::max<std::uint64_t>(node + 1, node_groups_.size() * 2), 0);
    }
    node_groups_[node] = group + 1;
    return group;
  }

  // The group of a key of made values (taking them when new).
  std::uint32_t find_or_add(std::vector<Value>& key, bool& made);

  // The group of a key of one Integer: the same groups, found through the same slots. Small
  // non-negative integers (a remainder, a flag, a bucket; ids below twice the groups reserved)
  // are filed and found by a direct look-up alone, with no hash made or probe taken.
  std::uint32_t find_or_add_integer(std::int64_t integer, bool& made) {
    const auto small = static_cast<std::uint64_t>(integer);
    if (small < small_groups_.size() && small_groups_[small] != 0) {
      made = false;
      return small_groups_[small] - 1;
    }
    if (small < direct_integers_) return add_direct_integer(small, made);
    // Keys dense among the groups (ids, counters) widen the direct range rather than probe.
    if (small < kDenseIntegersPerGroup * (count_ + kSmallIntegers)) {
      widen_direct_integers(small);
      return add_direct_integer(small, made);
    }
    return probe_integer(integer, made);
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr std::uint64_t kSmallIntegers = 1024;
  // The direct range widens to an integer below this many per group (4 bytes each).
  static constexpr std::uint64_t kDenseIntegersPerGroup = 4;
  // Node ids below this are looked up directly (4 bytes per id up to the largest seen).
  static constexpr std::uint64_t kDirectNodes = std::uint64_t{1} << 22;

  template <class Make>
  std::uint32_t probe(std::span<const KeyPart> parts, bool& made, Make& make) {
    if (slots_.empty()) rehash(planned_slots_);
    const std::size_t hash = key_hash(parts);
    std::size_t slot = hash & (slots_.size() - 1);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    while (slots_[slot].group != kEmpty) {
      const std::uint32_t group = slots_[slot].group;
      // The tag is the hash's high half, the slot its low bits: the full hash would tell no
      // more, and reading it is one more load before the key's.
      if (slots_[slot].tag == tag && same_parts(group, parts, make)) {
        made = false;
        return group;
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    made = true;
    add_key(parts, make);
    return add_group(slot, hash);
  }

  static std::size_t key_hash(std::span<const KeyPart> parts) {
    // Each part's hash spread before it is combined: combining alone is nearly linear, and
    // keys of two small numbers would share whole hashes.
    std::size_t hash = parts.size();
    for (const KeyPart& part : parts) hash = hash_combine(hash, spread_part_hash(part));
    // Spread over every bit: the slot takes the low ones and the tag the high ones. One
    // spread part is spread already.
    if (parts.size() > 1) hash = static_cast<std::size_t>(mix_bits(hash));
    return hash;
  }

  // Files a new group with no slot, its hash kept for the first probe's rehash to file it.
  template <class Make>
  std::uint32_t add_unprobed(std::span<const KeyPart> parts, bool& made, Make& make) {
    made = true;
    add_key(parts, make);
    hashes_.push_back(key_hash(parts));
    return static_cast<std::uint32_t>(count_++);
  }

  // A key of one Integer hashes the integer alone: integers are identical only to integers,
  // so such a key never needs the general hash to meet another kind.
  static std::size_t integer_hash(std::int64_t integer) {
    return static_cast<std::size_t>(mix_bits(static_cast<std::uint64_t>(integer)));
  }
  // A part's identity hash with its bits spread, alike whatever form the part comes in: a
  // text's hash is spread already (text_hash), any other is mixed. Texts and integers, the
  // commonest parts read in the store, hash inline.
  static std::size_t spread_part_hash(const KeyPart& part) {
    if (part.kind == KeyPart::Kind::Text) return text_identity_hash(part.text);
    if (part.kind == KeyPart::Kind::Integer) {
      return static_cast<std::size_t>(mix_bits(integer_identity_hash(part.integer)));
    }
    return spread_record_or_value_hash(part);
  }
  static std::size_t spread_record_or_value_hash(const KeyPart& part);
  // Whether the held value `held` is the value `part` stands for; none when only the made
  // value can tell (a stored record against a key that did not come from the store).
  // The record a key value was made from, when it came from the store (kind Value else).
  struct Record {
    std::uint64_t id = 0;
    KeyPart::Kind kind = KeyPart::Kind::Value;
  };
  static std::optional<bool> same_part(const Value& held, const Record& record,
                                       const KeyPart& part);

  template <class Make>
  bool same_parts(std::uint32_t group, std::span<const KeyPart> parts, Make& make) const {
    const std::size_t first = group * width_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // A text, the commonest key read in the store, is compared here, without a call.
      if (parts[i].kind == KeyPart::Kind::Text) {
        if (texts_.empty()) return false;  // no key value is a text
        const std::string_view text = texts_[first + i];
        if (text.data() == nullptr || text.size() != parts[i].text.size() ||
            !same_bytes(text.data(), parts[i].text.data(), parts[i].text.size())) {
          return false;
        }
        continue;
      }
      const std::optional<bool> same =
          same_part(keys_[first + i], records_.empty() ? Record{} : records_[first + i], parts[i]);
      if (same.has_value() ? !*same : !value_identity_equal(keys_[first + i], make(i))) {
        return false;
      }
    }
    return true;
  }

  // Appends a new group's key: its values, each text's view and each stored record. One place,
  // so every way a group is filed keeps the three lists in step.
  template <class Make>
  void add_key(std::span<const KeyPart> parts, Make& make) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      keys_.push_back(make(i));
      add_text_of_key();
      const bool stored =
          parts[i].kind == KeyPart::Kind::Node || parts[i].kind == KeyPart::Kind::Relationship;
      if (stored) {
        add_record_of_key(Record{parts[i].id, parts[i].kind});
      } else if (!records_.empty()) {
        records_.emplace_back();
      }
    }
  }

  // Files the text of the key value just appended, if it is one. The texts are kept from the
  // first text on: before it, every key value's would be empty.
  void add_text_of_key() {
    const std::string* text = keys_.back().as_string();
    if (text == nullptr) {
      if (!texts_.empty()) texts_.emplace_back();
      return;
    }
    if (texts_.empty()) {
      texts_.reserve(keys_.capacity());
      texts_.resize(keys_.size() - 1);
    }
    texts_.emplace_back(*text);
  }
  // Files the stored record of the key value just appended; kept, as the texts are, from the
  // first record on.
  void add_record_of_key(Record record) {
    if (records_.empty()) {
      records_.reserve(keys_.capacity());
      records_.resize(keys_.size() - 1);
    }
    records_.push_back(record);
  }
  // Files the text and record of a key value that is neither.
  void add_plain_key_value() {
    if (!texts_.empty()) texts_.emplace_back();
    if (!records_.empty()) records_.emplace_back();
  }

  std::uint32_t probe_integer(std::int64_t integer, bool& made);
  // Widens the direct range past `small`, filing there the groups of the integers it takes in.
  void widen_direct_integers(std::uint64_t small);
  // Files the new group of the integer `small`, below direct_integers_, by the integer alone.
  std::uint32_t add_direct_integer(std::uint64_t small, bool& made);
  // Files the group whose key was just appended, at the empty `slot` its probe ended on.
  std::uint32_t add_group(std::size_t slot, std::size_t hash);
  void rehash(std::size_t size);

  std::size_t width_;
  std::size_t count_ = 0;
  std::vector<Value> keys_;
  // Per key value: the stored record it was made from, if any, so that the record's id alone
  // says whether the same record comes again, without the value read. Empty while no key
  // value came from a stored record.
  std::vector<Record> records_;
  // Per key value: its text, where it is one (no data else), read in place of the value so a
  // text part is compared without following the value to its string. A value's text never
  // moves: the string sits behind the value's shared payload. Empty while no key value is a
  // text.
  std::vector<std::string_view> texts_;
  // A slot holds its group and a part of the group's hash, so a probe past other groups reads
  // neither their hashes nor their keys.
  struct Slot {
    std::uint32_t group = kEmpty;
    std::uint32_t tag = 0;
  };
  std::vector<std::size_t> hashes_;
  std::vector<Slot> slots_;
  // The slots made at the first probe: a table filled by node ids alone never makes them.
  std::size_t planned_slots_ = 16;
  std::vector<std::uint32_t> small_groups_;  // by small integer key: its group + 1, 0 unseen
  // Integer keys below this are filed in small_groups_: one such integer absent there is in
  // no group (the range widens only with the groups of the integers it takes in).
  std::uint64_t direct_integers_ = kSmallIntegers;
  std::vector<std::uint32_t> node_groups_;  // by stored node id: its group + 1, 0 unseen
};

}  // namespace tarn
