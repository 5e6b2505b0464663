# The LibreOffice SDK (Debian's libreoffice-dev): the C++ UNO headers, the
# UNO runtime libraries, and the C++ headers of the office's types, made by
# cppumaker from the office's own type libraries at configure time.
#
# Gives the interface target lanterra_uno and LANTERRA_OFFICE_PROGRAM (the
# office's program folder). LANTERRA_UNO_FOUND is OFF, with a message, where
# the SDK or the office is missing; the parts built on UNO are then left out.

set(LANTERRA_OFFICE_ROOT "/usr/lib/libreoffice" CACHE PATH "LibreOffice installation (with its sdk/)")
set(LANTERRA_OFFICE_PROGRAM "${LANTERRA_OFFICE_ROOT}/program")
set(_sdk "${LANTERRA_OFFICE_ROOT}/sdk")
set(_type_libraries "${LANTERRA_OFFICE_PROGRAM}/types.rdb" "${LANTERRA_OFFICE_PROGRAM}/types/offapi.rdb")

set(LANTERRA_UNO_FOUND OFF)
if(NOT EXISTS "${_sdk}/bin/cppumaker.bin" OR NOT EXISTS "${_sdk}/include/cppu/unotype.hxx")
  message(STATUS "LibreOffice SDK not found under ${_sdk} (Debian: libreoffice-dev): the Impress extension is left out")
  return()
endif()
foreach(rdb IN LISTS _type_libraries)
  if(NOT EXISTS "${rdb}")
    message(STATUS "LibreOffice type library ${rdb} missing: the Impress extension is left out")
    return()
  endif()
endforeach()

# The type headers depend only on the office's version: made once per build
# folder, again when a type library is newer than the stamp.
set(_generated "${CMAKE_BINARY_DIR}/uno-include")
set(_stamp "${_generated}/.stamp")
set(_regenerate FALSE)
if(NOT EXISTS "${_stamp}")
  set(_regenerate TRUE)
else()
  foreach(rdb IN LISTS _type_libraries)
    if("${rdb}" IS_NEWER_THAN "${_stamp}")
      set(_regenerate TRUE)
    endif()
  endforeach()
endif()
if(_regenerate)
  file(REMOVE_RECURSE "${_generated}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${LANTERRA_OFFICE_PROGRAM}"
            "${_sdk}/bin/cppumaker.bin" -Gc "-O${_generated}" ${_type_libraries}
    RESULT_VARIABLE _status ERROR_VARIABLE _errors)
  if(NOT _status EQUAL 0)
    message(WARNING "cppumaker failed (${_status}): ${_errors}\nThe Impress extension is left out")
    return()
  endif()
  file(TOUCH "${_stamp}")
endif()

add_library(lanterra_uno INTERFACE)
# The SDK's headers are not ours to keep warning-free.
target_include_directories(lanterra_uno SYSTEM INTERFACE "${_sdk}/include" "${_generated}")
target_compile_definitions(lanterra_uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
target_link_libraries(lanterra_uno INTERFACE
  "${_sdk}/lib/libuno_cppuhelpergcc3.so" "${_sdk}/lib/libuno_cppu.so"
  "${_sdk}/lib/libuno_salhelpergcc3.so" "${_sdk}/lib/libuno_sal.so")
set(LANTERRA_UNO_FOUND ON)
