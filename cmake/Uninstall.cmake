# cmake -DMANIFEST=<build>/install_manifest.txt -P Uninstall.cmake
# Removes each file the manifest lists. The manifest holds paths without DESTDIR, so an
# installation staged with DESTDIR is removed with the same DESTDIR. A link listed there is
# removed itself, never what it points to.
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (run the install first)")
endif()
file(STRINGS "${MANIFEST}" installed_files)
foreach(listed IN LISTS installed_files)
    set(installed "$ENV{DESTDIR}${listed}")
    if(IS_SYMLINK "${installed}" OR EXISTS "${installed}")
        if(IS_DIRECTORY "${installed}" AND NOT IS_SYMLINK "${installed}")
            message(WARNING "Left in place, now a folder: ${installed}")
            continue()
        endif()
        message(STATUS "Removing ${installed}")
        file(REMOVE "${installed}")
    endif()
endforeach()
