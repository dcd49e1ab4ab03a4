// The cache of recurring texts as str objects.
#include "lib/text_cache.h"

#include <functional>

namespace tarn::py {

PyResult<PyRef> text_to_python(std::string_view text) {
  PyRef object = PyRef::steal(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict"));
  if (!object) return already_raised();
  return object;
}

PyResult<PyRef> TextCache::get(std::string_view text) {
  if (text.size() > kMaxCachedBytes) return text_to_python(text);
  if (!entries_) entries_ = std::make_unique<std::array<Entry, kSlots>>();
  Entry& entry = (*entries_)[std::hash<std::string_view>{}(text) % kSlots];
  // Different texts can share a slot, so the stored text must match too. The object test keeps an
  // empty slot, whose text is "", from answering for an empty text.
  if (entry.object && entry.text == text) return PyRef::borrow(entry.object.get());
  PyResult<PyRef> made = text_to_python(text);
  if (!made) return made;
  // Reached only after a successful decode, so a failure leaves the slot's former pair intact.
  entry.text.assign(text);
  entry.object = PyRef::borrow(made->get());
  return made;
}

}  // namespace tarn::py
