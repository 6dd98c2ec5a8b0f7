# The application's first visible window and idle memory against a bare Qt window, alternately on a private
# Xvfb (StartupBench.cpp).  Needs Xvfb and dbus-daemon.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVREN_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(tavren_bare_qt_window "${CMAKE_CURRENT_LIST_DIR}/BareQtWindow.cpp")
target_link_libraries(tavren_bare_qt_window PRIVATE Qt6::Widgets)
tavren_add_benchmark(tavren_startup_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp" LIBS PkgConfig::TAVREN_BENCH_XCB)
target_compile_definitions(tavren_startup_bench PRIVATE
    TAVREN_APPLICATION="$<TARGET_FILE:tavren-terminal>"
    TAVREN_BARE_QT_WINDOW="$<TARGET_FILE:tavren_bare_qt_window>")
add_dependencies(tavren_startup_bench tavren-terminal tavren_bare_qt_window)
