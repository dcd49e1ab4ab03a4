// Property key texts, each interned once per store: records keep a small code per key instead
// of the text, and hot loops compare codes instead of texts.
//
// Invariants:
//   1. A text gets a code on first use and keeps it for the life of the store; codes are dense,
//      from 0 in order of first use, and never name another text.
//   2. codes_ maps exactly the texts in texts_, each to its position.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarn {

using PropertyKey = std::uint32_t;

class PropertyKeys {
 public:
  std::optional<PropertyKey> find(std::string_view text) const {
    auto it = codes_.find(text);
    if (it == codes_.end()) return std::nullopt;
    return it->second;
  }

  // The code of `text`, made when the text is new. May throw std::bad_alloc, in which case
  // nothing changed. A code made for a change that then fails stays, unused and unseen.
  PropertyKey intern(std::string_view text) {
    if (auto code = find(text)) return *code;
    const auto code = static_cast<PropertyKey>(texts_.size());
    texts_.emplace_back(text);
    try {
      codes_.emplace(std::string_view(texts_.back()), code);
    } catch (...) {
      texts_.pop_back();
      throw;
    }
    return code;
  }

  // REQUIRES: `code` came from this table.
  const std::string& text(PropertyKey code) const { return texts_[code]; }
  std::size_t size() const { return texts_.size(); }
  // Whether every text maps to its own code and nothing else is mapped, for the self-check.
  bool codes_agree() const {
    if (codes_.size() != texts_.size()) return false;
    for (std::size_t code = 0; code < texts_.size(); ++code) {
      auto it = codes_.find(texts_[code]);
      if (it == codes_.end() || it->second != code) return false;
    }
    return true;
  }

 private:
  // A deque never moves its elements, so the views codes_ keys by stay valid.
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, PropertyKey> codes_;
};

}  // namespace tarn
