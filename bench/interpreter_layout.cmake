# Runs the code runner as a child process: it must be built first.
add_dependencies(${bench_target} run_code)
target_compile_definitions(${bench_target} PRIVATE RUN_CODE_EXE="$<TARGET_FILE:run_code>")
