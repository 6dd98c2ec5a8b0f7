# The chat window's message list: opening, scrolling and a live line over a 5,000-line conversation of the
# showcase's mix, in both layouts, against a QTextBrowser showing the same messages.
tavren_add_benchmark(tavren_chat_list_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/ChatListBench.cpp" LIBS tavren::ui)
