# Money file export: the whole of sunset01.mny into an SQLite export.
if(TARGET mny_converter)
  fvd_add_bench(NAME bench_converter SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/converter/ExportBench.cpp
                LIBS mny_converter SQLite::SQLite3)
endif()
