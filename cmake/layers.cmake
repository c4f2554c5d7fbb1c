# The engine's layers, lowest first, each a folder and a static library.
# A layer may use only layers of a lower rank. Layers of one rank are peers
# (graphics and sound; the language and the player's windows; the game and
# the data structures; the planners, the sessions and the highscores): each
# is reached from above only. A folder that does not exist yet is simply
# empty.
set(layer_names base platform ui graphics sound script windows core structures planning multiplayer highscores
    functions debugger runner)
set(rank_base 0)
set(rank_platform 1)
set(rank_ui 2)
set(rank_graphics 3)
set(rank_sound 3)
set(rank_script 4)
set(rank_windows 4)
set(rank_core 5)
set(rank_structures 5)
set(rank_planning 6)
set(rank_multiplayer 6)
set(rank_highscores 6)
set(rank_functions 7)
set(rank_debugger 8)
set(rank_runner 9)

# Pairs "user>used" that the ranks would allow but that may still not meet:
# the language engine builds no window and draws nothing; the data
# structures hold values only and show, draw or sound nothing.
set(layer_never "script>ui" "script>graphics"
    "structures>ui" "structures>graphics" "structures>sound" "structures>windows")

# Headers of the machine that are not the C or C++ standard library (SDL,
# OpenGL, POSIX, the outside libraries) are included by platform/ only;
# base/ is built on zlib as well.
set(outside_headers_base zlib.h)
set(outside_headers_platform ALL)
