# Table components: posting rows and key lookups through TFVDTable, against the bare cursor
# and SQLite.
fvd_add_bench(NAME bench_access_components
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/access-components/TablePostBench.cpp
  LIBS fvd_access SQLite::SQLite3)
