# The mbox import end to end: pre-scan, split on the worker thread, batches through a mail session to an
# in-process board, against the scan and split alone; and the contacts' completion query.
tavren_add_benchmark(tavren_mail_import_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/mail/MailImportBench.cpp"
    LIBS tavren::core)
