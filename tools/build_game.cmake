# build_game: makes a packed game from a description folder (game.json and
# the files it names). The runner it packs behind defaults to the one this
# build makes.
find_package(nlohmann_json 3 REQUIRED)
file(GLOB build_game_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/build_game/*.cpp)
add_executable(build_game ${build_game_srcs})
target_link_libraries(build_game PRIVATE tool_common test_support rt_engine nlohmann_json::nlohmann_json)
target_compile_definitions(build_game PRIVATE BUILD_GAME_RUNNER="$<TARGET_FILE:runner>")
