// Reading an aggregation's keys and operands from the store's property columns, a run of a
// label's nodes at a time. Each node either gives every key a part and every operand a value
// exactly as the general evaluation would, or is left whole to the stream's add_match.
#include "executor/project/column_aggregate.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <utility>

#include "ast/statement.h"
#include "executor/compiled/compiled_expression.h"
#include "executor/compiled/constant_divisor.h"
#include "executor/compiled/integer_arithmetic.h"
#include "executor/compiled/stored_comparison.h"
#include "executor/eval/evaluator.h"
#include "executor/functions/utf8_walk.h"
#include "executor/plan/plain_form.h"
#include "executor/project/aggregation.h"
#include "executor/project/integer_program.h"
#include "executor/project/key_code_groups.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "graph/distinct_texts.h"
#include "result/unicode.h"

namespace tarn {
namespace {

constexpr std::size_t kMaxProperties = 8;

// The key `expression` reads when it is `variable.key`, brackets seen through; null otherwise.
const std::string* property_of(const ast::Expression& expression, const std::string& variable) {
  const auto* access = without_brackets(expression).as<ast::PropertyAccess>();
  if (access == nullptr) return nullptr;
  const auto* object = without_brackets(*access->object).as<ast::Variable>();
  return object != nullptr && object->name == variable ? &access->key : nullptr;
}

// A call `name(arguments...)` of a built-in function, written without a namespace or DISTINCT.
const ast::FunctionCall* plain_call(const ast::Expression& expression, std::string_view name) {
  const auto* call = without_brackets(expression).as<ast::FunctionCall>();
  if (call == nullptr || call->distinct || !call->namespace_parts.empty() ||
      unicode_lower(call->name) != name) {
    return nullptr;
  }
  return call;
}

// A property read as its stored entry, whatever kind it holds.
struct StoredRead {
  const std::string* key = nullptr;
  std::optional<PropertyKey> code;  // none for a key no record holds: every node reads null
};

struct Reads {
  StatementRuntime* runtime = nullptr;
  const std::string* variable = nullptr;
  std::vector<const std::string*> keys;  // read as Integers
  // Per key: read as the size() of its text rather than as an Integer of its own.
  std::vector<bool> text_sizes;
  // Per key: how many programs read it.
  std::vector<std::uint32_t> uses;
  std::vector<StoredRead> reads;  // read as stored entries

  std::size_t stored(const std::string& key) {
    for (std::size_t i = 0; i < reads.size(); ++i) {
      if (*reads[i].key == key) return i;
    }
    reads.push_back(StoredRead{&key, std::nullopt});
    return reads.size() - 1;
  }

  std::uint32_t property(const std::string& key, bool text_size) {
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      if (*keys[i] == key && text_sizes[i] == text_size) {
        ++uses[i];
        return i;
      }
    }
    keys.push_back(&key);
    text_sizes.push_back(text_size);
    uses.push_back(1);
    return static_cast<std::uint32_t>(keys.size() - 1);
  }

  // Compiles `expression` into `program`; false when it is not integer arithmetic over
  // properties of the variable and integer constants.
  bool compile(const ast::Expression& expression, IntegerProgram& program) {
    if (program.steps.size() >= IntegerProgram::kMaxSteps) return false;
    using Step = IntegerProgram::Step;
    if (const std::optional<Value> constant = statement_constant(*runtime, expression)) {
      const std::int64_t* integer = constant->as_integer();
      if (integer == nullptr) return false;
      program.steps.push_back(Step{Step::Kind::Constant, {}, 0, *integer});
      return true;
    }
    if (const std::string* key = property_of(expression, *variable)) {
      program.steps.push_back(Step{Step::Kind::Property, {}, property(*key, false), 0});
      return keys.size() <= kMaxProperties;
    }
    // size() of a stored text is an Integer read with it; of anything else, the general road.
    if (const ast::FunctionCall* call = plain_call(expression, "size");
        call != nullptr && call->arguments.size() == 1) {
      const std::string* key = property_of(call->arguments[0], *variable);
      if (key == nullptr) return false;
      program.steps.push_back(Step{Step::Kind::Property, {}, property(*key, true), 0});
      return keys.size() <= kMaxProperties;
    }
    if (const auto* binary = without_brackets(expression).as<ast::BinaryOp>()) {
      if (!is_integer_operator(binary->op)) return false;
      if (!compile(*binary->left, program) || !compile(*binary->right, program)) return false;
      program.steps.push_back(Step{Step::Kind::Apply, binary->op, 0, 0});
      return true;
    }
    return false;
  }

  // Compiles `expression` into `program`, as compile(), leaving no integer read behind when
  // it is not integer arithmetic.
  bool compile_integers(const ast::Expression& expression, IntegerProgram& program) {
    const std::size_t known = keys.size();
    const std::vector<std::uint32_t> known_uses = uses;
    if (compile(expression, program)) {
      program.settle();
      return true;
    }
    keys.resize(known);
    text_sizes.resize(known);
    uses = known_uses;
    program = IntegerProgram{};
    return false;
  }

  // The compiled form of `expression` read over the node's stored entries, into `form`; the
  // distinct reads it takes into `places` and the first of them into `first`. False when it
  // reads anything but the variable's stored properties, constants and parameters, or more
  // properties than a node is read for.
  bool compile_evaluated(const ast::Expression& expression,
                         std::unique_ptr<CompiledExpression>& form, std::size_t& places,
                         std::size_t& first) {
    form = std::make_unique<CompiledExpression>(expression, *runtime);
    std::vector<std::size_t> taken;
    const bool compiled = form->read_entries_of(*variable, [&](const std::string& key) {
      const std::size_t read = stored(key);
      if (std::ranges::find(taken, read) == taken.end()) taken.push_back(read);
      return static_cast<std::uint32_t>(read);
    });
    if (!compiled || reads.size() > kMaxProperties) {
      form.reset();
      return false;
    }
    places = taken.size();
    first = taken.empty() ? 0 : taken.front();
    return true;
  }
};

// What a key part made from one stored entry found before, by that entry: a text by its code
// in its column, a small non-negative integer by its value, null and either boolean (0 until
// set; a group + 1, a key part's code + 1, or 1 for a distinct value met). The part is a function
// of the entry alone, so its work (a cut, the digits, the hash and the compare) is done once per
// distinct entry, not once per node.
class EntryMemo {
 public:
  explicit EntryMemo(const DistinctTexts* texts)
      : by_code_(texts != nullptr ? texts->size() : 0, 0) {}
  EntryMemo(const EntryMemo&) = delete;
  EntryMemo& operator=(const EntryMemo&) = delete;

