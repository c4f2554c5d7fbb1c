# The soak runs packed games behind the runner as child processes, and takes
# a free loopback port the way the tests do.
target_sources(${bench_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fixtures/free_port.cpp)
target_compile_definitions(${bench_target} PRIVATE RUNNER_EXE="$<TARGET_FILE:runner>")
add_dependencies(${bench_target} runner)
