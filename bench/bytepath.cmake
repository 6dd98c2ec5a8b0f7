# The terminal byte path: the workloads (bench/Workloads.h) through ANSIParser::feed and
# ANSIScreen::processActions, with libvterm and libtsm fed the same files in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVREN_BENCH_VTERM REQUIRED IMPORTED_TARGET vterm)
pkg_check_modules(TAVREN_BENCH_TSM REQUIRED IMPORTED_TARGET libtsm)
tavren_add_benchmark(tavren_bytepath_bench
    SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/BytePathBench.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/VTermPeer.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/TsmPeer.cpp"
    LIBS tavren::ansi tavren_bench_workloads PkgConfig::TAVREN_BENCH_VTERM PkgConfig::TAVREN_BENCH_TSM)
target_compile_definitions(tavren_bytepath_bench PRIVATE TAVREN_BINARY_DIR="${CMAKE_BINARY_DIR}")
