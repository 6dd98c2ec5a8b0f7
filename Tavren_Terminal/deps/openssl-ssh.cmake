# OpenSSL 3 (libcrypto) for the SSH key import, the key store and host-key fingerprints.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
target_link_libraries(tavren_core PUBLIC OpenSSL::Crypto)
