# A whole migration run on a large generated export: total time, time per stage, peak memory.
if(TARGET fvd_migration AND FVD_BUILD_BENCH)
  fvd_add_bench(NAME bench_migration_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/migration-run/MigrationRunBench.cpp
    LIBS fvd_migration SQLite::SQLite3)
  target_compile_definitions(bench_migration_run PRIVATE FVD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The run copies the template dossier written beside the programs by the fvd tool.
  if(TARGET fvd)
    add_dependencies(bench_migration_run fvd)
  endif()
endif()
