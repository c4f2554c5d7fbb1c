# Fails when a file of a layer includes a header of a layer it may not use,
# or a header of the machine that only platform/ may use.
#
#   cmake -DSOURCE_DIR=<tree> [-DBUILD_DIR=<its Ninja build tree>]
#         [-DCXX=<compiler>] [-DINCLUDE_DIRS=<dirs>] [-DJOBS=<n>]
#         -P check_layers.cmake
#
# No include line is read here: the compiler says what each file pulls in,
# so a comment before or inside the directive, a digraph, #import, a line
# continued with a backslash, a name made by a macro, any line end and any
# file name count exactly as they count in the build. Every file of a layer
# folder with a C or C++ extension is checked, and so is anything it pulls in.
#
# Two lists per file come from the compiler:
# - The files of the tree it pulls in, resolved ("..", symbolic links and
#   either spelling lead to the same file). Given a build tree, the build's
#   own lists (ninja -t deps) serve every file it compiled at no cost.
# - The headers of the machine it names. A resolved list cannot carry this
#   rule: the standard library itself pulls pthread.h, unistd.h and
#   sys/types.h into nearly every file, so a file naming them would not
#   stand out. So each file also goes through the preprocessor with no
#   system include directory at all (-nostdinc -M -MG): every header of the
#   machine is then missing and listed under the name the file asked for,
#   after macro expansion, and none of them is read, which keeps the pass
#   cheap. Its list of tree files serves the files the build did not compile
#   (headers, a tree given on its own).
# A file that this pass cannot read (its #if or #include needs a macro of a
# machine header) is read with the system headers and INCLUDE_DIRS when only
# its tree files are needed (platform/), and is reported otherwise.
#
# The C and C++ standard library is open to every layer; any other header of
# the machine (SDL, OpenGL, FreeType, POSIX, ...) belongs to platform/ and the
# few listed in layers.cmake. A file is reported for what it pulls in unless
# a header of the tree it includes is reported for the same thing; a header
# of the machine that comes through a header of a layer that may use it (one
# of platform/ wrapping it) is that layer's business.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

get_filename_component(tree "${SOURCE_DIR}" REALPATH)
if(NOT CXX)
  find_program(CXX NAMES c++ g++ clang++ REQUIRED)
endif()
list(REMOVE_DUPLICATES INCLUDE_DIRS)
if(NOT JOBS)
  set(JOBS 2)
endif()
set(build_tree "")
if(BUILD_DIR)
  get_filename_component(build_tree "${BUILD_DIR}" REALPATH)
endif()
set(source_extensions c cc cp cpp cxx c++ h hh hp hpp hxx h++ inl inc ipp ixx tcc tpp)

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

if(build_tree)
  set(work "${build_tree}/layer_check")
elseif(DEFINED ENV{TMPDIR})
  set(work "$ENV{TMPDIR}/layer_check")
else()
  set(work "/tmp/layer_check")
endif()
string(RANDOM LENGTH 10 tag)
set(work "${work}_${tag}")
file(MAKE_DIRECTORY "${work}")
string(ASCII 31 escaped_space)

