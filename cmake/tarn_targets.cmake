# Helpers that turn a folder of sources into a library, a test binary or a benchmark.
# Sources are globbed so a new file needs no CMake edit; CONFIGURE_DEPENDS re-globs on build.

# tarn_library(NAME DIR [DEPS ...]): a static library of DIR/*.cpp (recursively), with the
# repository's src/ and root on the include path.
function(tarn_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}"
                                              "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}"
                                                 "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tarn_gtest(NAME DIR [DEPS ...]): one GoogleTest binary of DIR/*.cpp, registered with CTest.
function(tarn_gtest name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
endfunction()

# tarn_benchmark(NAME SOURCE [DEPS ...]): one Google Benchmark binary, built but never run by tests.
function(tarn_benchmark name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()
