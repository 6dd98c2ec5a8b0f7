# Our own sounds (WAV files in resources/sounds/, played through Qt Multimedia) and the desktop's sound theme
# through libcanberra.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBCANBERRA REQUIRED IMPORTED_TARGET libcanberra)
file(GLOB TAVREN_SOUND_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/sounds/*.wav")
qt_add_resources(tavren_core tavren_sounds
    PREFIX "/sounds"
    BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/sounds"
    FILES ${TAVREN_SOUND_FILES})
target_link_libraries(tavren_core PUBLIC Qt6::Multimedia PRIVATE PkgConfig::LIBCANBERRA)
