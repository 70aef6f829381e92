# The production ledger (vexmora_production) and its database back ends.
#
# With VEXMORA_LEDGER_MODULES (the Linux default) each back end is a module of
# its own, loaded with dlopen when a ledger of its kind is first opened, so a
# program that never opens a ledger loads no database client: the SQLite
# module links libsqlite3, the PostgreSQL module libpq. Modules are built
# beside the programs and installed into a private folder (lib/ARCH/vexmora).
# Without it the back ends are linked into the library itself (the Windows
# build): the includer then sets VEXMORA_SQLITE_LIBS and VEXMORA_LIBPQ_LIBS
# to what links SQLite and libpq there.
option(VEXMORA_LEDGER_MODULES "Load the ledger's database back ends as modules at first use" ON)
include(GNUInstallDirs)
# Private to the package, under the multiarch folder where there is one (so
# the package's libraries are no business of ldconfig).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VEXMORA_MODULE_INSTALL_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/vexmora)
else()
  set(VEXMORA_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/vexmora)
endif()

set(production_dir ${CMAKE_SOURCE_DIR}/src/production)
# A folder each: the unit-by-unit run (production/), the ledger's common
# code (ledger/: in the programs and in every module), one folder per back
# end (sqlite/, postgres/), and the module glue: the programs' loader
# (module/), what every module exports (module/every/) and what one back
# end's module exports besides (module/BACKEND/: the PostgreSQL module's
# reading of connection strings).
file(GLOB PRODUCTION_SOURCES CONFIGURE_DEPENDS ${production_dir}/*.cpp ${production_dir}/*.h)
file(GLOB ledger_common CONFIGURE_DEPENDS ${production_dir}/ledger/*.cpp)
set(ledger_backends sqlite postgres)
foreach(backend ${ledger_backends})
  file(GLOB ledger_backend_${backend} CONFIGURE_DEPENDS ${production_dir}/${backend}/*.cpp)
  file(GLOB ledger_entries_${backend} CONFIGURE_DEPENDS ${production_dir}/module/${backend}/*.cpp)
endforeach()
file(GLOB ledger_module_entry CONFIGURE_DEPENDS ${production_dir}/module/every/*.cpp)
file(GLOB ledger_loader CONFIGURE_DEPENDS ${production_dir}/module/*.cpp ${production_dir}/module/*.h)
set(ledger_opener_sqlite OpenSqliteLedger)
set(ledger_opener_postgres OpenPostgresLedger)
set(ledger_other_sqlite postgres)
set(ledger_other_postgres sqlite)
set(ledger_libs_sqlite ${VEXMORA_SQLITE_LIBS})
set(ledger_libs_postgres ${VEXMORA_LIBPQ_LIBS})

if(NOT VEXMORA_LEDGER_MODULES)
  add_library(vexmora_production STATIC ${PRODUCTION_SOURCES} ${ledger_common} ${ledger_backend_sqlite}
    ${ledger_backend_postgres})
  target_link_libraries(vexmora_production PRIVATE ${VEXMORA_SQLITE_LIBS} ${VEXMORA_LIBPQ_LIBS})
else()
  add_library(vexmora_production STATIC ${PRODUCTION_SOURCES} ${ledger_common} ${ledger_loader})
  # Where the installed programs find the modules, from the folder they are in.
  file(RELATIVE_PATH ledger_module_reldir ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_PREFIX}/${VEXMORA_MODULE_INSTALL_DIR})
  target_compile_definitions(vexmora_production PRIVATE VEXMORA_MODULE_RELDIR="${ledger_module_reldir}")
  target_link_libraries(vexmora_production PRIVATE ${CMAKE_DL_LIBS})
  foreach(backend ${ledger_backends})
    set(module vexmora-ledger-${backend})
    add_library(${module} MODULE ${ledger_backend_${backend}} ${ledger_common} ${ledger_module_entry}
      ${ledger_entries_${backend}})
    set_target_properties(${module} PROPERTIES PREFIX "" POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_include_directories(${module} PRIVATE ${production_dir} ${production_dir}/module
      ${CMAKE_BINARY_DIR}/generated)
    set(other ${ledger_other_${backend}})
    target_compile_definitions(${module} PRIVATE VEXMORA_LEDGER_OPENER=${ledger_opener_${backend}}
      VEXMORA_LEDGER_OTHER=${ledger_opener_${other}})
    target_link_libraries(${module} PRIVATE ${ledger_libs_${backend}})
    # Whatever a module lacks fails its link, not its first use.
    if(NOT VEXMORA_SANITIZE)
      target_link_options(${module} PRIVATE LINKER:--no-undefined)
    endif()
    target_compile_options(${module} PRIVATE ${VEXMORA_WARNINGS})
    install(TARGETS ${module} LIBRARY DESTINATION ${VEXMORA_MODULE_INSTALL_DIR})
    # Whatever links the ledger gets its modules built.
    add_dependencies(vexmora_production ${module})
    list(APPEND VEXMORA_LEDGER_MODULE_TARGETS ${module})
  endforeach()
endif()
target_include_directories(vexmora_production PUBLIC ${production_dir})
target_link_libraries(vexmora_production PUBLIC vexmora_base)
target_compile_options(vexmora_production PRIVATE ${VEXMORA_WARNINGS})
