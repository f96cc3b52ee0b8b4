# Reading the exported Money database through the Jet layer, against plain SQLite.
if(TARGET fvd_data AND FVD_BUILD_BENCH)
  fvd_add_bench(NAME bench_source_access
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/migration/source_access.cpp
    LIBS fvd_data SQLite::SQLite3)
  target_compile_definitions(bench_source_access PRIVATE FVD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
