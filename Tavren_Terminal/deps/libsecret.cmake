# The keyring: libsecret over the Secret Service (D-Bus).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(tavren_core PRIVATE PkgConfig::LIBSECRET)
