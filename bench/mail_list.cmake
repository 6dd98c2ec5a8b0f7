# The mail window's message list offscreen: 10,000 entries replaced and drawn in an 800 × 600 list, a page
# scrolled, the order changed and 50 older entries loaded, against a QListWidget holding the same row texts.
tavren_add_benchmark(tavren_mail_list_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/MailListBench.cpp" LIBS tavren::ui)
