# The Windows build: the base library without Qt and vexmora-cli, on the
# system's own file and communications calls. The window needs Qt for
# Windows and the simulator a pseudo-terminal, so neither is built here.
set(VEXMORA_WARNINGS -Wall -Wextra -Werror)

file(GLOB BASE_SOURCES CONFIGURE_DEPENDS
  src/platform/afxbase.cpp src/platform/afxfileexc.cpp
  src/platform/win32/*.cpp
  src/edid/*.cpp src/serial/*.cpp src/app/DeviceCommands.cpp)
# The tool's own copies of the image and the port; the window defines its
# globals with the application object.
file(WRITE ${CMAKE_BINARY_DIR}/generated/cli_globals.cpp
  "#include \"EdidData.h\"\n#include \"serialport.h\"\nCEdidData g_edidData;\nCSerialPort g_serialPort;\n")
add_library(vexmora_base STATIC ${BASE_SOURCES} ${CMAKE_BINARY_DIR}/generated/cli_globals.cpp)
configure_file(src/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
target_include_directories(vexmora_base PUBLIC
  ${CMAKE_BINARY_DIR}/generated src src/platform src/platform/win32 src/edid src/serial src/app)
target_link_libraries(vexmora_base PUBLIC setupapi advapi32 winmm shell32)
target_compile_options(vexmora_base PRIVATE ${VEXMORA_WARNINGS})

set(cli_dir ${CMAKE_SOURCE_DIR}/tools/vexmora-cli)
file(GLOB cli_sources CONFIGURE_DEPENDS ${cli_dir}/*.cpp)
add_executable(vexmora-cli ${cli_sources})
target_include_directories(vexmora-cli PRIVATE ${cli_dir})
target_link_libraries(vexmora-cli PRIVATE vexmora_base)
target_compile_options(vexmora-cli PRIVATE ${VEXMORA_WARNINGS})

# cpack -G ZIP: the executable and the README.
install(TARGETS vexmora-cli RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
set(CPACK_PACKAGE_NAME vexmora-cli)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
