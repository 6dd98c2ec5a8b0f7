# Certificate chain checks against the system's anchors (or a test's own); libcrypto is opened on the first
# call by the programs that ask for it (openssl-ssh.cmake).
find_package(OpenSSL 3 REQUIRED)
target_link_libraries(tavren_core PRIVATE "$<${TAVREN_LINKED_AT_START}:OpenSSL::Crypto>"
    "$<${TAVREN_LINKED_AT_START}:OpenSSL::SSL>")
