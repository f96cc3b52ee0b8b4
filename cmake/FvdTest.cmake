# fvd_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable, its cases registered one by one with CTest.
function(fvd_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT FVD_BUILD_TESTS)
    return()
  endif()
  if(T_NAME IN_LIST FVD_WINDOWS_SKIP)
    return()
  endif()
  # Windows leaves out the test files that need POSIX (cmake/Windows.cmake says why).
  foreach(src ${T_SOURCES})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(rel IN_LIST FVD_WINDOWS_EXCLUDED_TESTS)
      list(REMOVE_ITEM T_SOURCES ${src})
    endif()
  endforeach()
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    FVD_SHARED_DIR="${FVD_SHARED_DIR}"
    FVD_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    FVD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Cross-built, each test program runs once, whole, under the emulator (wine): one start of
  # wine per program instead of one per case; its XML report gives the per-case results
  # (scripts/test-windows counts them).
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1 --gtest_output=xml:gtest-${T_NAME}.xml
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_NAME} TIMEOUT 900)
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${T_NAME}
    DISCOVERY_TIMEOUT 120)
endfunction()

# fvd_folder_library(NAME lib LIBS deps...)
# The folder's library from every *.cpp directly in it, and its test executable from
# tests/*.cpp. Files are picked up as they appear, so helpers working in one folder never
# have to edit the same list.
# ROOMS names subfolders whose sources belong to the same library, and whose tests/*.cpp join
# the folder's test executable; EXCLUDE names files of the folder itself left out (another
# system's implementation).
function(fvd_folder_library)
  cmake_parse_arguments(L "" "NAME" "LIBS;ROOMS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(name ${L_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(room ${L_ROOMS})
    file(GLOB room_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
    list(APPEND srcs ${room_srcs})
    file(GLOB room_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/tests/*.cpp)
    list(APPEND tests ${room_tests})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${L_NAME} ${srcs})
  target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  # A sibling folder whose library has no sources yet is skipped rather than linked by name.
  set(deps "")
  foreach(dep ${L_LIBS})
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND deps ${dep})
    endif()
  endforeach()
  target_link_libraries(${L_NAME} PUBLIC ${deps})
  if(tests)
    fvd_add_test(NAME ${L_NAME}_tests SOURCES ${tests} LIBS ${L_NAME})
  endif()
endfunction()

# fvd_add_windows_rules_run(TARGET tests)
# Runs a test program once more under Windows' mandatory lock and sharing rules, which Linux
# and wine do not enforce (its tests/WindowsRules.cpp installs them when FVD_WINDOWS_RULES=1).
function(fvd_add_windows_rules_run)
  cmake_parse_arguments(W "" "TARGET" "" ${ARGN})
  # The Windows build runs on Windows' own rules (or wine's); the Linux build enforces them.
  if(NOT TARGET ${W_TARGET} OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  add_test(NAME ${W_TARGET}.windows_rules COMMAND ${W_TARGET} --gtest_brief=1)
  set_tests_properties(${W_TARGET}.windows_rules PROPERTIES ENVIRONMENT "FVD_WINDOWS_RULES=1;QT_QPA_PLATFORM=offscreen")
endfunction()

# fvd_add_bench(NAME name SOURCES a.cpp LIBS libs...)
function(fvd_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT FVD_BUILD_BENCH)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${B_NAME} PRIVATE FVD_SHARED_DIR="${FVD_SHARED_DIR}" FVD_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
endfunction()
