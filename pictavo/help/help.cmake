# The converter's help, where start-up and the dialogs open it (message 1024).
include(${CMAKE_SOURCE_DIR}/cmake/Help.cmake)
lanterra_help(pictavo_help SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/help TITLE Pictavo
  FILES "en|PictavoHelpE|0x409 English (United States)" "ja|PictavoHelpJ|0x411 Japanese")
add_dependencies(pictavo pictavo_help)
