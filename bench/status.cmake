# The status exchange: a board that streams up to the 1 MiB bound before (or instead of) its reply.
tavren_add_benchmark(tavren_status_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/StatusProbeBench.cpp" LIBS tavren::core)
