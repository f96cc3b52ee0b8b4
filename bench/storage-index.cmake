# B-tree indexes: random inserts, lookups and deletes of 100,000 keys, against SQLite.
fvd_add_bench(NAME bench_storage_index
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/storage-index/BTreeBench.cpp
  LIBS fvd_storage SQLite::SQLite3)
