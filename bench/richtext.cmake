tavren_add_benchmark(tavren_richtext_bench SOURCES RichTextBench.cpp LIBS tavren::ansi)
