# The forum thread pane offscreen at 900 × 600 over a 5,000-post thread: opening at the first unread post,
# page scrolling, and a new reply.
tavren_add_benchmark(tavren_forum_pane_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ForumPaneBench.cpp" LIBS tavren::ui)
target_include_directories(tavren_forum_pane_bench PRIVATE "${CMAKE_SOURCE_DIR}/Tavren_Terminal/tests/boardsession")
