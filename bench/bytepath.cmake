# The terminal byte path: the shared workloads through ANSIParser::feed and ANSIScreen::processActions.
tavren_add_benchmark(tavren_bytepath_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/BytePathBench.cpp" LIBS tavren::ansi)