  // The memo's cell for `entry` of text code `code`, or null for an entry no cell stands for.
  [[gnu::always_inline]] std::uint32_t* find(const StoredProperty& entry, std::uint32_t code) {
    if (code != DistinctTexts::kNoCode) return &by_code_[code];
    switch (entry.tag()) {
      case PropertyTag::Null:
        return &by_scalar_[0];
      case PropertyTag::False:
        return &by_scalar_[1];
      case PropertyTag::True:
        return &by_scalar_[2];
      case PropertyTag::Int8:
      case PropertyTag::Int16:
      case PropertyTag::Int32:
      case PropertyTag::Int64: {
        const auto small = static_cast<std::uint64_t>(entry.integer());
        return small < kSmall ? &by_small_[small] : nullptr;
      }
      default:
        return nullptr;
    }
  }

 private:
  static constexpr std::size_t kSmall = 1024;
  std::vector<std::uint32_t> by_code_;
  std::array<std::uint32_t, kSmall> by_small_{};
  std::array<std::uint32_t, 3> by_scalar_{};  // null (a missing property too), false, true
};

// The values an evaluated expression of one stored entry gave, found again by the entry as
// EntryMemo finds it (a cell holds a value's place + 1): an expression of one entry gives one
// value per distinct entry, so the evaluation runs once for each.
struct ValueMemo {
  std::size_t read = 0;  // the StoredRead the expression takes
  EntryMemo cells;
  std::deque<Value> values;  // a deque: a part points into it while later values are added