# Sets <out> to the path of <path> from the top of the tree, or "" when the
# file lies outside it (or in the build tree, whose generated files are no
# layer's).
function(tree_relative out path)
  get_filename_component(real "${path}" REALPATH)
  set(${out} "" PARENT_SCOPE)
  if(build_tree AND (real STREQUAL build_tree OR real MATCHES "^${build_tree_regex}/"))
    return()
  endif()
  file(RELATIVE_PATH rel "${tree}" "${real}")
  if(NOT rel MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${rel}")
    set(${out} "${rel}" PARENT_SCOPE)
  endif()
endfunction()
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" tree_regex "${tree}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" build_tree_regex "${build_tree}")

# Sets <out> to the words of a line of a make rule: escaped spaces kept,
# the rule's target and the continuation mark dropped.
function(rule_words out line)
  string(REPLACE "\\ " "${escaped_space}" line "${line}")
  string(REPLACE "\\#" "#" line "${line}")
  string(REPLACE "$$" "$" line "${line}")
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  set(kept "")
  foreach(word ${words})
    if(word STREQUAL "\\" OR word MATCHES ":$")
      continue()
    endif()
    string(REPLACE "${escaped_space}" " " word "${word}")
    list(APPEND kept "${word}")
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# Runs the preprocessor with <flags> (a list) and -M -MG over <files>, JOBS at
# a time, and sets <out> to its output: per file a line "@file <path>", the
# rule, and, when it failed, "@failed" and "@error <first error line>".
function(preprocess out flags)
  set(command "")
  foreach(word "${CXX}" ${flags} -M -MG -MT x)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND command " '${word}'")
  endforeach()
  string(RANDOM LENGTH 6 run)
  set(script "${work}/preprocess_${run}.sh")
  file(WRITE "${script}" "out=$1; shift\nexec >\"$out\"\nfor f do\n  printf '@file %s\\n' \"$f\"\n  if !${command} \"$f\" 2>\"$out.err\"; then\n    printf '@failed\\n'\n    sed -n '/error/{s/[][;]/ /g;s/^/@error /;p;q;}' \"$out.err\"\n  fi\ndone\n")
  set(chunks "")
  set(index 0)
  foreach(file ${ARGN})
    math(EXPR chunk "${index} % ${JOBS}")
    list(APPEND chunk_${chunk} "${file}")
    list(APPEND chunks ${chunk})
    math(EXPR index "${index} + 1")
  endforeach()
  list(REMOVE_DUPLICATES chunks)
  set(commands "")
  foreach(chunk ${chunks})
    list(APPEND commands COMMAND sh "${script}" "${script}.${chunk}" ${chunk_${chunk}})
  endforeach()
  set(text "")
  if(commands)
    execute_process(${commands} RESULTS_VARIABLE results)
    foreach(result ${results})
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "the preprocessor runs (${script}) ended with ${results}")
      endif()
    endforeach()
    foreach(chunk ${chunks})
      file(READ "${script}.${chunk}" part)
      string(APPEND text "${part}")
    endforeach()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Reads the output of preprocess() held in <text_variable>: sets tree_<id>
# (the tree files each file pulls in), names_<id> (the headers it asks for
# that the preprocessor did not find: the machine's, as -nostdinc hides them
# all, or files outside the tree named by path), read_<id> (TRUE, or FALSE
# with error_<id>) in the caller.
macro(read_preprocessed text_variable)
  string(REPLACE "\\\n" " " _text "${${text_variable}}")
  string(REPLACE ";" " " _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_id "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^@file (.*)")
      tree_relative(_rel "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${_rel}" _id)
      set(read_${_id} TRUE)
      set(names_${_id} "")
    elseif(_line STREQUAL "@failed")
      set(read_${_id} FALSE)
      set(error_${_id} "")
    elseif(_line MATCHES "^@error (.*)")
      set(error_${_id} "${CMAKE_MATCH_1}")
    elseif(_id)
      rule_words(_words "${_line}")
      foreach(_word ${_words})
        if(NOT IS_ABSOLUTE "${_word}")
          list(APPEND names_${_id} "${_word}")
          continue()
        endif()
        tree_relative(_dep "${_word}")
        if(_dep STREQUAL "")
          list(APPEND names_${_id} "${_word}")
        elseif(NOT _dep STREQUAL file_${_id})
          list(APPEND tree_${_id} "${_dep}")
        endif()
      endforeach()
    endif()
  endforeach()
endmacro()

