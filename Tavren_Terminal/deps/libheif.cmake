# HEIC and HEIF pictures for chat uploads: libheif (Debian libheif-dev).  Only its header is used at build
# time; the library itself is opened on the first HEIC picture (HeifLibrary), so a launch does not map it and
# its codecs.
if(TAVREN_HAS_UI)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
    # Debian 12's libheif1: the name and major version QLibrary opens (libheif.so.1), the soname the linker would
    # have recorded.
    string(REGEX MATCH "^[0-9]+" TAVREN_LIBHEIF_MAJOR "${LIBHEIF_VERSION}")
    target_include_directories(tavren_ui SYSTEM PRIVATE ${LIBHEIF_INCLUDE_DIRS})
    target_compile_definitions(tavren_ui PRIVATE TAVREN_LIBHEIF_NAME="heif" TAVREN_LIBHEIF_MAJOR=${TAVREN_LIBHEIF_MAJOR})
endif()
