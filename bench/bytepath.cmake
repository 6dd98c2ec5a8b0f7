# The terminal byte path: the workloads (bench/Workloads.h) through ANSIParser::feed and
# ANSIScreen::processActions.
tavren_add_benchmark(tavren_bytepath_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/BytePathBench.cpp"
    LIBS tavren::ansi tavren_bench_workloads)
target_compile_definitions(tavren_bytepath_bench PRIVATE TAVREN_BINARY_DIR="${CMAKE_BINARY_DIR}")
