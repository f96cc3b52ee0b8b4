# BLOB streams and the BLOB store: block-compressed values and memo storage, against zlib
# in one call and against SQLite blobs.
fvd_add_bench(NAME bench_storage_blob
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/storage-blob/BlobBench.cpp
  LIBS fvd_storage SQLite::SQLite3 ZLIB::ZLIB)
