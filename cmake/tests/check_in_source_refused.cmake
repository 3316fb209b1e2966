# Configures a copy of the top-level CMakeLists.txt in its own folder, as `cmake .` in a checkout
# does, and checks that it is refused before any compiler check: CMake saves nothing but its cache.
# Run by CTest with SOURCE_DIR and WORK_DIR.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/CMakeLists.txt" DESTINATION "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" . WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "an in-source configuration was accepted:\n${output}")
endif()
if(NOT output MATCHES "Build outside the source tree")
  message(FATAL_ERROR "refused for another reason:\n${output}")
endif()

file(GLOB_RECURSE left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list(REMOVE_ITEM left CMakeLists.txt CMakeCache.txt CMakeFiles/cmake.check_cache)
if(left)
  message(FATAL_ERROR "the refused configuration wrote into the tree: ${left}")
endif()
