# Our own code: all warnings, errors with VEXMORA_WERROR (tests and CI).
# GCC 12's optimiser reports vectors grown behind a short prefix as writes
# past their end (-Warray-bounds, -Wstringop-overflow, -Wrestrict) and an
# optional read behind its own test as uninitialised (-Wmaybe-uninitialized)
# where neither happens; those stay warnings in optimised builds, and the
# sanitizer build checks every access as it runs.
set(VEXMORA_WARNINGS -Wall -Wextra $<$<BOOL:${VEXMORA_WERROR}>:-Werror>)
if(VEXMORA_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  foreach(flag array-bounds stringop-overflow restrict maybe-uninitialized)
    list(APPEND VEXMORA_WARNINGS $<$<NOT:$<CONFIG:Debug>>:-Wno-error=${flag}>)
  endforeach()
endif()
