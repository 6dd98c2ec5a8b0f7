# The share exchange's receive loop: a long banner, then a large "targets" reply.
if(TARGET tavren_share)
    tavren_add_benchmark(tavren_share_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ShareExchangeBench.cpp" LIBS tavren::share)
endif()
if(TARGET tavren_share)
    tavren_add_benchmark(tavren_share_upload_bench
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/ShareUploadBench.cpp" "${CMAKE_SOURCE_DIR}/tests/peers/tls/TestCertificates.cpp"
        LIBS tavren::share)
    target_include_directories(tavren_share_upload_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/peers/tls")
endif()
# The share sheet's search per keystroke through its list model, against a plain contains() loop.
if(TARGET tavren_share_ui)
    tavren_add_benchmark(tavren_share_search_bench
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/ShareSearchBench.cpp" LIBS tavren::share_ui)
endif()
