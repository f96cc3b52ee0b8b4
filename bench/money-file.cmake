# A large generated Money file (mnygen): mnyexport alone, and the whole mny2fvd --mny, each
# with its peak memory, against mny2fvd --from-export of the same data in the same run.
if(TARGET mnygen_lib)
  fvd_add_bench(NAME bench_money_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/money-file/MoneyFileBench.cpp
                LIBS mnygen_lib)
  if(TARGET bench_money_file)
    add_dependencies(bench_money_file mnyexport mny2fvd fvd)
  endif()
endif()
