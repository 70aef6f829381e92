# The EDID library and the base, the same on every system, on the
# vexmora_platform that the including file has made for its system.
file(GLOB EDID_SOURCES CONFIGURE_DEPENDS src/edid/*/*.cpp src/edid/*/*.h src/edid/*/private/*.h)
add_library(vexmora_edid STATIC ${EDID_SOURCES})
# One folder per block kind or task, included by its name ("cta/Cea.h"); the
# headers under a folder's private/ are the library's own (a test keeps the
# tools and the window off them).
target_include_directories(vexmora_edid PUBLIC src/edid)
target_link_libraries(vexmora_edid PUBLIC vexmora_platform)
target_compile_options(vexmora_edid PRIVATE ${VEXMORA_WARNINGS})

file(GLOB BASE_SOURCES CONFIGURE_DEPENDS src/device/*.cpp src/device/*.h)
add_library(vexmora_base STATIC ${BASE_SOURCES})
target_include_directories(vexmora_base PUBLIC src/device)
target_link_libraries(vexmora_base PUBLIC vexmora_edid vexmora_platform)
target_compile_options(vexmora_base PRIVATE ${VEXMORA_WARNINGS})
