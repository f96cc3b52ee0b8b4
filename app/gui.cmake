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
  find_package(Qt6 REQUIRED COMPONENTS Test)  # key presses as a user makes them
  fvd_add_test(NAME fvd_app_tests SOURCES ${fvd_app_test_srcs} LIBS fvd_app Qt6::Test)
  if(TARGET fvd_app_tests)
    set_target_properties(fvd_app_tests PROPERTIES AUTOMOC ON)
    target_compile_definitions(fvd_app_tests PRIVATE
      FVD_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    # Real runs use the converter beside the tests; the template comes from the fvd tool.
    add_dependencies(fvd_app_tests mnyexport fvd)
  endif()
endif()

# The look of every page and dialog under other languages, screens and scales: the same
# offscreen test with the desktop's language, the screen size and the scale factor set.
if(TARGET fvd_app_tests)
  set(fvd_gui_variants "fr_FR.UTF-8|1366x768|1" "C|1366x768|1" "C|800x600|1" "fr_FR.UTF-8|1366x768|1.5")
  foreach(variant ${fvd_gui_variants})
    string(REPLACE "|" ";" parts "${variant}")
    list(GET parts 0 lang)
    list(GET parts 1 size)
    list(GET parts 2 scale)
    string(REPLACE "x" ";" wh "${size}")
    list(GET wh 0 width)
    list(GET wh 1 height)
    string(REGEX REPLACE "[^A-Za-z0-9]+" "_" tag "${lang}-${size}-${scale}")
    set(screen_file ${CMAKE_BINARY_DIR}/screens/offscreen-${size}.json)
    file(WRITE ${screen_file}
      "{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"ecran\", \"x\": 0, \"y\": 0, \"width\": ${width}, \"height\": ${height}, \"logicalDpi\": 96}]}\n")
    add_test(NAME fvd_app_look_${tag} COMMAND fvd_app_tests --gtest_filter=WizardLookTest.*)
    set_tests_properties(fvd_app_look_${tag} PROPERTIES ENVIRONMENT
      "LANG=${lang};LC_ALL=${lang};LANGUAGE=;QT_SCALE_FACTOR=${scale};FVD_GUI_VARIANT=${tag};QT_QPA_PLATFORM=offscreen:configfile=${screen_file}")
  endforeach()
endif()

# The same look test in a real X server with a window manager (scripts/gui-x11-look starts
# Xvfb and openbox), where title bars and window placement are the window manager's.
if(TARGET fvd_app_tests)
  foreach(variant "fr_FR.UTF-8|1366x768|1.5" "C|800x600|1")
    string(REPLACE "|" ";" parts "${variant}")
    list(GET parts 0 lang)
    list(GET parts 1 size)
    list(GET parts 2 scale)
    string(REGEX REPLACE "[^A-Za-z0-9]+" "_" tag "x11-${lang}-${size}-${scale}")
    add_test(NAME fvd_app_look_${tag}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/gui-x11-look $<TARGET_FILE:fvd_app_tests> ${size})
    set_tests_properties(fvd_app_look_${tag} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT
      "LANG=${lang};LC_ALL=${lang};LANGUAGE=;QT_SCALE_FACTOR=${scale};FVD_GUI_VARIANT=${tag}")
  endforeach()
endif()
