# The keyring: libsecret over the Secret Service (D-Bus), whose headers alone are used at build time: the
# library is opened by the first keyring call (LibsecretLibrary), so that the loader does not load and bind it
# and what it brings (GIO, GObject, libmount, libblkid, libselinux, libffi) before the program starts.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_include_directories(tavren_core SYSTEM PRIVATE ${LIBSECRET_INCLUDE_DIRS})
# Debian 12's libsecret-1-0: the name and major version QLibrary opens (libsecret-1.so.0), the soname the
# linker would have recorded.
target_compile_definitions(tavren_core PRIVATE TAVREN_LIBSECRET_NAME="secret-1" TAVREN_LIBSECRET_MAJOR=0)
# glib's headers name a member `signals`, which Qt defines as a macro: the files that include them do so
# before any Qt header, which only a unit of their own can keep.
set_source_files_properties(src/platform/LibsecretStore.cpp src/platform/LibsecretLibrary.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
