# Scrolls and repeats with counts of two billion, as a hostile board sends them.
tavren_add_benchmark(tavren_huge_count_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/HugeCountBench.cpp" LIBS tavren::ansi)
