// The kernel is all or nothing: it answers only when every node gave every item a key part or
// an Integer operand it reads without the general evaluation (a stored property of any kind,
// a text cut or made from one, integer arithmetic), and then the general run would have
// computed exactly those values (the same wrapping arithmetic, integer_arithmetic.h; the same
// character walk as substring(); the same digits as toString()), met the nodes in the same
// order (the label set's) and so made the same groups in the same order (one group table,
// project/group_table.h, hashing and comparing as value identity does), fed the same
// accumulators the same values, and finished the rows the same way. Anything else ends the
// loop and hands the query back.
#include "executor/scan/scan_kernels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "ast/statement.h"
#include "executor/compiled/constant_divisor.h"
#include "executor/compiled/integer_arithmetic.h"
#include "executor/eval/evaluator.h"
#include "executor/functions/aggregate.h"
#include "executor/functions/utf8_walk.h"
#include "executor/plan/plain_form.h"
#include "executor/plan/read_names.h"
#include "executor/project/aggregation.h"
#include "executor/project/column_names.h"
#include "executor/project/group_table.h"
#include "executor/project/projection.h"
#include "executor/runtime/frame.h"
#include "executor/runtime/runtime.h"
#include "executor/scan/scan_kernel_parts.h"
#include "executor/scan/stored_comparison.h"
#include "graph/distinct_texts.h"
#include "graph/search_proceed.h"
#include "graph/storage.h"
#include "result/text_format.h"
#include "result/unicode.h"

namespace tarn {
namespace {

// Small enough that the general evaluation never meets its nesting bound on them.
constexpr std::size_t kMaxSteps = 32;
constexpr std::size_t kMaxProperties = 8;

// Integer arithmetic over the node's properties and constants, in postfix order.
struct IntegerProgram {
  struct Step {
    enum class Kind : std::uint8_t { Constant, Property, Apply } kind;
    ast::BinaryOperator op = ast::BinaryOperator::Add;
    std::uint32_t property = 0;
    std::int64_t constant = 0;
  };
  std::vector<Step> steps;
  // The shapes most keys and operands take, run without the general loop: a property, and a
  // property and a constant, divided by a reciprocal where it can be.
  enum class Shape : std::uint8_t {
    Property,
    PropertyByConstant,
    PropertyRemainder,
    PropertyQuotient,
    General
  } shape = Shape::General;
  // The first step's property, the constant and operator of a shape by a constant.
  std::uint32_t property = 0;
  std::int64_t constant = 0;
  ast::BinaryOperator op = ast::BinaryOperator::Add;
  std::optional<ConstantDivisor> divisor;

  void settle() {
    using Kind = Step::Kind;
    if (steps.size() == 1 && steps[0].kind == Kind::Property) {
      shape = Shape::Property;
      property = steps[0].property;
    } else if (steps.size() == 3 && steps[0].kind == Kind::Property &&
               steps[1].kind == Kind::Constant && steps[2].kind == Kind::Apply) {
      shape = Shape::PropertyByConstant;
      property = steps[0].property;
      constant = steps[1].constant;
      op = steps[2].op;
      divisor = ConstantDivisor::of(constant);
      if (divisor && op == ast::BinaryOperator::Modulo) shape = Shape::PropertyRemainder;
      if (divisor && op == ast::BinaryOperator::Divide) shape = Shape::PropertyQuotient;
    }
  }

  // The answer over `properties` into `out`; false where it would be null (a zero divisor).
  // Not an optional: returned through memory, its two halves stored apart and loaded as one
  // stalled every node for the store to reach the load.
  [[gnu::always_inline]] bool run(const std::int64_t* properties, std::int64_t& out) const {
    switch (shape) {
      case Shape::Property:
        out = properties[property];
        return true;
      case Shape::PropertyByConstant:
        return answer(op, properties[property], constant, out);
      case Shape::PropertyRemainder:
      case Shape::PropertyQuotient: {
        const std::int64_t a = properties[property];
        if (a != static_cast<std::int32_t>(a)) return answer(op, a, constant, out);
        out = shape == Shape::PropertyRemainder ? divisor->remainder(a) : divisor->quotient(a);
        return true;
      }
      case Shape::General:
        break;
    }
    return run_general(properties, out);
  }

