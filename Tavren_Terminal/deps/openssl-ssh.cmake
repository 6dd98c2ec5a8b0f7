# OpenSSL 3 (libcrypto) for the SSH key import, the key store and host-key fingerprints; opened on the first
# call by the programs that ask for it (tavren_open_on_demand in ../CMakeLists.txt).
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
target_link_libraries(tavren_core PUBLIC "$<${TAVREN_LINKED_AT_START}:OpenSSL::Crypto>")
# The OpenSSL headers for the files of tavren_core whichever way a program goes; the consumers that call
# OpenSSL themselves (tests) link it.
target_include_directories(tavren_core SYSTEM PUBLIC ${OPENSSL_INCLUDE_DIR})
target_include_directories(tavren_on_demand_calls SYSTEM PRIVATE ${OPENSSL_INCLUDE_DIR})
# The soname of OpenSSL 3's libcrypto, which stays for the whole of the 3 series.
target_compile_definitions(tavren_on_demand_calls PRIVATE TAVREN_LIBCRYPTO_SONAME="libcrypto.so.3")
