# Configures the project with BUILD_TESTING=OFF and checks that it looks for no test tool (Qt's
# Test component, GoogleTest) and builds no test and no benchmark. Run by CTest with SOURCE_DIR,
# WORK_DIR and GENERATOR.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
                        -DBUILD_TESTING=OFF
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuration without tests failed:\n${output}")
endif()

file(STRINGS "${WORK_DIR}/CMakeCache.txt" cache)
foreach(entry IN LISTS cache)
  if(entry MATCHES "^(Qt6Test_DIR|GTest_DIR):")
    message(FATAL_ERROR "a build without tests looked for ${CMAKE_MATCH_1}")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --target help
                OUTPUT_VARIABLE targets RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT targets MATCHES "seriesgen")
  message(FATAL_ERROR "the program is not among the targets:\n${targets}")
endif()
foreach(target IN ITEMS engine_tests ui_main_window_tests series_output_bench window_output_bench)
  if(targets MATCHES "${target}")
    message(FATAL_ERROR "a build without tests has the target ${target}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