 private:
  // integer_answer, dividing in 32 bits where both operands fit: the quotient and remainder
  // truncate alike at either width, and with -1 and 0 left to it nothing overflows.
  [[gnu::always_inline]] static bool answer(ast::BinaryOperator op, std::int64_t a, std::int64_t b,
                                            std::int64_t& out) {
    if ((op == ast::BinaryOperator::Modulo || op == ast::BinaryOperator::Divide) && b > 0 &&
        a == static_cast<std::int32_t>(a) && b == static_cast<std::int32_t>(b)) {
      const auto x = static_cast<std::int32_t>(a);
      const auto y = static_cast<std::int32_t>(b);
      out = op == ast::BinaryOperator::Modulo ? x % y : x / y;
      return true;
    }
    return integer_answer_into(op, a, b, out);
  }

  [[gnu::noinline]] bool run_general(const std::int64_t* properties, std::int64_t& out) const {
    std::array<std::int64_t, kMaxSteps> stack;
    std::size_t top = 0;
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Kind::Constant:
          stack[top++] = step.constant;
          break;
        case Step::Kind::Property:
          stack[top++] = properties[step.property];
          break;
        case Step::Kind::Apply:
          if (!answer(step.op, stack[top - 2], stack[top - 1], stack[top - 2])) return false;
          --top;
          break;
      }
    }
    out = stack[0];
    return true;
  }
};

// What the items need of the node: property keys, by their texts.
// A property read as its stored entry, whatever kind it holds.
struct StoredRead {
  const std::string* key = nullptr;
  std::optional<PropertyKey> code;  // none for a key no record holds: every node reads null
};

struct Plan {
  const StatementRuntime* runtime = nullptr;
  const std::string* variable = nullptr;
  std::vector<const std::string*> keys;  // read as Integers
  std::vector<StoredRead> reads;         // read as stored entries

  std::size_t stored(const std::string& key) {
    for (std::size_t i = 0; i < reads.size(); ++i) {
      if (*reads[i].key == key) return i;
    }
    reads.push_back(StoredRead{&key, std::nullopt});
    return reads.size() - 1;
  }

