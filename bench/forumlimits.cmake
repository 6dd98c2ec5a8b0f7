# The forums at the sizes a board may send: a post of a million colour changes laid out, a hundred thousand
# threads listed, and the largest accepted frames handled, each measured on the main thread.
tavren_add_benchmark(tavren_forum_limits_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ForumLimitsBench.cpp" LIBS tavren::ui)
target_include_directories(tavren_forum_limits_bench PRIVATE "${CMAKE_SOURCE_DIR}/Tavren_Terminal/tests/boardsession")
