# Registers a GoogleTest executable with CTest one test suite per process
# rather than one test per process. A sanitized test process costs about a
# second to start and to check for leaks at exit, which is more than most
# tests take; a suite shares that cost among its tests. Suites that are
# instances of a parameterised test (a "/" in the name: the hostile sweep's
# chunks) keep a process per test, since each is long on its own.
#
# The tests are listed when CTest starts (and again only after the executable
# changed). Each suite writes GoogleTest's XML report to
# <build>/test-reports/, from which scripts/test.sh counts single tests.
set(_runner_suites_script "${CMAKE_CURRENT_LIST_DIR}/test_suites_list.cmake")

# SUITE_TIMEOUTS lists "Suite=seconds" for suites that take longer than
# the TIMEOUT among the PROPERTIES allows.
# COST_PER_TEST weighs the suites of executables whose tests start runners,
# so that CTest starts those first and no long suite is left for the end.
function(runner_add_suites target prefix)
  cmake_parse_arguments(ARG "" "COST_PER_TEST" "PROPERTIES;SUITE_TIMEOUTS" ${ARGN})
  if(NOT ARG_COST_PER_TEST)
    set(ARG_COST_PER_TEST 1)
  endif()
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator "")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(reports "${CMAKE_BINARY_DIR}/test-reports")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(suite_exe \"$<TARGET_FILE:${target}>\")
set(suite_prefix \"${prefix}\")
set(suite_emulator \"${emulator}\")
set(suite_properties \"${ARG_PROPERTIES}\")
set(suite_cost_per_test ${ARG_COST_PER_TEST})
set(suite_timeouts \"${ARG_SUITE_TIMEOUTS}\")
set(suite_list_file \"${list_file}\")
set(suite_reports \"${reports}\")
set(suite_workdir \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${_runner_suites_script}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
