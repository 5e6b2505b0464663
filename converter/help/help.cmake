# The converter's help: our own HTML pages, compiled with chmcmd (Debian
# fp-utils) into the files the catalogue names (message 1024) and put beside
# the program, where start-up and the dialogs open them; the same pages are
# copied as HTML into a folder of the CHM file's name beside it, for desktops
# without a CHM viewer:
#   en/ -> <bin>/PictavoHelpE.chm and <bin>/PictavoHelpE/index.html
#   ja/ -> <bin>/PictavoHelpJ.chm and <bin>/PictavoHelpJ/index.html
# Without chmcmd only the HTML pages are built.
find_program(PICTAVO_CHMCMD chmcmd)
set(help_source ${CMAKE_CURRENT_SOURCE_DIR}/help)
set(help_outputs)
foreach(entry "en|PictavoHelpE|0x409 English (United States)"
              "ja|PictavoHelpJ|0x411 Japanese")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 help_lang)
  list(GET entry 1 help_name)
  list(GET entry 2 help_language)
  file(GLOB help_pages CONFIGURE_DEPENDS ${help_source}/${help_lang}/*)
  set(help_html ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${help_name})
  add_custom_command(
    OUTPUT ${help_html}/index.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${help_html}
    COMMAND ${CMAKE_COMMAND} -E copy ${help_pages} ${help_html}/
    DEPENDS ${help_pages}
    COMMENT "Help pages ${help_name}/"
    VERBATIM)
  list(APPEND help_outputs ${help_html}/index.html)
  install(DIRECTORY ${help_html} DESTINATION ${LANTERRA_INSTALL_DATADIR} COMPONENT lanterra)
  if(NOT PICTAVO_CHMCMD)
    continue()
  endif()
  set(help_stage ${CMAKE_CURRENT_BINARY_DIR}/help/${help_lang})
  set(help_chm ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${help_name}.chm)
  set(help_project ${CMAKE_CURRENT_BINARY_DIR}/help/${help_lang}.hhp)
  set(help_files)
  foreach(page ${help_pages})
    get_filename_component(name ${page} NAME)
    string(APPEND help_files "${name}\n")
  endforeach()
  file(WRITE ${help_project}.in
    "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=${help_chm}\n"
    "Default topic=index.html\nDisplay compile progress=No\nLanguage=${help_language}\n"
    "Title=Pictavo\n\n[FILES]\n${help_files}")
  configure_file(${help_project}.in ${help_project} COPYONLY)
  file(MAKE_DIRECTORY ${help_stage})
  add_custom_command(
    OUTPUT ${help_chm}
    COMMAND ${CMAKE_COMMAND} -E copy ${help_pages} ${help_project} ${help_stage}/
    COMMAND ${PICTAVO_CHMCMD} --no-html-scan ${help_lang}.hhp
    WORKING_DIRECTORY ${help_stage}
    DEPENDS ${help_pages} ${help_project}
    COMMENT "Help file ${help_name}.chm"
    VERBATIM)
  list(APPEND help_outputs ${help_chm})
  install(FILES ${help_chm} DESTINATION ${LANTERRA_INSTALL_DATADIR} COMPONENT lanterra)
endforeach()
add_custom_target(pictavo_help ALL DEPENDS ${help_outputs})
add_dependencies(pictavo pictavo_help)
if(NOT PICTAVO_CHMCMD)
  message(WARNING "chmcmd (fp-utils) not found: pictavo's help is built as HTML pages only")
endif()