# Sets <out> to the reason <layer> may not pull in the tree file <rel>, or "".
function(tree_problem out layer rel)
  set(${out} "" PARENT_SCOPE)
  string(REGEX REPLACE "/.*" "" target "${rel}")
  if(target STREQUAL layer)
    return()
  endif()
  if(NOT DEFINED rank_${target} OR NOT rel MATCHES "/")
    set(${out} "${rel}, a file outside the engine's layers" PARENT_SCOPE)
  elseif(NOT rank_${target} LESS rank_${layer})
    set(${out} "${rel}, a header of ${target}" PARENT_SCOPE)
  elseif("${layer}>${target}" IN_LIST layer_never)
    set(${out} "${rel}, a header of ${target}, which ${layer} never uses" PARENT_SCOPE)
  endif()
endfunction()

# Sets <out> to the reason <layer> may not pull in the header <name> that the
# tree does not hold, or "".
function(name_problem out layer name)
  set(${out} "" PARENT_SCOPE)
  if(name IN_LIST standard_headers OR outside_headers_${layer} STREQUAL "ALL"
     OR name IN_LIST outside_headers_${layer})
    return()
  endif()
  set(${out} "<${name}>, a header of the machine that only platform/ may use" PARENT_SCOPE)
endfunction()

# The files of the layers, each known by its path from the top of the tree
# (its real path: a symbolic link counts as the file it leads to).
set(ids "")
foreach(layer ${layer_names})
  set(globs "")
  foreach(extension ${source_extensions})
    list(APPEND globs "${tree}/${layer}/*.${extension}")
  endforeach()
  file(GLOB_RECURSE found LIST_DIRECTORIES false ${globs})
  foreach(path ${found})
    tree_relative(rel "${path}")
    string(REGEX REPLACE "/.*" "" owner "${rel}")
    if(rel STREQUAL "" OR NOT DEFINED rank_${owner})
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${rel}" id)
    if(NOT DEFINED file_${id})
      set(file_${id} "${rel}")
      set(layer_${id} "${owner}")
      set(tree_${id} "")
      list(APPEND ids ${id})
    endif()
  endforeach()
endforeach()

