// A bounded memory of built statements by query text, so that a text run again skips the parse
// and the build: for a short query those cost several times what running it does.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ast/statement.h"

namespace tarn {

// Holds only statements that built without error from the whole text: a text that fails to
// parse or build, or holds more than one statement, is never remembered, so it goes through
// the parser again and fails there the same way every time. A built statement depends on its
// text alone (parameters, the store and the clock are read only when it runs), which is what
// makes answering by text sound. Thread-safe; the statements handed out are immutable and stay
// alive while their holder keeps them, even once evicted.
class StatementCache {
 public:
  // At most `capacity` statements, least recently used evicted first; texts longer than
  // `longest_text` bytes are not remembered (their trees are large and rarely repeated).
  StatementCache(std::size_t capacity, std::size_t longest_text);
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement remembered for exactly this text, or null.
  [[nodiscard]] std::shared_ptr<const ast::Statement> find(std::string_view text);
  // Remembers `statement` for `text`. Running out of memory here only leaves it unremembered.
  void remember(std::string_view text, std::shared_ptr<const ast::Statement> statement) noexcept;

  std::size_t size() const;

 private:
  struct Entry {
    std::string text;
    std::shared_ptr<const ast::Statement> statement;
  };
  using Recent = std::list<Entry>;  // most recently used first

  const std::size_t capacity_;
  const std::size_t longest_text_;
  mutable std::mutex lock_;
  Recent recent_;
  // Keys view the texts held in `recent_`, whose nodes never move.
  std::unordered_map<std::string_view, Recent::iterator> by_text_;
};

// The one cache Graph.execute uses, shared by every Graph of the process.
StatementCache& process_statement_cache();

}  // namespace tarn
