# Record storage: one-by-one committed inserts and a read-back, against SQLite.
fvd_add_bench(NAME bench_storage
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/storage/RecordInsertBench.cpp
  LIBS fvd_storage SQLite::SQLite3)
