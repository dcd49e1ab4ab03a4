// The debug text of values: the identity key of DISTINCT, UNION and grouping, so every
// character is fixed. Written with an explicit work stack, never recursion, so any nesting
// depth prints.
#include <vector>

#include "result/temporal_text.h"
#include "result/text_format.h"
#include "result/value.h"

namespace tarn {

namespace {

// One piece still to be written. Pieces are pushed in reverse order of writing.
struct Piece {
  // Text and Quoted pieces use the text field; the other three kinds use item, and the dispatch in
  // write casts item back to the type that the kind names. A kind pushed with a pointer to another
  // type would be read as the wrong object.
  enum class Kind : std::uint8_t { Text, Quoted, Value, NodeRecord, RelationshipRecord };
  Kind kind;
  // Borrowed, not owned: the view must stay valid until the piece is popped. Here it refers to
  // string literals or to a map key.
  std::string_view text{};
  // Points into the value being printed, so that value must neither change nor go away while write
  // runs.
  const void* item = nullptr;
};

// Writes the clock, then a fraction of 0, 3, 6 or 9 digits, whichever is the shortest that loses
// nothing. 500,000,000 nanos gives ".500", 1,500,000 gives ".001500" and 1 gives ".000000001".
void append_debug_time(std::string& out, const TimeOfDay& time) {
  append_clock(out, time);
  const std::uint32_t nanos = sub_second_nanos(time);
  if (nanos == 0) return;
  out += '.';
  // The coarser test must come first: a multiple of 1,000,000 is also a multiple of 1000, so in
  // the other order 500,000,000 would print as ".500000" and the key would change.
  if (nanos % 1'000'000 == 0) {
    append_padded(out, nanos / 1'000'000, 3);
  } else if (nanos % 1000 == 0) {
    append_padded(out, nanos / 1000, 6);
  } else {
    append_padded(out, nanos, 9);
  }
}

void append_debug_datetime(std::string& out, const CivilDateTime& datetime) {
  append_civil_date(out, datetime.date);
  out += 'T';
  append_debug_time(out, datetime.time);
}

// Shared by the ExtendedDate case and by the date field of ExtendedLocalDateTime, so a change here
// alters the identity text of both kinds.
void append_extended_date_record(std::string& out, const ExtendedDateValue& date) {
  out += "ExtendedDateValue { year: ";
  append_int(out, date.year);
  out += ", month: ";
  append_uint(out, date.month);
  out += ", day: ";
  append_uint(out, date.day);
  out += " }";
}

class DebugWriter {
 public:
  explicit DebugWriter(std::string& out) : out_(out) {}

  // Pops one piece at a time until none is left. Handling a piece may write text at once and push
  // further pieces, which come out before anything already on the stack. That puts a nested
  // value's whole text ahead of the separator or closing bracket waiting beneath it.
  void write(const Value& root) {
    push_value(root);
    while (!stack_.empty()) {
      // Copied before the pop because the write functions push onto the same vector, which may
      // reallocate and would invalidate a reference to its last element.
      const Piece piece = stack_.back();
      stack_.pop_back();
      switch (piece.kind) {
        case Piece::Kind::Text:
          out_ += piece.text;
          break;
        case Piece::Kind::Quoted:
          append_quoted(out_, piece.text);
          break;
        case Piece::Kind::Value:
          write_value(*static_cast<const Value*>(piece.item));
          break;
        case Piece::Kind::NodeRecord:
          write_node(*static_cast<const NodeValue*>(piece.item));
          break;
        case Piece::Kind::RelationshipRecord:
          write_relationship(*static_cast<const RelationshipValue*>(piece.item));
          break;
      }
    }
  }

 private:
  void push_text(std::string_view text) { stack_.push_back({Piece::Kind::Text, text}); }
  void push_value(const Value& value) { stack_.push_back({Piece::Kind::Value, {}, &value}); }

