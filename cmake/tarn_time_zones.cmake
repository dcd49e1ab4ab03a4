# The time-zone database compiled into tarn_result: the zone table generated from the build
# machine's compiled zone files (Debian's tzdata), served through cctz from memory.
# Included from src/result/CMakeLists.txt after tarn_result is defined.

find_path(CCTZ_INCLUDE_DIR cctz/time_zone.h REQUIRED)
find_library(CCTZ_LIBRARY NAMES cctz REQUIRED)
target_include_directories(tarn_result SYSTEM PRIVATE "${CCTZ_INCLUDE_DIR}")
target_link_libraries(tarn_result PUBLIC "${CCTZ_LIBRARY}")

set(tarn_zoneinfo_dir "/usr/share/zoneinfo" CACHE PATH "Compiled time-zone files the zone table is made from")
set(zone_generator "${PROJECT_SOURCE_DIR}/src/result/gen/gen_time_zones.py")
set(zone_table_source "${PROJECT_BINARY_DIR}/generated/result/time_zone_table.cpp")
add_custom_command(
  OUTPUT "${zone_table_source}"
  COMMAND "${Python3_EXECUTABLE}" "${zone_generator}" "${tarn_zoneinfo_dir}" "${zone_table_source}"
  DEPENDS "${zone_generator}" "${tarn_zoneinfo_dir}/tzdata.zi"
  COMMENT "Generating the time-zone table"
  VERBATIM)
target_sources(tarn_result PRIVATE "${zone_table_source}")
