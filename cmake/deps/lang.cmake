# The script engine under the fuzzer: its sources carry coverage so the
# compiler and interpreter fuzz target can steer by it.
if(RUNNER_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(rt_script PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endif()
