# A folder of 100,000 messages from its frame to the first drawn list: the session, the list model and the
# list view offscreen, with the longest single step of the main thread.
tavren_add_benchmark(tavren_mail_folder_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/MailFolderBench.cpp" LIBS tavren::ui)
