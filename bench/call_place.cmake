# The same benchmark built with an interpreter that records no call place
# (bench/variants/), for bench_call_place to run beside itself.
add_executable(bench_call_place_off ${CMAKE_CURRENT_SOURCE_DIR}/call_place.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/variants/interpreter_without_call_place.cpp)
target_link_libraries(bench_call_place_off PRIVATE test_support rt_engine)
target_compile_definitions(bench_call_place_off PRIVATE CALL_PLACE_OFF)
target_compile_definitions(bench_call_place PRIVATE CALL_PLACE_OFF_EXE="$<TARGET_FILE:bench_call_place_off>")
add_dependencies(bench_call_place bench_call_place_off)
