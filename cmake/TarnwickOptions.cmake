# Guard rails shared by every target of the project.
add_library(tarnwick_options INTERFACE)
target_compile_options(tarnwick_options INTERFACE -Wall -Wextra -Wshadow)
target_compile_definitions(tarnwick_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    TARNWICK_VERSION="${PROJECT_VERSION}")
target_include_directories(tarnwick_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(TARNWICK_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(TARNWICK_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT TARNWICK_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TARNWICK_SANITIZE must be address, thread or empty")
endif()
