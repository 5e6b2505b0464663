# lanterra_file_version(TARGET [VERSION text]): gives a library or program the
# "FileVersion" that PJGetFileVersion reads back from the file. The version is
# an ELF note in a section of its own, ".note.lanterra.version":
#
#   name "Lanterra" (namesz 9), type 1, desc = the version text and its zero
#
# so `readelf -n FILE` shows it and stripping keeps it. The default version is
# the project version with a fourth number 0 ("3.0.9.0").
set(LANTERRA_FILE_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/FileVersion.c.in)

function(lanterra_file_version target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}.0")
  endif()
  if(ARG_VERSION MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "lanterra_file_version: quotes, backslashes and line breaks are not allowed")
  endif()
  string(LENGTH "${ARG_VERSION}" length)
  math(EXPR FILE_VERSION_DESC_SIZE "${length} + 1")
  set(FILE_VERSION_TEXT "${ARG_VERSION}")
  set(FILE_VERSION_TARGET "${target}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_file_version.c)
  configure_file(${LANTERRA_FILE_VERSION_TEMPLATE} ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
