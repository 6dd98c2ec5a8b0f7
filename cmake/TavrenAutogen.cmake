# With Ninja, CMake's moc step does not rerun when a re-glob adds a header to a target: the new class then
# links without its meta-object code.  Writing the target's file list to a file the moc step depends on makes
# every change of the list rerun it.
function(tavren_rerun_moc_on_new_files target)
    get_target_property(sources ${target} SOURCES)
    list(SORT sources)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.txt")
    string(REPLACE ";" "\n" content "${sources}")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${content}\n" @ONLY)
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS "${list_file}")
endfunction()
