# The window on Windows: the dialog layer on the system's own windows
# (src/ui/win32/ in place of src/ui/qt/), the program's folders as on Linux,
# and its images as Windows resources made from the PNGs.
set(VEXMORA_UI_BACKEND win32)
include(cmake/window.cmake)
target_link_libraries(vexmora_app PUBLIC vexmora_production)
target_compile_definitions(vexmora_app PUBLIC VEXMORA_PRODUCTION=1)
target_link_libraries(vexmora_ui PUBLIC comctl32 comdlg32 gdi32 user32 shell32)

find_program(VEXMORA_CONVERT convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(res_in ${CMAKE_SOURCE_DIR}/src/res)
set(res_out ${CMAKE_BINARY_DIR}/res)
add_custom_command(
  OUTPUT ${res_out}/icon128.ico ${res_out}/bitmap129.bmp ${res_out}/cursor131.cur
  COMMAND ${CMAKE_COMMAND} -E make_directory ${res_out}
  COMMAND ${VEXMORA_CONVERT} ${res_in}/icon128-16.png ${res_in}/icon128.png ${res_out}/icon128.ico
  COMMAND ${VEXMORA_CONVERT} ${res_in}/bitmap129.png BMP3:${res_out}/bitmap129.bmp
  COMMAND ${VEXMORA_CONVERT} ${res_in}/cursor131.png ${res_out}/cursor131.ico
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/ico-to-cur.py ${res_out}/cursor131.ico
          ${res_out}/cursor131.cur
  DEPENDS ${res_in}/icon128-16.png ${res_in}/icon128.png ${res_in}/bitmap129.png ${res_in}/cursor131.png
          ${CMAKE_SOURCE_DIR}/scripts/ico-to-cur.py
  COMMENT "Windows images from the PNGs")
add_custom_target(vexmora_images DEPENDS ${res_out}/icon128.ico ${res_out}/bitmap129.bmp ${res_out}/cursor131.cur)
# Each executable with windows carries the images (a static library would
# drop them: nothing refers to a resource by symbol).
set(VEXMORA_RC ${res_in}/vexmora.rc)
set_source_files_properties(${VEXMORA_RC} PROPERTIES
  OBJECT_DEPENDS "${res_out}/icon128.ico;${res_out}/bitmap129.bmp;${res_out}/cursor131.cur")
function(vexmora_add_images target)
  target_sources(${target} PRIVATE ${VEXMORA_RC})
  target_include_directories(${target} PRIVATE ${res_out} ${res_in})
  add_dependencies(${target} vexmora_images)
endfunction()

add_executable(Vexmora WIN32 src/app/main.cpp)
target_link_libraries(Vexmora PRIVATE vexmora_app)
target_compile_options(Vexmora PRIVATE ${VEXMORA_WARNINGS})
vexmora_add_images(Vexmora)

# The window suites that drive the window through the neutral driver run
# here too (under Wine: scripts/wine-test.sh), one executable per folder as on
# Linux, with the test support's one main, on GoogleTest built from Debian's
# sources for this system. Wine reaches the build machine's files through Z:.
set(VEXMORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(VEXMORA_TESTS AND EXISTS ${VEXMORA_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VEXMORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(support ${CMAKE_SOURCE_DIR}/tests/support)
  add_library(vexmora_testsupport STATIC ${support}/afxtest.cpp ${support}/afxdrive_win.cpp
    ${support}/window_main.cpp)
  target_include_directories(vexmora_testsupport PUBLIC ${support} PRIVATE src/ui/win32)
  target_link_libraries(vexmora_testsupport PUBLIC vexmora_ui gtest)
  target_compile_options(vexmora_testsupport PRIVATE ${VEXMORA_WARNINGS})
  # Sources of a suite that rest on Linux alone stay out:
  set(linux_only
    tests/app/load_display_test.cpp        # displays described by umockdev
    tests/app/production_dialog_test.cpp   # the simulator in the suite's own process
    tests/device/device_dialog_test.cpp    # the same, made to misbehave case by case
    tests/device/device_cli_test.cpp       # the tool's commands against that simulator
    tests/device/cli_safety_test.cpp       # the same, with signals and file modes
    tests/device/progress_line_test.cpp    # the tool's stderr on a pseudo-terminal
    tests/device/box_inputs_test.cpp       # the tool's write against the simulator
  )
  list(TRANSFORM linux_only PREPEND ${CMAKE_SOURCE_DIR}/)
  foreach(suite gui editor cea ui app device)
    file(GLOB suite_sources CONFIGURE_DEPENDS tests/${suite}/*.cpp tests/${suite}/*.h)
    list(REMOVE_ITEM suite_sources ${linux_only})
    add_executable(test_${suite} ${suite_sources})
    target_compile_definitions(test_${suite} PRIVATE VEXMORA_SAMPLES="Z:${CMAKE_SOURCE_DIR}/tests/data/edid"
      VEXMORA_BINARY_DIR="Z:${CMAKE_BINARY_DIR}")
    target_link_libraries(test_${suite} PRIVATE vexmora_app vexmora_testsupport)
    target_compile_options(test_${suite} PRIVATE ${VEXMORA_WARNINGS})
    vexmora_add_images(test_${suite})
    list(APPEND VEXMORA_WINDOW_SUITES test_${suite})
  endforeach()
  add_custom_target(window_suites DEPENDS ${VEXMORA_WINDOW_SUITES})
endif()
