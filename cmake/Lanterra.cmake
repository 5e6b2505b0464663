# Small helpers so that every folder declares its targets the same way.

# ccache where it is installed, unless the build was given a launcher.
find_program(LANTERRA_CCACHE ccache)
if(LANTERRA_CCACHE)
  foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${LANTERRA_CCACHE})
    endif()
  endforeach()
endif()

# The test programs' own sources are compiled for a quick build, not for
# quick code: without the optimiser they compile in about 60 % of the time.
# The code under test, in the libraries and modules they link, is built as
# shipped (the build type's flags), so what is tested is what is installed.
set(LANTERRA_TEST_COMPILE_OPTIONS -O0 CACHE STRING
  "Compile options of the test programs' own sources, after the build type's")
set(LANTERRA_TEST_PCH_MIN_SOURCES 4)
# ccache caches files compiled with a precompiled header only when told that
# the header's macros and time stamps may be taken as they are.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# lanterra_module(NAME SOURCES... [LIBS ...]): a static library of core code,
# included by the repository root ("platform/fs/FileSystem.h").
function(lanterra_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} PUBLIC ${ARG_PUBLIC_LIBS})
endfunction()

# Test programs whose code under test runs threads of its own (render ahead,
# the converter's encoders, folder watch, transport, projector search, window
# capture, the add-in's search and host): labelled "threads" in CTest and
# gathered in the target threaded_tests, which .ci/run builds and runs under
# ThreadSanitizer.
set(LANTERRA_THREADED_TESTS office_tests pictavo_tests quorvex_watch_tests linqwire_tests
    seekwire_tests seekwire_api_tests pjsim_tests convoria_tests pjctl_tests vistrel_tests
    fs_tests pjlink_tests)

# lanterra_test(NAME SOURCES... [LIBS ...]): one GoogleTest program, its cases
# listed to CTest one by one. Tests run with the source and build folders known.
function(lanterra_test name)
  if(NOT LANTERRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${LANTERRA_TEST_COMPILE_OPTIONS})
  # GoogleTest's headers, parsed once per test program instead of once per
  # file: a third of a test file's compile time, for the cost of about one
  # file more, so only where a program has several files.
  list(LENGTH ARG_SOURCES source_count)
  if(source_count GREATER_EQUAL LANTERRA_TEST_PCH_MIN_SOURCES)
    target_precompile_headers(${name} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>")
  endif()
  if(LANTERRA_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/testing/SanitizerDefaults.cpp)
  endif()
  target_compile_definitions(${name} PRIVATE
    LANTERRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LANTERRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Each fixture sets up its own sandbox and UI mode; sanitizer runs take
  # LSAN_OPTIONS from the environment (.ci/run points it at tools/lsan.supp).
  # A projector search in a test asks loopback only, whatever adapters the machine has.
  set(labels "")
  if(name IN_LIST LANTERRA_THREADED_TESTS)
    set(labels threads)
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${name})
  endif()
  # A case is listed under its own name: the printed parameter CTest would
  # otherwise add is, for a struct, its bytes, which change from run to run.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES TIMEOUT 300
    ENVIRONMENT "LANTERRA_SEEKWIRE_SUBNETS=127.0.0.1/8" LABELS "${labels}")
endfunction()

# lanterra_fuzz(NAME SOURCES... [LIBS ...]): a libFuzzer target (LANTERRA_FUZZ=ON).
function(lanterra_fuzz name)
  if(NOT LANTERRA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # The folders are left out of "all" in a fuzz build; their fuzz targets are not.
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL FALSE)
  # CI builds only the fuzz targets, not the whole tree under clang.
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all ${name})
endfunction()

# lanterra_bench(NAME SOURCES... [LIBS ...]): a Google Benchmark program in bin/.
function(lanterra_bench name)
  if(NOT LANTERRA_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# lanterra_qt_views(NAME SOURCES... [LIBS ...]): the Qt views of a library with
# windows. They are built into the Qt module liblanterra_qt.so, which the UI
# core loads only when windows are shown, so the library itself never links
# Qt. Each view factory is a function marked LANTERRA_QT_ENTRY
# (platform/ui/QtEntry.h) that the library finds with ui::qtEntry<F>(name).
# NAME is an object library that view tests may link as well.
function(lanterra_qt_views name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_library(${name} OBJECT ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} lanterra_ui Qt6::Widgets)
  target_link_libraries(lanterra_qt PRIVATE ${name})
endfunction()

# lanterra_office_views(NAME SOURCES... [LIBS ...]): the views of a library
# with windows as the office's own toolkit draws them, for its windows inside
# the office's process. They are built into the office module
# liblanterra_awt.so (platform/ui/CMakeLists.txt), under the same entry names
# as the Qt views, and use platform/ui/office/Form.h. Nothing where the
# office's SDK is missing.
function(lanterra_office_views name)
  if(NOT TARGET lanterra_awt)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} lanterra_ui)
  target_link_libraries(lanterra_awt PRIVATE ${name})
endfunction()
