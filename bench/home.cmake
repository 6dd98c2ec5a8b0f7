# The boards tab offscreen: frames of 40 favourites expanded and compact, one board's new record, and a bare
# QPainter pass over the same content as the floor; the games tab's two faces and a board page the same way.
tavren_add_benchmark(tavren_home_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/HomeBench.cpp" LIBS tavren::ui)
target_include_directories(tavren_home_bench PRIVATE "${CMAKE_SOURCE_DIR}/Tavren_Terminal/tests/home")
