// The codes a graph's store gave a few texts, found from the str objects that name them: a bulk
// load names the same type and key objects call after call, and reading a str's text through
// the 3.8 limited API copies it into a new bytes object each time.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "graph/ids.h"
#include "graph/property_keys.h"
#include "lib/python.h"

namespace tarn::py {

// A few remembered texts, each with the address of the last str object seen with it and the
// code; the oldest is replaced first. No argument is held (a call keeps none of its arguments),
// so an address may since name another object: a find compares the object's text with the one
// remembered, which PyUnicode_CompareWithASCIIString does in place for a text of ASCII without
// NUL, the only kind taken. Each entry also holds the interned str of its text, its own
// reference: a literal in a program is that very object, and is found by its address alone.
// The codes stay true while the store lives (a store never reuses a code), so the owner clears
// this when it replaces the store. Every call, the destructor's too, holds the interpreter lock.
template <class Code, std::size_t kEntries>
class TextCodes {
 public:
  TextCodes() = default;
  TextCodes(const TextCodes&) = delete;
  TextCodes& operator=(const TextCodes&) = delete;
  ~TextCodes() { clear(); }

  // REQUIRES: `text` is a str.
  std::optional<Code> find(PyObject* text) const {
    for (const Entry& entry : entries_) {
      if (entry.interned == text) return entry.code;
      if (entry.object == text && !entry.text.empty() &&
          PyUnicode_CompareWithASCIIString(text, entry.text.c_str()) == 0) {
        return entry.code;
      }
    }
    return std::nullopt;
  }
  // Remembers that `object` reads as `utf8`, which has `code`.
  void remember(PyObject* object, std::string_view utf8, Code code) {
    if (utf8.empty() || !plain_ascii(utf8)) return;
    Entry* slot = &entries_[next_];
    for (Entry& entry : entries_) {
      if (entry.text == utf8) slot = &entry;
    }
    if (slot == &entries_[next_]) next_ = (next_ + 1) % kEntries;
    slot->object = object;
    slot->code = code;
    if (slot->text == utf8 && slot->interned != nullptr) return;
    slot->text.assign(utf8);
    PyObject* replaced = slot->interned;
    slot->interned = PyUnicode_InternFromString(slot->text.c_str());
    if (slot->interned == nullptr) PyErr_Clear();  // found by its text alone, then
    Py_XDECREF(replaced);
  }
  void clear() {
    for (Entry& entry : entries_) {
      PyObject* interned = entry.interned;
      entry = Entry{};
      Py_XDECREF(interned);
    }
    next_ = 0;
  }

 private:
  struct Entry {
    const PyObject* object = nullptr;  // compared by address only, never read
    std::string text;                  // empty while unused
    Code code{};
    PyObject* interned = nullptr;  // a reference of this entry's own, or null
  };
  static bool plain_ascii(std::string_view text) {
    for (char c : text) {
      if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }

  std::array<Entry, kEntries> entries_{};
  std::size_t next_ = 0;
};

// What one graph remembers for its direct calls.
struct StoreCodes {
  TextCodes<PropertyKey, 8> property_keys;
  TextCodes<TypeCode, 4> types;
  TextCodes<LabelCode, 4> labels;
  void clear() {
    property_keys.clear();
    types.clear();
    labels.clear();
  }
};

}  // namespace tarn::py
