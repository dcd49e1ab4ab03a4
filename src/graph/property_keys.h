// Property key texts, each interned once per store: records keep a small code per key instead
// of the text, and hot loops compare codes instead of texts.
//
// The index is open addressing over the codes, each slot keeping the high half of its text's
// hash beside the code, so that interning a map of a million new keys probes a flat array and
// reads a text only when the halves match (a node-based hash map chased one allocation per key).
//
// Invariants:
//   1. A text gets a code on first use and keeps it for the life of the store; codes are dense,
//      from 0 in order of first use, and never name another text.
//   2. The index holds exactly the codes of texts_, each once, found from its text's hash.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

using PropertyKey = std::uint32_t;

class PropertyKeys {
 public:
  std::optional<PropertyKey> find(std::string_view text) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t hash = hash_text(text);
    const std::size_t slot = find_slot(text, hash);
    if (slots_[slot] == kEmpty) return std::nullopt;
    return code_of(slots_[slot]);
  }

  // The code of `text`, made when the text is new. May throw std::bad_alloc, in which case
  // nothing changed. A code made for a change that then fails stays, unused and unseen.
  // `more_to_come` is how many other texts the caller is about to intern: when the index must
  // grow for a new text, it grows for those too, so interning a big map's keys rebuilds it once.
  PropertyKey intern(std::string_view text, std::size_t more_to_come = 0) {
    if (slots_.empty()) grow(texts_.size() + 1 + more_to_come);
    const std::size_t hash = hash_text(text);
    std::size_t slot = find_slot(text, hash);
    if (slots_[slot] != kEmpty) return code_of(slots_[slot]);
    if ((texts_.size() + 1) * 4 > slots_.size() * 3) {
      grow(texts_.size() + 1 + more_to_come);
      slot = find_slot(text, hash);
    }
    const auto code = static_cast<PropertyKey>(texts_.size());
    texts_.emplace_back(text);  // the last step that may fail
    slots_[slot] = slot_of(code, hash);
    return code;
  }

  // REQUIRES: `code` came from this table.
  const std::string& text(PropertyKey code) const { return texts_[code]; }
  std::size_t size() const { return texts_.size(); }
  // Whether every text maps to its own code and nothing else is indexed, for the self-check.
  bool codes_agree() const {
    std::size_t indexed = 0;
    for (std::uint64_t slot : slots_) indexed += slot != kEmpty ? 1 : 0;
    if (indexed != texts_.size()) return false;
    for (std::size_t code = 0; code < texts_.size(); ++code) {
      const std::optional<PropertyKey> found = find(texts_[code]);
      if (!found || *found != code) return false;
    }
    return true;
  }

 private:
  // A slot: code + 1 in the low half (0 when empty), the high half of the text's hash above.
  static constexpr std::uint64_t kEmpty = 0;

  static std::size_t hash_text(std::string_view text) {
    return std::hash<std::string_view>{}(text);
  }
  static std::uint64_t slot_of(PropertyKey code, std::size_t hash) {
    return (static_cast<std::uint64_t>(hash >> 32) << 32) | (static_cast<std::uint64_t>(code) + 1);
  }
  static PropertyKey code_of(std::uint64_t slot) {
    return static_cast<PropertyKey>(static_cast<std::uint32_t>(slot) - 1);
  }

  // The slot holding `text`, or the empty slot where it would go. REQUIRES: an index.
  std::size_t find_slot(std::string_view text, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t probe = hash & mask;; probe = (probe + 1) & mask) {
      const std::uint64_t slot = slots_[probe];
      if (slot == kEmpty) return probe;
      if (static_cast<std::uint32_t>(slot >> 32) == tag && texts_[code_of(slot)] == text) {
        return probe;
      }
    }
  }

  // An index for at least `count` texts at most half full, built aside, then swapped in.
  void grow(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    std::vector<std::uint64_t> grown(capacity, kEmpty);
    const std::size_t mask = capacity - 1;
    for (std::size_t code = 0; code < texts_.size(); ++code) {
      const std::size_t hash = hash_text(texts_[code]);
      std::size_t probe = hash & mask;
      while (grown[probe] != kEmpty) probe = (probe + 1) & mask;
      grown[probe] = slot_of(static_cast<PropertyKey>(code), hash);
    }
    slots_ = std::move(grown);
  }

  // A deque never moves its elements, so a text handed out stays valid as others are added.
  std::deque<std::string> texts_;
  std::vector<std::uint64_t> slots_;  // empty, or a power of two long
};

}  // namespace tarn
