# Debian's usual hardening for every optimised build (the package's among
# them): fortified string and memory calls, stack protector and stack clash
# protection, control-flow protection where the target has it, position
# independent executables, and read-only relocations bound at start. Debug
# builds stay as they are: _FORTIFY_SOURCE needs optimisation, and the test
# build has its sanitizers.
include(CheckCXXCompilerFlag)
set(hardening_flags -fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VEXMORA_HAS${flag}" var)
  check_cxx_compiler_flag(${flag} ${var})
  if(${var})
    list(APPEND hardening_flags ${flag})
  endif()
endforeach()
set(optimised $<NOT:$<CONFIG:Debug>>)
add_compile_definitions($<${optimised}:_FORTIFY_SOURCE=2>)
# Loadable modules are position independent code of their own (-fPIC).
set(pie $<AND:${optimised},$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>>)
add_compile_options("$<${optimised}:${hardening_flags}>" "$<${pie}:-fPIE>")
add_link_options("$<${pie}:-pie>" "$<${optimised}:LINKER:-z,relro,-z,now>")
# Build paths stay out of the programs, so where a tree is built does not
# change what is built.
add_compile_options("$<${optimised}:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.;-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>")
