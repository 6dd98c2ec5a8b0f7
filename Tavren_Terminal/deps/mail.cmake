# The mail session reads messages and mbox archives with the MIME library.
target_link_libraries(tavren_core PUBLIC tavren::mime)
