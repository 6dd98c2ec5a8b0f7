# Certificate chain checks against the system's anchors (or a test's own).
find_package(OpenSSL 3 REQUIRED)
target_link_libraries(tavren_core PRIVATE OpenSSL::Crypto OpenSSL::SSL)
