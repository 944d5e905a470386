# The language files live in languages/ of the source tree. A program looks for them in a
# "Languages" folder beside itself first, so every program and test that shows texts gets a
# copy there in the build tree; an installation puts them in share/tarnwick/Languages.
include(GNUInstallDirs)
set(TARNWICK_LANGUAGE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tarnwick_copy_languages target)
    file(GLOB language_files CONFIGURE_DEPENDS ${TARNWICK_LANGUAGE_SOURCE_DIR}/*.ini)
    get_target_property(program_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT program_dir)
        get_target_property(program_dir ${target} BINARY_DIR)
    endif()
    add_custom_target(${target}_languages
        COMMAND ${CMAKE_COMMAND} -E make_directory ${program_dir}/Languages
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${language_files} ${program_dir}/Languages
        COMMENT "Copying language files beside ${target}"
        VERBATIM)
    add_dependencies(${target} ${target}_languages)

    get_property(installed GLOBAL PROPERTY TARNWICK_LANGUAGES_INSTALLED)
    if(NOT installed)
        set_property(GLOBAL PROPERTY TARNWICK_LANGUAGES_INSTALLED TRUE)
        install(FILES ${language_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick/Languages)
    endif()
endfunction()
