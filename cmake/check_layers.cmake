# Fails when a file of a layer includes a header of a layer it may not use,
# or a header of the machine that only platform/ may use.
#
#   cmake -DSOURCE_DIR=<tree> [-DBUILD_DIR=<its build tree>]
#         [-DCOMPILE_COMMANDS=<compile_commands.json>] [-DCXX=<compiler>]
#         [-DINCLUDE_DIRS=<dirs>] [-DJOBS=<n>] -P check_layers.cmake
#
# No include line is read here: the compiler says what each file pulls in,
# so a comment before or inside the directive, a digraph, #import, a line
# continued with a backslash, a name made by a macro, any line end and any
# file name count exactly as they count in the build. Every file of a layer
# folder (and of its subfolders) with a C or C++ extension is checked, and
# so is anything it pulls in. The layers and their folders come from
# layers.cmake.
#
# Each file is read twice:
# - With a compile command of the build (compile_commands.json: the build's
#   own, given a build tree, or else one configured for the occasion when
#   the tree holds a CMakeLists.txt), so an #if on the build's macros
#   (NDEBUG), on a macro of a header of the machine (INT32_MAX after
#   <cstdint>) or on __has_include sees what the build sees. A file the
#   build compiles takes its own command, any other file that of a file of
#   its layer. The preprocessor lists every include directive it takes, by
#   the name asked for after macro expansion (-E -dI), and the line markers
#   say which file asked, so a header of the machine that the standard
#   library pulls in (pthread.h, unistd.h) is not taken for one the file
#   names. Every directory any file of the layers searches is searched
#   last (-idirafter), so __has_include(<SDL.h>) in ui/ is true when the
#   build gives SDL's directory to platform/ alone; and a header named
#   without condition that the machine lacks is found empty, so one missing
#   library does not hide the rest of a file. A file this pass cannot read
#   is reported.
# - Without any system include directory (-nostdinc -M -MG): every header of
#   the machine is then missing and listed under the name the file asked for,
#   and none is read, which keeps the pass cheap. It takes the branches of
#   an #if that the build's macros rule out (#ifndef NDEBUG), and what it
#   lists names the empty stand-ins above. A file outside platform/ that it
#   cannot read (its #if or #include needs a macro of a machine header) is
#   reported.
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
# The compiler decides what its own macros (__clang__, __GNUC__) let through,
# so the check reads the files with the one the build uses: the one given,
# else that of the given compile commands (below), else clang, which the
# project's builds use, when the machine has it.
set(given_compiler "${CXX}")
if(NOT CXX AND NOT BUILD_DIR AND NOT COMPILE_COMMANDS)
  find_program(CXX NAMES clang++ c++ g++ REQUIRED)
  if(CXX MATCHES "clang[^/]*$")
    set(given_compiler "${CXX}")
  endif()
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
  set(work_parent "${build_tree}")
elseif(DEFINED ENV{TMPDIR})
  set(work_parent "$ENV{TMPDIR}")
else()
  set(work_parent "/tmp")
