// Small helpers over parse nodes shared by every builder part, and the two public ones.
#include <cstdint>

#include "ast/builder_internal.h"
#include "base/utf8.h"

namespace tarn::ast {

std::string symbol_text(std::string_view text) {
  if (text.size() < 2 || text.front() != '`' || text.back() != '`') return std::string(text);
  std::string_view inner = text.substr(1, text.size() - 2);
  std::string name;
  name.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    name += inner[i];
    if (inner[i] == '`' && i + 1 < inner.size() && inner[i + 1] == '`') ++i;
  }
  return name;
}

std::optional<grammar::NodeView> find_child_node(grammar::NodeView node, grammar::Rule rule) {
  for (grammar::NodeView child : node.children()) {
    if (child.rule() == rule) return child;
  }
  return std::nullopt;
}

namespace detail {

std::vector<NodeView> child_list(NodeView node) {
  std::vector<NodeView> list;
  list.reserve(node.child_count());  // one allocation, not one per doubling
  for (NodeView child : node.children()) list.push_back(child);
  return list;
}

namespace {

// The code point at `i` (advancing it); a malformed byte reads as U+FFFD, not white space.
std::uint32_t decode_at(std::string_view text, std::size_t& i) {
  char32_t code_point = 0;
  return decode_utf8(text, i, code_point) ? code_point : 0xFFFD;
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Most texts are names and expressions in ASCII that end in a blank or nothing: those ends
  // are told apart by their bytes, without decoding.
  auto is_ascii_non_blank = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !is_white_space(byte);
  };
  std::size_t ascii_end = text.size();
  while (ascii_end > 0 && (text[ascii_end - 1] == ' ' || text[ascii_end - 1] == '\n')) --ascii_end;
  if (ascii_end > 0 && is_ascii_non_blank(text.front()) && is_ascii_non_blank(text[ascii_end - 1]))
    return text.substr(0, ascii_end);
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_at(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!is_white_space(decode_at(text, probe))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace detail
}  // namespace tarn::ast
