# cmake -DLIBRARIES="a.so,b.so" -P CheckQtFree.cmake: fails when any of the
# libraries loads Qt, directly or through what it links (its whole ldd
# closure), since a service driving projectors must not bring up a GUI toolkit.
string(REPLACE "," ";" libraries "${LIBRARIES}")
if(NOT libraries)
  message(FATAL_ERROR "CheckQtFree: no libraries given")
endif()
set(offenders "")
foreach(library IN LISTS libraries)
  execute_process(COMMAND ldd ${library} OUTPUT_VARIABLE closure ERROR_VARIABLE problem
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CheckQtFree: ldd ${library} failed: ${problem}")
  endif()
  string(REGEX MATCHALL "libQt[^ \t\n]*" qt "${closure}")
  if(qt)
    list(REMOVE_DUPLICATES qt)
    list(JOIN qt ", " qt)
    string(APPEND offenders "\n  ${library}: ${qt}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Qt in the link closure of libraries meant to stay free of it:${offenders}")
endif()
