# The composer's recipient completion per keystroke over 50,000 board users and 20,000 address-book entries,
# against one plain pass over the same strings lowercased beforehand.
tavren_add_benchmark(tavren_mail_compose_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/MailComposeBench.cpp" LIBS tavren::core)
