# The mail session's login path: a board's text before the TVP marker, through the pre-marker watch.
tavren_add_benchmark(tavren_mail_session_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/MailSessionBench.cpp" LIBS tavren::core)
