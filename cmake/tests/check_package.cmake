# Builds the Debian packages with CPack from the built tree and checks what a user installs: the
# window's package `seriesgen` and the command line's `seriesgen-cli`, each with its file list,
# its metadata, dependencies computed from its binary (none on Qt for the command line), its
# manual page, and neither an error nor a warning from lintian; the window's desktop entry and
# AppStream metadata are valid. Run by CTest with BUILD_DIR and WORK_DIR.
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
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected two packages, found: ${packages}")
endif()
run(dpkg --print-architecture)
string(STRIP "${output}" architecture)

# Checks the package NAME: the files it holds (FILES, and only they), the dependencies it must
# name (DEPENDS, as patterns) and those it must not (WITHOUT).
function(check_package name)
  cmake_parse_arguments(PARSE_ARGV 1 expect "" "" "FILES;DEPENDS;WITHOUT")
  set(package "${WORK_DIR}/${name}_1.0.0_${architecture}.deb")
  if(NOT EXISTS "${package}")
    message(FATAL_ERROR "no package ${package}")
  endif()

  run(sh -c "dpkg-deb --fsys-tarfile '${package}' | tar -t | grep -v '/$' | sort")
  string(REPLACE "\n" ";" files "${output}")
  list(REMOVE_ITEM files "")
  list(SORT expect_FILES)
  if(NOT files STREQUAL expect_FILES)
    message(FATAL_ERROR "${name} holds:\n${files}\ninstead of:\n${expect_FILES}")
  endif()

  # Name, version, architecture, and dependencies that dpkg-shlibdeps found in the binary (a
  # hand-kept list would not name the C++ run time).
  foreach(field IN ITEMS Package Version Architecture Maintainer Section Depends)
    run(dpkg-deb --field "${package}" ${field})
    string(STRIP "${output}" ${field})
  endforeach()
  foreach(check IN ITEMS "Package;${name}" "Version;1.0.0" "Architecture;${architecture}"
                         "Section;utils")
    list(GET check 0 field)
    list(GET check 1 value)
    if(NOT "${${field}}" STREQUAL "${value}")
      message(FATAL_ERROR "${name}: ${field} is '${${field}}', not '${value}'")
    endif()
  endforeach()
  if(NOT Maintainer MATCHES "<.+@.+>$")
    message(FATAL_ERROR "${name}: Maintainer has no address: ${Maintainer}")
  endif()
  foreach(dependency IN LISTS expect_DEPENDS)
    if(NOT Depends MATCHES "(^|, )${dependency}")
      message(FATAL_ERROR "${name}: Depends lacks ${dependency}: ${Depends}")
    endif()
  endforeach()
  foreach(dependency IN LISTS expect_WITHOUT)
    if(Depends MATCHES "${dependency}")
      message(FATAL_ERROR "${name}: Depends names ${dependency}: ${Depends}")
    endif()
  endforeach()

  set(root "${WORK_DIR}/${name}-root")
  run(dpkg-deb --extract "${package}" "${root}")
  run(file --brief "${root}/usr/bin/${name}")
  if(NOT output MATCHES "ELF.*stripped" OR output MATCHES "not stripped")
    message(FATAL_ERROR "${name} is not a stripped binary: ${output}")
  endif()
  # The manual page reads without a warning of man's own.
  run(man --warnings -E UTF-8 -l "${root}/usr/share/man/man1/${name}.1.gz")
  if(NOT output MATCHES "NAME" OR NOT output MATCHES "${name}")
    message(FATAL_ERROR "${name}: the manual page shows:\n${output}")
  endif()

  run(lintian --fail-on error,warning --tag-display-limit 0 "${package}")
  message(STATUS "lintian, ${name}:\n${output}")
  set(root "${root}" PARENT_SCOPE)
endfunction()

set(runtime "libc6 \\(>= " "libstdc\\+\\+6 \\(>= ")
check_package(seriesgen
  FILES
    ./usr/bin/seriesgen
    ./usr/libexec/seriesgen/seriesgen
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
    ./usr/share/man/man1/seriesgen.1.gz
    ./usr/share/metainfo/org.seriesgen.seriesgen.metainfo.xml
  # The X platform comes with libqt6gui6; qt6-qpa-plugins holds only the VNC platform.
  DEPENDS ${runtime} "libqt6core6 \\(>= " "libqt6widgets6 \\(>= " "libqt6gui6 \\(>= "
  WITHOUT "qt6-qpa-plugins")

# What the window recommends (the Wayland platform among it), its desktop entry and its
# AppStream metadata as installed.
run(dpkg-deb --field "${WORK_DIR}/seriesgen_1.0.0_${architecture}.deb" Recommends)
if(NOT output MATCHES "fonts-wqy-microhei")
  message(FATAL_ERROR "Recommends lacks the CJK font: ${output}")
endif()
if(NOT output MATCHES "(^|, )qt6-wayland(,|$)")
  message(FATAL_ERROR "Recommends lacks the Wayland platform: ${output}")
endif()
run(desktop-file-validate "${root}/usr/share/applications/seriesgen.desktop")
file(READ "${root}/usr/share/applications/seriesgen.desktop" entry)
string(FIND "${entry}" "\nName[zh_TW]=數列產生器\n" chineseName)
if(chineseName EQUAL -1)
  message(FATAL_ERROR "the desktop entry has no Chinese name:\n${entry}")
endif()
run(appstreamcli validate --no-net
    "${root}/usr/share/metainfo/org.seriesgen.seriesgen.metainfo.xml")
# The scalable icon is an SVG that renders, at the size of the largest drawn one.
run(rsvg-convert --width 256 --height 256 --format png --output "${WORK_DIR}/scalable-icon.png"
    "${root}/usr/share/icons/hicolor/scalable/apps/seriesgen.svg")

check_package(seriesgen-cli
  FILES
    ./usr/bin/seriesgen-cli
    ./usr/share/bash-completion/completions/seriesgen-cli
    ./usr/share/doc/seriesgen-cli/changelog.gz
    ./usr/share/doc/seriesgen-cli/copyright
    ./usr/share/fish/vendor_completions.d/seriesgen-cli.fish
    ./usr/share/man/man1/seriesgen-cli.1.gz
    ./usr/share/zsh/vendor-completions/_seriesgen-cli
  DEPENDS ${runtime}
  WITHOUT "qt" "libxcb")
