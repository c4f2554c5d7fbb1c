# The packer, and the demo game: the description folder tools/demo built
# with build_game behind the runner.
add_executable(pack_game ${CMAKE_CURRENT_SOURCE_DIR}/pack_game.cpp)
target_link_libraries(pack_game PRIVATE test_support rt_engine)

# The packed game is the file tools/demo_game. Ninja already gives a target
# declared in this folder the path tools/<name>, so the target is declared in
# the top folder instead, where its alias is plain "demo_game".
function(runner_add_demo_game_target)
  set(demo_dir ${CMAKE_SOURCE_DIR}/tools/demo)
  set(demo_game ${CMAKE_BINARY_DIR}/tools/demo_game)
  file(GLOB demo_files CONFIGURE_DEPENDS ${demo_dir}/*)
  add_custom_command(
    OUTPUT ${demo_game}
    COMMAND build_game --runner $<TARGET_FILE:runner> ${demo_dir} ${demo_game}
    DEPENDS build_game runner ${demo_files}
    COMMENT "Building the demo game")
  add_custom_target(demo_game DEPENDS ${demo_game})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL runner_add_demo_game_target)
