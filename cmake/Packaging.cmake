# The Debian packages of the programs, built with CPack by `make package`: `seriesgen`, the
# window (the install rules of ui/), and `seriesgen-cli`, the command line (those of cli/), each
# with the install rules' files under /usr, the Debian changelog and copyright, and the run-time
# dependencies that dpkg-shlibdeps computes from its binary, so that the command line's needs no
# Qt.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL window cli)
set(CPACK_PACKAGE_NAME seriesgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
    "seriesgen maintainers <maintainers@users.noreply.c-seed-8f6603f6.example>")
# Each package's description begins with its own summary line; an empty common summary keeps
# CPack from putting one before them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME seriesgen)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "series of text lines from a template row\n"
    "seriesgen produces series of text lines: you lay out a row of up to eighteen\n"
    "text fragments, pick the one cell whose integer varies, give an operator, a\n"
    "step and a line count, and it appends that many lines to its output list.")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME seriesgen-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "series of text lines from a template row, on the command line\n"
    "seriesgen-cli writes the series of text lines that seriesgen makes in its\n"
    "window to standard output, byte for byte: the texts of up to eighteen cells\n"
    "joined, one cell replaced in each line by the next value of a 32-bit integer\n"
    "series. For scripts, pipes and build jobs, where no window can be opened.")
foreach(component WINDOW CLI)
  string(JOIN "" CPACK_DEBIAN_${component}_DESCRIPTION ${CPACK_DEBIAN_${component}_DESCRIPTION})
endforeach()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X platform the window runs on comes with libqt6gui6, which dpkg-shlibdeps finds in the
# binary (qt6-qpa-plugins holds only the VNC platform). Recommended, since the binary does not
# link them: the Wayland platform, taken in a Wayland session without an X server, a font with
# the CJK glyphs of the captions, and the toolkit's own translations.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS
    "qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS seriesgen-cli)

# Debian's documentation of every package: the changelog compressed without a time stamp, so that
# the package is the same from one build to the next.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
execute_process(COMMAND gzip -9 -n -c ${changelog}
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/seriesgen COMPONENT window)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/seriesgen-cli COMPONENT cli)

include(CPack)
