// Encoding a plain properties dict without converting it to a map first.
#include "lib/plain_properties.h"

#include <array>
#include <string_view>

#include "lib/py_error.h"
#include "lib/py_ref.h"

namespace tarn::py {
namespace {

// A bigger dict is rare in a bulk load; it takes the general conversion.
constexpr Py_ssize_t kMostEntries = 32;

// The UTF-8 bytes of an exact str, held by `bytes`; none, the error dropped, when the text does
// not encode (a lone surrogate) or memory ran out.
std::optional<std::string_view> utf8_view(PyObject* text, PyRef& bytes) {
  bytes = PyRef::steal(PyUnicode_AsUTF8String(text));
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) {
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string_view(data, static_cast<std::size_t>(size));
}

std::optional<PropertyKey> key_code(PyObject* key, std::size_t more_to_come, GraphStorage& storage,
                                    TextCodes<PropertyKey, 8>& known_keys) {
  if (std::optional<PropertyKey> known = known_keys.find(key)) return known;
  PyRef bytes;
  std::optional<std::string_view> text = utf8_view(key, bytes);
  if (!text) return std::nullopt;
  const PropertyKey code = storage.intern_property_key(*text, more_to_come);
  known_keys.remember(key, *text, code);
  return code;
}

// The UTF-8 bytes of an exact str of at most kShortText characters, written to `buffer`
// without a bytes object made; none for a longer text, or one holding a lone surrogate (which
// does not encode).
constexpr Py_ssize_t kShortText = 48;
std::optional<std::string_view> short_utf8(PyObject* text,
                                           std::array<char, 4 * kShortText>& buffer) {
  const Py_ssize_t length = PyUnicode_GetLength(text);
  if (length < 0 || length > kShortText) {
    PyErr_Clear();
    return std::nullopt;
  }
  std::array<Py_UCS4, kShortText> points;
  if (PyUnicode_AsUCS4(text, points.data(), kShortText, 0) == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  char* out = buffer.data();
  for (Py_ssize_t i = 0; i < length; ++i) {
    const Py_UCS4 point = points[static_cast<std::size_t>(i)];
    if (point < 0x80) {
      *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
      *out++ = static_cast<char>(0xC0 | (point >> 6));
      *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      return std::nullopt;
    } else if (point < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (point >> 12));
      *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (point >> 18));
      *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return std::string_view(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}

// Writes one value as the general conversion would make and store it; false, writing nothing,
// for a value of another kind or one that does not convert here.
bool add_value(PropertyBlockWriter& writer, PropertyKey key, PyObject* value) {
  if (value == Py_None) {
    writer.add_null(key);
  } else if (PyBool_Check(value)) {
    writer.add_boolean(key, value == Py_True);
  } else if (PyLong_CheckExact(value)) {
    const long long integer = PyLong_AsLongLong(value);
    if (integer == -1 && PyErr_Occurred()) {  // past 64 bits: the general road decides
      PyErr_Clear();
      return false;
    }
    writer.add_integer(key, static_cast<std::int64_t>(integer));
  } else if (PyFloat_CheckExact(value)) {
    writer.add_float(key, PyFloat_AsDouble(value));
  } else if (PyUnicode_CheckExact(value)) {
    std::array<char, 4 * kShortText> buffer;
    if (std::optional<std::string_view> text = short_utf8(value, buffer)) {
      writer.add_text(key, *text);
      return true;
    }
    PyRef bytes;
    std::optional<std::string_view> text = utf8_view(value, bytes);
    if (!text) return false;
    writer.add_text(key, *text);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<PropertyBlock> plain_property_block(PyObject* dict, GraphStorage& storage,
                                                  TextCodes<PropertyKey, 8>& known_keys) {
  if (!PyDict_CheckExact(dict)) return std::nullopt;
  const Py_ssize_t size = PyDict_Size(dict);
  if (size > kMostEntries) return std::nullopt;
  // Nothing below runs Python code (none of the objects made is one the collector tracks), so
  // the dict cannot change during the walk and its borrowed entries stay alive.
  PropertyBlockWriter writer;
  Py_ssize_t position = 0;
  Py_ssize_t read = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(dict, &position, &key, &value)) {
    ++read;
    if (!PyUnicode_CheckExact(key)) return std::nullopt;
    const std::optional<PropertyKey> code =
        key_code(key, static_cast<std::size_t>(size - read), storage, known_keys);
    if (!code || !add_value(writer, *code, value)) return std::nullopt;
  }
  return writer.finish();
}

}  // namespace tarn::py
