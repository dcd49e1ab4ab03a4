// The statement cache: a list in order of use and a map from text into it.
#include "lib/statement_cache.h"

#include <new>
#include <utility>

namespace tarn {

StatementCache::StatementCache(std::size_t capacity, std::size_t longest_text)
    : capacity_(capacity), longest_text_(longest_text) {}

std::shared_ptr<const ast::Statement> StatementCache::find(std::string_view text) {
  if (text.size() > longest_text_) return nullptr;
  std::lock_guard guard(lock_);
  auto found = by_text_.find(text);
  if (found == by_text_.end()) return nullptr;
  recent_.splice(recent_.begin(), recent_, found->second);
  return found->second->statement;
}

void StatementCache::remember(std::string_view text,
                              std::shared_ptr<const ast::Statement> statement) noexcept {
  if (capacity_ == 0 || text.size() > longest_text_) return;
  std::lock_guard guard(lock_);
  if (by_text_.contains(text)) return;
  try {
    // Evicted before inserting, so that a failed insertion leaves at most `capacity_` entries.
    if (recent_.size() >= capacity_) {
      by_text_.erase(recent_.back().text);
      recent_.pop_back();
    }
    recent_.push_front(Entry{std::string(text), std::move(statement)});
    try {
      by_text_.emplace(recent_.front().text, recent_.begin());
    } catch (const std::bad_alloc&) {
      recent_.pop_front();
    }
  } catch (const std::bad_alloc&) {
    // Not remembered: the next run of this text parses it again.
  }
}

std::size_t StatementCache::size() const {
  std::lock_guard guard(lock_);
  return recent_.size();
}

StatementCache& process_statement_cache() {
  // Enough for the distinct texts of a working program; the texts alone stay under 1 MiB.
  static StatementCache cache(256, 4096);
  return cache;
}

}  // namespace tarn
