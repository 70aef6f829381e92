# The Windows build: the base libraries without Qt, vexmora-cli and the
# window (Vexmora.exe), on the system's own file, communications and window
# calls. The simulator needs a pseudo-terminal, so it is not built here.
# The libraries are those of the Linux build, with src/platform/linux/
# traded for src/platform/win32/ and src/ui/qt/ for src/ui/win32/.
set(VEXMORA_WARNINGS -Wall -Wextra $<$<BOOL:${VEXMORA_WERROR}>:-Werror>)
configure_file(src/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/*.h
  src/platform/win32/*.cpp src/platform/win32/*.h)
add_library(vexmora_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(vexmora_platform PUBLIC ${CMAKE_BINARY_DIR}/generated src/platform src/platform/win32)
target_link_libraries(vexmora_platform PUBLIC setupapi advapi32 winmm shell32)
target_compile_options(vexmora_platform PRIVATE ${VEXMORA_WARNINGS})

include(cmake/libraries.cmake)

set(cli_dir ${CMAKE_SOURCE_DIR}/tools/vexmora-cli)
file(GLOB_RECURSE cli_sources CONFIGURE_DEPENDS ${cli_dir}/*.cpp ${cli_dir}/*.h)
add_executable(vexmora-cli ${cli_sources})
target_include_directories(vexmora-cli PRIVATE ${cli_dir})
target_link_libraries(vexmora-cli PRIVATE vexmora_base)
target_compile_options(vexmora-cli PRIVATE ${VEXMORA_WARNINGS})

enable_language(RC)
include(cmake/windows-gui.cmake)

# cpack -G ZIP: the executables and the README.
install(TARGETS vexmora-cli Vexmora RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
set(CPACK_PACKAGE_NAME vexmora)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
