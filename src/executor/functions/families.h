// The built-in function families. Each family lives in one file with one static table and
// exports only its register function, declared here:
//
//   namespace {
//   constexpr FunctionEntry kStringFunctions[] = {
//       // key, written name, counts, null rule, body
//       {"reverse", "reverse", any_count(), NullArguments::ReachBody, fn_reverse},
//       {"substring", "substring", one_of(2, 3), NullArguments::ReachBody, fn_substring},
//   };
//   }  // namespace
//   void register_string_functions(FunctionRegistry& registry) {
//     registry.add_family(kStringFunctions);
//   }
//
// and listed once in registry_build.cpp. The registry checks each entry's argument count and
// null rule before the body runs; the bodies check kinds with the builders of
// function_messages.h.
#pragma once

namespace tarn {

class FunctionRegistry;

using RegisterFamily = void (*)(FunctionRegistry& registry);

void register_scalar_functions(FunctionRegistry& registry);
void register_conversion_functions(FunctionRegistry& registry);
void register_string_functions(FunctionRegistry& registry);
void register_string_piece_functions(FunctionRegistry& registry);
void register_math_functions(FunctionRegistry& registry);
void register_list_functions(FunctionRegistry& registry);
void register_vector_functions(FunctionRegistry& registry);
void register_temporal_functions(FunctionRegistry& registry);
void register_truncate_functions(FunctionRegistry& registry);
void register_duration_between_functions(FunctionRegistry& registry);

}  // namespace tarn
