# The composer's rich text editor is a web page: Qt WebEngine shows it and Qt WebChannel carries its
# changes to the form.  The page itself is bundled.
if(TAVREN_HAS_UI)
    find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets WebChannel)
    qt_add_resources(tavren_ui tavren_compose_editor
        PREFIX "/compose"
        BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/compose"
        FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/compose/editor.html")
    target_link_libraries(tavren_ui PUBLIC Qt6::WebEngineWidgets Qt6::WebChannel)
endif()
