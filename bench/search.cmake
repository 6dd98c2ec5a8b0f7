# One search over a full 10,000-row scrollback.
tavren_add_benchmark(tavren_search_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/SearchBench.cpp" LIBS tavren::ansi)
