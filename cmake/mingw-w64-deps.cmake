# Answers the project's find_package calls for a MinGW-w64 build from what
# Debian ships for the host: GoogleTest's sources (/usr/src/googletest),
# built here with the cross compiler, and nlohmann-json's headers, which need
# no building. Included by mingw-w64-x86_64.cmake.
set(OPENFRAME_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build with the cross compiler")
set(OPENFRAME_JSON_HEADERS /usr/include/nlohmann
    CACHE PATH "nlohmann-json's header directory")

macro(openframe_mingw_find_package method package)
    if("${package}" STREQUAL "GTest")
        if(NOT TARGET GTest::gtest_main)
            set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
            set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
            # SYSTEM: the tests' strict warnings are not GoogleTest's.
            add_subdirectory(${OPENFRAME_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                EXCLUDE_FROM_ALL SYSTEM)
        endif()
        set(GTest_FOUND TRUE)
    elseif("${package}" STREQUAL "nlohmann_json")
        if(NOT TARGET nlohmann_json::nlohmann_json)
            # A directory holding nlohmann/ alone: /usr/include itself would
            # put the host's C library ahead of the cross compiler's.
            set(openframe_json_root ${CMAKE_BINARY_DIR}/nlohmann-json/include)
            file(MAKE_DIRECTORY ${openframe_json_root})
            file(CREATE_LINK ${OPENFRAME_JSON_HEADERS} ${openframe_json_root}/nlohmann SYMBOLIC)
            add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
            set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                INTERFACE_INCLUDE_DIRECTORIES ${openframe_json_root})
        endif()
        set(nlohmann_json_FOUND TRUE)
    else()
        # Anything else (Google Benchmark) is looked for as usual, in the
        # cross compiler's root.
        find_package(${package} ${ARGN} BYPASS_PROVIDER)
    endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER openframe_mingw_find_package
    SUPPORTED_METHODS FIND_PACKAGE)
