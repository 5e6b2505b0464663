# Where `cmake --install` and the Debian package put things (GNUInstallDirs):
# programs in bin/, the shared libraries and run-time modules in the library
# folder, the flat libraries' C headers in include/lanterra/ with a pkg-config
# file each, the help and the kit in share/lanterra/. Run paths are relative
# to $ORIGIN, so an installed tree can be moved as a whole.
include(GNUInstallDirs)
set(LANTERRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/lanterra)
# The extension for every user, unpacked where LibreOffice looks for shared
# extensions (relative to the prefix: /usr/lib/libreoffice/... in the package).
set(LANTERRA_INSTALL_EXTENSIONDIR lib/libreoffice/share/extensions/vistrel)
set(LANTERRA_FLAT_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/FlatLibrary.pc.in)

# lanterra_install(TARGETS... [COMPONENT name]): programs to bin/, libraries
# and modules to the library folder. The default component is the main
# package "lanterra"; "impress" is the part that needs LibreOffice.
function(lanterra_install)
  cmake_parse_arguments(ARG "" "COMPONENT" "TARGETS" ${ARGN})
  if(NOT ARG_COMPONENT)
    set(ARG_COMPONENT lanterra)
  endif()
  foreach(target IN LISTS ARG_TARGETS)
    # A module in the library folder carries its name, as every shared object there.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      target_link_options(${target} PRIVATE "-Wl,-soname,$<TARGET_FILE_NAME:${target}>")
    endif()
  endforeach()
  install(TARGETS ${ARG_TARGETS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${ARG_COMPONENT}
            NAMELINK_COMPONENT ${ARG_COMPONENT})
  set_property(GLOBAL APPEND PROPERTY LANTERRA_INSTALLED_TARGETS ${ARG_TARGETS})
endfunction()

# lanterra_install_flat_library(TARGET HEADER file DESCRIPTION text): a flat C
# library with its header in include/lanterra/ and TARGET.pc, so that
#   cc demo.c $(pkg-config --cflags --libs TARGET)
# builds against the installed copy.
function(lanterra_install_flat_library target)
  cmake_parse_arguments(ARG "" "HEADER;DESCRIPTION" "" ${ARGN})
  lanterra_install(TARGETS ${target})
  install(FILES ${ARG_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lanterra COMPONENT lanterra)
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
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc DESTINATION ${pc_dir}
    COMPONENT lanterra)
endfunction()
