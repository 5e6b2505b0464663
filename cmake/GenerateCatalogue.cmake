# Turns the two language files into a C++ table sorted by run-time id, so that the
# catalogue is compiled in and looked up without parsing at start-up.
# Usage: cmake -DJAPANESE=ja.txt -DENGLISH=en.txt -DOUTPUT=table.cpp -P GenerateCatalogue.cmake
# [-DNAMESPACE=lanterra::pictavo::catalogue -DHEADER=pictavo/catalogue/CatalogueTable.h]
# [-DNAMES=names.txt -DNAMES_OUTPUT=MessageIds.h -DNAMES_NAMESPACE=lanterra::pictavo::msg]
# (another catalogue in the same format names its own namespace and header).
# With NAMES, the named ids also become a header of constants; a name whose id
# has no text in the catalogue fails the build.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE "lanterra::pictavo::catalogue")
endif()
if(NOT DEFINED HEADER)
  set(HEADER "pictavo/catalogue/CatalogueTable.h")
endif()

foreach(required JAPANESE ENGLISH OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "GenerateCatalogue.cmake: -D${required}=... is missing")
  endif()
endforeach()

# CMake lists split at ";" and treat "[" "]" specially, so these characters travel
# through the line list as control characters and come back when the table is written.
string(ASCII 1 kSemicolon)
string(ASCII 2 kOpenBracket)
string(ASCII 3 kCloseBracket)
string(ASCII 9 kTab)
string(ASCII 13 kCarriageReturn)

