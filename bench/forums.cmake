# The forums session's receive path (a large "threadMessages" and a page of threads, decoded and applied)
# and the forum posts' reading order and body rendering.
tavren_add_benchmark(tavren_forums_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/ForumsBench.cpp" "${CMAKE_CURRENT_LIST_DIR}/ForumPostsBench.cpp"
    LIBS tavren::core)
