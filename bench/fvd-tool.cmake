# The dossier tool: a full structure check of a dossier with thousands of rows, indexes and
# memos, against SQLite's integrity check of the same rows.
fvd_add_bench(NAME bench_fvd_tool
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fvd-tool/CheckBench.cpp
  LIBS fvd_tool SQLite::SQLite3)
