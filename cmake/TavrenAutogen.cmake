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

# moc reads every header that a class's header includes, to learn the macros they define, and looks for each
# in the target's include folders.  None of the compiler's own headers (the standard library's, the C
# library's) defines anything a moc output depends on, yet following them was two thirds of each moc run:
# over the whole tree, every target's moc step cost eight minutes of processor, most of it in the standard
# headers that Qt's include.  moc skips an include it cannot find, so a small wrapper takes the compiler's
# implicit include folders off moc's search path; the outputs are the same, file for file.
# TAVREN_MOC_ALL_HEADERS=ON gives moc every folder again.  Called once every target is known; it also turns
# the moc step off for targets that have nothing for moc (tavren_target_has_moc_classes).
option(TAVREN_MOC_ALL_HEADERS "Let moc read the compiler's own headers too" OFF)
function(tavren_fit_moc_steps)
    if(NOT TARGET Qt6::moc)
        return()
    endif()
    if(TAVREN_MOC_ALL_HEADERS)
        tavren_use_moc_in_folder("${CMAKE_SOURCE_DIR}" "")
        return()
    endif()
    get_target_property(moc Qt6::moc IMPORTED_LOCATION)
    if(NOT moc)
        get_target_property(moc Qt6::moc LOCATION)
    endif()
    set(skipped "")
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        string(APPEND skipped "    -I${dir}) continue ;;\n")
    endforeach()
    set(wrapper "${CMAKE_BINARY_DIR}/moc-without-compiler-headers")
    file(CONFIGURE OUTPUT "${wrapper}" @ONLY CONTENT [=[#!/bin/sh
# moc without the compiler's own include folders (cmake/TavrenAutogen.cmake).
for arg do
    shift
    case "$arg" in
@skipped@    esac
    set -- "$@" "$arg"
done
exec "@moc@" "$@"
]=])
    file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    tavren_use_moc_in_folder("${CMAKE_SOURCE_DIR}" "${wrapper}")
endfunction()

function(tavren_use_moc_in_folder folder moc)
    get_directory_property(targets DIRECTORY "${folder}" BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(NOT automoc)
            continue()
        endif()
        tavren_target_has_moc_classes(${target} has_classes)
        if(has_classes)
            if(moc)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${moc}")
            endif()
        else()
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
    get_directory_property(subfolders DIRECTORY "${folder}" SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        tavren_use_moc_in_folder("${subfolder}" "${moc}")
    endforeach()
endfunction()

# Whether any file that AUTOMOC would read for TARGET (its sources, and the header beside each source of the
# same name) names one of moc's macros.  Most test programs have none, and a moc step that finds nothing
# still starts five processes (a second of processor a program, a hundred and seventy programs); such a
# target is built without one.  Read when CMake configures: a test file that gains its first Q_OBJECT
# after that needs `cmake BUILD` once, or its class links without its meta-object code.
function(tavren_target_has_moc_classes target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(${out} FALSE PARENT_SCOPE)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            set(${out} TRUE PARENT_SCOPE)  # known only at generation: let moc look
            return()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
        set(candidates "${path}")
        if(path MATCHES "^(.*)\\.(cpp|cxx|cc)$")
            list(APPEND candidates "${CMAKE_MATCH_1}.h" "${CMAKE_MATCH_1}_p.h")
        endif()
        foreach(candidate IN LISTS candidates)
            if(EXISTS "${candidate}")
                file(STRINGS "${candidate}" hits LIMIT_COUNT 1
                    REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")
                if(hits)
                    set(${out} TRUE PARENT_SCOPE)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()
