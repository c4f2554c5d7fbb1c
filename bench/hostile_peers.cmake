# The hostile peers are the session tests' own attackers.
target_sources(${bench_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fixtures/hostile_peer.cpp)
