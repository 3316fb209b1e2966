# How window tests are registered, wherever they sit beside what they test: real widgets under
# the offscreen platform, and the same programs on the xcb platform under a private X server with
# a window manager, where the platform itself takes part (primary selection, window manager
# hints, keys as the X server sends them). The X server is started once before the first xcb
# test and stopped after the last, by CTest itself through the fixture x11_server
# (ui/tests/CMakeLists.txt).
set(UI_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(X11_SESSION ${UI_TESTS_DIR}/x11_session.sh)
set(X11_SESSION_DIR ${CMAKE_BINARY_DIR}/ui/tests/x11-session)

# add_x11_test(<name> COMMAND <program> [<argument>...] [ENVIRONMENT <variable=value>...])
# Runs the command on the xcb platform under the test X server. The tests on that server run one
# at a time, since they share its focus and its window manager.
function(add_x11_test name)
  cmake_parse_arguments(PARSE_ARGV 1 X11 "" "" "COMMAND;ENVIRONMENT")
  add_test(NAME ${name} COMMAND bash ${X11_SESSION} run ${X11_SESSION_DIR} ${X11_COMMAND})
  # Under the sanitizers, what the system's X11 libraries keep is theirs, not a leak of ours.
  set_tests_properties(${name} PROPERTIES LABELS "ui;x11" FIXTURES_REQUIRED x11_server
                                          RESOURCE_LOCK x11_display
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${UI_TESTS_DIR}/x11_leaks.supp;${X11_ENVIRONMENT}")
endfunction()

# add_ui_test(<name> <source> [XCB | XCB_ONLY] [LINK <target>...] [ENVIRONMENT <variable=value>...])
# Builds one test program, linked with the LINK targets (the windows, `ui`, when none is given),
# and runs it offscreen as <name>; with XCB also on the test X server as <name>_xcb, with
# XCB_ONLY there alone.
function(add_ui_test name source)
  cmake_parse_arguments(PARSE_ARGV 2 UI "XCB;XCB_ONLY" "" "LINK;ENVIRONMENT")
  if(NOT UI_LINK)
    set(UI_LINK ui)
  endif()
  add_executable(${name} ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${UI_LINK} Qt6::Test)
  if(NOT UI_XCB_ONLY)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ui
                                            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${UI_ENVIRONMENT}")
  endif()
  if(UI_XCB OR UI_XCB_ONLY)
    add_x11_test(${name}_xcb COMMAND $<TARGET_FILE:${name}> ENVIRONMENT ${UI_ENVIRONMENT})
  endif()
endfunction()