  ValueMemo(std::size_t of_read, const DistinctTexts* texts) : read(of_read), cells(texts) {}
};

// The value `form` gives for a node whose stored reads are `entries` (their text codes
// `codes`), worked out once per entry through `memo` where there is one. A failure is the
// general road's to report.
Result<const Value*> evaluate_node(const CompiledExpression& form, ValueMemo* memo,
                                   const StoredProperty* entries, const std::uint32_t* codes) {
  std::uint32_t* cell = nullptr;
  if (memo != nullptr) {
    cell = memo->cells.find(entries[memo->read], codes[memo->read]);
    if (cell != nullptr && *cell != 0) return &memo->values[*cell - 1];
  }
  Result<const Value*> value = form.evaluate_entries(entries);
  if (!value || cell == nullptr) return value;
  memo->values.push_back(**value);
  *cell = static_cast<std::uint32_t>(memo->values.size());
  return &memo->values.back();
}

// How a grouping item, or the operand of count(DISTINCT ...), gives its key part per node.
struct KeyReader {
  enum class Kind : std::uint8_t {
    Integer,    // integer arithmetic over the node's properties
    Stored,     // `v.key`: the stored entry, of any kind
    Substring,  // substring(v.key, start[, length]) with integer constants
    ToString,   // toString(v.key), or toString(integer arithmetic)
    Evaluated,  // any other expression of the node's stored properties, in its compiled form
  } kind = Kind::Integer;
  IntegerProgram program;             // Integer, and ToString over arithmetic
  bool over_program = false;          // ToString: of the program rather than of a stored read
  std::size_t read = 0;               // Stored, Substring, ToString of a read: its StoredRead
  std::size_t start = 0;              // Substring: characters skipped
  std::optional<std::size_t> length;  // Substring: characters kept, all of them when none
  std::unique_ptr<CompiledExpression> form;  // Evaluated
  std::size_t places = 0;                    // Evaluated: the distinct reads it takes
  std::unique_ptr<ValueMemo> memo;           // Evaluated of one entry, once the columns are had
  // What a part points into until the next node: a made value, the digits of a number.
  Value scratch;
  std::array<char, 24> digits{};
  // Stored: the value of each text of the column made for a new group, by the text's code, so
  // groups that share a text share one payload (a key of a text and an integer meets each
  // text in many groups).
  std::vector<Value> texts_by_code;
};

// Whether the reader's part is a function of one stored entry alone (its `read`).
bool reads_one_entry(const KeyReader& reader) {
  switch (reader.kind) {
    case KeyReader::Kind::Stored:
    case KeyReader::Kind::Substring:
      return true;
    case KeyReader::Kind::ToString:
      return !reader.over_program;
    case KeyReader::Kind::Evaluated:
      // A CASE maps many entries to one part: worked out once per distinct entry.
      return reader.places == 1 && !reader.form->has_varying_call();
    case KeyReader::Kind::Integer:
      return false;
  }
  return false;
}

const Value& null_value() {
  static const Value kNull;
  return kNull;
}
const Value& boolean_value(bool truth) {
  static const Value kFalse = Value::boolean(false);
  static const Value kTrue = Value::boolean(true);
  return truth ? kTrue : kFalse;
}

// The key part a stored entry reads as, with `scratch` holding a value made for it.
KeyPart entry_part(const StoredProperty& entry, Value& scratch) {
  switch (entry.tag()) {
    case PropertyTag::Null:
      break;
    case PropertyTag::False:
    case PropertyTag::True:
      return KeyPart::of(boolean_value(entry.tag() == PropertyTag::True));
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      return KeyPart::of_integer(entry.integer());
    case PropertyTag::Float:
      scratch = Value::floating(entry.floating());
      return KeyPart::of(scratch);
    case PropertyTag::Text:
      return KeyPart::of_text(entry.text());
    case PropertyTag::Boxed:
      return KeyPart::of(entry.boxed());
  }
  return KeyPart::of(null_value());
}

// The text a stored entry holds; `null` set for a null one; false for any other kind.
bool entry_text(const StoredProperty& entry, std::string_view& text, bool& null) {
  null = false;
  switch (entry.tag()) {
    case PropertyTag::Null:
      null = true;
      return true;
    case PropertyTag::Text:
      text = entry.text();
      return true;
    case PropertyTag::Boxed:
      if (const std::string* held = entry.boxed().as_string()) {
        text = *held;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The key part `reader` gives for a node whose stored reads are `entries` and whose integer
// properties are `integers`; false where the general run must answer (an error, or a value
// this loop does not make).
bool read_key(KeyReader& reader, const StoredProperty* entries, const std::uint32_t* codes,
              const std::int64_t* integers, KeyPart& out) {
  switch (reader.kind) {
    case KeyReader::Kind::Integer: {
      std::int64_t integer = 0;
      if (!reader.program.run(integers, integer)) return false;
      out = KeyPart::of_integer(integer);
      return true;
    }
    case KeyReader::Kind::Stored:
      out = entry_part(entries[reader.read], reader.scratch);
      return true;
    case KeyReader::Kind::Substring: {
      std::string_view text;
      bool null = false;
      if (!entry_text(entries[reader.read], text, null)) return false;
      if (null) {
        out = KeyPart::of(null_value());
        return true;
      }
      const std::size_t from = utf8::advance(text, 0, reader.start);
      const std::size_t to =
          reader.length ? utf8::advance(text, from, *reader.length) : text.size();
      out = KeyPart::of_text(text.substr(from, to - from));
      return true;
    }
    case KeyReader::Kind::ToString: {
      std::int64_t number = 0;
      if (reader.over_program) {
        if (!reader.program.run(integers, number)) return false;
      } else {
        const StoredProperty& entry = entries[reader.read];
        switch (entry.tag()) {
          case PropertyTag::Int8:
          case PropertyTag::Int16:
          case PropertyTag::Int32:
          case PropertyTag::Int64:
            number = entry.integer();
            break;
          case PropertyTag::False:
          case PropertyTag::True:
            out = KeyPart::of_text(entry.tag() == PropertyTag::True ? "true" : "false");
            return true;
          default: {
            std::string_view text;
            bool null = false;
            if (!entry_text(entry, text, null)) return false;
            out = null ? KeyPart::of(null_value()) : KeyPart::of_text(text);
            return true;
          }
        }
      }
      // The digits append_int writes, without a string made.
      char* const first = reader.digits.data();
      const auto written = std::to_chars(first, first + reader.digits.size(), number);
      out =
          KeyPart::of_text(std::string_view(first, static_cast<std::size_t>(written.ptr - first)));
      return true;
    }
    case KeyReader::Kind::Evaluated: {
      // An error is the general road's to report.
      const Result<const Value*> value =
          evaluate_node(*reader.form, reader.memo.get(), entries, codes);
      if (!value) return false;
      // A text is hashed and compared inline as a text part, as a stored one is.
      const std::string* text = (*value)->as_string();
      out = text != nullptr ? KeyPart::of_text(*text) : KeyPart::of(**value);
      return true;
    }
  }
  return false;
}

// A count of characters given as a constant of the statement, as substring() clamps it; none
// when it is not an Integer (null or another kind: the general run answers).
std::optional<std::size_t> character_count(const StatementRuntime& runtime,
                                           const ast::Expression& expression) {
  const std::optional<Value> constant = statement_constant(runtime, expression);
  if (!constant) return std::nullopt;
  const std::int64_t* integer = constant->as_integer();
  if (integer == nullptr) return std::nullopt;
  return *integer <= 0 ? 0 : static_cast<std::size_t>(*integer);
}

// Compiles a grouping item, or the operand of count(DISTINCT ...), into `reader` when it is
// one of the shapes read without an evaluation; false otherwise, nothing read for it.
bool compile_read_key(Reads& plan, const ast::Expression& expression, KeyReader& reader) {
  if (const std::string* key = property_of(expression, *plan.variable)) {
    reader.kind = KeyReader::Kind::Stored;
    reader.read = plan.stored(*key);
    return plan.reads.size() <= kMaxProperties;
  }
  if (const ast::FunctionCall* call = plain_call(expression, "substring")) {
    if (call->arguments.size() != 2 && call->arguments.size() != 3) return false;
    const std::string* key = property_of(call->arguments[0], *plan.variable);
    const std::optional<std::size_t> start = character_count(*plan.runtime, call->arguments[1]);
    if (key == nullptr || !start) return false;
    if (call->arguments.size() == 3) {
      reader.length = character_count(*plan.runtime, call->arguments[2]);
      if (!reader.length) return false;
    }
    reader.kind = KeyReader::Kind::Substring;
    reader.start = *start;
    reader.read = plan.stored(*key);
    return plan.reads.size() <= kMaxProperties;
  }
  if (const ast::FunctionCall* call = plain_call(expression, "tostring")) {
    if (call->arguments.size() != 1) return false;
    reader.kind = KeyReader::Kind::ToString;
    if (const std::string* key = property_of(call->arguments[0], *plan.variable)) {
      reader.read = plan.stored(*key);
      return plan.reads.size() <= kMaxProperties;
    }
    reader.over_program = true;
    return plan.compile_integers(call->arguments[0], reader.program);
  }
  reader.kind = KeyReader::Kind::Integer;
  return plan.compile_integers(expression, reader.program);
}

// Compiles a grouping item, or the operand of count(DISTINCT ...), into `reader`; false when
// it reads anything but the node's stored properties, constants and parameters.
bool compile_key(Reads& plan, const ast::Expression& expression, KeyReader& reader) {
  if (compile_read_key(plan, expression, reader)) return true;
  reader = KeyReader{};
  reader.kind = KeyReader::Kind::Evaluated;
  return plan.compile_evaluated(expression, reader.form, reader.places, reader.read);
}

// What codes the parts of a key found by KeyCodeGroups.
struct CodedKey {
  struct Part {
    // Codes the part's entries, each met the first time; null for a part of integer
    // arithmetic, coded by its Integer.
    std::unique_ptr<EntryMemo> memo;
    // The distinct values of a part worked out of its entry, their places its codes; null
    // for a stored entry, coded in the order entries come.
    std::unique_ptr<GroupTable> values;
    std::uint32_t entries_coded = 0;
  };
  std::vector<Part> parts;  // per key reader
  KeyCodeGroups groups;

  explicit CodedKey(std::size_t width) : parts(width), groups(width) {}
};

// Whether a key part of `reader` can be coded for KeyCodeGroups: by its entry, or by the
// Integer its arithmetic gives.
bool codable(const KeyReader& reader) {
  return reads_one_entry(reader) || reader.kind == KeyReader::Kind::Integer ||
         (reader.kind == KeyReader::Kind::ToString && reader.over_program);
}

// How one operand is read of each node.
struct OperandRead {
  ColumnAggregate::OperandKind kind = ColumnAggregate::OperandKind::Rows;
  IntegerProgram program;                    // Integer
  std::size_t reader = 0;                    // Distinct: its reader among distinct_readers
  std::unique_ptr<CompiledExpression> form;  // Evaluated
  std::size_t places = 0;                    // Evaluated: the distinct reads it takes
  std::size_t first = 0;                     // Evaluated: the first of them
  std::unique_ptr<ValueMemo> memo;           // Evaluated of one entry, once the columns are had
  // Integer of `v.key` alone: the key, whose cells of other kinds are fed as their values.
  std::optional<std::uint32_t> plain_key;
  bool idempotent = false;  // min or max
};

}  // namespace

struct ColumnAggregate::Impl {
  StatementRuntime* runtime = nullptr;
  Reads reads;
  std::vector<KeyReader> key_readers;
  std::vector<KeyReader> distinct_readers;
  std::vector<OperandRead> operands;

  enum class Columns : std::uint8_t { Unasked, Held, Refused } columns = Columns::Unasked;
  std::vector<const PropertyColumn*> integer_columns;  // per reads.keys (never null when held)
  // Per reads.keys read as a text's size: the size by the text's code in its column, -1 until
  // a cell of that text was read; empty for a key read as an Integer.
  std::vector<std::vector<std::int64_t>> sizes_by_code;
  bool reads_sizes = false;
  std::vector<const PropertyColumn*> read_columns;  // per reads.reads (null: every node null)

  // A key of one Integer goes to the table as the integer, with no part made and read back.
  const IntegerProgram* integer_key = nullptr;
  // A key of one part made from one stored entry is found by that entry once it was met; so
  // is a distinct value of a query of one group.
  std::unique_ptr<EntryMemo> key_memo;
  std::vector<std::unique_ptr<EntryMemo>> distinct_memos;
  // A key of two or three parts, each coded by what it is made from, is found by the tuple of
  // its codes once met (KeyCodeGroups).
  std::unique_ptr<CodedKey> coded_key;

  // The operands by what they feed, in operand order, for the loop: count(*)'s, the ones fed
  // an Integer, the distinct counts.
  std::vector<std::size_t> row_counts;
  struct Fed {
    std::size_t operand;
    const IntegerProgram* program;  // null for count(v): one per node
    std::size_t state = 0;          // the operand's place among the group's accumulators
    // A `v.key` operand whose key nothing else reads as an Integer: its column, whose cells
    // that hold no Integer are fed as the values they read back as (texts shared by code).
    const PropertyColumn* column = nullptr;
    std::vector<Value> texts;
    // min or max: by text code, the group + 1 the text was last fed to (fed again, it would
    // change nothing there).
    bool idempotent = false;
    std::vector<std::uint32_t> fed_to;
  };
  // Per reads.keys: whether every node's cell must be an Integer (else the general road).
  std::array<bool, kMaxProperties> integer_required{};
  // The places of count(*)'s among the group's counts, once the sink gave them.
  std::vector<std::size_t> row_states;
  bool placed = false;
  std::vector<Fed> fed;
  // The operands evaluated in their compiled form, and each one's value for the node.
  struct Evaluated {
    std::size_t operand;
    const OperandRead* read;
    std::size_t state = 0;
    const Value* value = nullptr;
  };
  std::vector<Evaluated> evaluated;
  std::vector<std::size_t> distinct_fed;  // operands counting distinct values

  // The node being read.
  std::array<std::int64_t, kMaxProperties> values{};
  std::array<StoredProperty, kMaxProperties> entries{
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr),
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr),
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr),
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr)};
  // No code for a read no column holds: its entry is null on every node.
  std::array<std::uint32_t, kMaxProperties> text_codes = [] {
    std::array<std::uint32_t, kMaxProperties> none;
    none.fill(DistinctTexts::kNoCode);
    return none;
  }();
  std::vector<KeyPart> parts;
  std::vector<std::int64_t> operand_values;
  std::vector<KeyPart> distinct_parts;         // per distinct reader
  std::vector<std::uint32_t*> distinct_cells;  // per distinct reader: its memo's cell, if any

  std::uint32_t* memo_cell(const std::unique_ptr<EntryMemo>& memo, const KeyReader& reader) {
    if (!memo) return nullptr;
    return memo->find(entries[reader.read], text_codes[reader.read]);
  }

  // The node's Integer reads into `values`, some of them the size() of a text, each text's
  // size counted once by its code; false when one is neither (the general road's).
  [[gnu::noinline]] bool read_integers_and_sizes(Slot slot) {
    for (std::size_t k = 0; k < integer_columns.size(); ++k) {
      const PropertyColumn& column = *integer_columns[k];
      std::vector<std::int64_t>& sizes = sizes_by_code[k];
      if (sizes.empty()) {
        if (integer_required[k] && column.tag(slot) != PropertyTag::Int64) return false;
        values[k] = column.integer(slot);
        continue;
      }
      if (column.tag(slot) != PropertyTag::Text) return false;
      const std::uint32_t code = column.text_code(slot);
      if (code < sizes.size() && sizes[code] >= 0) {
        values[k] = sizes[code];
        continue;
      }
      values[k] = static_cast<std::int64_t>(utf8::length(column.entry(slot).text()));
      if (code < sizes.size()) sizes[code] = values[k];
    }
    return true;
  }

  // The parts of the node's key, read from `entries` and `values`; false when the node must
  // go the general road.
  // The value of key part `k` for a new group, a stored text's shared by its code.
  Value new_key_value(std::size_t k) {
    const KeyPart& part = parts[k];
    KeyReader& reader = key_readers[k];
    if (part.kind != KeyPart::Kind::Text || reader.kind != KeyReader::Kind::Stored) {
      return part.scalar_value();
    }
    const std::uint32_t code = text_codes[reader.read];
    if (code == DistinctTexts::kNoCode) return part.scalar_value();
    if (code >= reader.texts_by_code.size()) reader.texts_by_code.resize(code + 1);
    Value& made = reader.texts_by_code[code];
    if (made.is_null()) made = part.scalar_value();
    return made;
  }

  [[gnu::noinline]] bool read_parts() {
    for (std::size_t k = 0; k < key_readers.size(); ++k) {
      if (!read_key(key_readers[k], entries.data(), text_codes.data(), values.data(), parts[k])) {
        return false;
      }
    }
    return true;
  }

  // The distinct values and Integer operands of the node; false when it must go the general
  // road. Keeps nothing but the node's scratch. `unmet` says whether a distinct value may be
  // new to its group.
  [[gnu::always_inline]] bool read_operands(bool& unmet) {
    for (const Fed& f : fed) {
      if (f.program != nullptr && !f.program->run(values.data(), operand_values[f.operand])) {
        return false;
      }
    }
    unmet = false;
    for (const std::size_t a : distinct_fed) {
      const std::size_t reader = operands[a].reader;
      std::uint32_t*& cell = distinct_cells[reader];
      cell = memo_cell(distinct_memos[reader], distinct_readers[reader]);
      if (cell != nullptr && *cell != 0) continue;  // met already: fed once
      unmet = true;
      if (!read_key(distinct_readers[reader], entries.data(), text_codes.data(), values.data(),
                    distinct_parts[reader])) {
        return false;
      }
    }
    return true;
  }

  // The cell of the node's key by its parts' codes; null where a part has no code or the
  // codes are given up, the key then found by its parts.
  [[gnu::always_inline]] std::uint32_t* coded_cell() {
    CodedKey& coded = *coded_key;
    if (coded.groups.given_up()) return nullptr;
    // Held here, so that writing a code makes the loop read none of them again.
    const std::size_t width = coded.parts.size();
    CodedKey::Part* const parts = coded.parts.data();
    KeyReader* const readers = key_readers.data();
    std::array<std::uint32_t, KeyCodeGroups::kMaxParts> codes{};
    for (std::size_t k = 0; k < width; ++k) {
      KeyReader& reader = readers[k];
      CodedKey::Part& part = parts[k];
      if (part.memo == nullptr) {
        std::int64_t integer = 0;
        if (!reader.program.run(values.data(), integer) ||
            static_cast<std::uint64_t>(integer) >= KeyCodeGroups::kCodeLimit) {
          return nullptr;
        }
        codes[k] = static_cast<std::uint32_t>(integer);
        continue;
      }
      std::uint32_t* const cell = part.memo->find(entries[reader.read], text_codes[reader.read]);
      if (cell == nullptr) return nullptr;
      if (*cell == 0 && !code_entry(reader, part, *cell)) return nullptr;
      codes[k] = *cell - 1;
    }
    return coded.groups.find(codes.data());
  }

  // Gives the node's entry of `reader`, met for the first time, its code in `cell`: a stored
  // entry its own, a part worked out of it the code of its value (so a CASE's few values take
  // few codes). False where the part cannot be read so, or the codes ran out.
  [[gnu::noinline]] bool code_entry(KeyReader& reader, CodedKey::Part& part, std::uint32_t& cell) {
    std::uint32_t code = part.entries_coded;
    if (part.values) {
      KeyPart value;
      if (!read_key(reader, entries.data(), text_codes.data(), values.data(), value)) {
        return false;
      }
      bool made = false;
      const KeyPart one[] = {value};
      code = part.values->find_or_add(one, made, [&](std::size_t) { return value.scalar_value(); });
    } else {
      ++part.entries_coded;
    }
    if (code >= KeyCodeGroups::kCodeLimit - 1) return false;
    cell = code + 1;
    return true;
  }

  void place(const GroupSink& sink) {
    placed = true;
    for (const std::size_t a : row_counts) row_states.push_back(sink.states[a]);
    for (Fed& f : fed) f.state = sink.states[f.operand];
    for (Evaluated& e : evaluated) e.state = sink.states[e.operand];
  }

  // The node's evaluated operands; false when the node must go the general road, whose error
  // a failure is.
  [[gnu::noinline]] bool evaluate_operands() {
    for (Evaluated& e : evaluated) {
      const Result<const Value*> value =
          evaluate_node(*e.read->form, e.read->memo.get(), entries.data(), text_codes.data());
      if (!value) return false;
      e.value = *value;
    }
    return true;
  }

  // Feeds a `v.key` operand's cell that holds no Integer as the value it reads back as, as the
  // stream's add_match would; a text's value is made once per text code.
  [[gnu::noinline]] Result<void> add_entry(AggregateAccumulator& accumulator, Fed& f, Slot slot,
                                           std::uint32_t group) {
    const StoredProperty entry = f.column->entry(slot);
    const std::uint32_t code = f.column->text_code(slot);
    if (entry.tag() == PropertyTag::Null) return accumulator.add(Value::null());
    if (code == DistinctTexts::kNoCode) return accumulator.add(entry.value());
    if (code >= f.texts.size()) {
      f.texts.resize(code + 1);
      if (f.idempotent) f.fed_to.resize(code + 1, 0);
    }
    if (f.idempotent) {
      if (f.fed_to[code] == group + 1) return {};
      f.fed_to[code] = group + 1;
    }
    Value& text = f.texts[code];
    if (text.is_null()) text = entry.value();
    return accumulator.add(text);
  }

  // Feeds the node's evaluated operands to `group`'s accumulators, as the stream's add_match
  // feeds a value.
  [[gnu::noinline]] void feed_evaluated(std::uint32_t group, GroupSink& sink) {
    std::optional<AggregateAccumulator>* const accumulators = sink.accumulators->of(group);
    for (const Evaluated& e : evaluated) {
      std::optional<AggregateAccumulator>& accumulator = accumulators[e.state];
      if (!accumulator || (*sink.failed_at && std::pair(group, e.operand) >= **sink.failed_at)) {
        continue;
      }
      const std::int64_t* integer = e.value->as_integer();
      if (Result<void> added =
              integer != nullptr ? accumulator->add_integer(*integer) : accumulator->add(*e.value);
          !added) {
        sink.fail(group, e.operand, std::move(added.error()));
      }
    }
  }

  // Feeds the node's distinct values to `group`'s accumulators.
  [[gnu::noinline]] void feed_distinct(std::uint32_t group, GroupSink& sink) {
    std::optional<AggregateAccumulator>* const accumulators = sink.accumulators->of(group);
    for (const std::size_t a : distinct_fed) {
      std::optional<AggregateAccumulator>& accumulator = accumulators[sink.states[a]];
      if (!accumulator || (*sink.failed_at && std::pair(group, a) >= **sink.failed_at)) continue;
      const std::size_t reader = operands[a].reader;
      std::uint32_t* const cell = distinct_cells[reader];
      if (cell != nullptr && *cell != 0) continue;
      const KeyPart& part = distinct_parts[reader];
      // Null is not counted; anything else is fed once, as its value.
      if (part.kind != KeyPart::Kind::Value || !part.value->is_null()) {
        if (Result<void> added = accumulator->add(part.scalar_value()); !added) {
          sink.fail(group, a, std::move(added.error()));
        }
      }
      if (cell != nullptr) *cell = 1;
    }
  }
};

