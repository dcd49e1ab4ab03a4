// Vector functions: vector() builds one; the others measure vectors or numeric lists, which
// mix freely. Elements are 32-bit floats; every sum runs in 64 bits, first element to last,
// from negative zero (so an empty sum is -0.0). Every failure here is an invalid argument,
// wrong kinds and Null included.
#include <cmath>

#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"

namespace tarn {
namespace {

// A measured argument: a vector's own elements, or a numeric list's converted ones.
struct VectorOperand {
  std::vector<float> converted;  // empty unless made from a list
  // A view of the argument's own data or of `converted` in this same struct. The operand must
  // therefore not outlive the argument, nor be copied once filled from a list: the copy's view
  // would still point at the first one's buffer.
  std::span<const float> elements;
  std::uint32_t dimensions = 0;
};

// The nearest 32-bit float of a number element, or none for another kind.
std::optional<float> element_of(const Value& value) {
  // Rounds from 2^24 up, where a 32-bit float no longer holds every integer: 16777217 becomes
  // 16777216.
  if (const std::int64_t* integer = value.as_integer()) return static_cast<float>(*integer);
  if (const double* number = value.as_float()) return static_cast<float>(*number);
  return std::nullopt;
}

// Lends a vector's elements without copying them and converts a list's into the operand's own
// buffer, so the measures below read both through one view. Null is neither kind and fails at the
// list check.
Result<void> make_operand(const Value& value, std::string_view function, VectorOperand& operand) {
  if (const VectorValue* vector = value.as_vector()) {
    operand.elements = vector->data;
    operand.dimensions = vector->dimensions;
    return {};
  }
  const std::vector<Value>* items = value.as_list();
  if (items == nullptr) return std::unexpected(requires_argument(function, "vector arguments"));
  operand.converted.reserve(items->size());
  for (const Value& item : *items) {
    const std::optional<float> element = element_of(item);
    if (!element) return std::unexpected(requires_argument(function, "vectors or numeric lists"));
    operand.converted.push_back(*element);
  }
  // Set after the loop, since a view's length is fixed when it is taken: one taken before the
  // first push_back would cover no elements.
  operand.elements = operand.converted;
  operand.dimensions = static_cast<std::uint32_t>(operand.converted.size());
  return {};
}

// vector([1, 2.5]) holds 1.0 and 2.5 with dimension 2; an empty list gives a vector of dimension
// 0. The first element that is no number fails the whole call.
Result<Value> fn_vector(std::span<Value> arguments, const FunctionEntry& self) {
  const std::vector<Value>* items = arguments[0].as_list();  // further arguments are ignored
  if (items == nullptr) return std::unexpected(requires_argument(self.written, "a list argument"));
  VectorValue vector;
  vector.data.reserve(items->size());
  for (const Value& item : *items) {
    const std::optional<float> element = element_of(item);
    if (!element) return std::unexpected(requires_argument(self.written, "a list of numbers"));
    vector.data.push_back(*element);
  }
  vector.dimensions = static_cast<std::uint32_t>(vector.data.size());
  return Value::vector(std::move(vector));
}

// Widening is exact, and the product of two 24-bit significands fits the 53 bits of a double, so a
// product of two elements is exact and only the adding rounds.
double widen(float element) { return static_cast<double>(element); }

// The three sums of two operands of one dimension, in element order.
struct PairSums {
  // Adding to -0.0 leaves every number as it is, its sign included: [0] and [-1] have the dot
  // product -0.0, which a start from 0.0 would turn into 0.0.
  double dot = -0.0;
  double left_squares = -0.0;
  double right_squares = -0.0;
  double difference_squares = -0.0;
};

// One pass makes the sums for every measure. For [1, 2] and [3, 4] they are dot 11, squares 5 and
// 25, and squared differences 4 + 4 = 8.
PairSums pair_sums(const VectorOperand& a, const VectorOperand& b) {
  PairSums sums;
  // measure_pair() compares the `dimensions` fields, not the lengths of the data; the smaller
  // length keeps the loop inside both views whatever the fields say.
  const std::size_t count = std::min(a.elements.size(), b.elements.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double x = widen(a.elements[i]);
    const double y = widen(b.elements[i]);
    sums.dot += x * y;
    sums.left_squares += x * x;
    sums.right_squares += y * y;
    sums.difference_squares += (x - y) * (x - y);
  }
  return sums;
}

enum class PairMeasure { Cosine, Euclidean, Dot };

// The first argument is checked before the second and both before the dimensions, which settles
// the error a call with several faults reports.
Result<Value> measure_pair(std::span<Value> arguments, const FunctionEntry& self,
                           PairMeasure measure) {
  VectorOperand a;
  VectorOperand b;
  if (auto made = make_operand(arguments[0], self.written, a); !made) {
    return std::unexpected(made.error());
  }
  if (auto made = make_operand(arguments[1], self.written, b); !made) {
    return std::unexpected(made.error());
  }
  // Two empty lists agree on dimension 0 and go on: their dot product and distance are -0.0 and
  // their cosine is 0.0.
  if (a.dimensions != b.dimensions) {
    return std::unexpected(requires_argument(self.written, "vectors of the same dimension"));
  }
  const PairSums sums = pair_sums(a, b);
  switch (measure) {
    case PairMeasure::Dot:
      return Value::floating(sums.dot);
    case PairMeasure::Euclidean:
      return Value::floating(std::sqrt(sums.difference_squares));
    case PairMeasure::Cosine:
      // Avoids 0/0, which would be NaN. The -0.0 of an empty sum compares equal to 0.0 and is
      // caught too, while a NaN sum is not and makes the result NaN.
      if (sums.left_squares == 0.0 || sums.right_squares == 0.0) return Value::floating(0.0);
      // Not clamped to [-1, 1]: rounding may step just outside.
      return Value::floating(sums.dot /
                             (std::sqrt(sums.left_squares) * std::sqrt(sums.right_squares)));
  }
  return Value();
}

Result<Value> fn_cosine_similarity(std::span<Value> arguments, const FunctionEntry& self) {
  return measure_pair(arguments, self, PairMeasure::Cosine);
}
Result<Value> fn_euclidean_distance(std::span<Value> arguments, const FunctionEntry& self) {
  return measure_pair(arguments, self, PairMeasure::Euclidean);
}
Result<Value> fn_dot_product(std::span<Value> arguments, const FunctionEntry& self) {
  return measure_pair(arguments, self, PairMeasure::Dot);
}

// Same start and element order as in pair_sums(), so both give the same bits for one operand. [3,
// 4] sums to 25, a magnitude of 5.
double sum_of_squares(const VectorOperand& operand) {
  double sum = -0.0;
  for (float element : operand.elements) sum += widen(element) * widen(element);
  return sum;
}

Result<Value> fn_vector_magnitude(std::span<Value> arguments, const FunctionEntry& self) {
  VectorOperand operand;
  if (auto made = make_operand(arguments[0], self.written, operand); !made) {
    return std::unexpected(made.error());
  }
  return Value::floating(std::sqrt(sum_of_squares(operand)));
}

// Gives a vector even for a list: [3, 4] becomes [0.6, 0.8], to 32 bits. One NaN element makes the
// sum NaN and so every element of the result.
Result<Value> fn_vector_normalize(std::span<Value> arguments, const FunctionEntry& self) {
  VectorOperand operand;
  if (auto made = make_operand(arguments[0], self.written, operand); !made) {
    return std::unexpected(made.error());
  }
  VectorValue normalized;
  normalized.dimensions = operand.dimensions;
  // A copy, because the view may lie in the argument's own vector, which the scaling below must
  // not change.
  normalized.data.assign(operand.elements.begin(), operand.elements.end());
  const double squares = sum_of_squares(operand);
  if (squares != 0.0) {  // NaN counts as not zero; an all-zero vector is copied unchanged
    const double magnitude = std::sqrt(squares);
    for (float& element : normalized.data) {
      element = static_cast<float>(widen(element) / magnitude);
    }
  }
  return Value::vector(std::move(normalized));
}

// A list is converted in full although only its length is wanted, so a list holding a text fails
// here as it does in the other functions.
Result<Value> fn_vector_dimensions(std::span<Value> arguments, const FunctionEntry& self) {
  VectorOperand operand;
  if (auto made = make_operand(arguments[0], self.written, operand); !made) {
    return std::unexpected(made.error());
  }
  return Value::integer(operand.dimensions);
}

constexpr NullArguments kNullIsAWrongKind = NullArguments::ReachBody;

// The bodies index arguments[0] and arguments[1] without a check, so the count in each entry must
// cover what its body reads.
constexpr FunctionEntry kVectorFunctions[] = {
    {"vector", "vector", at_least_in_words(1), kNullIsAWrongKind, fn_vector},
    {"cosine_similarity", "cosine_similarity", exactly_in_words(2), kNullIsAWrongKind,
     fn_cosine_similarity},
    {"euclidean_distance", "euclidean_distance", exactly_in_words(2), kNullIsAWrongKind,
     fn_euclidean_distance},
    {"dot_product", "dot_product", exactly_in_words(2), kNullIsAWrongKind, fn_dot_product},
    {"vector_magnitude", "vector_magnitude", exactly_in_words(1), kNullIsAWrongKind,
     fn_vector_magnitude},
    {"vector_normalize", "vector_normalize", exactly_in_words(1), kNullIsAWrongKind,
     fn_vector_normalize},
    {"vector_dimensions", "vector_dimensions", exactly_in_words(1), kNullIsAWrongKind,
     fn_vector_dimensions},
};

}  // namespace

void register_vector_functions(FunctionRegistry& registry) {
  registry.add_family(kVectorFunctions);
}

}  // namespace tarn
