# The Debian package of the program, built with CPack by `make package`: the install rules' files
# under /usr, the Debian changelog and copyright, and the run-time dependencies that
# dpkg-shlibdeps computes from the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME seriesgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
    "seriesgen maintainers <maintainers@users.noreply.c-seed-8f6603f6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "series of text lines from a template row")
set(CPACK_PACKAGE_DESCRIPTION
    "seriesgen produces series of text lines: you lay out a row of up to eighteen\n"
    "text fragments, pick the one cell whose integer varies, give an operator, a\n"
    "step and a line count, and it appends that many lines to its output list.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X platform the program runs on comes with libqt6gui6, which dpkg-shlibdeps finds in the
# binary (qt6-qpa-plugins holds only the VNC platform). Recommended, since the binary does not
# link them: the Wayland platform, taken in a Wayland session without an X server, a font with
# the CJK glyphs of the captions, and the toolkit's own translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")

# Debian's documentation of every package: the changelog compressed without a time stamp, so that
# the package is the same from one build to the next.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
execute_process(COMMAND gzip -9 -n -c ${changelog}
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/seriesgen)

include(CPack)
