# The Windows build: the base libraries without Qt, vexmora-cli and the
# window (Vexmora.exe), on the system's own file, communications and window
# calls. The simulator needs a pseudo-terminal, so it is not built here.
# The libraries are those of the Linux build, with src/platform/linux/
# traded for src/platform/win32/ and src/ui/qt/ for src/ui/win32/.
configure_file(src/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/*.h
  src/platform/win32/*.cpp src/platform/win32/*.h)
add_library(vexmora_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(vexmora_platform PUBLIC ${CMAKE_BINARY_DIR}/generated src/platform src/platform/win32)
target_link_libraries(vexmora_platform PUBLIC setupapi advapi32 winmm shell32 ole32 uuid)
target_compile_options(vexmora_platform PRIVATE ${VEXMORA_WARNINGS})

include(cmake/libraries.cmake)

# The ledger's databases, SQLite and libpq, built for Windows from Debian's
# source packages by scripts/windows-deps.sh into a folder outside the build,
# once: configuring again, or a new build folder, finds them made.
set(VEXMORA_WINDOWS_DEPS ${CMAKE_SOURCE_DIR}/build-deps/mingw-w64 CACHE PATH
  "SQLite and libpq for Windows, made by scripts/windows-deps.sh")
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deps.sh ${VEXMORA_WINDOWS_DEPS}
  RESULT_VARIABLE deps_result)
if(NOT deps_result EQUAL 0)
  message(FATAL_ERROR "SQLite and libpq for Windows could not be made (scripts/windows-deps.sh)")
endif()
add_library(vexmora_sqlite3 STATIC IMPORTED)
set_target_properties(vexmora_sqlite3 PROPERTIES IMPORTED_LOCATION ${VEXMORA_WINDOWS_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${VEXMORA_WINDOWS_DEPS}/include)
add_library(vexmora_pgcommon STATIC IMPORTED)
set_target_properties(vexmora_pgcommon PROPERTIES
  IMPORTED_LOCATION ${VEXMORA_WINDOWS_DEPS}/lib/libpgcommon_shlib.a)
add_library(vexmora_pgport STATIC IMPORTED)
set_target_properties(vexmora_pgport PROPERTIES IMPORTED_LOCATION ${VEXMORA_WINDOWS_DEPS}/lib/libpgport_shlib.a)
add_library(vexmora_libpq STATIC IMPORTED)
set_target_properties(vexmora_libpq PROPERTIES IMPORTED_LOCATION ${VEXMORA_WINDOWS_DEPS}/lib/libpq.a
  INTERFACE_INCLUDE_DIRECTORIES ${VEXMORA_WINDOWS_DEPS}/include
  INTERFACE_LINK_LIBRARIES "vexmora_pgcommon;vexmora_pgport;vexmora_pgcommon;secur32;ws2_32;shell32;advapi32")

# The back ends linked in, as modules would need a loader of their own here.
set(VEXMORA_LEDGER_MODULES OFF CACHE BOOL "" FORCE)
set(VEXMORA_SQLITE_LIBS vexmora_sqlite3)
set(VEXMORA_LIBPQ_LIBS vexmora_libpq)
include(cmake/ledger.cmake)

set(cli_dir ${CMAKE_SOURCE_DIR}/tools/vexmora-cli)
file(GLOB_RECURSE cli_sources CONFIGURE_DEPENDS ${cli_dir}/*.cpp ${cli_dir}/*.h)
add_executable(vexmora-cli ${cli_sources})
target_include_directories(vexmora-cli PRIVATE ${cli_dir})
target_link_libraries(vexmora-cli PRIVATE vexmora_base vexmora_production)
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