  std::uint32_t property(const std::string& key) {
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      if (*keys[i] == key) return i;
    }
    keys.push_back(&key);
    return static_cast<std::uint32_t>(keys.size() - 1);
  }

  // Compiles `expression` into `program`; false when it is not integer arithmetic over
  // properties of the variable and integer constants.
  bool compile(const ast::Expression& expression, IntegerProgram& program) {
    if (program.steps.size() >= kMaxSteps) return false;
    using Step = IntegerProgram::Step;
    if (const std::optional<Value> constant = statement_constant(*runtime, expression)) {
      const std::int64_t* integer = constant->as_integer();
      if (integer == nullptr) return false;
      program.steps.push_back(Step{Step::Kind::Constant, {}, 0, *integer});
      return true;
    }
    if (const std::string* key = property_of(expression, *variable)) {
      program.steps.push_back(Step{Step::Kind::Property, {}, property(*key), 0});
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
};

// A WHERE of comparisons between a property of the variable and a constant, joined by AND:
// decided on the stored bytes, which never fails, so a node passes exactly when each holds.
struct Condition {
  const std::string* key = nullptr;
  std::optional<PropertyKey> code;  // none for a key no record holds: every node reads null
  StoredComparison comparison;
};
constexpr std::size_t kMaxConditions = 8;

// The store's columns of the keys the loop reads, one per key (a key read twice shares its
// column); complete when there is one for every key read, and then the loop reads no block.
class ColumnReads {
 public:
  static ColumnReads of(const GraphStorage& storage, std::span<const std::string> labels,
                        std::span<const PropertyKey> integers, std::span<const StoredRead> reads,
                        std::span<const Condition> conditions, const Proceed& proceed) {
    ColumnReads columns;
    // At most kMaxColumns keys: the store keeps that many at once, so asking for one never
    // lets go of another this loop holds.
    std::vector<std::pair<PropertyKey, const PropertyColumn*>> asked;
    const auto column_of = [&](std::optional<PropertyKey> key) -> const PropertyColumn* {
      if (!key) return nullptr;  // null on every node, no column needed
      for (const auto& [known, column] : asked) {
        if (known == *key) return column;
      }
      const PropertyColumn* column = nullptr;
      if (asked.size() < kMaxColumns) column = storage.node_property_column(labels, *key, proceed);
      columns.complete_ = columns.complete_ && column != nullptr;
      asked.emplace_back(*key, column);
      return column;
    };
    for (const PropertyKey key : integers) columns.integers_.push_back(column_of(key));
    for (const StoredRead& read : reads) columns.reads_.push_back(column_of(read.code));
    for (const Condition& condition : conditions) {
      columns.conditions_.push_back(column_of(condition.code));
    }
    return columns;
  }

  bool complete() const { return complete_; }
  const PropertyColumn* integer(std::size_t k) const { return integers_[k]; }
  const PropertyColumn* read(std::size_t r) const { return reads_[r]; }
  const PropertyColumn* condition(std::size_t c) const { return conditions_[c]; }
  // The codes of read r's texts, when the loop reads columns.
  const DistinctTexts* texts_of(std::size_t r) const {
    return complete_ && reads_[r] != nullptr ? &reads_[r]->texts() : nullptr;
  }

 private:
  bool complete_ = true;
  std::vector<const PropertyColumn*> integers_;
  std::vector<const PropertyColumn*> reads_;
  std::vector<const PropertyColumn*> conditions_;
};

// A node's entries read from the columns, by its slot.
struct ColumnSource {
  Slot slot;
  [[gnu::always_inline]] StoredProperty entry(PropertyKey, const PropertyColumn* column) const {
    return column->entry(slot);
  }
  [[gnu::always_inline]] std::uint32_t text_code(const PropertyColumn* column) const {
    return column->text_code(slot);
  }
};

// A node's entries read from its block.
struct BlockSource {
  const PropertyEntries* entries;
  [[gnu::always_inline]] StoredProperty entry(PropertyKey key, const PropertyColumn*) const {
    return entries->find_or_null(key);
  }
  std::uint32_t text_code(const PropertyColumn*) const { return DistinctTexts::kNoCode; }
};

// What a key part made from one stored entry found before, by that entry: a text by its code
// in its column, a small non-negative integer by its value (0 until set; a group + 1, or 1 for
// a distinct value met). The part is a function of the entry alone, so its work (a cut, the
// digits, the hash and the compare) is done once per distinct entry, not once per node.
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
};

// How a grouping item, or the operand of count(DISTINCT ...), gives its key part per node.
struct KeyReader {
  enum class Kind : std::uint8_t {
    Integer,    // integer arithmetic over the node's properties
    Stored,     // `v.key`: the stored entry, of any kind
    Substring,  // substring(v.key, start[, length]) with integer constants
    ToString,   // toString(v.key), or toString(integer arithmetic)
  } kind = Kind::Integer;
  IntegerProgram program;             // Integer, and ToString over arithmetic
  bool over_program = false;          // ToString: of the program rather than of a stored read
  std::size_t read = 0;               // Stored, Substring, ToString of a read: its StoredRead
  std::size_t start = 0;              // Substring: characters skipped
  std::optional<std::size_t> length;  // Substring: characters kept, all of them when none
  // What a part points into until the next node: a made value, the digits of a number.
  Value scratch;
  std::array<char, 24> digits{};
};

