# ANSIParser::feed over the shared terminal workloads (see ParserBench.cpp for where they come from).
tavren_add_benchmark(tavren_parser_bench SOURCES ParserBench.cpp LIBS tavren::ansi)
target_compile_definitions(tavren_parser_bench PRIVATE TAVREN_BINARY_DIR="${CMAKE_BINARY_DIR}")
