# build_game: makes a packed game from a description folder (game.json and
# the files it names). The runner it packs behind defaults to the one this
# build makes.
find_package(nlohmann_json 3 REQUIRED)
# The description's readers are a library of their own, so a test can read a
# description in process and check the README's field reference against them.
file(GLOB build_game_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/build_game/*.cpp)
list(REMOVE_ITEM build_game_srcs ${CMAKE_CURRENT_SOURCE_DIR}/build_game/main.cpp)
add_library(build_game_readers STATIC ${build_game_srcs})
target_link_libraries(build_game_readers PUBLIC tool_common test_support rt_engine nlohmann_json::nlohmann_json)
add_executable(build_game ${CMAKE_CURRENT_SOURCE_DIR}/build_game/main.cpp)
target_link_libraries(build_game PRIVATE build_game_readers)
target_compile_definitions(build_game PRIVATE BUILD_GAME_RUNNER="$<TARGET_FILE:runner>")
