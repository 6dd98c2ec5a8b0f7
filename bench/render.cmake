# Full repaints of a terminal screen into an offscreen image: the renderer alone and the terminal view.
tavren_add_benchmark(tavren_render_bench SOURCES RenderBench.cpp LIBS tavren::ansi_view)
