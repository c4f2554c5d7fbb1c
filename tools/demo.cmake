# The demo game builder, the packer, and the packed demo game itself.
add_executable(make_demo ${CMAKE_CURRENT_SOURCE_DIR}/make_demo.cpp)
target_link_libraries(make_demo PRIVATE test_support rt_engine)
add_executable(pack_game ${CMAKE_CURRENT_SOURCE_DIR}/pack_game.cpp)
target_link_libraries(pack_game PRIVATE test_support rt_engine)

# The packed game is the file tools/demo_game. Ninja already gives a target
# declared in this folder the path tools/<name>, so the target is declared in
# the top folder instead, where its alias is plain "demo_game".
function(runner_add_demo_game_target)
  set(demo_data ${CMAKE_BINARY_DIR}/tools/demo_game.dat)
  set(demo_game ${CMAKE_BINARY_DIR}/tools/demo_game)
  add_custom_command(
    OUTPUT ${demo_game}
    COMMAND make_demo ${demo_data}
    COMMAND pack_game $<TARGET_FILE:runner> ${demo_data} ${demo_game}
    DEPENDS make_demo pack_game runner
    COMMENT "Packing the demo game")
  add_custom_target(demo_game DEPENDS ${demo_game})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL runner_add_demo_game_target)
