# libssh 0.10 (Debian libssh-dev, OpenSSL flavour) for the SSH client, whose headers alone are used at build
# time: the library is opened by the first SSH connection (LibsshLibrary), so that the loader does not load
# and bind it before the program starts.  A package of the program must name libssh-4 itself, as the
# executable no longer records it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSSH REQUIRED IMPORTED_TARGET libssh>=0.10)
target_include_directories(tavren_core SYSTEM PRIVATE ${LIBSSH_INCLUDE_DIRS})
target_compile_options(tavren_core PRIVATE ${LIBSSH_CFLAGS_OTHER})
# Debian 12's libssh-4: the name and major version QLibrary opens (libssh.so.4), the soname the linker would
# have recorded.
target_compile_definitions(tavren_core PRIVATE TAVREN_LIBSSH_NAME="ssh" TAVREN_LIBSSH_MAJOR=4)