  // Pushes the entries of a map (after "{" was written) and the closing text.
  void push_map_entries(const ValueMap& map, std::string_view close) {
    // Pushed first so that it is written last. An empty map pushes nothing else, so its closing
    // text directly follows the "{".
    push_text(close);
    for (std::size_t i = map.size(); i-- > 0;) {
      const auto& entry = map.at_position(i);
      // Within an entry the order is reversed too: value, ": ", key, then the separator. For two
      // entries the pops give key 0, ": ", value 0, ", ", key 1, ": ", value 1. Position 0 gets no
      // separator in front of it.
      push_value(entry.second);
      push_text(": ");
      stack_.push_back({Piece::Kind::Quoted, entry.first});
      if (i != 0) push_text(", ");
    }
  }

  // Writes everything up to the opening "{" of the properties directly and leaves the entries and
  // the closing "} }" on the stack. The record is therefore incomplete on return, and whatever
  // must follow it has to be on the stack before this is called. The properties pointer must not
  // be null.
  void write_node(const NodeValue& node) {
    out_ += "NodeValue { id: ";
    append_uint(out_, node.id);
    out_ += ", labels: [";
    for (std::size_t i = 0; i < node.labels.size(); ++i) {
      if (i != 0) out_ += ", ";
      append_quoted(out_, node.labels[i]);
    }
    out_ += "], properties: {";
    push_map_entries(*node.properties, "} }");
  }

  // Follows the same pattern as write_node: fixed fields go straight to the output, while the
  // properties and the closing braces stay on the stack.
  void write_relationship(const RelationshipValue& rel) {
    out_ += "RelationshipValue { id: ";
    append_uint(out_, rel.id);
    out_ += ", rel_type: ";
    append_quoted(out_, rel.rel_type);
    out_ += ", start_node_id: ";
    append_uint(out_, rel.start_node_id);
    out_ += ", end_node_id: ";
    append_uint(out_, rel.end_node_id);
    out_ += ", properties: {";
    push_map_entries(*rel.properties, "} }");
  }

