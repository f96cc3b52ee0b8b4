# Tests of the Windows build that need the Linux build beside it (FVD_LINUX_BIN_DIR): the
# end-to-end migration compared with Linux, and the package unzipped where a user would.
set(FVD_LINUX_BIN_DIR "${PROJECT_SOURCE_DIR}/build/bin" CACHE PATH "The Linux build's programs")
if(TARGET mny2fvd AND TARGET mnyexport AND TARGET fvd)
  add_test(NAME windows.end_to_end
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-end-to-end ${FVD_LINUX_BIN_DIR} ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME windows.package
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-package-test ${FVD_LINUX_BIN_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(windows.end_to_end windows.package PROPERTIES
    ENVIRONMENT "FVD_WINE=${FVD_WINE}" LABELS windows_end_to_end
    SKIP_RETURN_CODE 77 TIMEOUT 900)   # 77: a program not built for Windows yet
endif()
