# Record storage with an ordered read: committed inserts and a read in text-index order, against SQLite.
fvd_add_bench(NAME bench_storage_order
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/storage-order/OrderedReadBench.cpp
  LIBS fvd_storage SQLite::SQLite3)
