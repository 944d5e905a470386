# SPDX-License-Identifier: GPL-3.0-or-later
# The pages the program opens when no web address is configured: the user guide, the privacy
# statement, the uninstall notes and the licence. A program looks for them in a "doc" folder
# beside itself first (build tree, portable copy), then in share/doc/tarnwick of its prefix,
# where cmake/Packaging.cmake installs them.
# Translations of the guide are named user-guide.<locale>.md (user-guide.de.md,
# user-guide.pt_BR.md); the help window shows the one of the program's language.
file(GLOB TARNWICK_GUIDE_TRANSLATIONS ${CMAKE_CURRENT_LIST_DIR}/../docs/user-guide.*.md)
set(TARNWICK_SHIPPED_PAGES
    ${CMAKE_CURRENT_LIST_DIR}/../docs/user-guide.md
    ${TARNWICK_GUIDE_TRANSLATIONS}
    ${CMAKE_CURRENT_LIST_DIR}/../docs/privacy.md
    ${CMAKE_CURRENT_LIST_DIR}/../docs/uninstall.md
    ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)

function(tarnwick_copy_pages target)
    get_target_property(program_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT program_dir)
        get_target_property(program_dir ${target} BINARY_DIR)
    endif()
    add_custom_target(${target}_pages
        COMMAND ${CMAKE_COMMAND} -E make_directory ${program_dir}/doc
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TARNWICK_SHIPPED_PAGES} ${program_dir}/doc
        COMMENT "Copying the shipped pages beside ${target}"
        VERBATIM)
    add_dependencies(${target} ${target}_pages)
endfunction()
