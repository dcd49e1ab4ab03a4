// Literals, and list and map literals evaluated item by item, left to right.
#include "executor/eval/families.h"

namespace tarn {

// Turns constant syntax into values. A scalar literal becomes the Value matching whichever
// alternative its variant holds, while list and map literals call back into the evaluator for
// their items and gather the results. The first item that fails ends the loop, and its error is
// returned instead of a partial collection.
Result<Value> evaluate_literal(const ast::Literal& literal) {
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        // The tests compare exact types, so a bool stays a boolean and never turns into an
        // integer; monostate is the null literal.
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value();
        } else if constexpr (std::is_same_v<T, bool>) {
          return Value::boolean(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return Value::integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return Value::floating(v);
        } else {
          return Value::string(v);
        }
      },
      literal.value);
}

Result<Value> evaluate_list_literal(ExpressionEvaluator& evaluator, const ast::ListLiteral& list,
                                    const Frame& frame) {
  std::vector<Value> values;
  values.reserve(list.items.size());
  for (const ast::Expression& item : list.items) {
    auto value = evaluator.evaluate(item, frame);
    if (!value) return value;
    values.push_back(std::move(*value));
  }
  return Value::list(std::move(values));
}

Result<Value> evaluate_map_literal(ExpressionEvaluator& evaluator, const ast::MapLiteral& map,
                                   const Frame& frame) {
  const ast::ExpressionMap& entries = map.entries;
  ValueMap values;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto value = evaluator.evaluate(entries.values()[i], frame);
    if (!value) return value;
    // Should a key come twice, the later value replaces the earlier: {a: 1, a: 2} would give a =
    // 2, after both expressions were evaluated.
    values.insert_or_assign(entries.keys()[i], std::move(*value));
  }
  return Value::map(std::move(values));
}

}  // namespace tarn
