# ICU's date pattern generator: the chat's day separators in the user's own order of weekday, month and day.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVREN_APP_ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
target_link_libraries(tavren_core PRIVATE PkgConfig::TAVREN_APP_ICU)