ColumnAggregate::ColumnAggregate() : impl_(std::make_unique<Impl>()) {}
ColumnAggregate::ColumnAggregate(ColumnAggregate&&) noexcept = default;
ColumnAggregate& ColumnAggregate::operator=(ColumnAggregate&&) noexcept = default;
ColumnAggregate::~ColumnAggregate() = default;

std::optional<ColumnAggregate::OperandShape> ColumnAggregate::operand_of(
    const ast::Expression& item, const std::string& variable) {
  const ast::Expression& expression = without_brackets(item);
  if (expression.kind() == ast::ExpressionKind::CountAll) return OperandShape{OperandKind::Rows};
  const auto* call = expression.as<ast::FunctionCall>();
  if (call == nullptr || !call->namespace_parts.empty() || call->arguments.size() != 1) {
    return std::nullopt;
  }
  const std::optional<AggregateKind> kind = aggregate_kind(ast::function_full_name(*call));
  if (!kind || (*kind != AggregateKind::Count && *kind != AggregateKind::Sum &&
                *kind != AggregateKind::Avg && *kind != AggregateKind::Min &&
                *kind != AggregateKind::Max && *kind != AggregateKind::Collect)) {
    return std::nullopt;
  }
  const ast::Expression& operand = call->arguments.front();
  // A collect keeps its values in feeding order, which the walk keeps: fed as the others are.
  if (*kind == AggregateKind::Collect && call->distinct) return std::nullopt;
  if (call->distinct) {
    if (*kind != AggregateKind::Count) return std::nullopt;
    return OperandShape{OperandKind::Distinct, &operand};
  }
  const auto* counted = without_brackets(operand).as<ast::Variable>();
  if (*kind == AggregateKind::Count && counted != nullptr && counted->name == variable) {
    return OperandShape{OperandKind::Node};  // a matched node is never null
  }
  return OperandShape{OperandKind::Integer, &operand,
                      *kind == AggregateKind::Min || *kind == AggregateKind::Max};
}

