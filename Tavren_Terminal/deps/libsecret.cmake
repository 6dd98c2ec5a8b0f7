# The keyring: libsecret over the Secret Service (D-Bus).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(tavren_core PRIVATE PkgConfig::LIBSECRET)
# glib's headers name a member `signals`, which Qt defines as a macro: the store includes them before any Qt
# header, which only a unit of its own can keep.
set_source_files_properties(src/platform/LibsecretStore.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
