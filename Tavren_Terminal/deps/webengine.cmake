# The views on Qt WebEngine (the mail reader's page and the composer's rich body, whose editor page is
# bundled) are a plugin of their own, tavren-webviews.so beside the programs, which src/mail/ui/WebViews
# loads when the first such view is made: every window that shows no HTML starts without the engine and its
# GL context.  The plugin holds only those files (TAVREN_WEBVIEW_SOURCES) and takes everything else of ours
# from the program that loads it, which exports its symbols and holds all of tavren_core and tavren_ui
# (tavren_host_webviews): linked in a second time, the libraries' singletons (the certificate trust, the
# log, the link handler) would be two.
if(TAVREN_HAS_UI)
    find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets WebChannel)

    # Compiled once, for the plugin and for the programs that link the views themselves.
    add_library(tavren_webviews_objects OBJECT ${TAVREN_WEBVIEW_SOURCES})
    set_target_properties(tavren_webviews_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    tavren_unity_library(tavren_webviews_objects)
    target_include_directories(tavren_webviews_objects PRIVATE src "${CMAKE_BINARY_DIR}/generated")
    # For the headers and definitions only: the objects never carry the libraries along.
    target_include_directories(tavren_webviews_objects PRIVATE
        $<TARGET_PROPERTY:tavren_ui,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:tavren_core,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:tavren::ansi,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:tavren::mime,INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(tavren_webviews_objects PRIVATE
        Qt6::Widgets Qt6::Network Qt6::DBus Qt6::WebEngineWidgets Qt6::WebChannel tavren::warnings)

    set(TAVREN_COMPOSE_EDITOR_PAGE "${CMAKE_CURRENT_SOURCE_DIR}/resources/compose/editor.html")
    add_library(tavren-webviews MODULE $<TARGET_OBJECTS:tavren_webviews_objects>)
    set_target_properties(tavren-webviews PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    target_link_libraries(tavren-webviews PRIVATE Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebChannel)
    qt_add_resources(tavren-webviews tavren_compose_editor
        PREFIX "/compose" BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/compose" FILES "${TAVREN_COMPOSE_EDITOR_PAGE}")
endif()

# tavren_host_webviews(TARGET): a program that loads the plugin: it exports the symbols the plugin takes from
# it (only those: exporting all of ours made every launch read and search a table of eleven thousand names),
# holds every file of the libraries the plugin calls into (a file the program itself never uses would be left
# out otherwise), and is built with the plugin.
function(tavren_host_webviews target)
    set(imports "${CMAKE_CURRENT_BINARY_DIR}/${target}-webviews-imports.list")
    add_custom_command(OUTPUT "${imports}"
        COMMAND "${CMAKE_COMMAND}" "-DPLUGIN=$<TARGET_FILE:tavren-webviews>" "-DNM=${CMAKE_NM}"
            "-DOUT=${imports}" -P "${CMAKE_SOURCE_DIR}/cmake/PluginImports.cmake"
        DEPENDS tavren-webviews "${CMAKE_SOURCE_DIR}/cmake/PluginImports.cmake"
        VERBATIM)
    add_custom_target(${target}_webviews_imports DEPENDS "${imports}")
    add_dependencies(${target} ${target}_webviews_imports)
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${imports}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${imports}")
    # As options, before the libraries' own place on the line (CMake's WHOLE_ARCHIVE feature refuses a library
    # that is also linked plainly, as tavren_core is through tavren_ui).
    target_link_libraries(${target} PRIVATE tavren_ui)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:tavren_ui>"
        "$<TARGET_FILE:tavren_core>" "LINKER:--no-whole-archive")
    add_dependencies(${target} tavren-webviews)
endfunction()

# tavren_link_webviews(TARGET): a program that shows HTML views without the plugin (tests, galleries,
# benchmarks): the views are linked in and installed as its built-in maker before main() runs.  The maker
# and the editor page's resource are compiled once for every such program.
function(tavren_link_webviews target)
    if(NOT TARGET tavren_builtin_webviews)
        add_library(tavren_builtin_webviews OBJECT "${CMAKE_SOURCE_DIR}/tests/support/BuiltInWebViews.cpp")
        target_link_libraries(tavren_builtin_webviews PRIVATE tavren_ui Qt6::WebEngineWidgets tavren::warnings)
        qt_add_resources(tavren_builtin_webviews tavren_compose_editor
            PREFIX "/compose" BASE "${TAVREN_COMPOSE_EDITOR_DIR}" FILES "${TAVREN_COMPOSE_EDITOR_DIR}/editor.html")
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tavren_webviews_objects> $<TARGET_OBJECTS:tavren_builtin_webviews>)
    target_link_libraries(${target} PRIVATE tavren_ui Qt6::WebEngineWidgets Qt6::WebChannel)
endfunction()
set(TAVREN_COMPOSE_EDITOR_DIR "${CMAKE_CURRENT_SOURCE_DIR}/resources/compose" CACHE INTERNAL "")