std::optional<ColumnAggregate> ColumnAggregate::plan(StatementRuntime& runtime, const Frame& below,
                                                     const std::string& variable,
                                                     std::span<const ast::Expression* const> keys,
                                                     std::span<const OperandShape> operands) {
  ColumnAggregate made;
  Impl& impl = *made.impl_;
  impl.runtime = &runtime;
  impl.reads.runtime = &runtime;
  impl.reads.variable = &variable;
  for (const ast::Expression* key : keys) {
    if (!compile_key(impl.reads, without_brackets(*key), impl.key_readers.emplace_back())) {
      return std::nullopt;
    }
  }
  for (const OperandShape& shape : operands) {
    OperandRead& read = impl.operands.emplace_back();
    read.kind = shape.kind;
    read.idempotent = shape.idempotent;
    if (shape.kind == OperandKind::Integer &&
        !impl.reads.compile_integers(*shape.expression, read.program)) {
      read.kind = OperandKind::Evaluated;
    }
    if (read.kind == OperandKind::Integer &&
        read.program.shape == IntegerProgram::Shape::Property &&
        !impl.reads.text_sizes[read.program.property]) {
      read.plain_key = read.program.property;
    }
    if (read.kind == OperandKind::Evaluated) {
      if (!impl.reads.compile_evaluated(*shape.expression, read.form, read.places, read.first)) {
        return std::nullopt;
      }
    } else if (shape.kind == OperandKind::Distinct) {
      read.reader = impl.distinct_readers.size();
      if (!compile_key(impl.reads, *shape.expression, impl.distinct_readers.emplace_back())) {
        return std::nullopt;
      }
    }
  }
  // A `v.key` name bound below would be read before the node's property.
  for (const std::string* key : impl.reads.keys) {
    if (below.dotted_variable(variable, *key) != nullptr) return std::nullopt;
  }
  for (const StoredRead& read : impl.reads.reads) {
    if (below.dotted_variable(variable, *read.key) != nullptr) return std::nullopt;
  }
  // A key only `v.key` operands read may hold any kind: each such cell is fed as its value.
  for (std::size_t k = 0; k < impl.reads.keys.size(); ++k) {
    const auto plain = static_cast<std::uint32_t>(std::ranges::count_if(
        impl.operands, [&](const OperandRead& read) { return read.plain_key == k; }));
    impl.integer_required[k] = impl.reads.uses[k] > plain;
  }
  for (std::size_t a = 0; a < impl.operands.size(); ++a) {
    const OperandRead& read = impl.operands[a];
    switch (read.kind) {
      case OperandKind::Rows:
        impl.row_counts.push_back(a);
        break;
      case OperandKind::Node:
        impl.fed.push_back(Impl::Fed{a, nullptr, 0, nullptr, {}, false, {}});
        break;
      case OperandKind::Integer:
        impl.fed.push_back(Impl::Fed{a, &read.program, 0, nullptr, {}, false, {}});
        break;
      case OperandKind::Distinct:
        impl.distinct_fed.push_back(a);
        break;
      case OperandKind::Evaluated:
        impl.evaluated.push_back(Impl::Evaluated{a, &read});
        break;
    }
  }
  const std::size_t key_width = impl.key_readers.size();
  impl.parts.resize(key_width);
  impl.operand_values.resize(operands.size());
  impl.distinct_parts.resize(impl.distinct_readers.size());
  impl.distinct_cells.resize(impl.distinct_readers.size());
  if (key_width == 1 && impl.key_readers.front().kind == KeyReader::Kind::Integer) {
    impl.integer_key = &impl.key_readers.front().program;
  }
  return made;
}

