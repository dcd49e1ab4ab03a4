// Python str objects for the short texts that recur from value to value of one result (map
// keys, labels, relationship types), so the thousandth node's "name" key is the first one's
// str, its hash already computed, not a new object decoded and hashed again.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "lib/py_error.h"
#include "lib/py_ref.h"
#include "lib/python.h"

namespace tarn::py {

// A direct-mapped cache: a text that misses replaces the one in its slot, so a result with
// more distinct texts than slots costs what it did without the cache, and no more memory.
// The slots are made at the first text, so a result that has none pays nothing.
class TextCache {
 public:
  // A new reference to a str equal to `text` (strict UTF-8; the error of decoding it else).
  [[nodiscard]] PyResult<PyRef> get(std::string_view text);

 private:
  struct Entry {
    std::string text;
    PyRef object;  // null while the slot is empty
  };
  static constexpr std::size_t kSlots = 64;
  // Longer texts are rarely repeated keys; they are decoded each time.
  static constexpr std::size_t kMaxCachedBytes = 48;

  std::unique_ptr<std::array<Entry, kSlots>> entries_;
};

// A new str decoded from `text` as strict UTF-8.
[[nodiscard]] PyResult<PyRef> text_to_python(std::string_view text);

}  // namespace tarn::py