endif()
# A folder of its own, with a random name mktemp picks: checks that start in
# the same second must not share one (CMake's random strings are seeded by
# the clock).
execute_process(COMMAND mktemp -d -p "${work_parent}" --suffix=_layer_check OUTPUT_VARIABLE work
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not make a working folder in ${work_parent}")
endif()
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

# The build's own lists, from a Ninja build tree: every object names its
# source first, then all it pulled in.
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
        set(compiled_${id} TRUE)
      endif()
    elseif(id AND NOT rel STREQUAL "")
      list(APPEND tree_${id} "${rel}")
    endif()
  endforeach()
elseif(build_tree)
  message(STATUS "${build_tree} holds no Ninja dependency lists: every file goes through the preprocessor.")
endif()

# The compile commands: those given, the build tree's, or those of a build
# of the tree configured here (in release, so NDEBUG is defined as in the
# build; the pass without system headers takes the other branch).
set(commands_file "")
if(COMPILE_COMMANDS)
  set(commands_file "${COMPILE_COMMANDS}")
elseif(build_tree)
  set(commands_file "${build_tree}/compile_commands.json")
  if(NOT EXISTS "${commands_file}")
    message(FATAL_ERROR "${build_tree} holds no compile_commands.json: configure it with CMAKE_EXPORT_COMPILE_COMMANDS=ON")
  endif()
elseif(EXISTS "${tree}/CMakeLists.txt")
  set(configure_args -S "${tree}" -B "${work}/build" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DRUNNER_TESTS=OFF -DRUNNER_BENCH=OFF)
  if(given_compiler)
    list(APPEND configure_args "-DCMAKE_CXX_COMPILER=${given_compiler}")
    # The tree's C files with the same compiler's C driver, when there is one.
    string(REGEX REPLACE "\\+\\+([^/]*)$" "\\1" c_compiler "${given_compiler}")
    if(NOT c_compiler STREQUAL given_compiler AND EXISTS "${c_compiler}")
      list(APPEND configure_args "-DCMAKE_C_COMPILER=${c_compiler}")
    endif()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" ${configure_args}
    OUTPUT_FILE "${work}/configure.log" ERROR_FILE "${work}/configure.log" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(READ "${work}/configure.log" log)
    message(FATAL_ERROR "configuring ${tree} for its compile commands failed:\n${log}")
  endif()
  set(commands_file "${work}/build/compile_commands.json")
  get_filename_component(build_tree "${work}/build" REALPATH)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" build_tree_regex "${build_tree}")
endif()

# Sets <out> to the compiler a compile command runs (past a launcher such as
# ccache), found from <directory> when the command names it by a relative
# path.
function(command_compiler out command directory)
  string(REGEX MATCHALL "'[^']*'|\"[^\"]*\"|[^ \t'\"]+" words "${command}")
  foreach(word ${words})
    string(REGEX REPLACE "^['\"](.*)['\"]$" "\\1" word "${word}")
    get_filename_component(name "${word}" NAME)
    if(name MATCHES "^(ccache|sccache|distcc|icecc)$" OR word MATCHES "^[A-Za-z_][A-Za-z0-9_]*=")
      continue()
    endif()
    if(word MATCHES "/" AND NOT IS_ABSOLUTE "${word}")
      set(word "${directory}/${word}")
    endif()
    set(${out} "${word}" PARENT_SCOPE)
    return()
  endforeach()
endfunction()

# Each layer file the build compiles keeps its own command (command_<id>,
# run in directory_<id>, compiling source_<id>); the first of a layer stands
# for its files the build does not compile. The directories the commands
# search are gathered in search_dirs.
set(search_dirs "")
if(commands_file)
  file(READ "${commands_file}" json)
  # One object per entry, none nested; a ";" in a command would split a
  # CMake list, so it travels as another character.
  string(ASCII 30 semicolon)
  string(REPLACE ";" "${semicolon}" json "${json}")
  string(REGEX MATCHALL "{[^{}]*}" entries "${json}")
  foreach(entry IN LISTS entries)
    string(REPLACE "${semicolon}" "\\;" entry "${entry}")
    string(JSON source ERROR_VARIABLE missing GET "${entry}" file)
    string(JSON directory ERROR_VARIABLE missing GET "${entry}" directory)
    string(JSON command ERROR_VARIABLE no_command GET "${entry}" command)
    if(no_command)
      # The same command as a list of words.
      string(JSON count ERROR_VARIABLE missing LENGTH "${entry}" arguments)
      set(command "")
      if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(index RANGE ${last})
          string(JSON word GET "${entry}" arguments ${index})
          string(REPLACE "'" "'\\''" word "${word}")
          string(APPEND command " '${word}'")
        endforeach()
      endif()
    endif()
    string(REPLACE "${semicolon}" ";" command "${command}")
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${directory}/${source}")
    endif()
    if(NOT CXX AND NOT source MATCHES "\\.c$")
      command_compiler(CXX "${command}" "${directory}")
    endif()
    tree_relative(rel "${source}")
    string(MAKE_C_IDENTIFIER "${rel}" id)
    if(rel STREQUAL "" OR NOT DEFINED file_${id} OR DEFINED command_${id})
      continue()
    endif()
    set(command_${id} "${command}")
    set(directory_${id} "${directory}")
    set(source_${id} "${source}")
    set(layer ${layer_${id}})
    if(NOT DEFINED command_of_${layer})
      set(command_of_${layer} ${id})
    endif()
    string(REGEX MATCHALL "(^| )(-I|-isystem|-idirafter|-iquote) ?(\"[^\"]*\"|[^ \"]+)" dirs "${command}")
    foreach(dir ${dirs})
      string(REGEX REPLACE "^ ?-[a-zI]+ ?\"?" "" dir "${dir}")
      string(REGEX REPLACE "\"$" "" dir "${dir}")
      if(NOT IS_ABSOLUTE "${dir}")
        set(dir "${directory}/${dir}")
      endif()
      list(APPEND search_dirs "${dir}")
    endforeach()
  endforeach()
endif()
list(APPEND search_dirs ${INCLUDE_DIRS})
list(REMOVE_DUPLICATES search_dirs)
if(NOT CXX)
  find_program(CXX NAMES clang++ c++ g++ REQUIRED)
endif()
message(STATUS "The layer check reads the files with ${CXX}.")

# The pass without system headers, over every file but those the build
# compiled in platform/, whose tree files its lists already give.
set(light_files "")
foreach(id ${ids})
  if(NOT (compiled_${id} AND outside_headers_${layer_${id}} STREQUAL "ALL"))
    list(APPEND light_files "${tree}/${file_${id}}")
  endif()
endforeach()
preprocess(light_output "-x;c++;-std=gnu++20;-w;-nostdinc;-nostdinc++;-I${tree}" ${light_files})
read_preprocessed(light_output)

# An empty stand-in for every header that pass named, found only when the
# machine has none of that name.
set(stand_ins "${work}/absent")
file(MAKE_DIRECTORY "${stand_ins}")
foreach(id ${ids})
  foreach(name ${names_${id}})
    if(NOT IS_ABSOLUTE "${name}" AND NOT name MATCHES "(^|/)\\.\\.(/|$)" AND NOT EXISTS "${stand_ins}/${name}")
      file(WRITE "${stand_ins}/${name}" "")
    endif()
  endforeach()
endforeach()

# The pass with the build's commands. Each file the build compiles takes its
# own, but for those of platform/ that the build's dependency lists cover:
# platform/ may name any header of the machine, and the lists give the tree
# files. Headers are read inside the files that include them; those that no
# file brought in are read on their own after.
set(extras "${work}/extras.txt")
set(extra_words "")
foreach(dir ${search_dirs} "${stand_ins}")
  string(APPEND extra_words "-idirafter\n${dir}\n")
endforeach()
file(WRITE "${extras}" "${extra_words}")
set(default_command "")
foreach(word "${CXX}" -std=gnu++20 "-I${tree}")
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND default_command " '${word}'")
endforeach()
set(prefixes "${tree}/")
get_filename_component(given_tree "${SOURCE_DIR}" ABSOLUTE)
if(NOT given_tree STREQUAL tree)
  string(APPEND prefixes "|${given_tree}/")
