# The date of the source, never of the build, so two builds of one commit
# agree: SOURCE_DATE_EPOCH when set, else the last commit's date, else the
# date of this tree's top CMakeLists.txt (an unpacked tarball).
#   VEXMORA_SOURCE_EPOCH   seconds since 1970
#   VEXMORA_SOURCE_YEAR    2026
#   VEXMORA_RELEASE_DATE   2026-12-16 (AppStream)
#   VEXMORA_CHANGELOG_DATE Wed, 16 Dec 2026 10:00:00 +0000 (Debian changelog)
#   VEXMORA_MAN_DATE       2026-12-16 (man pages)
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(VEXMORA_SOURCE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE VEXMORA_SOURCE_EPOCH
      RESULT_VARIABLE git_result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_result EQUAL 0)
      set(VEXMORA_SOURCE_EPOCH "")
    endif()
  endif()
  if(NOT VEXMORA_SOURCE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CMAKE_SOURCE_DIR}/CMakeLists.txt VEXMORA_SOURCE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT VEXMORA_SOURCE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${VEXMORA_SOURCE_EPOCH}")
endif()

# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set: lend it ours.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VEXMORA_SOURCE_EPOCH})
string(TIMESTAMP VEXMORA_SOURCE_YEAR "%Y" UTC)
string(TIMESTAMP VEXMORA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VEXMORA_MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VEXMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