bool ColumnAggregate::take_columns(const GraphStorage& storage, const ChainMatcher::StartRun& run,
                                   const Proceed& proceed) {
  Impl& impl = *impl_;
  if (impl.columns != Impl::Columns::Unasked) return impl.columns == Impl::Columns::Held;
  impl.columns = Impl::Columns::Refused;
  // Each step of a program may sit in brackets, which the general road counts.
  const ExpressionEvaluator& evaluator = impl.runtime->evaluator();
  if (evaluator.too_deep_at(evaluator.depth() +
                            static_cast<int>(IntegerProgram::kMaxSteps) * (kMaxPlainBrackets + 1) +
                            2)) {
    return false;
  }
  std::vector<std::pair<PropertyKey, const PropertyColumn*>> asked;
  bool complete = true;
  // A column built drops only the least recently asked one: with these and the walk's own
  // within kMaxColumns, none of them.
  const auto column_of = [&](std::optional<PropertyKey> key) -> const PropertyColumn* {
    if (!key) return nullptr;  // null on every node, no column needed
    for (const auto& [known, column] : asked) {
      if (known == *key) return column;
    }
    const PropertyColumn* column = nullptr;
    if (asked.size() < run.free_columns)
      column = storage.node_property_column(run.labels, *key, proceed);
    complete = complete && column != nullptr;
    asked.emplace_back(*key, column);
    return column;
  };
  for (const std::string* key : impl.reads.keys) {
    // A key no record holds reads null on every node: not an Integer, the general road's.
    const std::optional<PropertyKey> code = storage.find_property_key(*key);
    if (!code) return false;
    impl.integer_columns.push_back(column_of(code));
  }
  for (Impl::Fed& f : impl.fed) {
    const std::optional<std::uint32_t> key = impl.operands[f.operand].plain_key;
    if (key && !impl.integer_required[*key]) f.column = impl.integer_columns[*key];
    f.idempotent = impl.operands[f.operand].idempotent;
  }
  impl.sizes_by_code.resize(impl.reads.keys.size());
  for (std::size_t k = 0; k < impl.reads.keys.size(); ++k) {
    const PropertyColumn* column = impl.integer_columns[k];
    if (!impl.reads.text_sizes[k] || column == nullptr) continue;
    impl.reads_sizes = true;
    impl.sizes_by_code[k].assign(std::max<std::size_t>(column->texts().size(), 1), -1);
  }
  for (const StoredRead& read : impl.reads.reads) {
    impl.read_columns.push_back(column_of(storage.find_property_key(*read.key)));
  }
  if (!complete) return false;
  const auto texts_of = [&](const KeyReader& reader) -> const DistinctTexts* {
    const PropertyColumn* column = impl.read_columns[reader.read];
    return column != nullptr ? &column->texts() : nullptr;
  };
  if (impl.key_readers.size() == 1 && impl.integer_key == nullptr &&
      reads_one_entry(impl.key_readers.front())) {
    impl.key_memo = std::make_unique<EntryMemo>(texts_of(impl.key_readers.front()));
  }
  const std::size_t width = impl.key_readers.size();
  if (width >= 2 && width <= KeyCodeGroups::kMaxParts &&
      std::ranges::all_of(impl.key_readers, codable)) {
    impl.coded_key = std::make_unique<CodedKey>(width);
    for (std::size_t k = 0; k < width; ++k) {
      const KeyReader& reader = impl.key_readers[k];
      CodedKey::Part& part = impl.coded_key->parts[k];
      if (!reads_one_entry(reader)) continue;  // coded by its Integer
      part.memo = std::make_unique<EntryMemo>(texts_of(reader));
      if (reader.kind != KeyReader::Kind::Stored) part.values = std::make_unique<GroupTable>(1);
    }
  }
  impl.distinct_memos.resize(impl.distinct_readers.size());
  for (std::size_t d = 0; d < impl.distinct_readers.size() && impl.key_readers.empty(); ++d) {
    if (reads_one_entry(impl.distinct_readers[d])) {
      impl.distinct_memos[d] = std::make_unique<EntryMemo>(texts_of(impl.distinct_readers[d]));
    }
  }
  // An evaluated expression of one entry keeps its values by the entry.
  const auto value_memo = [&](std::size_t places, std::size_t read, const CompiledExpression& form,
                              std::unique_ptr<ValueMemo>& memo) {
    if (places != 1 || form.has_varying_call()) return;
    const PropertyColumn* column = impl.read_columns[read];
    memo = std::make_unique<ValueMemo>(read, column != nullptr ? &column->texts() : nullptr);
  };
  for (std::vector<KeyReader>* readers : {&impl.key_readers, &impl.distinct_readers}) {
    for (KeyReader& reader : *readers) {
      if (reader.kind == KeyReader::Kind::Evaluated) {
        value_memo(reader.places, reader.read, *reader.form, reader.memo);
      }
    }
  }
  for (OperandRead& read : impl.operands) {
    if (read.kind == OperandKind::Evaluated) {
      value_memo(read.places, read.first, *read.form, read.memo);
    }
  }
  impl.columns = Impl::Columns::Held;
  return true;
}

