// The built-in function families. Each family lives in one file with one static table and
// exports only its register function, declared here:
//
//   namespace {
//   constexpr FunctionEntry kStringFunctions[] = {
//       {"reverse", fn_reverse},
//       {"substring", fn_substring},
//   };
//   }  // namespace
//   void register_string_functions(FunctionRegistry& registry) {
//     registry.add_family(kStringFunctions);
//   }
//
// and listed once in registry_build.cpp. Argument checks and their messages use the builders
// of function_messages.h.
#pragma once

namespace tarn {

class FunctionRegistry;

using RegisterFamily = void (*)(FunctionRegistry& registry);

}  // namespace tarn
