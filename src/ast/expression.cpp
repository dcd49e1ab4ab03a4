// Out-of-line members of the expression types and the function-name lookup.
#include "ast/expression.h"

#include "ast/statement.h"

namespace tarn::ast {

// Stores a map as two parallel vectors searched from the front, so a lookup compares keys one by
// one until it hits. insert falls through to append_unique when no key matches, and that step
// grows both vectors together. The dotted names of calls come from one shared joiner.
ExpressionMap::ExpressionMap() = default;
ExpressionMap::ExpressionMap(const ExpressionMap& other) = default;
ExpressionMap::ExpressionMap(ExpressionMap&& other) noexcept = default;
ExpressionMap& ExpressionMap::operator=(const ExpressionMap& other) = default;
ExpressionMap& ExpressionMap::operator=(ExpressionMap&& other) noexcept = default;
ExpressionMap::~ExpressionMap() = default;

void ExpressionMap::insert(std::string key, Expression value) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) {
      // Only the value changes: inserting a, b, then a again leaves the keys a, b, with the newest
      // value at index 0.
      values_[i] = std::move(value);
      return;
    }
  }
  append_unique(std::move(key), std::move(value));
}

// Nothing checks for a repeat here; a duplicate would sit unseen behind the first, where find and
// insert stop.
void ExpressionMap::append_unique(std::string key, Expression value) {
  keys_.push_back(std::move(key));
  values_.push_back(std::move(value));
}

const Expression* ExpressionMap::find(std::string_view key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // The pointer aims into values_, so a later append can invalidate it.
    if (keys_[i] == key) return &values_[i];
  }
  return nullptr;
}

ExistsSubquery::ExistsSubquery(Query q) : query(std::move(q)) {}
ExistsSubquery::ExistsSubquery(const ExistsSubquery& other) = default;
ExistsSubquery::ExistsSubquery(ExistsSubquery&& other) noexcept = default;
ExistsSubquery& ExistsSubquery::operator=(const ExistsSubquery& other) = default;
ExistsSubquery& ExistsSubquery::operator=(ExistsSubquery&& other) noexcept = default;
ExistsSubquery::~ExistsSubquery() = default;

std::string qualified_name(const std::vector<std::string>& namespace_parts,
                           const std::string& name) {
  std::string out;
  for (const std::string& part : namespace_parts) {
    out += part;
    out += '.';
  }
  out += name;
  return out;
}

std::string function_full_name(const FunctionCall& call) {
  return qualified_name(call.namespace_parts, call.name);
}

}  // namespace tarn::ast
