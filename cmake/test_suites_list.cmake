# Run by CTest when it starts (see test_suites.cmake): lists the executable's
# tests and adds one CTest test per suite, or per test of a parameterised
# suite. The list is kept in suite_list_file until the executable changes.
if(NOT EXISTS "${suite_exe}")
  add_test("${suite_prefix}/NOT_BUILT" "${suite_prefix}_NOT_BUILT")
  return()
endif()
# The list is made again too when the suites' properties or timeouts changed.
string(MD5 suite_key "${suite_properties}|${suite_timeouts}|${suite_cost_per_test}")
set(suite_key_file "${suite_list_file}.key")
set(suite_old_key "")
if(EXISTS "${suite_key_file}")
  file(READ "${suite_key_file}" suite_old_key)
endif()
if(NOT EXISTS "${suite_list_file}" OR "${suite_exe}" IS_NEWER_THAN "${suite_list_file}"
   OR NOT suite_old_key STREQUAL suite_key)
  execute_process(COMMAND ${suite_emulator} "${suite_exe}" --gtest_list_tests
    WORKING_DIRECTORY "${suite_workdir}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${suite_exe} failed: ${listed}\n${listing}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(entries "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "/")
        list(APPEND entries "${suite}|${suite}.*|0")
      endif()
    elseif(line MATCHES "^  [A-Za-z0-9_/]+( .*)?$" AND NOT suite MATCHES "/")
      # CTest starts the costliest tests first: a suite costs about as much
      # as its number of tests.
      list(POP_BACK entries last)
      string(REGEX MATCH "[0-9]+$" count "${last}")
      math(EXPR count "${count} + ${suite_cost_per_test}")
      string(REGEX REPLACE "[0-9]+$" "${count}" last "${last}")
      list(APPEND entries "${last}")
    elseif(suite MATCHES "/" AND line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$")
      # One test of a parameterised suite is long on its own.
      list(APPEND entries "${suite}.${CMAKE_MATCH_1}|${suite}.${CMAKE_MATCH_1}|100")
    endif()
  endforeach()
  set(text "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 filter)
    list(GET parts 2 cost)
    string(REGEX REPLACE "[^A-Za-z0-9_.]" "_" report "${suite_prefix}.${name}")
    # A suite of its own timeout: set after the properties, so it wins.
    string(REGEX REPLACE "\\..*" "" suite "${name}")
    set(timeout "")
    foreach(pair IN LISTS suite_timeouts)
      if(pair MATCHES "^${suite}=([0-9]+)$")
        set(timeout " TIMEOUT ${CMAKE_MATCH_1}")
      endif()
    endforeach()
    string(APPEND text "add_test([=[${suite_prefix}/${name}]=] ${suite_emulator} [=[${suite_exe}]=] "
      "[=[--gtest_filter=${filter}]=] [=[--gtest_output=xml:${suite_reports}/${report}.xml]=])\n"
      "set_tests_properties([=[${suite_prefix}/${name}]=] PROPERTIES COST ${cost} WORKING_DIRECTORY [=[${suite_workdir}]=] "
      "${suite_properties}${timeout})\n")
  endforeach()
  file(WRITE "${suite_list_file}" "${text}")
  file(WRITE "${suite_key_file}" "${suite_key}")
endif()
include("${suite_list_file}")
