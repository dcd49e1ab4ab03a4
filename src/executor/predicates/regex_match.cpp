// The `=~` operator on the linked regex engine, with the per-query pattern cache.
#include "executor/predicates/regex_match.h"

#include <optional>

#include <re2/re2.h>

#include "executor/predicates/regex_rewrite.h"

namespace tarn {

// compile_entry sets exactly one of the two fields; compile tests the error first and then relies
// on `compiled` being set.
struct RegexCache::Entry {
  std::unique_ptr<re2::RE2> compiled;  // set when the pattern is valid
  std::optional<QueryError> error;     // set when it is not
};

namespace {

re2::RE2::Options engine_options() {
  re2::RE2::Options options;
  options.set_log_errors(false);  // errors come back as values, never on stderr
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  return options;
}

}  // namespace

// Constructor and destructor are defined here because destroying the map's unique_ptrs needs the
// complete Entry type, which the header only declares.
RegexCache::RegexCache() = default;
RegexCache::~RegexCache() = default;

std::unique_ptr<RegexCache::Entry> RegexCache::compile_entry(std::string_view pattern) {
  auto entry = std::make_unique<RegexCache::Entry>();
  const re2::RE2::Options options = engine_options();
  auto compiled = std::make_unique<re2::RE2>(rewrite_regex_pattern(pattern), options);
  if (compiled->ok()) {
    entry->compiled = std::move(compiled);
    return entry;
  }
  // Describe the error in terms of the user's own text where the engine can: its message
  // quotes the offending fragment, which should not be our rewritten form.
  const re2::RE2 original(re2::StringPiece(pattern.data(), pattern.size()), options);
  // If the engine accepts the user's text and rejects only the rewritten form, the rewritten
  // form's error is the only one available.
  const std::string& description = original.ok() ? compiled->error() : original.error();
  entry->error = QueryError(QueryErrorKind::InvalidRegexPattern, description);
  return entry;
}

Result<const re2::RE2*> RegexCache::compile(std::string_view pattern) {
  Entry* entry = nullptr;
  // Compares the text, not the address, so an equal pattern held in another string also takes this
  // path.
  if (last_key_ != nullptr && *last_key_ == pattern) {
    entry = last_entry_;
  } else {
    auto found = entries_.find(pattern);
    if (found == entries_.end()) {
      std::unique_ptr<Entry> compiled = compile_entry(pattern);
      // A rejected pattern adds nothing to the program size, but it still counts towards
      // kMaxEntries.
      const std::size_t size =
          compiled->compiled ? static_cast<std::size_t>(compiled->compiled->ProgramSize()) : 0;
      // Checked before inserting, so the new pattern survives the clearing: with 128 cached, a
      // further distinct one empties the map and becomes its only entry. A single pattern above
      // kMaxProgramSize is therefore still cached, alone.
      if (entries_.size() >= kMaxEntries || program_size_ + size > kMaxProgramSize) {
        entries_.clear();
        program_size_ = 0;
      }
      program_size_ += size;
      found = entries_.emplace(std::string(pattern), std::move(compiled)).first;
    }
    // These pointers survive later insertions, since unordered_map never moves its elements, even
    // on rehash. Clearing does invalidate them, so they must be reset here before the next call
    // reads them.
    last_key_ = &found->first;
    last_entry_ = found->second.get();
    entry = last_entry_;
  }
  // The error is copied, not moved, so the cached entry can report it again for the next row.
  if (entry->error) return std::unexpected(*entry->error);
  return entry->compiled.get();
}

// Goes around the cache, so the caller's pattern is not affected when a RegexCache is cleared. For
// an invalid pattern the error is dropped and the result is null.
std::shared_ptr<const re2::RE2> compiled_pattern(std::string_view pattern) {
  std::unique_ptr<RegexCache::Entry> entry = RegexCache::compile_entry(pattern);
  return std::shared_ptr<const re2::RE2>(std::move(entry->compiled));
}

bool regex_matches(const re2::RE2& pattern, std::string_view text) {
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern);
}

Result<Value> evaluate_regex_match(const Value& left, const Value& right, RegexCache& cache) {
  // Both operands are checked before compiling, so an invalid pattern beside a null gives null,
  // and beside a number it gives the type error.
  if (left.is_null() || right.is_null()) return Value::null();
  const std::string* text = left.as_string();
  const std::string* pattern = right.as_string();
  if (text == nullptr || pattern == nullptr) {
    std::string message = "Cannot regex match ";
    message += type_name(left);
    message += " with ";
    message += type_name(right);
    return std::unexpected(QueryError::type_mismatch(std::move(message)));
  }
  Result<const re2::RE2*> compiled = cache.compile(*pattern);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  // The pointer is used at once, before another compile call could clear the cache beneath it.
  return Value::boolean(regex_matches(**compiled, *text));
}

}  // namespace tarn
