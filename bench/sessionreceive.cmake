# The terminal session's receive path (detector, decoding, parser, screen, reply drain) on the shared
# workloads, beside the pure byte path in the same program.
tavren_add_benchmark(tavren_session_receive_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/SessionReceiveBench.cpp"
    LIBS tavren::core)
