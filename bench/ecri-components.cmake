# Entries (Ecri) at the size of a large Money file: posted one by one through the table
# component, then grouped by account through the query component, beside the same work on SQLite.
fvd_add_bench(NAME bench_ecri_components
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ecri-components/EcriComponentsBench.cpp
  LIBS fvd_tool fvd_access SQLite::SQLite3)
