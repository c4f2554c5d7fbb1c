# Fails when a source file of a layer includes a header of a layer it may not
# use, or a header of the machine that only platform/ may use.
# Run as a test: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# Every include is resolved to a file before its layer is read, the way the
# compiler finds it: a quoted name beside the including file first, then from
# the top of the tree (the one include directory of the engine), an angled
# name from the top of the tree; "..", symbolic links and either spelling
# lead to the same file. An include the tree does not hold is a header of the
# machine: the C and C++ standard library is open to every layer, anything
# else (SDL, OpenGL, POSIX, the outside libraries) belongs to platform/.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

get_filename_component(tree "${SOURCE_DIR}" REALPATH)

set(standard_headers
  # C++
  algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno
  cfenv cfloat charconv chrono cinttypes ciso646 climits clocale cmath codecvt
  compare complex concepts condition_variable coroutine csetjmp csignal
  cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath
  ctime cuchar cwchar cwctype deque exception execution expected filesystem
  flat_map flat_set format forward_list fstream functional future generator
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map mdspan memory memory_resource mutex new numbers numeric
  optional ostream print queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span spanstream sstream stack
  stacktrace stdexcept stdfloat stop_token streambuf string string_view
  strstream syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  # C
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h
  limits.h locale.h math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h
  stdbool.h stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h tgmath.h
  threads.h time.h uchar.h wchar.h wctype.h)

# Sets <out> to the real path of the tree file an include names, or "" when
# the tree holds no such file.
function(resolve_include out including_dir delimiter name)
  set(candidates "${tree}/${name}")
  if(delimiter STREQUAL "\"")
    list(PREPEND candidates "${including_dir}/${name}")
  endif()
  foreach(candidate ${candidates})
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      get_filename_component(real "${candidate}" REALPATH)
      set(${out} "${real}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Sets <out> to the reason <layer> may not include <name> (resolved to
# <resolved>, or "" for a machine header), or "" when it may.
function(include_problem out layer name resolved)
  set(${out} "" PARENT_SCOPE)
  if(resolved STREQUAL "")
    if(name IN_LIST standard_headers OR outside_headers_${layer} STREQUAL "ALL"
       OR name IN_LIST outside_headers_${layer})
      return()
    endif()
    set(${out} "a header of the machine that only platform/ may use" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH rel "${tree}" "${resolved}")
  if(rel MATCHES "^\\.\\./")
    set(${out} "a file outside the tree" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "/.*" "" target "${rel}")
  if(target STREQUAL layer)
    return()
  endif()
  if(NOT DEFINED rank_${target})
    set(${out} "${rel}, a file outside the engine's layers" PARENT_SCOPE)
  elseif(NOT rank_${target} LESS rank_${layer})
    set(${out} "${rel}, a header of ${target}" PARENT_SCOPE)
  elseif("${layer}>${target}" IN_LIST layer_never)
    set(${out} "${rel}, a header of ${target}, which ${layer} never uses" PARENT_SCOPE)
  endif()
endfunction()

set(violations "")
foreach(layer ${layer_names})
  file(GLOB_RECURSE files ${tree}/${layer}/*.h ${tree}/${layer}/*.hpp ${tree}/${layer}/*.inc
       ${tree}/${layer}/*.c ${tree}/${layer}/*.cc ${tree}/${layer}/*.cpp)
  foreach(file ${files})
    get_filename_component(including_dir "${file}" DIRECTORY)
    file(RELATIVE_PATH rel_file "${tree}" "${file}")
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include(_next)?[ \t]*[^ \t]")
    foreach(line ${includes})
      string(STRIP "${line}" line)
      if(line MATCHES "^#[ \t]*include(_next)?[ \t]*([\"<])([^\">]+)[\">]")
        set(delimiter "${CMAKE_MATCH_2}")
        set(name "${CMAKE_MATCH_3}")
        resolve_include(resolved "${including_dir}" "${delimiter}" "${name}")
        include_problem(problem ${layer} "${name}" "${resolved}")
      elseif(outside_headers_${layer} STREQUAL "ALL")
        set(problem "")
      else()
        set(problem "a name made by a macro, which this check cannot follow")
      endif()
      if(problem)
        list(APPEND violations "${rel_file} (${layer}) includes ${problem}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listing "${violations}")
  string(REPLACE ";" " " order "${layer_names}")
  message(FATAL_ERROR "${count} include(s) against the layer order (lowest first: ${order}):\n  ${listing}")
endif()
message(STATUS "Every include follows the layer order.")
