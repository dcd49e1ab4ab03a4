// Column schemas, binding rows and their identity.
#include "executor/runtime/row.h"

#include <algorithm>
#include <functional>

#include "base/hash.h"
#include "executor/runtime/interrupt_poll.h"
#include "executor/runtime/row_identity_set.h"

namespace tarn {

ColumnSchema::ColumnSchema(std::vector<std::string> names) : names_(std::move(names)) {
  std::size_t hash = names_.size();
  for (const std::string& name : names_) {
    hash = hash_combine(hash, std::hash<std::string>{}(name));
    // One dot in any name turns the scan in find_dotted on; without one, every property lookup
    // over this schema returns at once.
    has_dotted_ = has_dotted_ || name.find('.') != std::string::npos;
  }
  hash_ = hash;
}

// The first match in column order wins. The split point does not have to be the first dot: a
// column "a.b.c" answers both "a" with "b.c" and "a.b" with "c".
std::size_t ColumnSchema::find_dotted(std::string_view variable, std::string_view key) const {
  if (!has_dotted_) return kNoColumn;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (is_dotted_name(names_[i], variable, key)) return i;
  }
  return kNoColumn;
}

std::size_t ColumnSchema::find(std::string_view name) const {
  // Rows have few columns; a scan beats hashing the name.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return i;
  }
  return kNoColumn;
}

const SchemaPtr& empty_schema() {
  // Built once and shared, so empty rows made in different places carry the same schema pointer
  // and match in caches that compare addresses.
  static const SchemaPtr schema = std::make_shared<const ColumnSchema>(std::vector<std::string>{});
  return schema;
}

std::vector<Row> unit_rows() {
  std::vector<Row> rows;
  rows.push_back(Row{empty_schema(), {}});
  return rows;
}

// With left columns (a, b) and right columns (b, c), the slots are 1 and 2 and the merged schema
// is (a, b, c); left values 1, 2 and right values 3, 4 give 1, 3, 4.
Row RowMerger::merge(const Row& left, const Row& right) {
  if (left.schema.get() != left_ || right.schema.get() != right_) prepare(left, right);
  Row merged{schema_, {}};
  // Room for the merged width is taken before the copy, so the resize below need not allocate
  // again.
  merged.values.reserve(schema_->size());
  merged.values = left.values;
  // The added places hold default values only until the loop below fills them, since each added
  // column comes from the right row.
  merged.values.resize(schema_->size());
  for (std::size_t i = 0; i < right.values.size(); ++i) merged.values[slots_[i]] = right.values[i];
  return merged;
}

void RowMerger::prepare(const Row& left, const Row& right) {
  left_ = left.schema.get();
  right_ = right.schema.get();
  // merge compares bare addresses; holding the schemas stops a freed one's address from being
  // reused by a different schema and matching stale slots.
  holders_[0] = left.schema;
  holders_[1] = right.schema;
  std::vector<std::string> names = left.schema->names();
  slots_.clear();
  for (const std::string& name : right.schema->names()) {
    auto found = std::find(names.begin(), names.end(), name);
    // For an absent name the distance equals names.size(), the very index the append gives it. It
    // must be taken before push_back, which can invalidate the iterator.
    slots_.push_back(static_cast<std::size_t>(found - names.begin()));
    if (found == names.end()) names.push_back(name);
  }
  // An unchanged size means the right side added no name, so the left schema is reused and its
  // address stays the same for later steps.
  schema_ = names.size() == left.schema->size() ? left.schema
                                                : std::make_shared<const ColumnSchema>(names);
}

// The returned schema is a reference into this object: a later call with another base replaces
// what it refers to, so a caller that needs it longer must copy the pointer.
std::pair<std::size_t, const SchemaPtr&> SchemaExtender::extend(const SchemaPtr& base) {
  if (base.get() != last_base_) {
    last_base_ = base.get();
    last_base_holder_ = base;  // keeps the address from being reused while cached
    const std::size_t found = base->find(name_);
    if (found != ColumnSchema::kNoColumn) {
      last_index_ = found;
      last_result_ = base;
    } else {
      std::vector<std::string> names = base->names();
      names.push_back(name_);
      last_index_ = base->size();
      last_result_ = std::make_shared<const ColumnSchema>(std::move(names));
    }
  }
  return {last_index_, last_result_};
}

