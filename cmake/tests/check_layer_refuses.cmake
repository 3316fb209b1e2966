# The layer check (cmake/check_layer.cmake) on a small tree of its own under WORK_DIR: each case
# is a folder, the folders it may use and the includes of one source; the check must refuse it,
# naming the source and the include, and leave its stamp alone, or pass it and touch the stamp.
#   cmake -DCHECK=<check_layer.cmake> -DWORK_DIR=<dir> -P check_layer_refuses.cmake
cmake_minimum_required(VERSION 3.25)
set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(header IN ITEMS engine/fields.h cli/invocation.h ui/guard/function_ref.h
                        ui/output_list/store/text_store.h)
  file(WRITE ${root}/${header} "#pragma once\n")
endforeach()

set(failures "")
# check(<refused|passed> <folder> "<may use>" <include line>...)
function(check expected folder may_use)
  string(REPLACE ";" "\n" text "${ARGN}")
  set(source ${root}/${folder}/case.cpp)
  set(stamp ${WORK_DIR}/case.layer)
  file(WRITE ${source} "// a case of the layer check\n${text}\n")
  file(REMOVE ${stamp})
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DFOLDER=${folder} "-DMAY_USE=${may_use}"
                          -DSOURCES=${source} -DSTAMP=${stamp} -P ${CHECK}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  set(case "${folder} (may use: ${may_use}) with ${ARGN}")
  if(expected STREQUAL refused)
    list(GET ARGN 0 bad)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" bad "${bad}")
    if(status EQUAL 0 OR EXISTS ${stamp})
      string(APPEND failures "\n  ${case}: passed, not refused")
    elseif(NOT errors MATCHES "${folder}/case.cpp includes ${bad}")
      string(APPEND failures "\n  ${case}: refused without naming ${bad}:\n${errors}")
    endif()
  elseif(NOT status EQUAL 0 OR NOT EXISTS ${stamp})
    string(APPEND failures "\n  ${case}: refused:\n${errors}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A project header by angle brackets counts as one in quotes.
check(refused engine "" "#include <ui/guard/function_ref.h>")
check(refused ui/output_list/store engine "#include <ui/guard/function_ref.h>")
check(refused cli engine "#  include  <ui/output_list/store/text_store.h>" "#include <vector>")
check(refused engine "" "#include \"ui/output_list/store/text_store.h\"")
check(refused engine "" "#include \"cli/invocation.h\"")
check(refused ui/output_list/store engine "#include \"../guard/function_ref.h\"")
# The engine stands on the standard and system libraries, the command line on the engine.
check(passed engine "" "#include <vector>" "#include \"engine/fields.h\""
      "#include <engine/fields.h>")
check(passed cli engine "#include <getopt.h>" "#include \"engine/fields.h\""
      "#include <cli/invocation.h>")
check(passed ui/output_list/store engine "#include \"engine/fields.h\"" "#include \"case.moc\""
      "#include <QtCore/QString>")

if(failures)
  message(FATAL_ERROR "The layer check went wrong:${failures}")
endif()
message(STATUS "The layer check refused every include out of its layer and passed the others")
