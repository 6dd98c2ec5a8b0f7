# Precompiled headers: the Qt, GoogleTest and standard headers that most of a target's units include are
# parsed once into a header GCC loads instead of parsing them again in every unit (they cost a library's
# unit several seconds of processor and a test program's unit more, GoogleTest's own header alone about
# four).  Each list holds only what most units include: a larger header costs every unit that loads it,
# also those that would not have parsed it.
#
# The libraries build their own; the test programs share three, each built once by a target of its own
# (REUSE_FROM), because their programs' units are many and small.  A header can be reused only with the
# options it was built with (the same optimisation and debug level, position-independent or not, the same
# macros for what the header tests): a test program reuses the one for what it links, and GCC's
# -Winvalid-pch (which CMake adds) says so when one does not fit.  TAVREN_PRECOMPILED_HEADERS=OFF turns
# them off for a build folder (to check that each file includes what it uses).
option(TAVREN_PRECOMPILED_HEADERS "Precompile the Qt, GoogleTest and standard headers targets share" ON)

set(TAVREN_PCH_STANDARD <algorithm> <functional> <memory> <optional> <string> <vector>)
set(TAVREN_PCH_QT_CORE <QByteArray> <QDateTime> <QHash> <QJsonObject> <QList> <QObject> <QPointer> <QString>
    <QStringList> <QUuid>)
set(TAVREN_PCH_QT_WIDGETS <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)
# What the test programs include beside their own library's: QtTest is left out on purpose, because it tests
# macros (QT_TESTCASE_BUILDDIR) that differ from program to program.
set(TAVREN_PCH_TEST_QT <QCoreApplication> <QDir> <QFile> <QJsonArray> <QJsonDocument> <QProcess> <QTemporaryDir>
    <QTimer>)

# The headers as a C++-only list: a target with C files must not get a C header built from them.
function(_tavren_pch_headers out)
    set(headers "")
    foreach(header IN LISTS ARGN)
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    set(${out} ${headers} PARENT_SCOPE)
endfunction()

# tavren_precompile_library(TARGET CORE|WIDGETS): a library's own precompiled header, for a library on
# Qt Core or on Qt Widgets.
function(tavren_precompile_library target kind)
    if(NOT TAVREN_PRECOMPILED_HEADERS)
        return()
    endif()
    set(headers ${TAVREN_PCH_STANDARD} ${TAVREN_PCH_QT_CORE})
    if(kind STREQUAL "WIDGETS")
        list(APPEND headers ${TAVREN_PCH_QT_WIDGETS})
    endif()
    _tavren_pch_headers(headers ${headers})
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The three test headers' own targets: tavren_test_pch_engine (GoogleTest and the standard library, for
# the engines' programs), tavren_test_pch_core (beside Qt Core and Network) and tavren_test_pch_widgets
# (beside Qt Widgets).  Each is compiled as a test program's files are (tavren_speed_up_test) and links
# what its programs link, so that it has their options.
function(_tavren_test_pch_host name)
    if(NOT TAVREN_PRECOMPILED_HEADERS OR TARGET ${name})
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
    set(source "${CMAKE_BINARY_DIR}/generated/${name}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled header's own unit.\n")
    add_library(${name} OBJECT "${source}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    tavren_speed_up_test(${name})
    _tavren_pch_headers(headers ${TAVREN_PCH_STANDARD} <gtest/gtest.h> ${ARG_HEADERS})
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# tavren_precompile_test(TARGET ENGINE|CORE|WIDGETS): the test program reuses the shared header that fits
# what it links.
function(tavren_precompile_test target kind)
    if(NOT TAVREN_PRECOMPILED_HEADERS)
        return()
    endif()
    if(kind STREQUAL "ENGINE")
        _tavren_test_pch_host(tavren_test_pch_engine)
        set(host tavren_test_pch_engine)
    elseif(kind STREQUAL "CORE")
        _tavren_test_pch_host(tavren_test_pch_core
            LIBS Qt6::Core Qt6::Network
            HEADERS ${TAVREN_PCH_QT_CORE} ${TAVREN_PCH_TEST_QT})
        set(host tavren_test_pch_core)
    else()
        _tavren_test_pch_host(tavren_test_pch_widgets
            LIBS Qt6::Core Qt6::Network Qt6::Widgets
            HEADERS ${TAVREN_PCH_QT_CORE} ${TAVREN_PCH_TEST_QT} ${TAVREN_PCH_QT_WIDGETS} <QApplication>)
        set(host tavren_test_pch_widgets)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()