// Whether the reader's part is a function of one stored entry alone (its `read`).
bool reads_one_entry(const KeyReader& reader) {
  switch (reader.kind) {
    case KeyReader::Kind::Stored:
    case KeyReader::Kind::Substring:
      return true;
    case KeyReader::Kind::ToString:
      return !reader.over_program;
    case KeyReader::Kind::Integer:
      return false;
  }
  return false;
}

struct AggregateItem {
  std::size_t item = 0;
  bool counts_rows = false;  // count(*) or count(v): every node counts
  AggregateKind kind = AggregateKind::Count;
  IntegerProgram operand;
  std::optional<std::size_t> distinct;  // count(DISTINCT x): x's reader among distinct_readers
};

// Per group: its node count and its accumulators, one per aggregate, and the values each
// count(DISTINCT ...) has met (a table of one-part keys, as the accumulator's set compares).
struct GroupStates {
  std::vector<std::int64_t> row_counts;
  std::vector<AggregateAccumulator> accumulators;
  std::vector<GroupTable> distinct_values;

  [[gnu::noinline]] bool add_group(const std::vector<AggregateItem>& aggregates) {
    row_counts.push_back(0);
    for (const AggregateItem& aggregate : aggregates) {
      Result<AggregateAccumulator> accumulator = create_accumulator(aggregate.kind, false, {});
      if (!accumulator) return false;
      accumulators.push_back(std::move(*accumulator));
      if (aggregate.distinct) distinct_values.emplace_back(1);
    }
    return true;
  }
};

// The value a key part stands for, made when its group (or distinct value) is new.
Value part_value(const KeyPart& part) {
  switch (part.kind) {
    case KeyPart::Kind::Integer:
      return Value::integer(part.integer);
    case KeyPart::Kind::Text:
      return Value::string(std::string(part.text));
    case KeyPart::Kind::Value:
    case KeyPart::Kind::Node:
    case KeyPart::Kind::Relationship:
      break;
  }
  return *part.value;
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
bool read_key(KeyReader& reader, const StoredProperty* entries, const std::int64_t* integers,
              KeyPart& out) {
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
  }
  return false;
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

// Compiles a grouping item, or the operand of count(DISTINCT ...), into `reader`; false when
// it is none of the shapes a reader takes.
bool compile_key(Plan& plan, const ast::Expression& expression, KeyReader& reader) {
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
    if (!plan.compile(call->arguments[0], reader.program)) return false;
    reader.program.settle();
    return true;
  }
  reader.kind = KeyReader::Kind::Integer;
  if (!plan.compile(expression, reader.program)) return false;
  reader.program.settle();
  return true;
}

