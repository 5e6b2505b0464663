# The converter's help: our own HTML pages, compiled with chmcmd (Debian
# fp-utils) into the files the catalogue names (message 1024) and put beside
# the program, where start-up and the dialogs open them:
#   en/ -> <bin>/PictavoHelpE.chm
#   ja/ -> <bin>/PictavoHelpJ.chm
# Without chmcmd the build goes on without help; the program then shows
# "Opening of the help file failed." when help is asked for.
find_program(PICTAVO_CHMCMD chmcmd)
set(help_source ${CMAKE_CURRENT_SOURCE_DIR}/help)
set(help_outputs)
if(PICTAVO_CHMCMD)
  foreach(entry "en|PictavoHelpE.chm|0x409 English (United States)"
                "ja|PictavoHelpJ.chm|0x411 Japanese")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 help_lang)
    list(GET entry 1 help_file)
    list(GET entry 2 help_language)
    file(GLOB help_pages CONFIGURE_DEPENDS ${help_source}/${help_lang}/*)
    set(help_stage ${CMAKE_CURRENT_BINARY_DIR}/help/${help_lang})
    set(help_chm ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${help_file})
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
      COMMENT "Help file ${help_file}"
      VERBATIM)
    list(APPEND help_outputs ${help_chm})
  endforeach()
  add_custom_target(pictavo_help ALL DEPENDS ${help_outputs})
  add_dependencies(pictavo pictavo_help)
else()
  message(WARNING "chmcmd (fp-utils) not found: pictavo is built without its help files")
endif()
