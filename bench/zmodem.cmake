# ZMODEM: the start detector against memcpy, and subpacket decoding at several chunk sizes.
tavren_add_benchmark(tavren_zmodem_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/zmodem/ZmodemBenchmarks.cpp"
    LIBS tavren::ansi)
