# The message reader: from showing a message to loadFinished for 1, 5 and 20 MiB pages through our scheme,
# against the same engine loading the same bytes from a file (each alone, and both in turns in one
# benchmark, BM_ReaderBesideFile, whose counters give the two times and their ratio), with the loads counted
# while the selection moves and the text size changes; and building the page of a 20 MiB plain body (against
# Python's re.sub with the same link pattern on the same text) and of a 20 MiB HTML body with 50 inline
# pictures.
# The engine's imported targets are local to the folder that found them.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets WebChannel)
tavren_add_benchmark(tavren_mail_reader_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/MailReaderBench.cpp" LIBS tavren::ui)
tavren_link_webviews(tavren_mail_reader_bench)
