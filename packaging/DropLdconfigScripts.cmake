# cmake -DDEB=package.deb -DWORK=folder -P DropLdconfigScripts.cmake
# Takes the postinst and postrm scripts that only call ldconfig out of a
# package CPack wrote (the package's ldconfig trigger does that work), and
# writes the package again in its place.
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND dpkg-deb --raw-extract ${DEB} ${WORK} COMMAND_ERROR_IS_FATAL ANY)
foreach(script postinst postrm)
  set(file ${WORK}/DEBIAN/${script})
  if(EXISTS ${file})
    file(STRINGS ${file} lines)
    list(FILTER lines EXCLUDE REGEX "^#|^set -e$|^ *$|ldconfig|^ *(if|fi|then|exit 0)")
    if(lines)
      message(FATAL_ERROR "${DEB}: ${script} does more than call ldconfig: ${lines}")
    endif()
    file(REMOVE ${file})
  endif()
endforeach()
execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${WORK} ${DEB}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${WORK})
