# Compiler flags of the fuzz build (TARN_FUZZ): every library carries libFuzzer's coverage
# instrumentation and both sanitizers; only the targets link the fuzzer's driver.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz build needs clang (make fuzz passes clang++-16)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -gline-tables-only)
add_link_options(-fsanitize=address,undefined)
add_compile_definitions(TARN_SANITIZE=1 TARN_FUZZ=1)
# libstdc++ 12 offers std::expected only when the compiler announces the C++20 form of
# concepts; clang 16 implements it (conditionally trivial special members) but still announces
# the older value.
add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
