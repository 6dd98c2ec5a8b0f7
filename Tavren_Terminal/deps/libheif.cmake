# HEIC and HEIF pictures for chat uploads: libheif (Debian libheif-dev).
if(TAVREN_HAS_UI)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
    target_link_libraries(tavren_ui PRIVATE PkgConfig::LIBHEIF)
endif()
