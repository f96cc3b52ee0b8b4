# SQL statement benchmarks (engine/access): the migration's grouping and union queries.
fvd_add_bench(NAME bench_access_sql
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/access-sql/SqlStatementBench.cpp
  LIBS fvd_access SQLite::SQLite3)
