# The forums session's receive path: a large "threadMessages" and a page of threads, decoded and applied.
tavren_add_benchmark(tavren_forums_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ForumsBench.cpp" LIBS tavren::core)
