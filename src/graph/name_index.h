// Label or relationship-type names, each interned once with the set of slots that carry it.
//
// Invariants:
//   1. A name gets a code on first use and keeps it, together with its (possibly empty) set,
//      for the life of the index: entries are never removed.
//   2. Codes are dense, from 0 in order of first use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/ids.h"
#include "graph/slot_set.h"

namespace tarn {

class NameIndex {
 public:
  struct Entry {
    // Shared so that values made from the store can carry the name without copying it.
    std::shared_ptr<const std::string> name;
    SlotSet members;
  };

  std::optional<std::uint32_t> find(std::string_view name) const {
    auto it = codes_.find(name);
    if (it == codes_.end()) return std::nullopt;
    return it->second;
  }

  // Returns the code of `name`, making an entry when it is new. May throw std::bad_alloc, in
  // which case nothing changed.
  std::uint32_t intern(std::string_view name) {
    if (auto code = find(name)) return *code;
    auto text = std::make_shared<const std::string>(name);
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() * 2 + 4);
    auto code = static_cast<std::uint32_t>(entries_.size());
    codes_.emplace(std::string_view(*text), code);          // may throw: entries_ not touched yet
    entries_.push_back(Entry{std::move(text), SlotSet{}});  // capacity reserved: cannot throw
    return code;
  }

  // Undoes the most recent `intern` that made a new entry, for a caller whose later step
  // failed. REQUIRES: `code` is the last code and its set is empty.
  void drop_last(std::uint32_t code) noexcept {
    codes_.erase(std::string_view(*entries_[code].name));
    entries_.pop_back();
  }

  std::size_t size() const { return entries_.size(); }
  // Whether the text-to-code map holds exactly the entries' names, each with its own code.
  bool codes_agree() const {
    if (codes_.size() != entries_.size()) return false;
    for (std::size_t code = 0; code < entries_.size(); ++code) {
      auto found = codes_.find(std::string_view(*entries_[code].name));
      if (found == codes_.end() || found->second != code) return false;
    }
    return true;
  }
  const Entry& entry(std::uint32_t code) const { return entries_[code]; }
  Entry& entry(std::uint32_t code) { return entries_[code]; }

 private:
  // Keys view the shared name texts, which never move.
  std::unordered_map<std::string_view, std::uint32_t> codes_;
  std::vector<Entry> entries_;
};

// Drops the entries interned after its construction unless committed, for a caller whose later
// step may throw.
class NewEntries {
 public:
  explicit NewEntries(NameIndex& index) : index_(index), size_before_(index.size()) {}
  ~NewEntries() {
    if (committed_) return;
    for (std::size_t code = index_.size(); code-- > size_before_;) {
      index_.drop_last(static_cast<std::uint32_t>(code));
    }
  }
  NewEntries(const NewEntries&) = delete;
  NewEntries& operator=(const NewEntries&) = delete;
  void commit() { committed_ = true; }

 private:
  NameIndex& index_;
  std::size_t size_before_;
  bool committed_ = false;
};

}  // namespace tarn