endif()

# Runs list_includes.sh over the files <ids>, JOBS at a time, and sets <out>
# to the files it wrote.
function(list_includes out round)
  set(index 0)
  set(chunks "")
  foreach(id ${ARGN})
    if(DEFINED command_${id})
      set(by ${id})
    elseif(DEFINED command_of_${layer_${id}})
      set(by ${command_of_${layer_${id}}})
    else()
      set(by "")
    endif()
    if(by)
      set(record "${directory_${by}}\n${source_${by}}\n${command_${by}}")
    else()
      set(record "${tree}\n\n${default_command}")
    endif()
    math(EXPR chunk "${index} % ${JOBS}")
    string(APPEND records_${chunk} "${tree}/${file_${id}}\n${record}\n")
    list(APPEND chunks ${chunk})
    math(EXPR index "${index} + 1")
  endforeach()
  list(REMOVE_DUPLICATES chunks)
  set(commands "")
  set(outputs "")
  foreach(chunk ${chunks})
    file(WRITE "${work}/records_${round}.${chunk}" "${records_${chunk}}")
    list(APPEND commands COMMAND sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/list_includes.sh" "${prefixes}"
      "${extras}" "${work}/records_${round}.${chunk}" "${work}/includes_${round}.${chunk}")
    list(APPEND outputs "${work}/includes_${round}.${chunk}")
  endforeach()
  if(commands)
    execute_process(${commands} RESULTS_VARIABLE results)
    foreach(result ${results})
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "the preprocessor runs (list_includes.sh) ended with ${results}")
      endif()
    endforeach()
  endif()
  set(${out} "${outputs}" PARENT_SCOPE)
endfunction()

