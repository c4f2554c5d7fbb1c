# run_code: runs a piece of the game's language once and prints its value or
# its first error (a development and test tool).
add_executable(run_code
  ${CMAKE_CURRENT_SOURCE_DIR}/run_code/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/run_code/code_runner.cpp)
target_link_libraries(run_code PRIVATE tool_common test_support rt_engine)
