# lanterra_help(TARGET SOURCE DIR TITLE TEXT FILES ENTRY...): a program's help,
# our own HTML pages compiled with chmcmd (Debian fp-utils) into the files its
# catalogue names, put into the programs' folder where the program opens them;
# the same pages are copied as HTML into a folder of the CHM file's name beside
# it, for desktops without a CHM viewer. Each ENTRY is "lang|Name|language",
# e.g. "en|PictavoHelpE|0x409 English (United States)":
#   DIR/en/ -> <bin>/PictavoHelpE.chm and <bin>/PictavoHelpE/index.html
# Without chmcmd only the HTML pages are built. TARGET builds them all; both
# forms are installed into the data folder (share/lanterra).
include_guard(GLOBAL)
find_program(LANTERRA_CHMCMD chmcmd)
if(NOT LANTERRA_CHMCMD)
  message(WARNING "chmcmd (fp-utils) not found: the help is built as HTML pages only")
endif()

function(lanterra_help target)
  cmake_parse_arguments(ARG "" "SOURCE;TITLE" "FILES" ${ARGN})
  set(outputs)
  foreach(entry IN LISTS ARG_FILES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 lang)
    list(GET entry 1 name)
    list(GET entry 2 language)
    file(GLOB pages CONFIGURE_DEPENDS ${ARG_SOURCE}/${lang}/*)
    set(html ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
    add_custom_command(
      OUTPUT ${html}/index.html
      COMMAND ${CMAKE_COMMAND} -E make_directory ${html}
      COMMAND ${CMAKE_COMMAND} -E copy ${pages} ${html}/
      DEPENDS ${pages}
      COMMENT "Help pages ${name}/"
      VERBATIM)
    list(APPEND outputs ${html}/index.html)
    install(DIRECTORY ${html} DESTINATION ${LANTERRA_INSTALL_DATADIR} COMPONENT lanterra)
    if(NOT LANTERRA_CHMCMD)
      continue()
    endif()
    set(stage ${CMAKE_CURRENT_BINARY_DIR}/help/${lang})
    set(chm ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.chm)
    set(project ${CMAKE_CURRENT_BINARY_DIR}/help/${lang}.hhp)
    set(files)
    foreach(page ${pages})
      get_filename_component(page_name ${page} NAME)
      string(APPEND files "${page_name}\n")
    endforeach()
    file(WRITE ${project}.in
      "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=${chm}\n"
      "Default topic=index.html\nDisplay compile progress=No\nLanguage=${language}\n"
      "Title=${ARG_TITLE}\n\n[FILES]\n${files}")
    configure_file(${project}.in ${project} COPYONLY)
    file(MAKE_DIRECTORY ${stage})
    add_custom_command(
      OUTPUT ${chm}
      COMMAND ${CMAKE_COMMAND} -E copy ${pages} ${project} ${stage}/
      COMMAND ${LANTERRA_CHMCMD} --no-html-scan ${lang}.hhp
      WORKING_DIRECTORY ${stage}
      DEPENDS ${pages} ${project}
      COMMENT "Help file ${name}.chm"
      VERBATIM)
    list(APPEND outputs ${chm})
    install(FILES ${chm} DESTINATION ${LANTERRA_INSTALL_DATADIR} COMPONENT lanterra)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
