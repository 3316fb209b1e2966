# The code stands in layers, each a folder and a target that links only the layers below it: the
# engine (the standard library alone), the command-line program on it, and the windows' layers.
# seriesgen_layer() has the build itself refuse an include that points up or sideways: every
# `#include "..."` or `#include <...>` of a project header in the folder's own sources must name a
# header of the folder itself or of one of the folders it may use.
#
# seriesgen_layer(<target> MAY_USE <folder>...)
#   <target> is built from the sources of the current folder (not its subfolders); <folder>s are
#   written from the project root, as includes are (engine, ui/guard, ...).
function(seriesgen_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "MAY_USE")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DFOLDER=${folder}"
            "-DMAY_USE=${LAYER_MAY_USE}" "-DSOURCES=${sources}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${target}_layer_check DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer_check)
endfunction()
