// The user-facing text of values: what toString returns for temporal values and what dates
// and times become at the host boundary. Written with an explicit work stack, never recursion.
#include <vector>

#include "result/temporal_text.h"
#include "result/text_format.h"
#include "result/value.h"

namespace tarn {

namespace {

// Renders a value as text by putting pieces on a stack and popping them until none is left.
// Scalars go straight into the output, while containers push their children and separators in
// reverse, so that they pop in reading order. Closing brackets are pushed before the children
// because they must come out last. Pieces hold views and bare pointers, not copies, so the value
// must stay alive and unchanged while run works. append_value adds to a string the caller already
// has, and format_value starts from an empty one.
struct Piece {
  enum class Kind : std::uint8_t { Text, Value, Node, Relationship };
  Kind kind;
  std::string_view text{};
  const void* item = nullptr;
};

// Nesting costs heap memory in stack_ rather than call depth, because a writer pushes its children
// and returns instead of calling itself for them.
class UserWriter {
 public:
  explicit UserWriter(std::string& out) : out_(out) {}

  // kind must match the type of item: the address is stored as a void pointer and cast back
  // according to kind alone.
  template <class Item>
  void run(Piece::Kind kind, const Item& item) {
    stack_.push_back({kind, {}, &item});
    while (!stack_.empty()) {
      // Copied before the pop, since the writers push onto the same stack and may overwrite or
      // relocate this element.
      const Piece piece = stack_.back();
      stack_.pop_back();
      switch (piece.kind) {
        case Piece::Kind::Text:
          out_ += piece.text;
          break;
        case Piece::Kind::Value:
          write_value(*static_cast<const Value*>(piece.item));
          break;
        case Piece::Kind::Node:
          write_node(*static_cast<const NodeValue*>(piece.item));
          break;
        case Piece::Kind::Relationship:
          write_relationship(*static_cast<const RelationshipValue*>(piece.item));
          break;
      }
    }
  }

 private:
  void push_text(std::string_view text) { stack_.push_back({Piece::Kind::Text, text}); }
  void push_value(const Value& value) { stack_.push_back({Piece::Kind::Value, {}, &value}); }

  // Pushes "key: value" entries separated by ", " (the opening text was written already).
  void push_entries(const ValueMap& map) {
    // For a map with a = 1 and b = 2 the pushes are 2, colon, b, comma, 1, colon, a, which pop as
    // a: 1, b: 2. Entry 0 gets no comma.
    for (std::size_t i = map.size(); i-- > 0;) {
      const auto& entry = map.at_position(i);
      push_value(entry.second);
      push_text(": ");
      push_text(entry.first);
      if (i != 0) push_text(", ");
    }
  }

  void write_node(const NodeValue& node) {
    out_ += '(';
    for (const std::string& label : node.labels) {
      out_ += ':';
      out_ += label;
    }
    if (node.properties->empty()) {
      out_ += ')';
      return;
    }
    out_ += " {";
    // Closes the property braces and the node together. A node labelled A with x = 1 comes out as
    // (:A {x: 1}).
    push_text("})");
    push_entries(*node.properties);
  }

  void write_relationship(const RelationshipValue& rel) {
    out_ += "-[:";
    out_ += rel.rel_type;
    out_ += "]-";
    if (rel.properties->empty()) return;
    out_ += " {";
    push_text("}");
    push_entries(*rel.properties);
  }

  void push_path(const PathValue& path) {
    if (path.nodes.empty()) return;
    // Node i (i >= 1) is preceded by "-[" relationship i-1 "]->" when that relationship exists.
    for (std::size_t i = path.nodes.size(); i-- > 1;) {
      // A node is left out when the relationship leading to it is missing: 3 nodes with 1
      // relationship print nodes 0 and 1 only.
      if (i - 1 >= path.relationships.size()) continue;
      stack_.push_back({Piece::Kind::Node, {}, &path.nodes[i]});
      push_text("]->");
      stack_.push_back({Piece::Kind::Relationship, {}, &path.relationships[i - 1]});
      push_text("-[");
    }
    // Pushed last, so the start node is printed first, even when the path has no relationships.
    stack_.push_back({Piece::Kind::Node, {}, &path.nodes[0]});
  }

  // Strings are written without quotes or escapes at any depth, so a list holding the one string
  // "a, b" and a list holding "a" and "b" both give [a, b]. The text cannot be parsed back
  // reliably.
  void write_value(const Value& value) {
    switch (value.kind()) {
      case ValueKind::Null:
        out_ += "null";
        return;
      case ValueKind::Boolean:
        out_ += *value.as_boolean() ? "true" : "false";
        return;
      case ValueKind::Integer:
        append_int(out_, *value.as_integer());
        return;
      case ValueKind::Float:
        append_float_user(out_, *value.as_float());
        return;
      case ValueKind::String:
        out_ += *value.as_string();
        return;
      case ValueKind::List: {
        const std::vector<Value>& items = *value.as_list();
        out_ += '[';
        push_text("]");
        for (std::size_t i = items.size(); i-- > 0;) {
          push_value(items[i]);
          if (i != 0) push_text(", ");
        }
        return;
      }
      case ValueKind::Map:
        out_ += '{';
        push_text("}");
        push_entries(*value.as_map());
        return;
      case ValueKind::Node:
        write_node(*value.as_node());
        return;
      case ValueKind::Relationship:
        write_relationship(*value.as_relationship());
        return;
      case ValueKind::Path:
        push_path(*value.as_path());
        return;
      case ValueKind::Date:
        append_date_value(out_, *value.as_date());
        return;
      case ValueKind::Time:
        append_time_value(out_, *value.as_time());
        return;
      case ValueKind::LocalTime:
        append_local_time_value(out_, *value.as_local_time());
        return;
      case ValueKind::DateTime:
        append_datetime_value(out_, *value.as_datetime());
        return;
      case ValueKind::LocalDateTime:
        append_local_datetime_value(out_, *value.as_local_datetime());
        return;
      case ValueKind::Duration:
        append_duration_value(out_, *value.as_duration());
        return;
      case ValueKind::ExtendedDate:
        append_extended_date_value(out_, *value.as_extended_date());
        return;
      case ValueKind::ExtendedLocalDateTime:
        append_extended_local_datetime_value(out_, *value.as_extended_local_datetime());
        return;
      case ValueKind::Vector:
        // The elements are not printed, just their number: 3 dimensions give vector(3, [...]).
        out_ += "vector(";
        append_uint(out_, value.as_vector()->dimensions);
        out_ += ", [...])";
        return;
    }
  }

  std::string& out_;
  std::vector<Piece> stack_;
};

}  // namespace

void append_value(std::string& out, const Value& value) {
  UserWriter(out).run(Piece::Kind::Value, value);
}

std::string format_value(const Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace tarn
