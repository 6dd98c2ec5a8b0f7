# A million line feeds on a 160 x 50 screen, with the scrollback empty at the start and already full.
tavren_add_benchmark(tavren_screen_bench SOURCES ScreenScrollBench.cpp LIBS tavren::ansi)
