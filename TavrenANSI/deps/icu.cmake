# ICU's character properties (Emoji_Presentation) for the cell width of a character.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVREN_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(tavren_ansi PRIVATE PkgConfig::TAVREN_ICU)
