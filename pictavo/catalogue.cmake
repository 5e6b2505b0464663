# The message catalogue: the two language files are turned into a sorted C++ table
# that is compiled into lanterra_pictavo; editing a file regenerates the table.
set(catalogue_dir ${CMAKE_CURRENT_SOURCE_DIR}/catalogue)
set(catalogue_table ${CMAKE_CURRENT_BINARY_DIR}/catalogue/CatalogueTable.cpp)
# The named message ids, included as "pictavo/catalogue/MessageIds.h".
set(catalogue_generated ${CMAKE_BINARY_DIR}/generated)
set(catalogue_ids ${catalogue_generated}/pictavo/catalogue/MessageIds.h)
add_custom_command(
  OUTPUT ${catalogue_table} ${catalogue_ids}
  COMMAND ${CMAKE_COMMAND} -DJAPANESE=${catalogue_dir}/ja.txt -DENGLISH=${catalogue_dir}/en.txt
          -DOUTPUT=${catalogue_table} -DNAMES=${catalogue_dir}/names.txt
          -DNAMES_OUTPUT=${catalogue_ids} -P ${CMAKE_SOURCE_DIR}/cmake/GenerateCatalogue.cmake
  DEPENDS ${catalogue_dir}/ja.txt ${catalogue_dir}/en.txt ${catalogue_dir}/names.txt
          ${CMAKE_SOURCE_DIR}/cmake/GenerateCatalogue.cmake
  COMMENT "Compiling the message catalogue"
  VERBATIM)
target_sources(lanterra_pictavo PRIVATE ${catalogue_table} ${catalogue_dir}/CatalogueTable.h
  ${catalogue_ids})
target_include_directories(lanterra_pictavo PUBLIC ${catalogue_generated})

lanterra_fuzz(fuzz_format SOURCES ${CMAKE_SOURCE_DIR}/fuzz/fuzz_format.cpp LIBS lanterra_pictavo)
