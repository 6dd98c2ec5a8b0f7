# People in chat rows: 2,000 avatars of 36 points (sprites, initials, bots) painted into an offscreen image,
# against the floor of blitting as many finished pixmaps.
tavren_add_benchmark(tavren_avatar_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/AvatarBench.cpp" LIBS tavren::ui)
