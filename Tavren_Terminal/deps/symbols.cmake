# The symbols of our own drawing, bundled so that every named symbol draws without a desktop theme; Qt Svg
# renders them.
if(TAVREN_HAS_UI)
    find_package(Qt6 REQUIRED COMPONENTS Svg)
    file(GLOB TAVREN_SYMBOL_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/symbols/*.svg")
    qt_add_resources(tavren_ui tavren_symbols
        PREFIX "/symbols"
        BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/symbols"
        FILES ${TAVREN_SYMBOL_FILES})
    target_link_libraries(tavren_ui PUBLIC Qt6::Svg)
endif()

# The application's own icon, for its windows when the desktop has not installed it under hicolor
# (scripts/run and scripts/install-user do).
if(TAVREN_HAS_UI)
    qt_add_resources(tavren_ui tavren_app_icon
        PREFIX "/icons"
        BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons"
        FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/tavren-terminal.svg")
endif()
