// Builds a fresh registry from every function family.
#include <array>

#include "executor/functions/families.h"
#include "executor/functions/registry.h"

namespace tarn {
namespace {

// One line per family, in registration order. A name registered twice is refused by `add`;
// the registry test calls every family and fails on such a clash.
constexpr std::array kFamilies = {
    register_scalar_functions,           register_conversion_functions, register_string_functions,
    register_string_piece_functions,     register_math_functions,       register_list_functions,
    register_vector_functions,           register_temporal_functions,   register_truncate_functions,
    register_duration_between_functions,
};

}  // namespace

FunctionRegistry build_function_registry() {
  FunctionRegistry registry;
  for (RegisterFamily register_family : kFamilies) register_family(registry);
  return registry;
}

}  // namespace tarn