# read_catalogue(<file> <prefix>): defines <prefix>_ids (base ids in file order)
# and <prefix>_<base id> (the text, still with the control characters above).
function(read_catalogue file prefix)
  file(READ "${file}" content)
  string(REPLACE ";" "${kSemicolon}" content "${content}")
  string(REPLACE "[" "${kOpenBracket}" content "${content}")
  string(REPLACE "]" "${kCloseBracket}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(ids "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "${kCarriageReturn}$" "" line "${line}")
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)${kTab}(.*)$")
      message(FATAL_ERROR "${file}:${number}: expected <base id><TAB><text>")
    endif()
    math(EXPR id "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    if(id GREATER_EQUAL 4000)
      message(FATAL_ERROR "${file}:${number}: base id ${id} collides with the English range")
    endif()
    if(DEFINED ${prefix}_${id})
      message(FATAL_ERROR "${file}:${number}: base id ${id} appears twice")
    endif()
    string(LENGTH "${text}" length)
    if(length GREATER_EQUAL 2 AND text MATCHES "^\"(.*)\"$")
      set(text "${CMAKE_MATCH_1}")
    elseif(text MATCHES "^[ ${kTab}]" OR text MATCHES "[ ${kTab}]$")
      message(FATAL_ERROR
        "${file}:${number}: a text with blanks at its ends must stand between double quotes")
    endif()
    if(text MATCHES "\\)lt\"")
      message(FATAL_ERROR "${file}:${number}: the text may not contain )lt\"")
    endif()
    set(${prefix}_${id} "${text}" PARENT_SCOPE)
    set(${prefix}_${id} "${text}")
    list(APPEND ids ${id})
  endforeach()
  if(ids STREQUAL "")
    message(FATAL_ERROR "${file}: no texts")
  endif()
  set(${prefix}_ids "${ids}" PARENT_SCOPE)
endfunction()

read_catalogue("${JAPANESE}" ja)
read_catalogue("${ENGLISH}" en)

set(ja_sorted ${ja_ids})
set(en_sorted ${en_ids})
list(SORT ja_sorted COMPARE NATURAL)
list(SORT en_sorted COMPARE NATURAL)
if(NOT ja_sorted STREQUAL en_sorted)
  set(only_ja ${ja_sorted})
  set(only_en ${en_sorted})
  list(REMOVE_ITEM only_ja ${en_sorted})
  list(REMOVE_ITEM only_en ${ja_sorted})
  message(FATAL_ERROR
    "The language files hold different ids: only Japanese: ${only_ja}; only English: ${only_en}")
endif()
foreach(id IN LISTS ja_sorted)
  if(ja_${id} STREQUAL "" AND NOT en_${id} STREQUAL "")
    message(FATAL_ERROR "${JAPANESE}: base id ${id} has an empty text")
  endif()
endforeach()

# Control characters back to the characters they stand for.
function(restore_text variable)
  set(text "${${variable}}")
  string(REPLACE "${kSemicolon}" ";" text "${text}")
  string(REPLACE "${kOpenBracket}" "[" text "${text}")
  string(REPLACE "${kCloseBracket}" "]" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(append_entries prefix offset)
  foreach(id IN LISTS ${prefix}_sorted)
    math(EXPR runtime_id "${id} + ${offset}")
    set(text "${${prefix}_${id}}")
    restore_text(text)
    string(APPEND body "    {${runtime_id}, R\"lt(${text})lt\"},\n")
  endforeach()
  set(body "${body}" PARENT_SCOPE)
endfunction()

# Japanese base ids stay below 4000 and English ones start at 4000, so the two
# sorted runs together are sorted.
set(body "")
append_entries(ja 0)
append_entries(en 4000)
list(LENGTH ja_sorted count)

file(WRITE "${OUTPUT}" "// Generated from the catalogue's ja.txt and en.txt; edit those files.
#include \"${HEADER}\"

#include <algorithm>

namespace ${NAMESPACE} {
namespace {

constexpr Entry kEntries[] = {
${body}};

static_assert(std::ranges::adjacent_find(kEntries, std::ranges::greater_equal{}, &Entry::id) ==
              std::ranges::end(kEntries), \"ids must be strictly increasing\");

}  // namespace

std::span<const Entry> Entries() { return kEntries; }

std::size_t BaseIdCount() { return ${count}; }

}  // namespace ${NAMESPACE}
")

if(NOT DEFINED NAMES)
  return()
endif()
if(NOT DEFINED NAMES_OUTPUT)
  message(FATAL_ERROR "GenerateCatalogue.cmake: -DNAMES_OUTPUT=... is missing")
endif()
if(NOT DEFINED NAMES_NAMESPACE)
  set(NAMES_NAMESPACE "lanterra::pictavo::msg")
endif()

file(STRINGS "${NAMES}" name_lines)
set(number 0)
set(constants "")
set(seen_names "")
set(seen_ids "")
foreach(line IN LISTS name_lines)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "${kCarriageReturn}$" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^(k[A-Z][A-Za-z0-9]*)${kTab}([0-9]+)$")
    message(FATAL_ERROR "${NAMES}:${number}: expected k<Name><TAB><base id>")
  endif()
  set(name "${CMAKE_MATCH_1}")
  math(EXPR id "${CMAKE_MATCH_2}")
  if(name IN_LIST seen_names)
    message(FATAL_ERROR "${NAMES}:${number}: the name ${name} stands here twice")
  endif()
  if(id IN_LIST seen_ids)
    message(FATAL_ERROR "${NAMES}:${number}: base id ${id} has a name already")
  endif()
  if(NOT DEFINED en_${id})
    message(FATAL_ERROR "${NAMES}:${number}: base id ${id} (${name}) has no text in the catalogue")
  endif()
  list(APPEND seen_names ${name})
  list(APPEND seen_ids ${id})
  set(text "${en_${id}}")
  restore_text(text)
  # Quoted, so that a text ending in a backslash cannot continue the comment.
  string(APPEND constants "inline constexpr int32_t ${name} = ${id};  // \"${text}\"\n")
endforeach()
if(constants STREQUAL "")
  message(FATAL_ERROR "${NAMES}: no names")
endif()

set(header "// Generated from the catalogue's names.txt; edit that file.
#pragma once

#include <cstdint>

// Base ids of the catalogue's texts, each with its English text.
namespace ${NAMES_NAMESPACE} {

${constants}
}  // namespace ${NAMES_NAMESPACE}
")
# Rewritten only when it changes, so that a text edit elsewhere does not
# rebuild every file that includes it.
set(old_header "")
if(EXISTS "${NAMES_OUTPUT}")
  file(READ "${NAMES_OUTPUT}" old_header)
endif()
if(NOT old_header STREQUAL header)
  file(WRITE "${NAMES_OUTPUT}" "${header}")
endif()
