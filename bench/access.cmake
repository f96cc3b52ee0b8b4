# Expression evaluator benchmarks (engine/access).
fvd_add_bench(NAME bench_access_filter
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/access/FilterBench.cpp
  LIBS fvd_access SQLite::SQLite3)
