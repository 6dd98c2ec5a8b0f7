# With Ninja, CMake's moc step does not rerun when a re-glob adds a header to a target: the new class then
# links without its meta-object code.  The moc step's own stamp depends only on the headers it saw last time
# (its depfile) and, order-only, on AUTOGEN_TARGET_DEPENDS, so neither notices a new file.  We keep the
# target's file list beside the build and, whenever a configure run finds it changed, remove the stamp so
# that the next build reruns moc over the whole list.
function(tavren_rerun_moc_on_new_files target)
    get_target_property(sources ${target} SOURCES)
    list(SORT sources)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.txt")
    string(REPLACE ";" "\n" content "${sources}")
    set(content "${content}\n")
    set(previous "")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" previous)
    endif()
    if(NOT previous STREQUAL content)
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        file(WRITE "${list_file}" "${content}")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS "${list_file}")
endfunction()
