# Installs the build into a fresh temporary prefix and checks that the program, its desktop
# entry and its icon land where a desktop finds them. Run by CTest with BUILD_DIR and PREFIX.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(program "${PREFIX}/bin/seriesgen")
set(entry "${PREFIX}/share/applications/seriesgen.desktop")
set(icon "${PREFIX}/share/icons/hicolor/32x32/apps/seriesgen.png")
foreach(path IN ITEMS "${program}" "${entry}" "${icon}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND test -x "${program}" RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
  message(FATAL_ERROR "not executable: ${program}")
endif()

file(STRINGS "${entry}" lines)
foreach(wanted IN ITEMS "Type=Application" "Name=seriesgen" "Exec=seriesgen" "Icon=seriesgen"
                        "Categories=Utility;")
  if(NOT wanted IN_LIST lines)
    message(FATAL_ERROR "${entry} lacks the line ${wanted}")
  endif()
endforeach()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${entry}" RESULT_VARIABLE valid)
  if(NOT valid EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejects ${entry}")
  endif()
endif()

# A 32 by 32 PNG: the signature, then the width and height of its header chunk.
file(READ "${icon}" header LIMIT 24 HEX)
if(NOT header MATCHES "^89504e470d0a1a0a0000000d49484452(0000002000000020)$")
  message(FATAL_ERROR "${icon} is not a 32 by 32 PNG: ${header}")
endif()
message(STATUS "installed into ${PREFIX}")
