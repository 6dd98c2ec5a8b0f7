# The application's version comes from project(); the build number is the commit count unless given.
set(TAVREN_BUILD_NUMBER "" CACHE STRING "Build number shown beside the version (empty: commit count)")
set(_tavren_build_number "${TAVREN_BUILD_NUMBER}")
if(_tavren_build_number STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
            OUTPUT_VARIABLE _tavren_build_number
            OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET)
    endif()
endif()
set(TAVREN_VERSION_STRING "${PROJECT_VERSION}")
set(TAVREN_BUILD_STRING "${_tavren_build_number}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/TavrenVersion.h.in"
    "${CMAKE_BINARY_DIR}/generated/TavrenVersion.h" @ONLY)