// Whether every ORDER BY key of a DISTINCT projection is one of its columns by name: its
// value is then the column's, so rows alike in their columns are alike with their keys, and
// the groups are the rows DISTINCT keeps.
bool sorts_by_columns(const ast::Projection& projection,
                      const std::vector<ast::ProjectionItem>& items, const std::string& variable) {
  if (!projection.order_by) return true;
  for (const ast::OrderItem& key : *projection.order_by) {
    const auto* name = without_brackets(key.expression).as<ast::Variable>();
    if (name == nullptr || name->name == variable) return false;
    if (std::none_of(items.begin(), items.end(), [&](const ast::ProjectionItem& item) {
          return projection_item_name(item) == name->name;
        })) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Result<QueryRows>> grouped_scan_kernel(StatementRuntime& runtime,
                                                     const ast::MatchClause& match,
                                                     const ast::Projection& projection) {
  const std::string* scanned = scanned_node_variable(runtime, match, false);
  if (scanned == nullptr || projection.has_star || is_star_only(projection)) return std::nullopt;
  const bool aggregating = is_aggregating_projection(projection);
  if (!aggregating && !projection.distinct) return std::nullopt;
  const std::string& variable = *scanned;
  const auto& chain = std::get<ast::PatternChain>(match.pattern.parts.front().element.value);
  const Frame base(runtime.scope());
  std::vector<Condition> conditions;
  if (match.where_clause) {
    const std::optional<std::vector<ConditionLeaf>> leaves = condition_leaves(
        *match.where_clause, variable, kMaxConditions,
        [&](const ast::Expression& constant) { return scalar_constant(runtime, constant); });
    if (!leaves) return std::nullopt;
    for (const ConditionLeaf& leaf : *leaves) {
      conditions.push_back(Condition{
          leaf.key, std::nullopt, StoredComparison(leaf.op, leaf.constant, leaf.constant_first)});
    }
  }
  // Sort keys, SKIP and LIMIT would see the general run's first match in the scope.
  if (may_read(projection.skip, variable) || may_read(projection.limit, variable)) {
    return std::nullopt;
  }
  if (projection.order_by) {
    for (const ast::OrderItem& key : *projection.order_by) {
      if (may_read(key.expression, variable)) return std::nullopt;
    }
  }
  // Each step of a program or a condition may sit in brackets, which the general road counts.
  if (runtime.evaluator().too_deep_at(runtime.evaluator().depth() +
                                      static_cast<int>(kMaxSteps) * (kMaxPlainBrackets + 1) + 2)) {
    return std::nullopt;
  }

  const std::vector<ast::ProjectionItem>& items = explicit_items(projection);
  if (!aggregating && !sorts_by_columns(projection, items, variable)) return std::nullopt;
  Plan plan;
  plan.runtime = &runtime;
  plan.variable = &variable;
  std::vector<std::size_t> grouping_items;
  std::vector<KeyReader> key_readers;
  std::vector<KeyReader> distinct_readers;
  std::vector<AggregateItem> aggregates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::Expression& expression = without_brackets(items[i].expression);
    if (!aggregating || !is_aggregate_expression(expression)) {
      if (!compile_key(plan, expression, key_readers.emplace_back())) return std::nullopt;
      grouping_items.push_back(i);
      continue;
    }
    AggregateItem aggregate;
    aggregate.item = i;
    if (expression.kind() == ast::ExpressionKind::CountAll) {
      aggregate.counts_rows = true;
    } else {
      const auto* call = expression.as<ast::FunctionCall>();
      if (call == nullptr || !call->namespace_parts.empty() || call->arguments.size() != 1) {
        return std::nullopt;
      }
      const std::optional<AggregateKind> kind = aggregate_kind(call->name);
      if (!kind || (*kind != AggregateKind::Count && *kind != AggregateKind::Sum &&
                    *kind != AggregateKind::Avg && *kind != AggregateKind::Min &&
                    *kind != AggregateKind::Max)) {
        return std::nullopt;
      }
      if (call->distinct && *kind != AggregateKind::Count) return std::nullopt;
      aggregate.kind = *kind;
      const ast::Expression& operand = call->arguments.front();
      const auto* counted = without_brackets(operand).as<ast::Variable>();
      if (*kind == AggregateKind::Count && counted != nullptr && counted->name == variable) {
        aggregate.counts_rows = true;  // a matched node is never null, and each comes once
      } else if (call->distinct) {
        aggregate.distinct = distinct_readers.size();
        if (!compile_key(plan, operand, distinct_readers.emplace_back())) return std::nullopt;
      } else if (!plan.compile(operand, aggregate.operand)) {
        return std::nullopt;
      }
      aggregate.operand.settle();
    }
    aggregates.push_back(std::move(aggregate));
  }

  const GraphStorage& storage = runtime.storage();
  std::vector<PropertyKey> codes;
  for (const std::string* key : plan.keys) {
    // A key no record holds is missing on every node; a `v.key` column would be read first.
    const std::optional<PropertyKey> code = storage.find_property_key(*key);
    if (!code || base.dotted_variable(variable, *key) != nullptr) return std::nullopt;
    codes.push_back(*code);
  }
  for (StoredRead& read : plan.reads) {
    if (base.dotted_variable(variable, *read.key) != nullptr) return std::nullopt;
    read.code = storage.find_property_key(*read.key);
  }
  for (Condition& condition : conditions) {
    if (base.dotted_variable(variable, *condition.key) != nullptr) return std::nullopt;
    condition.code = storage.find_property_key(*condition.key);
  }

  // Every key read comes from the store's column of it where one can be had for each: the
  // loop then reads a node's entries from flat arrays, never its block, and finds a text's
  // group by the text's code in its column.
  std::optional<QueryError> stopped;  // the caller stopped the statement during the loop
  const Proceed proceed = [&] {
    auto polled = runtime.poll_interrupt();
    if (!polled) stopped = std::move(polled.error());
    return polled.has_value();
  };
  const ColumnReads columns =
      ColumnReads::of(storage, chain.start.labels, codes, plan.reads, conditions, proceed);
  if (stopped) return std::unexpected(std::move(*stopped));

  // The loop below keeps what it reads per node in registers: constants are copied in, and
  // the rare work (a new group) is out of line.
  struct Fed {
    const IntegerProgram* operand;
    std::size_t index;
  };
  std::vector<Fed> fed;
  std::vector<std::size_t> distinct_fed;  // aggregates counting distinct values
  for (std::size_t a = 0; a < aggregates.size(); ++a) {
    if (aggregates[a].distinct) {
      distinct_fed.push_back(a);
    } else if (!aggregates[a].counts_rows) {
      fed.push_back(Fed{&aggregates[a].operand, a});
    }
  }
  const PropertyKey* const code_data = codes.data();
  const std::size_t code_count = codes.size();
  const Fed* const fed_data = fed.data();
  const std::size_t fed_count = fed.size();
  const std::size_t width = aggregates.size();
  const std::size_t key_width = key_readers.size();
  const std::size_t distinct_width = distinct_readers.size();
  GroupTable groups(key_width);
  // A key of one Integer goes to the table as the integer, with no part made and read back.
  const IntegerProgram* const integer_key =
      key_width == 1 && key_readers.front().kind == KeyReader::Kind::Integer
          ? &key_readers.front().program
          : nullptr;
  // A key of one part made from one stored entry is found by that entry once it was met.
  std::optional<EntryMemo> key_memo;
  if (key_width == 1 && integer_key == nullptr && reads_one_entry(key_readers.front())) {
    key_memo.emplace(columns.texts_of(key_readers.front().read));
  }
  // So is a distinct value of a query of one group.
  std::vector<std::optional<EntryMemo>> distinct_memos(distinct_width);
  for (std::size_t d = 0; d < distinct_width && key_width == 0; ++d) {
    if (reads_one_entry(distinct_readers[d])) {
      distinct_memos[d].emplace(columns.texts_of(distinct_readers[d].read));
    }
  }
  std::vector<KeyPart> parts(key_width);
  GroupStates states;
  std::array<StoredProperty, kMaxProperties> entries_read{
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr),
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr),
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr),
      StoredProperty(PropertyTag::Null, nullptr), StoredProperty(PropertyTag::Null, nullptr)};
  std::array<std::uint32_t, kMaxProperties> text_codes_read{};
  text_codes_read.fill(DistinctTexts::kNoCode);
  const auto make_part = [&](std::size_t i) { return part_value(parts[i]); };
  bool handled = true;
  // `source` gives the node's entries: `entry(key, column)` the entry of `key` (in `column`
  // when the loop reads columns), `text_code(column)` the code of a text in `column`.
  const auto visit_node = [&, code_data, code_count, fed_data, fed_count,
                           width](const auto& source) {
    for (std::size_t c = 0; c < conditions.size(); ++c) {
      const Condition& condition = conditions[c];
      const StoredProperty property = condition.code
                                          ? source.entry(*condition.code, columns.condition(c))
                                          : StoredProperty(PropertyTag::Null, nullptr);
      switch (condition.comparison.compare(&property)) {
        case StoredTruth::True:
          continue;
        case StoredTruth::False:
        case StoredTruth::Null:
          return true;
        case StoredTruth::Undecided:
          return handled = false;
      }
    }
    std::array<std::int64_t, kMaxProperties> values;  // the node's properties, by plan key
    for (std::size_t k = 0; k < code_count; ++k) {
      const std::optional<std::int64_t> integer =
          stored_integer(source.entry(code_data[k], columns.integer(k)));
      if (!integer) return handled = false;
      values[k] = *integer;
    }
    for (std::size_t r = 0; r < plan.reads.size(); ++r) {
      if (!plan.reads[r].code) continue;  // null, as set up
      entries_read[r] = source.entry(*plan.reads[r].code, columns.read(r));
      text_codes_read[r] = source.text_code(columns.read(r));
    }
    std::uint32_t group = 0;
    if (integer_key != nullptr) {
      std::int64_t integer = 0;
      if (!integer_key->run(values.data(), integer)) return handled = false;
      bool made = false;
      group = groups.find_or_add_integer(integer, made);
      if (made && !states.add_group(aggregates)) return handled = false;
    } else if (key_width != 0) {
      std::uint32_t* memo = nullptr;
      if (key_memo) {
        const std::size_t read = key_readers.front().read;
        memo = key_memo->find(entries_read[read], text_codes_read[read]);
      }
      if (memo != nullptr && *memo != 0) {
        group = *memo - 1;
      } else {
        for (std::size_t k = 0; k < key_width; ++k) {
          if (!read_key(key_readers[k], entries_read.data(), values.data(), parts[k])) {
            return handled = false;
          }
        }
        bool made = false;
        group = groups.find_or_add(parts, made, make_part);
        if (made && !states.add_group(aggregates)) return handled = false;
        if (memo != nullptr) *memo = group + 1;
      }
    } else if (states.row_counts.empty() && !states.add_group(aggregates)) {
      return handled = false;
    }
    ++states.row_counts[group];
    AggregateAccumulator* const row_accumulators = states.accumulators.data() + group * width;
    for (std::size_t f = 0; f < fed_count; ++f) {
      std::int64_t operand = 0;
      if (!fed_data[f].operand->run(values.data(), operand) ||
          !row_accumulators[fed_data[f].index].add_integer(operand)) {
        return handled = false;
      }
    }
    for (std::size_t d = 0; d < distinct_width; ++d) {
      const AggregateItem& aggregate = aggregates[distinct_fed[d]];
      const std::size_t reader_at = *aggregate.distinct;
      std::uint32_t* memo = nullptr;
      if (distinct_memos[reader_at]) {
        const std::size_t read = distinct_readers[reader_at].read;
        memo = distinct_memos[reader_at]->find(entries_read[read], text_codes_read[read]);
        if (memo != nullptr && *memo != 0) continue;  // met already: counted once
      }
      KeyPart part;
      if (!read_key(distinct_readers[reader_at], entries_read.data(), values.data(), part)) {
        return handled = false;
      }
      if (part.kind == KeyPart::Kind::Value && part.value->is_null()) continue;  // not counted
      bool made = false;
      states.distinct_values[group * distinct_width + d].find_or_add(
          std::span<const KeyPart>(&part, 1), made, [&](std::size_t) { return part_value(part); });
      if (memo != nullptr) *memo = 1;
    }
    return true;
  };
  if (columns.complete()) {
    storage.for_each_node_slot_run_with_labels(chain.start.labels, [&](std::span<const Slot> run) {
      // One poll per run, a step per node.
      if (auto polled = runtime.poll_interrupt(static_cast<std::uint32_t>(run.size())); !polled) {
        stopped = std::move(polled.error());
        return false;
      }
      for (const Slot slot : run) {
        if (!visit_node(ColumnSource{slot})) return false;
      }
      return true;
    });
  } else {
    // Each node's entries lie apart from its record: they are asked of the cache some nodes
    // ahead of the one the loop reads, so the loop seldom waits for memory.
    constexpr std::size_t kAhead = 16;
    std::array<PropertyEntries, kAhead> ahead;
    std::size_t arrived = 0;
    storage.for_each_node_slot_with_labels(chain.start.labels, [&](Slot slot) {
      if (auto polled = runtime.poll_interrupt(); !polled) [[unlikely]] {
        stopped = std::move(polled.error());
        return false;
      }
      PropertyEntries& entries = ahead[arrived++ % kAhead];
      const PropertyEntries next = storage.node_properties_at(slot);
      __builtin_prefetch(next.data());
      __builtin_prefetch(next.data() + 48);
      if (arrived <= kAhead) {
        entries = next;
        return true;
      }
      const bool going = visit_node(BlockSource{&entries});
      entries = next;
      return going;
    });
    for (std::size_t i = arrived > kAhead ? arrived - kAhead : 0;
         i < arrived && handled && !stopped; ++i) {
      visit_node(BlockSource{&ahead[i % kAhead]});
    }
  }
  // No node: the general run's empty groups (or its one group of no rows) are cheap.
  if (stopped) return std::unexpected(std::move(*stopped));
  if (!handled || states.row_counts.empty()) return std::nullopt;

  // Grouping items first, then aggregates, each inserted by name, as the grouped stream does
  // (a DISTINCT projection's items are all grouping items, in their written order).
  std::vector<std::string> names;
  std::vector<std::size_t> slot_of_item(items.size());
  for (std::size_t item : grouping_items) {
    slot_of_item[item] = slot_of_column(names, projection_item_name(items[item]));
  }
  for (const AggregateItem& aggregate : aggregates) {
    slot_of_item[aggregate.item] =
        slot_of_column(names, projection_item_name(items[aggregate.item]));
  }
  const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::move(names));
  const std::size_t group_count = states.row_counts.size();
  std::vector<Row> output;
  output.reserve(group_count);
  for (std::size_t g = 0; g < group_count; ++g) {
    Row row{schema, {}};
    row.values.reserve(schema->size() + (projection.order_by ? projection.order_by->size() : 0));
    row.values.resize(schema->size());
    if (key_width != 0) {
      const std::span<const Value> key = groups.key(g);
      for (std::size_t k = 0; k < key_width; ++k)
        row.values[slot_of_item[grouping_items[k]]] = key[k];
    }
    std::size_t d = 0;
    for (std::size_t a = 0; a < width; ++a) {
      Value& out = row.values[slot_of_item[aggregates[a].item]];
      if (aggregates[a].counts_rows) {
        out = Value::integer(states.row_counts[g]);
      } else if (aggregates[a].distinct) {
        out = Value::integer(
            static_cast<std::int64_t>(states.distinct_values[g * distinct_width + d++].size()));
      } else {
        // A sum past the 64-bit range fails; the general run reports it, after any error
        // that comes before it there.
        auto finished = std::move(states.accumulators[g * width + a]).finish();
        if (!finished) return std::nullopt;
        out = std::move(*finished);
      }
    }
    output.push_back(std::move(row));
  }
  // A DISTINCT projection's keys name its columns: evaluated over the rows as over groups.
  if (projection.order_by) {
    if (auto keyed = add_grouped_sort_keys(runtime, projection, output); !keyed) {
      return std::unexpected(std::move(keyed.error()));
    }
  }
  auto finished = finish_projection(runtime, projection, std::move(output),
                                    aggregating && projection.distinct, nullptr);
  if (!finished) return std::unexpected(std::move(finished.error()));
  QueryRows result;
  result.columns = projection_column_names(items);
  result.rows = std::move(*finished);
  return result;
}

}  // namespace tarn
