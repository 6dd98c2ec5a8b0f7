# The logo cache and the tint colours decode pictures and make colours: Qt Gui, without widgets.
target_link_libraries(tavren_core PUBLIC Qt6::Gui)
