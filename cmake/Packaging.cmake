# What an installation holds besides the programs and the language files (their own folders
# install those), an `uninstall` target, and the Debian package (`make deb`).
include(GNUInstallDirs)

set(TARNWICK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# Desktop integration under one reverse-DNS ID (io.github.tarnwick.tarnwick): the desktop
# entry, the AppStream component and the icon; the commands keep their names. The PNGs under data/icons were rendered once from the program's icon
# (src/gui/toolkit/images/app.svg with the skin's colours filled in) with rsvg-convert, so
# the build needs no SVG converter.
# Only with the desktop program, which they start.
if(TARNWICK_GUI)
    install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.tarnwick.tarnwick.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.tarnwick.tarnwick.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# Manual pages, compressed as Debian installs them (-n: no name or time stamp inside, so the
# same page gives the same bytes).
find_program(TARNWICK_GZIP gzip REQUIRED)
set(man_pages)
set(pages tarnwick-cli.1)
if(TARNWICK_GUI)
    list(PREPEND pages tarnwick.1)
endif()
foreach(page IN LISTS pages)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${TARNWICK_GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${page} > ${compressed}
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
        COMMENT "Compressing the manual page ${page}")
    list(APPEND man_pages ${compressed})
endforeach()
add_custom_target(tarnwick_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/completions/tarnwick-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_tarnwick-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The pages the program shows or opens when no web address is configured, the user guide
# with its translations among them (cmake/ShippedPages.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/ShippedPages.cmake)
install(FILES ${TARNWICK_SHIPPED_PAGES} DESTINATION ${TARNWICK_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${TARNWICK_DOC_DIR})

# Removes exactly the files the last `cmake --install` of this build folder wrote (its
# install_manifest.txt; set the same DESTDIR as for the install); folders stay, since others
# may share them.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
    COMMENT "Removing the installed files"
    VERBATIM)

# The Debian package. Its dependencies come from the libraries the programs link
# (dpkg-shlibdeps); what is only started or loaded at run time is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "Tarnwick developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate file finder for the desktop and the command line")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick searches chosen folders for duplicate files by name and size, by a sample of the\n"
    "content or by the whole content (MD5), and shows them in groups. Copies can be moved to\n"
    "the trash, or deleted after a ZIP backup that Tarnwick restores. Symbolic links are never\n"
    "followed. The package holds the desktop program and tarnwick-cli, a command-line front end\n"
    "that prints the groups as text, CSV or JSON.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Staged as the one component every rule belongs to, so that the package leaves
# install_manifest.txt, which `uninstall` reads, to the user's own `cmake --install`.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwick developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The WebP, TIFF and other readers of the similar-pictures mode are Qt plugins, which the
# shared-library scan cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland, qt6-translations-l10n")
include(CPack)
