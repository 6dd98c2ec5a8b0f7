# Sound.  Nothing of ours links Qt Multimedia but the sound library, tavren-audio.so, which AudioPlugin
# (tavren_audio, Qt Core only) loads on the first sound and keeps: a launch does not map the media framework
# and its dependencies for sounds most sessions never play.  SyncTERM boards' sounds (tavren_ansi_view) and
# the application's own (tavren_core) both go through it.  The library takes nothing from the program that
# loads it: its interface is headers of pure virtual classes.
file(GLOB TAVREN_AUDIO_SOURCES CONFIGURE_DEPENDS src/audio/*.cpp include/TavrenANSI/audio/*.h)
add_library(tavren_audio STATIC ${TAVREN_AUDIO_SOURCES})
add_library(tavren::audio ALIAS tavren_audio)
target_include_directories(tavren_audio PUBLIC include)
target_link_libraries(tavren_audio PUBLIC Qt6::Core PRIVATE tavren::warnings)
target_link_libraries(tavren_ansi_view PRIVATE tavren_audio)

find_package(Qt6 REQUIRED COMPONENTS Multimedia)
file(GLOB TAVREN_AUDIO_PLUGIN_SOURCES CONFIGURE_DEPENDS src/audioplugin/*.cpp src/audioplugin/*.h)
add_library(tavren-audio MODULE ${TAVREN_AUDIO_PLUGIN_SOURCES})
# Beside the application by default; Tavren_Terminal/deps/sounds.cmake puts it there.
set_target_properties(tavren-audio PROPERTIES PREFIX "")
target_include_directories(tavren-audio PRIVATE include)
target_link_libraries(tavren-audio PRIVATE Qt6::Core Qt6::Multimedia tavren::warnings)

# tavren_use_audio_plugin(TARGET): a test program, which is not beside the library: it is built with it and
# finds it under TAVREN_AUDIO_PLUGIN (AudioPlugin::useCandidates).
function(tavren_use_audio_plugin target)
    add_dependencies(${target} tavren-audio)
    target_compile_definitions(${target} PRIVATE TAVREN_AUDIO_PLUGIN="$<TARGET_FILE:tavren-audio>")
endfunction()
