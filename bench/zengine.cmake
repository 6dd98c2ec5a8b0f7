# The ZMODEM engine against lrzsz, side by side with lrzsz against itself (sz, rz: Debian lrzsz).
tavren_add_benchmark(tavren_zmodem_engine_bench
    SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/ZmodemEngineBench.cpp"
        "${CMAKE_SOURCE_DIR}/TavrenANSI/tests/zengine/LrzszHarness.cpp"
    LIBS tavren::ansi)
target_include_directories(tavren_zmodem_engine_bench PRIVATE "${CMAKE_SOURCE_DIR}/TavrenANSI/tests/zengine")
