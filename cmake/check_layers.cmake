# Fails when a source file includes a header of a layer above its own.
# Run as a test: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# The layers, lowest first. Layers of one rank (graphics and sound; script
# and windows) may not include each other either: each is reached from above
# only.
set(layer_names base platform ui graphics sound script windows core functions debugger runner)
set(rank_base 0)
set(rank_platform 1)
set(rank_ui 2)
set(rank_graphics 3)
set(rank_sound 3)
set(rank_script 4)
set(rank_windows 4)
set(rank_core 5)
set(rank_functions 6)
set(rank_debugger 7)
set(rank_runner 8)

set(violations "")
foreach(layer ${layer_names})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT DEFINED rank_${target} OR target STREQUAL layer)
        continue()
      endif()
      if(NOT rank_${target} LESS rank_${layer})
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
        string(STRIP "${line}" line)
        list(APPEND violations "${rel} (${layer}) includes a header of ${target}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Outside libraries of the machine are reached through platform/ only.
set(platform_only "SDL|GL/|EGL/|ft2build|freetype|fontconfig|fluidsynth|libav|ffi\\.h|enet/|sys/|unistd|dlfcn|netinet|arpa/|ifaddrs|spawn\\.h|jpeglib|gif_lib|stb_")
# The toolkit still paints and takes its events through SDL itself.
foreach(layer ${layer_names})
  if(layer STREQUAL platform OR layer STREQUAL ui)
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+<(${platform_only})")
    foreach(line ${includes})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
      string(STRIP "${line}" line)
      list(APPEND violations "${rel} (${layer}) includes a system header that only platform/ may use: ${line}")
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listing "${violations}")
  message(FATAL_ERROR "${count} include(s) against the layer order "
    "base < platform < ui < graphics, sound < script, windows < core < functions < debugger < runner:\n  ${listing}")
endif()
message(STATUS "Every include follows the layer order.")
