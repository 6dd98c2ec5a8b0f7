# Sound for SyncTERM boards: decoding through QAudioDecoder and output through QAudioSink.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
target_link_libraries(tavren_ansi_view PRIVATE Qt6::Multimedia)
