# libssh 0.10 (Debian libssh-dev, OpenSSL flavour) for the SSH client.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSSH REQUIRED IMPORTED_TARGET libssh>=0.10)
target_link_libraries(tavren_core PRIVATE PkgConfig::LIBSSH)
