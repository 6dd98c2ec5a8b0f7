# Mail decoding: MimeParser::parse over a generated corpus and the mbox scan + split of a generated 1 GiB
# archive, against GMime 3 (a small driver of our own) and Python's email and mailbox packages on the
# same files.  The corpus and the archive are made when the benchmark runs (see mail/MailBench.cpp).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVREN_GMIME IMPORTED_TARGET gmime-3.0)
if(TAVREN_GMIME_FOUND)
    tavren_add_benchmark(tavren_mail_bench
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/mail/MailBench.cpp" "${CMAKE_CURRENT_LIST_DIR}/mail/GMimeDriver.cpp"
        LIBS tavren::mime PkgConfig::TAVREN_GMIME)
else()
    message(STATUS "gmime-3.0 not found (Debian libgmime-3.0-dev): tavren_mail_bench is not built")
endif()
