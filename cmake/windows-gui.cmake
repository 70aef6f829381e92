# The window on Windows: the dialog layer on the system's own windows
# (src/ui/win32/ in place of src/ui/qt/), the program's folders as on Linux,
# and its images as Windows resources made from the PNGs.
set(VEXMORA_UI_BACKEND win32)
include(cmake/window.cmake)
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

# The window suites that are written against the layer alone run here too
# (under Wine: scripts/wine-test.sh), on GoogleTest built from Debian's
# sources for this system.
set(VEXMORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(VEXMORA_TESTS AND EXISTS ${VEXMORA_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VEXMORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB gui_test_sources CONFIGURE_DEPENDS tests/gui/*.cpp tests/gui/*.h)
  add_executable(test_gui ${gui_test_sources} tests/support/afxtest.cpp tests/support/afxdrive_win.cpp)
  target_include_directories(test_gui PRIVATE tests/support)
  target_compile_definitions(test_gui PRIVATE VEXMORA_SAMPLES="${CMAKE_SOURCE_DIR}/tests/data/edid")
  target_link_libraries(test_gui PRIVATE vexmora_app gtest)
  target_compile_options(test_gui PRIVATE ${VEXMORA_WARNINGS})
  vexmora_add_images(test_gui)
endif()