std::size_t slot_of_column(std::vector<std::string>& names, std::string_view name) {
  auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  names.emplace_back(name);
  return names.size() - 1;
}

void insert_value(Row& row, std::string_view name, Value value) {
  const std::size_t found = row.schema->find(name);
  if (found != ColumnSchema::kNoColumn) {
    row.values[found] = std::move(value);
    return;
  }
  std::vector<std::string> names = row.schema->names();
  names.emplace_back(name);
  // The schema may be shared with other rows, so this row gets a new one instead of a change in
  // place. Rows extended one by one this way no longer share a schema object.
  row.schema = std::make_shared<const ColumnSchema>(std::move(names));
  row.values.push_back(std::move(value));
}

void insert_missing_nulls(Row& row, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // A column already holding Null counts as present and is left alone, and a name repeated in
    // the list is added only once.
    if (row.find(name) == nullptr) insert_value(row, name, Value());
  }
}

std::size_t row_identity_hash(const Row& row) {
  // The later values are mixed in full and laid over the first one's hash: rows of small
  // numbers in two columns no longer share whole hashes (combining alone is nearly linear),
  // and rows of one column keep their value's hash order, so integers met in order stay
  // neighbours in a table.
  std::size_t rest = row.schema->hash();
  for (std::size_t i = 1; i < row.values.size(); ++i) {
    rest =
        static_cast<std::size_t>(mix_bits(hash_combine(rest, value_identity_hash(row.values[i]))));
  }
  // A row without columns has no first value, so zero stands in and its hash rests on the schema
  // alone.
  const std::size_t first = row.values.empty() ? 0 : value_identity_hash(row.values.front());
  return first ^ static_cast<std::size_t>(mix_bits(rest));
}

// Columns are compared by position, so (a, b) and (b, a) differ even with matching values. The
// size test keeps the loop within both arrays.
bool row_identity_equal(const Row& a, const Row& b) {
  if (!a.schema->same_names(*b.schema) || a.values.size() != b.values.size()) return false;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    if (!value_identity_equal(a.values[i], b.values[i])) return false;
  }
  return true;
}

// Compacts in place: for rows A, B, A, C the second A is skipped and C moves to index 2, leaving
// A, B, C, while sources 0, 1, 2, 3 become 0, 1, 3.
Result<void> dedup_rows(std::vector<Row>& rows, std::vector<std::uint32_t>* sources) {
  // Positions of kept rows by identity hash; collisions are told apart by full comparison.
  RowIdentitySet seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (auto going = step_running_statement(); !going) return going;
    const std::size_t hash = row_identity_hash(rows[i]);
    // Stored positions lie below `kept`, which never passes `i`, so they refer to rows already in
    // their final place and not to moved-from ones.
    const auto same = [&](std::uint32_t e) { return row_identity_equal(rows[e], rows[i]); };
    if (seen.find(hash, same) != RowIdentitySet::kNone) continue;
    // Until the first duplicate both indexes agree, and moving a row onto itself could lose its
    // values.
    if (kept != i) {
      rows[kept] = std::move(rows[i]);
      if (sources != nullptr) (*sources)[kept] = (*sources)[i];
    }
    seen.insert(static_cast<std::uint32_t>(kept), hash);
    ++kept;
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  if (sources != nullptr) sources->resize(kept);
  return {};
}

int sort_compare(const Value& a, const Value& b) {
  // Integers are the common key and compare by value alone.
  const std::int64_t* left = a.as_integer();
  const std::int64_t* right = b.as_integer();
  // Subtracting the two comparisons gives -1, 0 or 1 without the overflow that subtracting the
  // integers could cause: 3 against 7 is 0 - 1 = -1.
  if (left != nullptr && right != nullptr) return (*left > *right) - (*left < *right);
  // Texts, the next most common, by their bytes as sort_compare_values orders them.
  const std::string* left_text = a.as_string();
  const std::string* right_text = b.as_string();
  if (left_text != nullptr && right_text != nullptr) {
    const int c = left_text->compare(*right_text);
    // string::compare promises only a sign, so the result is reduced to -1, 0 or 1.
    return (c > 0) - (c < 0);
  }
  // Pairs of mixed types, such as an integer with a text, also end up here.
  return static_cast<int>(sort_compare_values(a, b));
}

}  // namespace tarn