  void write_value(const Value& value) {
    const ValueKind kind = value.kind();
    // Null carries no payload, so it returns before the parentheses that wrap the text of the
    // other kinds.
    if (kind == ValueKind::Null) {
      out_ += "Null";
      return;
    }
    out_ += variant_name(kind);
    out_ += '(';
    // Cases that finish their text here break and get the shared ")" after the switch. Cases that
    // leave pieces on the stack return instead, with their ")" already pushed as part of the
    // closing text; breaking there would put the ")" before the contents.
    switch (kind) {
      case ValueKind::Null:
        break;
      case ValueKind::Boolean:
        out_ += *value.as_boolean() ? "true" : "false";
        break;
      case ValueKind::Integer:
        append_int(out_, *value.as_integer());
        break;
      case ValueKind::Float:
        append_float_debug(out_, *value.as_float());
        break;
      case ValueKind::String:
        append_quoted(out_, *value.as_string());
        break;
      case ValueKind::List: {
        const std::vector<Value>& items = *value.as_list();
        out_ += '[';
        push_text("])");
        // For two items the stack from the bottom up is "])", item 1, ", ", item 0, so the pops
        // write item 0, ", ", item 1, "])".
        for (std::size_t i = items.size(); i-- > 0;) {
          push_value(items[i]);
          if (i != 0) push_text(", ");
        }
        return;
      }
      case ValueKind::Map:
        out_ += '{';
        push_map_entries(*value.as_map(), "})");
        return;
      case ValueKind::Node:
        // The ")" goes beneath the record, so it appears only after the properties that write_node
        // will push have been written.
        push_text(")");
        stack_.push_back({Piece::Kind::NodeRecord, {}, value.as_node()});
        return;
      case ValueKind::Relationship:
        push_text(")");
        stack_.push_back({Piece::Kind::RelationshipRecord, {}, value.as_relationship()});
        return;
      case ValueKind::Path: {
        const PathValue& path = *value.as_path();
        out_ += "PathValue { nodes: [";
        // The path is pushed back to front: closing text, relationships, the middle text, then
        // nodes. Records are pushed as pieces rather than written in a loop, because each one
        // leaves its properties on the stack, and a second record's header would otherwise appear
        // before the first one's properties. They are printed without the variant name and
        // parentheses that a standalone node or relationship gets.
        push_text("] })");
        for (std::size_t i = path.relationships.size(); i-- > 0;) {
          stack_.push_back({Piece::Kind::RelationshipRecord, {}, &path.relationships[i]});
          if (i != 0) push_text(", ");
        }
        push_text("], relationships: [");
        for (std::size_t i = path.nodes.size(); i-- > 0;) {
          stack_.push_back({Piece::Kind::NodeRecord, {}, &path.nodes[i]});
          if (i != 0) push_text(", ");
        }
        return;
      }
      case ValueKind::Date:
        out_ += "DateValue { date: ";
        append_civil_date(out_, value.as_date()->date);
        out_ += " }";
        break;
      case ValueKind::Time:
        out_ += "TimeValue { time: ";
        append_debug_time(out_, value.as_time()->time);
        out_ += ", offset: ";
        append_offset(out_, value.as_time()->offset);
        out_ += " }";
        break;
      case ValueKind::LocalTime:
        out_ += "LocalTimeValue { time: ";
        append_debug_time(out_, value.as_local_time()->time);
        out_ += " }";
        break;
      case ValueKind::DateTime: {
        const DateTimeValue& dt = *value.as_datetime();
        out_ += "DateTimeValue { datetime: ";
        // Prints the date and time that local_datetime derives from the value, not the stored
        // datetime field, with the offset directly after it.
        append_debug_datetime(out_, local_datetime(dt));
        append_offset(out_, dt.offset);
        out_ += ", timezone_name: ";
        // A missing name prints as None and a present one as a quoted string inside Some( ), so
        // the two cannot be confused.
        if (dt.timezone_name) {
          out_ += "Some(";
          append_quoted(out_, *dt.timezone_name);
          out_ += ')';
        } else {
          out_ += "None";
        }
        out_ += " }";
        break;
      }
      case ValueKind::LocalDateTime:
        out_ += "LocalDateTimeValue { datetime: ";
        append_debug_datetime(out_, value.as_local_datetime()->datetime);
        out_ += " }";
        break;
      case ValueKind::Duration: {
        const DurationValue& d = *value.as_duration();
        out_ += "DurationValue { months: ";
        append_int(out_, d.months);
        out_ += ", days: ";
        append_int(out_, d.days);
        out_ += ", seconds: ";
        append_int(out_, d.seconds);
        out_ += ", nanos: ";
        append_int(out_, d.nanos);
        out_ += " }";
        break;
      }
      case ValueKind::ExtendedDate:
        append_extended_date_record(out_, *value.as_extended_date());
        break;
      case ValueKind::ExtendedLocalDateTime: {
        const ExtendedLocalDateTimeValue& e = *value.as_extended_local_datetime();
        out_ += "ExtendedLocalDateTimeValue { date: ";
        append_extended_date_record(out_, e.date);
        out_ += ", hour: ";
        append_uint(out_, e.hour);
        out_ += ", minute: ";
        append_uint(out_, e.minute);
        out_ += ", second: ";
        append_uint(out_, e.second);
        out_ += ", nanosecond: ";
        append_uint(out_, e.nanosecond);
        out_ += " }";
        break;
      }
      case ValueKind::Vector: {
        const VectorValue& v = *value.as_vector();
        out_ += "VectorValue { dimensions: ";
        append_uint(out_, v.dimensions);
        out_ += ", data: [";
        // Elements are plain floats with nothing nested, so they can be written directly in
        // forward order. The 32-bit writer matters: 0.1f widened to double is 0.10000000149011612.
        for (std::size_t i = 0; i < v.data.size(); ++i) {
          if (i != 0) out_ += ", ";
          append_float32_debug(out_, v.data[i]);
        }
        out_ += "] }";
        break;
      }
    }
    out_ += ')';
  }

  std::string& out_;
  std::vector<Piece> stack_;
};

}  // namespace

// Appends, keeping whatever out already holds. The writer lives for this one call, so its borrowed
// pointers do not outlast the value.
void append_value_debug(std::string& out, const Value& value) { DebugWriter(out).write(value); }

std::string format_value_debug(const Value& value) {
  std::string out;
  append_value_debug(out, value);
  return out;
}

}  // namespace tarn
