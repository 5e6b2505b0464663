# Where `cmake --install` and the Debian packages put things (GNUInstallDirs):
# programs in bin/; the public libraries, with the ABI version in their
# SONAME, in the multiarch library folder (lib/<triplet>/); the private
# modules, which nothing outside Lanterra may link, in lib/<triplet>/lanterra/;
# the flat libraries' C headers in include/lanterra/ with a pkg-config file
# each; the help and the kit in share/lanterra/. Run paths are relative to
# $ORIGIN, so an installed tree can be moved as a whole.
#
# Each file belongs to one install component, which is one Debian package
# (packaging/CMakeLists.txt):
#   runtime  liblanterra<ABI>  the public libraries and the private modules they load
#   dev      liblanterra-dev   headers, the libraries' .so links, pkg-config files
#   lanterra lanterra          the programs and their data
#   impress  lanterra-impress  the Impress extension and the office modules
#
# The multiarch folder also where the prefix is not /usr (GNUInstallDirs gives
# it only for /usr), so that `cmake --install --prefix DIR` lays out the same
# tree as the packages; "lib" was the former default and is replaced.
if(CMAKE_LIBRARY_ARCHITECTURE AND (NOT CMAKE_INSTALL_LIBDIR OR CMAKE_INSTALL_LIBDIR STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (lib/<multiarch triplet>)" FORCE)
endif()
include(GNUInstallDirs)

# The ABI version of the public libraries: the number in their SONAME
# (libquorvex.so.3) and in the runtime package's name (liblanterra3). Raise it,
# for all of them at once, when a program built against the libraries could
# stop working with the new ones: an export removed or renamed, a parameter,
# return value, struct or constant changed in type, size or meaning. Adding an
# export needs no new number. The libraries are released together and load
# each other by name, so they share the one number.
set(LANTERRA_ABI_VERSION 3)

set(LANTERRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/lanterra)
set(LANTERRA_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/lanterra)
# The extension for every user, unpacked where LibreOffice looks for shared
# extensions (relative to the prefix: /usr/lib/libreoffice/... in the package).
set(LANTERRA_INSTALL_EXTENSIONDIR lib/libreoffice/share/extensions/vistrel)
set(LANTERRA_FLAT_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/FlatLibrary.pc.in)

# Run paths, relative to $ORIGIN so that no path of the build machine is
# written into a file, and each valid both in the build (programs in bin/,
# every library in lib/) and in an installed tree. A file carries the same
# run path in both: the build's own would have to be padded for the
# installation to rewrite it, and a padded run path ("a::") also searches the
# current folder.
#   programs:        the library folder, the private folder, and the build's lib/
#   public libraries their own folder and the private folder below it
#   private modules  their own folder and the library folder above it
# Modules and the libraries that programs and libraries load by file name at
# run time are found the same way (dlopen searches the caller's run path).
# What is not installed (tests, benchmarks) keeps the build's run path.
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN;$ORIGIN/../lib")
file(RELATIVE_PATH lanterra_bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
set(LANTERRA_PROGRAM_RPATH
  "$ORIGIN/${lanterra_bin_to_lib};$ORIGIN/${lanterra_bin_to_lib}/lanterra;$ORIGIN/../lib")
set(LANTERRA_LIBRARY_RPATH "$ORIGIN;$ORIGIN/lanterra")
set(LANTERRA_PRIVATE_RPATH "$ORIGIN;$ORIGIN/..")

# lanterra_install(TARGETS... [PRIVATE] [COMPONENT name]):
#   programs          -> bin/ (component lanterra)
#   shared libraries  -> the library folder, with VERSION and SOVERSION; the
#                        library in component runtime, its .so link in dev
#   modules, and shared libraries marked PRIVATE
#                     -> the private folder (component runtime)
# COMPONENT puts the targets in another component (impress: the parts that
# need LibreOffice).
function(lanterra_install)
  cmake_parse_arguments(ARG "PRIVATE" "COMPONENT" "TARGETS" ${ARGN})
  foreach(target IN LISTS ARG_TARGETS)
    get_target_property(type ${target} TYPE)
    set(component ${ARG_COMPONENT})
    if(type STREQUAL "EXECUTABLE")
      if(NOT component)
        set(component lanterra)
      endif()
      # A run path of the target's own is kept; the default one is replaced.
      get_target_property(rpath ${target} INSTALL_RPATH)
      if(NOT rpath OR rpath STREQUAL CMAKE_INSTALL_RPATH)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "${LANTERRA_PROGRAM_RPATH}")
      endif()
      install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    elseif(type STREQUAL "MODULE_LIBRARY" OR ARG_PRIVATE)
      if(NOT component)
        set(component runtime)
      endif()
      # A module carries its file name as its SONAME, as every shared object
      # in a library folder does.
      if(type STREQUAL "MODULE_LIBRARY")
        target_link_options(${target} PRIVATE "-Wl,-soname,$<TARGET_FILE_NAME:${target}>")
      endif()
      get_target_property(rpath ${target} INSTALL_RPATH)
      if(NOT rpath OR rpath STREQUAL CMAKE_INSTALL_RPATH)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "${LANTERRA_PRIVATE_RPATH}")
      endif()
      install(TARGETS ${target} LIBRARY DESTINATION ${LANTERRA_INSTALL_PRIVATE_LIBDIR}
        COMPONENT ${component} NAMELINK_SKIP)
    elseif(type STREQUAL "SHARED_LIBRARY")
      if(NOT component)
        set(component runtime)
      endif()
      set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
        SOVERSION ${LANTERRA_ABI_VERSION} INSTALL_RPATH "${LANTERRA_LIBRARY_RPATH}")
      install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT ${component} NAMELINK_COMPONENT dev)
    else()
      message(FATAL_ERROR "lanterra_install: ${target} is a ${type}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY LANTERRA_INSTALLED_TARGETS ${ARG_TARGETS})
endfunction()

# lanterra_install_flat_library(TARGET HEADER file DESCRIPTION text): a flat C
# library with its header in include/lanterra/ and TARGET.pc, so that
#   cc demo.c $(pkg-config --cflags --libs TARGET)
# builds against the installed copy (package liblanterra-dev).
function(lanterra_install_flat_library target)
  cmake_parse_arguments(ARG "" "HEADER;DESCRIPTION" "" ${ARGN})
  lanterra_install(TARGETS ${target})
  install(FILES ${ARG_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lanterra COMPONENT dev)
  set(PC_NAME ${target})
  set(PC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(PC_VERSION ${PROJECT_VERSION})
  # The prefix is found from the file's own place (${pcfiledir}), so that no
  # path of the machine that built it is written into it.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR /root/${pc_dir} /root)
  string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCFILEDIR "${PC_PREFIX_FROM_PCFILEDIR}")
  set(PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/lanterra)
  configure_file(${LANTERRA_FLAT_PC_TEMPLATE} ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc DESTINATION ${pc_dir} COMPONENT dev)
endfunction()
