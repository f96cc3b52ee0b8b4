# Cursors over a dossier table: posting rows, key searches and a filtered view, against SQLite.
fvd_add_bench(NAME bench_access_cursor
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/access-cursor/CursorBench.cpp
  LIBS fvd_access SQLite::SQLite3)
