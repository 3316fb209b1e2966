# Builds the Debian package with CPack from the built tree and checks what a user installs: its
# file list, its metadata, dependencies computed from the binary, a valid desktop entry and
# AppStream metadata, and no error from lintian. Run by CTest with BUILD_DIR and WORK_DIR.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run(cpack -G DEB -B "${WORK_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake")
file(GLOB packages "${WORK_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${packages}")
endif()
set(package "${packages}")

# The files, and only they.
run(dpkg-deb --fsys-tarfile "${package}")
run(sh -c "dpkg-deb --fsys-tarfile '${package}' | tar -t | grep -v '/$' | sort")
string(REPLACE "\n" ";" files "${output}")
list(REMOVE_ITEM files "")
set(expected
    ./usr/bin/seriesgen
    ./usr/share/applications/seriesgen.desktop
    ./usr/share/doc/seriesgen/changelog.gz
    ./usr/share/doc/seriesgen/copyright
    ./usr/share/icons/hicolor/128x128/apps/seriesgen.png
    ./usr/share/icons/hicolor/16x16/apps/seriesgen.png
    ./usr/share/icons/hicolor/24x24/apps/seriesgen.png
    ./usr/share/icons/hicolor/256x256/apps/seriesgen.png
    ./usr/share/icons/hicolor/32x32/apps/seriesgen.png
    ./usr/share/icons/hicolor/48x48/apps/seriesgen.png
    ./usr/share/icons/hicolor/64x64/apps/seriesgen.png
    ./usr/share/icons/hicolor/scalable/apps/seriesgen.svg
    ./usr/share/metainfo/org.seriesgen.seriesgen.metainfo.xml)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the package holds:\n${files}\ninstead of:\n${expected}")
endif()

# The metadata: name, version, architecture, and dependencies that dpkg-shlibdeps found in the
# binary (a hand-kept list would not name the C++ run time), the X platform's libqt6gui6 among
# them, and the Wayland platform recommended.
run(dpkg --print-architecture)
string(STRIP "${output}" architecture)
foreach(field IN ITEMS Package Version Architecture Maintainer Section Depends Recommends)
  run(dpkg-deb --field "${package}" ${field})
  string(STRIP "${output}" ${field})
endforeach()
foreach(check IN ITEMS "Package;seriesgen" "Version;1.0.0" "Architecture;${architecture}"
                       "Section;utils")
  list(GET check 0 field)
  list(GET check 1 value)
  if(NOT "${${field}}" STREQUAL "${value}")
    message(FATAL_ERROR "${field} is '${${field}}', not '${value}'")
  endif()
endforeach()
if(NOT Maintainer MATCHES "<.+@.+>$")
  message(FATAL_ERROR "Maintainer has no address: ${Maintainer}")
endif()
foreach(dependency IN ITEMS "libc6 \\(>= " "libstdc\\+\\+6 \\(>= " "libqt6core6 \\(>= "
                            "libqt6widgets6 \\(>= " "libqt6gui6 \\(>= ")
  if(NOT Depends MATCHES "(^|, )${dependency}")
    message(FATAL_ERROR "Depends lacks ${dependency}: ${Depends}")
  endif()
endforeach()
if(Depends MATCHES "qt6-qpa-plugins")
  message(FATAL_ERROR "Depends names qt6-qpa-plugins, which holds only the VNC platform: ${Depends}")
endif()
if(NOT Recommends MATCHES "fonts-wqy-microhei")
  message(FATAL_ERROR "Recommends lacks the CJK font: ${Recommends}")
endif()
if(NOT Recommends MATCHES "(^|, )qt6-wayland(,|$)")
  message(FATAL_ERROR "Recommends lacks the Wayland platform: ${Recommends}")
endif()

# The desktop entry and the AppStream metadata as installed.
set(root "${WORK_DIR}/root")
run(dpkg-deb --extract "${package}" "${root}")
run(desktop-file-validate "${root}/usr/share/applications/seriesgen.desktop")
file(READ "${root}/usr/share/applications/seriesgen.desktop" entry)
string(FIND "${entry}" "\nName[zh_TW]=數列產生器\n" chineseName)
if(chineseName EQUAL -1)
  message(FATAL_ERROR "the desktop entry has no Chinese name:\n${entry}")
endif()
run(appstreamcli validate --no-net
    "${root}/usr/share/metainfo/org.seriesgen.seriesgen.metainfo.xml")
# The scalable icon is an SVG that renders, at the size of the largest drawn one.
run(rsvg-convert --width 256 --height 256 --format png
    --output "${WORK_DIR}/scalable-icon.png" "${root}/usr/share/icons/hicolor/scalable/apps/seriesgen.svg")
run(file --brief "${root}/usr/bin/seriesgen")
if(NOT output MATCHES "ELF.*stripped" OR output MATCHES "not stripped")
  message(FATAL_ERROR "the program is not a stripped binary: ${output}")
endif()

run(lintian --fail-on error --tag-display-limit 0 "${package}")
message(STATUS "lintian:\n${output}")
