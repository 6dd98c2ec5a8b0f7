# Our own sounds (WAV files in resources/sounds/, played by the sound library, which AudioPlugin loads on the
# first of them: TavrenANSI/deps/multimedia.cmake) and the desktop's sound theme through libcanberra, whose
# header alone is used at build time: the library is opened on the first theme sound (CanberraLibrary).  So a
# launch maps neither.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBCANBERRA REQUIRED IMPORTED_TARGET libcanberra)
file(GLOB TAVREN_SOUND_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/sounds/*.wav")
qt_add_resources(tavren_core tavren_sounds
    PREFIX "/sounds"
    BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/sounds"
    FILES ${TAVREN_SOUND_FILES})
target_link_libraries(tavren_core PRIVATE tavren::audio)
# Beside the application, where AudioPlugin looks first.
set_target_properties(tavren-audio PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
target_include_directories(tavren_core SYSTEM PRIVATE ${LIBCANBERRA_INCLUDE_DIRS})
# Debian 12's libcanberra0: the name and major version QLibrary opens (libcanberra.so.0), the soname the linker
# would have recorded.
target_compile_definitions(tavren_core PRIVATE TAVREN_LIBCANBERRA_NAME="canberra" TAVREN_LIBCANBERRA_MAJOR=0)

# The same files beside the programs, as share/tavren-terminal/sounds next to their folder, for the notification
# server to play by path: the push service ends before a sound of its own would ("sound-file").  An installed
# copy has them at the same place under its prefix (scripts/install-user).
set(TAVREN_STAGED_SOUNDS_DIR "${CMAKE_BINARY_DIR}/share/tavren-terminal/sounds")
set(_tavren_staged_sounds "")
foreach(_sound IN LISTS TAVREN_SOUND_FILES)
    get_filename_component(_name "${_sound}" NAME)
    add_custom_command(OUTPUT "${TAVREN_STAGED_SOUNDS_DIR}/${_name}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${TAVREN_STAGED_SOUNDS_DIR}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_sound}" "${TAVREN_STAGED_SOUNDS_DIR}/${_name}"
        DEPENDS "${_sound}"
        VERBATIM)
    list(APPEND _tavren_staged_sounds "${TAVREN_STAGED_SOUNDS_DIR}/${_name}")
endforeach()
add_custom_target(tavren_staged_sounds DEPENDS ${_tavren_staged_sounds})
add_dependencies(tavren_core tavren_staged_sounds)
