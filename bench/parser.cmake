# ANSIParser::feed over the terminal workloads (bench/Workloads.h), written into <build>/workloads when missing.
tavren_add_benchmark(tavren_parser_bench SOURCES ParserBench.cpp LIBS tavren::ansi tavren_bench_workloads)
target_compile_definitions(tavren_parser_bench PRIVATE TAVREN_BINARY_DIR="${CMAKE_BINARY_DIR}")
