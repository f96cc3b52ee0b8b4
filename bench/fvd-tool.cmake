# The dossier tool: a full structure check of a dossier with thousands of rows, indexes and
# memos, against SQLite's integrity check of the same rows; and `fvd sql` printing 100,000
# rows in each output mode, against the sqlite3 shell printing the same rows.
fvd_add_bench(NAME bench_fvd_tool
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fvd-tool/CheckBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fvd-tool/PrintBench.cpp
  LIBS fvd_tool SQLite::SQLite3)
if(TARGET bench_fvd_tool)
  add_dependencies(bench_fvd_tool fvd)
endif()
