# cmake -DPAGE=docs/NAME.md -DOUTPUT=NAME.1 -DVERSION=x.y.z -DMD2MAN=go-md2man -P ManPage.cmake
# A program's page in docs/ is also its manual page: its title line
# "# NAME(1)" becomes the page header, the rest is converted as it stands.
file(READ ${PAGE} text)
if(NOT text MATCHES "^# ([a-z0-9-]+)\\(([1-8])\\)\n")
  message(FATAL_ERROR "${PAGE}: the first line must be \"# name(section)\"")
endif()
set(name ${CMAKE_MATCH_1})
set(section ${CMAKE_MATCH_2})
string(TOUPPER ${name} title)
string(REGEX REPLACE "^# [^\n]*\n" "" body "${text}")
set(source ${OUTPUT}.md)
file(WRITE ${source} "% ${title} ${section} \"\" \"Lanterra ${VERSION}\" \"Lanterra Manual\"\n${body}")
execute_process(COMMAND ${MD2MAN} -in ${source} -out ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${MD2MAN} failed on ${PAGE}")
endif()
