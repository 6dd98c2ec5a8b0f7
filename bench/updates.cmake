# The release notes of the largest feed the update check accepts: decoding, the notes, the offer's first
# paint and the rows built a batch a turn, offscreen.
tavren_add_benchmark(tavren_update_notes_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/UpdateNotesBench.cpp"
    LIBS tavren::ui)
