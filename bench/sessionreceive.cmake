# The terminal session's receive path (detector, decoding, parser, screen, reply drain) on the workloads
# (bench/Workloads.h), beside the pure byte path in the same program.
tavren_add_benchmark(tavren_session_receive_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/SessionReceiveBench.cpp"
    LIBS tavren::core tavren_bench_workloads)
target_compile_definitions(tavren_session_receive_bench PRIVATE TAVREN_BINARY_DIR="${CMAKE_BINARY_DIR}")
