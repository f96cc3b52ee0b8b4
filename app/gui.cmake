# The Qt wizard: its widgets as the library fvd_app, the program mny2fintrove and the
# offscreen tests fvd_app_tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

file(GLOB fvd_app_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(REMOVE_ITEM fvd_app_srcs ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
add_library(fvd_app ${fvd_app_srcs})
target_include_directories(fvd_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fvd_app PUBLIC Qt6::Widgets fvd_migration fvd_storage)
target_compile_definitions(fvd_app PRIVATE
  FVD_VERSION_MAJOR=${FVD_VERSION_MAJOR}
  FVD_VERSION_MINOR=${FVD_VERSION_MINOR}
  FVD_VERSION_RELEASE=${FVD_VERSION_RELEASE}
  FVD_VERSION_BUILD=${FVD_VERSION_BUILD})
set_target_properties(fvd_app PROPERTIES AUTOMOC ON)

add_executable(mny2fintrove ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(mny2fintrove PRIVATE fvd_app)
set_target_properties(mny2fintrove PROPERTIES AUTOMOC ON)

file(GLOB fvd_app_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
if(fvd_app_test_srcs)
  fvd_add_test(NAME fvd_app_tests SOURCES ${fvd_app_test_srcs} LIBS fvd_app)
  if(TARGET fvd_app_tests)
    set_target_properties(fvd_app_tests PROPERTIES AUTOMOC ON)
    target_compile_definitions(fvd_app_tests PRIVATE
      FVD_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  endif()
endif()
