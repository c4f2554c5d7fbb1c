# The language benchmark compares against Lua 5.4 (Debian liblua5.4-dev).
target_include_directories(${bench_target} SYSTEM PRIVATE /usr/include/lua5.4)
target_link_libraries(${bench_target} PRIVATE lua5.4)