# Reads what list_includes() wrote: adds the tree files each file entered to
# tree_<id> and marks each preprocessed_<id>; adds the names each file of the
# tree asked for (tree files or not, quoted or angled) to asked_<id>, with the
# directory it was read from in seen_in_<id>; sets full_read_<id> (TRUE, or
# FALSE with full_error_<id>).
macro(read_includes outputs)
  foreach(_output ${outputs})
    file(STRINGS "${_output}" _lines)
    set(_main "")
    set(_from "")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^@file (.*)")
        tree_relative(_rel "${CMAKE_MATCH_1}")
        string(MAKE_C_IDENTIFIER "${_rel}" _main)
        set(full_read_${_main} TRUE)
        set(preprocessed_${_main} TRUE)
      elseif(_line MATCHES "^@enter (.*)")
        tree_relative(_rel "${CMAKE_MATCH_1}")
        if(NOT _rel STREQUAL "" AND NOT _rel STREQUAL file_${_main})
          list(APPEND tree_${_main} "${_rel}")
          string(MAKE_C_IDENTIFIER "${_rel}" _dep)
          set(preprocessed_${_dep} TRUE)
        endif()
      elseif(_line MATCHES "^@in (.*)")
        set(_path "${CMAKE_MATCH_1}")
        tree_relative(_rel "${_path}")
        string(MAKE_C_IDENTIFIER "${_rel}" _from)
        if(_rel STREQUAL "" OR NOT DEFINED file_${_from})
          set(_from "")
        elseif(NOT DEFINED seen_in_${_from})
          get_filename_component(seen_in_${_from} "${_path}" DIRECTORY)
        endif()
      elseif(_line MATCHES "^@name (.*)")
        if(_from)
          list(APPEND asked_${_from} "${CMAKE_MATCH_1}")
        endif()
      elseif(_line STREQUAL "@failed")
        set(full_read_${_main} FALSE)
        set(full_error_${_main} "")
      elseif(_line MATCHES "^@error (.*)")
        set(full_error_${_main} "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
endmacro()

set(first_round "")
foreach(id ${ids})
  if(DEFINED command_${id} AND NOT (compiled_${id} AND outside_headers_${layer_${id}} STREQUAL "ALL"))
    list(APPEND first_round ${id})
  endif()
endforeach()
list_includes(outputs 1 ${first_round})
read_includes("${outputs}")
# Headers that no compiled file includes (the first round read neither them
# nor a file that includes them) go through a second round of their own.
set(second_round "")
foreach(id ${ids})
  if(compiled_${id} OR preprocessed_${id})
    continue()
  endif()
  list(APPEND second_round ${id})
endforeach()
list_includes(outputs 2 ${second_round})
read_includes("${outputs}")

# The names asked for that no directory of the tree holds are headers of the
# machine: added to names_<id>.
set(tree_dirs "${tree}")
foreach(dir ${search_dirs})
  tree_relative(rel "${dir}")
  if(NOT rel STREQUAL "")
    list(APPEND tree_dirs "${dir}")
  endif()
endforeach()
foreach(id ${ids})
  list(REMOVE_DUPLICATES asked_${id})
  foreach(asked ${asked_${id}})
    string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" name "${asked}")
    set(dirs ${tree_dirs})
    if(asked MATCHES "^\"")
      list(PREPEND dirs "${seen_in_${id}}")
    endif()
    set(in_tree FALSE)
    foreach(dir ${dirs})
      if(IS_ABSOLUTE "${name}")
        set(candidate "${name}")
      else()
        set(candidate "${dir}/${name}")
      endif()
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        tree_relative(rel "${candidate}")
        if(NOT rel STREQUAL "")
          set(in_tree TRUE)
        endif()
        break()
      endif()
    endforeach()
    if(NOT in_tree)
      list(APPEND names_${id} "${name}")
    endif()
  endforeach()
endforeach()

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
    if(DEFINED full_read_${id} AND NOT full_read_${id})
      list(APPEND violations "${rel_file} (${layer}) could not be preprocessed: ${full_error_${id}}")
    endif()
    continue()
  endif()
  if(NOT read_${id})
    list(APPEND violations "${rel_file} (${layer}) cannot be preprocessed without the machine's headers, so it needs some: ${error_${id}}")
  elseif(DEFINED full_read_${id} AND NOT full_read_${id})
    list(APPEND violations "${rel_file} (${layer}) could not be preprocessed: ${full_error_${id}}")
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