std::size_t ColumnAggregate::feed(const ChainMatcher::StartRun& run, std::size_t from,
                                  GroupSink& sink) {
  Impl& impl = *impl_;
  if (!impl.placed) impl.place(sink);
  return impl.evaluated.empty() ? feed_nodes<false>(run, from, sink)
                                : feed_nodes<true>(run, from, sink);
}

template <bool kEvaluating>
std::size_t ColumnAggregate::feed_nodes(const ChainMatcher::StartRun& run, std::size_t from,
                                        GroupSink& sink) {
  Impl& impl = *impl_;
  // What every node reads, held here so that the loop keeps it in registers.
  const std::size_t count = run.slots.size();
  const Slot* const slots = run.slots.data();
  const StoredTruth* const truths = run.truths;
  const PropertyColumn* const* const integer_columns = impl.integer_columns.data();
  const std::size_t integer_count = impl.integer_columns.size();
  const bool* const integer_required = impl.integer_required.data();
  const PropertyColumn* const* const read_columns = impl.read_columns.data();
  const std::size_t read_count = impl.read_columns.size();
  const IntegerProgram* const integer_key = impl.integer_key;
  EntryMemo* const key_memo = impl.key_memo.get();
  const bool coded = impl.coded_key != nullptr;
  const std::size_t memo_read = key_memo != nullptr ? impl.key_readers.front().read : 0;
  const bool keyed = !impl.key_readers.empty();
  const std::size_t* const row_states = impl.row_states.data();
  const std::size_t row_count = impl.row_states.size();
  const Impl::Fed* const fed = impl.fed.data();
  const std::size_t fed_count = impl.fed.size();
  const std::size_t count_items = sink.count_items;
  std::int64_t* const values = impl.values.data();
  const std::int64_t* const operand_values = impl.operand_values.data();
  GroupTable& table = *sink.table;
  bool failing = sink.failed_at->has_value();
  std::size_t i = from;
  for (; i < count; ++i) {
    const StoredTruth truth = truths[i];
    if (truth == StoredTruth::False || truth == StoredTruth::Null) continue;
    if (truth == StoredTruth::Undecided) break;
    const Slot slot = slots[i];
    // A column holds every Integer as an Int64.
    bool integers = true;
    if (!impl.reads_sizes) {
      for (std::size_t k = 0; k < integer_count; ++k) {
        integers = integers &&
                   (!integer_required[k] || integer_columns[k]->tag(slot) == PropertyTag::Int64);
        values[k] = integer_columns[k]->integer(slot);
      }
    } else {
      integers = impl.read_integers_and_sizes(slot);
    }
    if (!integers) break;
    for (std::size_t r = 0; r < read_count; ++r) {
      const PropertyColumn* column = read_columns[r];
      if (column == nullptr) continue;  // null, as set up
      impl.entries[r] = column->entry(slot);
      impl.text_codes[r] = column->text_code(slot);
    }
    if (kEvaluating && !impl.evaluate_operands()) break;
    // The group, found after every key and operand was read: a node that needs the general
    // road leaves nothing behind.
    std::uint32_t group = 0;
    bool made = false;
    bool unmet = false;
    std::uint32_t* cell = nullptr;
    if (integer_key != nullptr) {
      std::int64_t integer = 0;
      if (!integer_key->run(values, integer) || !impl.read_operands(unmet)) break;
      group = table.find_or_add_integer(integer, made);
    } else if (key_memo != nullptr &&
               (cell = key_memo->find(impl.entries[memo_read], impl.text_codes[memo_read])) !=
                   nullptr &&
               *cell != 0) {
      if (!impl.read_operands(unmet)) break;
      group = *cell - 1;
    } else if (coded && (cell = impl.coded_cell()) != nullptr && *cell != 0) {
      if (!impl.read_operands(unmet)) break;
      group = *cell - 1;
    } else if (keyed) {
      if (!impl.read_parts() || !impl.read_operands(unmet)) break;
      group =
          table.find_or_add(impl.parts, made, [&](std::size_t p) { return impl.new_key_value(p); });
      if (cell != nullptr) *cell = group + 1;
    } else {
      if (!impl.read_operands(unmet)) break;
      if (table.size() == 0) {
        const std::span<const KeyPart> none;
        group = table.find_or_add(none, made, [](std::size_t) { return Value(); });
      }
    }
    if (made) sink.made(group);
    std::int64_t* const counts = sink.counts->data() + group * count_items;
    for (std::size_t c = 0; c < row_count; ++c) ++counts[row_states[c]];
    std::optional<AggregateAccumulator>* const accumulators = sink.accumulators->of(group);
    for (std::size_t f = 0; f < fed_count; ++f) {
      const std::size_t a = fed[f].operand;
      std::optional<AggregateAccumulator>& accumulator = accumulators[fed[f].state];
      if (!accumulator || (failing && std::pair(group, a) >= **sink.failed_at)) continue;
      Result<void> added;
      if (fed[f].column != nullptr && fed[f].column->tag(slot) != PropertyTag::Int64) [[unlikely]] {
        added = impl.add_entry(*accumulator, impl.fed[f], slot, group);
      } else {
        added = accumulator->add_integer(fed[f].program != nullptr ? operand_values[a] : 1);
      }
      if (!added) [[unlikely]] {
        sink.fail(group, a, std::move(added.error()));
        failing = true;
      }
    }
    if (kEvaluating) {
      impl.feed_evaluated(group, sink);
      failing = sink.failed_at->has_value();
    }
    if (unmet) {
      impl.feed_distinct(group, sink);
      failing = sink.failed_at->has_value();
    }
  }
  return i;
}

}  // namespace tarn
