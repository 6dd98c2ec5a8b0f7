# The chat session's event path: message frames through the framer, the JSON reader and the message list.
tavren_add_benchmark(tavren_chat_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ChatBench.cpp" LIBS tavren::core)
