# Transfers: sz of a 200 MiB file through a pseudo-terminal into our ZMODEM session against sz into rz over a
# pty pair, and a 1 GiB HTTPS download and upload through FileTransferManager against curl (Python's
# http.server with ssl as the board).  Peak memory is reported beside each figure.
set(TAVREN_TRANSFERS_TEST_DIR "${CMAKE_SOURCE_DIR}/Tavren_Terminal/tests/transfers")
tavren_add_benchmark(tavren_transfers_bench
    SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/transfers/TransfersBench.cpp"
        "${TAVREN_TRANSFERS_TEST_DIR}/TransferTestSupport.cpp"
        "${TAVREN_TRANSFERS_TEST_DIR}/ZmodemPeer.cpp"
        "${CMAKE_SOURCE_DIR}/tests/peers/tls/TestCertificates.cpp"
    LIBS tavren::core Qt6::Network)
target_include_directories(tavren_transfers_bench PRIVATE "${TAVREN_TRANSFERS_TEST_DIR}" "${CMAKE_SOURCE_DIR}/tests/peers/tls")
target_link_libraries(tavren_transfers_bench PRIVATE util)
