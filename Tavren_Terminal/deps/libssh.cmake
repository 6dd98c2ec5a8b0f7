# libssh 0.10 (Debian libssh-dev, OpenSSL flavour) for the SSH client; opened on the first call by the
# programs that ask for it (tavren_open_on_demand in ../CMakeLists.txt), as linked it brings libcrypto and
# the Kerberos libraries into every launch.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSSH REQUIRED IMPORTED_TARGET libssh>=0.10)
target_link_libraries(tavren_core PRIVATE "$<${TAVREN_LINKED_AT_START}:PkgConfig::LIBSSH>")
target_include_directories(tavren_core SYSTEM PRIVATE ${LIBSSH_INCLUDE_DIRS})
target_include_directories(tavren_on_demand_calls SYSTEM PRIVATE ${LIBSSH_INCLUDE_DIRS})
# The soname of libssh 0.10, whose ABI is the fourth.
target_compile_definitions(tavren_on_demand_calls PRIVATE TAVREN_LIBSSH_SONAME="libssh.so.4")