# The build's own lists: every object names its source first, then all it
# pulled in. A header is covered when a file of its own layer pulls it in:
# whatever it reaches, that file reaches too, under the same rule.
if(build_tree AND EXISTS "${build_tree}/.ninja_deps")
  execute_process(COMMAND ninja -C "${build_tree}" -t deps
    OUTPUT_FILE "${work}/deps.txt" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ninja -t deps failed in ${build_tree}")
  endif()
  # Only the objects and what lies in the tree matter here; the machine's
  # files are absolute paths outside it.
  file(STRINGS "${work}/deps.txt" lines REGEX "^[^ ]|^    [^/]|^    ${tree_regex}/")
  set(id "")
  set(expect_source FALSE)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^    (.*)")
      set(expect_source TRUE)
      set(id "")
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${build_tree}/${path}")
    endif()
    tree_relative(rel "${path}")
    if(expect_source)
      set(expect_source FALSE)
      string(MAKE_C_IDENTIFIER "${rel}" id)
      if(rel STREQUAL "" OR NOT DEFINED file_${id})
        set(id "")
      else()
        set(built_${id} TRUE)
      endif()
    elseif(id AND NOT rel STREQUAL "")
      list(APPEND tree_${id} "${rel}")
      string(MAKE_C_IDENTIFIER "${rel}" dep)
      if(layer_${dep} STREQUAL layer_${id})
        set(covered_${dep} TRUE)
      endif()
    endif()
  endforeach()
elseif(build_tree)
  message(STATUS "${build_tree} holds no Ninja dependency lists: every file goes through the preprocessor.")
endif()

# The pass without system headers, over every file but those the build
# compiled in platform/, whose tree files its lists already give.
set(light_files "")
foreach(id ${ids})
  if(NOT (built_${id} AND outside_headers_${layer_${id}} STREQUAL "ALL"))
    list(APPEND light_files "${tree}/${file_${id}}")
  endif()
endforeach()
preprocess(light_output "-x;c++;-std=gnu++20;-w;-nostdinc;-nostdinc++;-I${tree}" ${light_files})
read_preprocessed(light_output)

# What that pass could not read and nothing else gives: with the system
# headers and the project's include directories, for the tree files only.
set(full_files "")
foreach(id ${ids})
  if(DEFINED read_${id} AND NOT read_${id} AND outside_headers_${layer_${id}} STREQUAL "ALL"
     AND NOT built_${id} AND NOT covered_${id})
    set(reread_${id} TRUE)
    list(APPEND full_files "${tree}/${file_${id}}")
  endif()
endforeach()
if(full_files)
  set(flags "-x;c++;-std=gnu++20;-w;-I${tree}")
  foreach(dir ${INCLUDE_DIRS})
    list(APPEND flags "-I${dir}")
  endforeach()
  foreach(id ${ids})
    set(light_names_${id} "${names_${id}}")
  endforeach()
  preprocess(full_output "${flags}" ${full_files})
  read_preprocessed(full_output)
  foreach(id ${ids})
    set(names_${id} "${light_names_${id}}")
  endforeach()
endif()

# Sets <out> to TRUE when a layer file that <id> pulls in (not itself) pulls
# in the tree file <item> and may not either: that file is reported for it
# instead.
function(reported_below out id item)
  set(${out} FALSE PARENT_SCOPE)
  foreach(dep ${tree_${id}})
    string(MAKE_C_IDENTIFIER "${dep}" other)
    if(other STREQUAL id OR NOT DEFINED layer_${other} OR NOT "${item}" IN_LIST tree_${other})
      continue()
    endif()
    tree_problem(problem ${layer_${other}} "${item}")
    if(problem)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Sets <out> to TRUE when a layer file that <id> pulls in (not itself) names
# the header of the machine <name>: that file is reported for it when its
# layer may not use it, and when it may (a header of platform/ wrapping one),
# the header is that layer's business. (This hides the file's own naming of
# the same header, if it names it too.)
function(named_below out id name)
  set(${out} FALSE PARENT_SCOPE)
  foreach(dep ${tree_${id}})
    string(MAKE_C_IDENTIFIER "${dep}" other)
    if(NOT other STREQUAL id AND DEFINED layer_${other} AND "${name}" IN_LIST names_${other})
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(violations "")
foreach(id ${ids})
  set(layer ${layer_${id}})
  set(rel_file ${file_${id}})
  list(REMOVE_DUPLICATES tree_${id})
  foreach(dep ${tree_${id}})
    tree_problem(problem ${layer} "${dep}")
    if(problem)
      reported_below(below ${id} "${dep}")
      if(NOT below)
        list(APPEND violations "${rel_file} (${layer}) includes ${problem}")
      endif()
    endif()
  endforeach()
  if(outside_headers_${layer} STREQUAL "ALL")
    # Read again with the machine's headers above, and still unreadable.
    if(reread_${id} AND NOT read_${id})
      list(APPEND violations "${rel_file} (${layer}) could not be preprocessed: ${error_${id}}")
    endif()
    continue()
  endif()
  if(NOT read_${id})
    list(APPEND violations "${rel_file} (${layer}) cannot be preprocessed without the machine's headers, so it needs some: ${error_${id}}")
    continue()
  endif()
  list(REMOVE_DUPLICATES names_${id})
  foreach(name ${names_${id}})
    name_problem(problem ${layer} "${name}")
    if(NOT problem)
      continue()
    endif()
    named_below(below ${id} "${name}")
    if(NOT below)
      list(APPEND violations "${rel_file} (${layer}) includes ${problem}")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${work}")
if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listing "${violations}")
  string(REPLACE ";" " " order "${layer_names}")
  message(FATAL_ERROR "${count} include(s) against the layer order (lowest first: ${order}):\n  ${listing}")
endif()
list(LENGTH ids count)
message(STATUS "Every include of the ${count} files of the layers follows the layer order.")
