# The slow reader takes its session port the way the session tests do.
target_sources(${bench_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fixtures/free_port.cpp)
