# The chat session's event path: message frames through the framer, the JSON reader and the message list.
tavren_add_benchmark(tavren_chat_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ChatBench.cpp" LIBS tavren::core)
# The new-message sheet: a key in its search field and a join while it is open, at 200 to 3,000 people.
tavren_add_benchmark(tavren_chat_sheet_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ChatSheetBench.cpp" LIBS tavren::ui)
