# The link side of the layer order, for the libraries runner_layer() made.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# A layer library hands nothing to the layers above but its link line: every
# library it uses, outside ones included, is linked PRIVATE, so no include
# path of SDL, FreeType or the like reaches a layer above platform/.
get_property(layer_libraries GLOBAL PROPERTY runner_layer_libraries)
foreach(entry ${layer_libraries})
  string(REGEX REPLACE ".*=" "" library "${entry}")
  get_target_property(passed_on ${library} INTERFACE_LINK_LIBRARIES)
  foreach(item ${passed_on})
    if(item AND NOT item MATCHES "^\\$<LINK_ONLY:")
      message(FATAL_ERROR "${library} passes ${item} on to the layers above it: link it PRIVATE")
    endif()
  endforeach()
endforeach()

# Adds the test <name>: fails when a layer library needs a symbol that only a
# library of a layer it may not use defines (a function declared by hand and
# called, say, or a weak reference or weak default), read from the libraries
# with nm.
function(add_layer_link_test name)
  get_property(entries GLOBAL PROPERTY runner_layer_libraries)
  set(layer_args)
  foreach(entry ${entries})
    string(REGEX REPLACE "=.*" "" dir "${entry}")
    string(REGEX REPLACE ".*=" "" library "${entry}")
    if(NOT DEFINED rank_${dir})
      message(FATAL_ERROR "the layer folder ${dir}/ has no rank in cmake/layers.cmake")
    endif()
    list(APPEND layer_args "${rank_${dir}}:${dir}:$<TARGET_FILE:${library}>")
  endforeach()
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/check_links.sh ${CMAKE_NM} ${layer_args})
endfunction()
