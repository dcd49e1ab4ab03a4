// The `=~` operator: an unanchored regular-expression search, with compiled patterns cached.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "result/error.h"
#include "result/value.h"

namespace re2 {
class RE2;
}

namespace tarn {

// Compiled patterns of one query, keyed by the pattern text. The executor owns one per query
// and passes it to every `=~`; it only saves work, the results are those of compiling anew.
// Rejected patterns are cached too, with their error, so a bad pattern over many rows costs
// one compile. The cache holds at most kMaxEntries patterns and kMaxProgramSize compiled
// instructions in all; past either it starts over, so a query matching against a different
// (or a large) pattern on every row cannot grow it without bound.
class RegexCache {
 public:
  static constexpr std::size_t kMaxEntries = 128;
  static constexpr std::size_t kMaxProgramSize = 1 << 20;

  RegexCache();
  ~RegexCache();
  RegexCache(const RegexCache&) = delete;
  RegexCache& operator=(const RegexCache&) = delete;

  // The compiled pattern, or InvalidRegexPattern with the engine's description. The pointer
  // stays valid until the next call (a later call may clear the cache).
  [[nodiscard]] Result<const re2::RE2*> compile(std::string_view pattern);

 private:
  friend std::shared_ptr<const re2::RE2> compiled_pattern(std::string_view pattern);
  struct Entry;
  static std::unique_ptr<Entry> compile_entry(std::string_view pattern);
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::unique_ptr<Entry>, KeyHash, std::equal_to<>> entries_;
  // The last pattern looked up: rows usually repeat one pattern, which then skips the hash.
  std::size_t program_size_ = 0;  // instructions of every cached pattern
  const std::string* last_key_ = nullptr;
  Entry* last_entry_ = nullptr;
};

// A pattern compiled once for a caller that keeps it (a leaf deciding `p.name =~ 'A.*'` on
// stored texts), or null where the pattern is invalid (the general evaluation reports it).
std::shared_ptr<const re2::RE2> compiled_pattern(std::string_view pattern);
// Whether `pattern` matches anywhere in `text`, as `=~` of two strings answers.
bool regex_matches(const re2::RE2& pattern, std::string_view text);

// `left =~ right`: null when either side is null; two strings give whether the pattern
// matches anywhere in the left text (`^` and `$` anchor); an invalid pattern fails with
// "Invalid regex pattern: <description>"; other kinds fail with
// "Cannot regex match <TYPE> with <TYPE>".
[[nodiscard]] Result<Value> evaluate_regex_match(const Value& left, const Value& right,
                                                 RegexCache& cache);

}  // namespace tarn
