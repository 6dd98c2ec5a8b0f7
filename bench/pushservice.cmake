# The push service's one push against a keyring holding 50 board registrations (run it inside
# tests/peers/with-keyring.sh); the peer is secret-tool searching the same items.
if(TARGET tavren_push_service)
    tavren_add_benchmark(tavren_push_service_bench
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/PushServiceBench.cpp" LIBS tavren::push_service)
endif()
