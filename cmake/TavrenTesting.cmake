# The suite's run folder: every test gets it as TAVREN_TEST_RUN_DIR, the launchers make their private folders
# under it, and whatever a test leaves running can be told apart from anything else on the machine by the
# folder its environment names (scripts/check-leftovers).  Short and in the system's temporary folder,
# because sockets are made under it; the build folder's hash tells builds apart.
string(SHA256 _tavren_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_tavren_build_hash}" 0 12 _tavren_build_hash)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(_tavren_temp "$ENV{TMPDIR}")
else()
    set(_tavren_temp "/tmp")
endif()
set(TAVREN_TEST_RUN_DIR "${_tavren_temp}/tavren-run-${_tavren_build_hash}"
    CACHE INTERNAL "The folder under which the test launchers make their private folders")
file(WRITE "${CMAKE_BINARY_DIR}/tavren-test-run-dir" "${TAVREN_TEST_RUN_DIR}\n")

# Programs with a test that takes many seconds (real peers, a desktop on Xvfb, large inputs), with about how
# many its longest takes on a busy machine.  ctest starts the costliest tests first; after a run it knows
# their times from the run folder's record, but a fresh build folder has none, and without these the
# longest can start last (the push service's come last of all) and the whole run waits on it.  A name that
# is no longer a program does nothing.
set(TAVREN_TEST_PROGRAM_COSTS
    tavren_push_service_desktop_tests 22
    tavren_mail_tests 15
    tavren_mbox_tests 14
    tavren_syncterm_tests 11
    credentials_certificate_test 11
    tavren_share_front_tests 9
    tavren_chattext_tests 8
    tavren_ssh_client_tests 8
    tavren_push_service_keyring_tests 8
    appshell_frame_x11_test 8
    tavren_parser_tests 7
    tavren_self_installer_tests 7
    tavren_share_program_tests 7
    tavren_updates_tests 7)
function(tavren_test_program_cost name out)
    list(FIND TAVREN_TEST_PROGRAM_COSTS ${name} index)
    if(index EQUAL -1)
        set(${out} "" PARENT_SCOPE)
    else()
        math(EXPR index "${index} + 1")
        list(GET TAVREN_TEST_PROGRAM_COSTS ${index} cost)
        set(${out} COST ${cost} PARENT_SCOPE)
    endif()
endfunction()

# tavren_add_gtest(NAME SOURCES ... [LIBS ...] [QT | CORE] [NO_UNITY] [LABELS ...] [ENVIRONMENT ...])
#   One GoogleTest executable registered with ctest.  QT links the test main that creates a headless
#   QApplication (widgets and views); CORE links the one that creates a QCoreApplication, so that a core
#   class that needs a GUI fails its tests; without either the plain gtest_main is used (pure engines need
#   no application object).  The test's files are compiled a few at a time as one unit
#   (tavren_unity_test, TavrenBuildSpeed.cmake); NO_UNITY compiles each on its own.  Every test found in
#   the program gets all of LABELS (`ctest -L`) and every VAR=value of ENVIRONMENT, beside
#   QT_QPA_PLATFORM=offscreen and TAVREN_TEST_RUN_DIR.  ctest runs each of the program's suites in one
#   process of its own (tavren_discover_gtest_suites); PER_TEST gives every test a process, for a program
#   whose tests cannot share one (a plugin loaded for good, a process-wide setting one test changes).
function(tavren_add_gtest name)
    cmake_parse_arguments(ARG "QT;CORE;NO_UNITY;PER_TEST" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    if(ARG_QT AND ARG_CORE)
        message(FATAL_ERROR "tavren_add_gtest(${name}): QT and CORE exclude each other")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    tavren_rerun_moc_on_new_files(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavren::warnings GTest::gtest GTest::gmock)
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE tavren_qt_test_main)
    elseif(ARG_CORE)
        target_link_libraries(${name} PRIVATE tavren_core_test_main)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    # EndsWithTest.h, which every peer a test starts goes through.
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/peers")
    target_compile_definitions(${name} PRIVATE
        TAVREN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TAVREN_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # Less debug information for the test's own files (TavrenBuildSpeed.cmake).
    tavren_speed_up_test(${name})
    if(NOT ARG_NO_UNITY)
        tavren_unity_test(${name})
    endif()
    tavren_test_program_cost(${name} cost)
    tavren_repeated_test_property(LABELS "${ARG_LABELS}" labels)
    tavren_repeated_test_property(ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}" environment)
    set(properties
        ENVIRONMENT_MODIFICATION "TAVREN_TEST_RUN_DIR=set:${TAVREN_TEST_RUN_DIR}"
        ${cost}
        ${labels}
        ${environment})
    if(ARG_PER_TEST)
        # The test list is read from the program right after it is linked, while the build goes on beside
        # it: read before the tests (PRE_TEST), every program of a fresh build folder is listed one after
        # another while ctest starts, a minute or more on a machine the build left idle.
        gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
        tavren_discover_gtest_suites(${name} ${properties})
    endif()
endfunction()

# tavren_discover_gtest_suites(TARGET PROPERTY VALUE ...): one ctest test per GoogleTest suite of TARGET,
# read from the program right after it is linked (TavrenGTestSuiteList.cmake), each with the given
# properties.  A test program starts in about a tenth of a second of processor (the loader relocating Qt
# and its eighty libraries, Qt's first fonts and settings) and most tests take far less, so a process per
# test cost the suite more than its tests did; a suite shares its fixtures and helpers and is what a
# failure is read by.  Every test still runs, and the failing suite's output names the failing test.
function(tavren_discover_gtest_suites target)
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
    add_custom_command(TARGET ${target} POST_BUILD
        BYPRODUCTS "${ctest_file}"
        COMMAND "${CMAKE_COMMAND}"
                -D "TEST_PROGRAM=${target}"
                -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                -D "TEST_EXECUTOR=${executor}"
                -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                -D "TEST_PROPERTIES=${ARGN}"
                -D "CTEST_FILE=${ctest_file}"
                -D "DISCOVERY_TIMEOUT=60"
                -P "${CMAKE_SOURCE_DIR}/cmake/TavrenGTestSuiteList.cmake"
        VERBATIM)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(WRITE "${include_file}"
        "if(EXISTS \"${ctest_file}\")\n"
        "  include(\"${ctest_file}\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The discovered tests get gtest_discover_tests' PROPERTIES as one flat list of names and values, so a value
# with several items would shift every pair after it (a second label read as a property's name, a second
# variable dropped).  ctest adds each repeated LABELS or ENVIRONMENT to the test's list instead of
# replacing it, so every item travels as a pair of its own: LABELS a LABELS b.  (An escaped semicolon
# would have to survive every expansion in GoogleTest's scripts: seven backslashes on CMake 3.25.)
function(tavren_repeated_test_property property values out)
    set(pairs "")
    foreach(value IN LISTS values)
        if(NOT value STREQUAL "")
            list(APPEND pairs ${property} "${value}")
        endif()
    endforeach()
    set(${out} ${pairs} PARENT_SCOPE)
endfunction()

# tavren_add_x11_probe_test(NAME PROBE_SOURCE probe.cpp DEFINE MACRO SOURCES ... LIBS ... LABELS ...)
#   A test that drives a probe program of its own on a private Xvfb display (tests/peers/xvfb); the probe's
#   path reaches the test as the macro DEFINE.
function(tavren_add_x11_probe_test name)
    cmake_parse_arguments(ARG "" "PROBE_SOURCE;DEFINE" "SOURCES;LIBS;LABELS" ${ARGN})
    set(probe ${name}_probe)
    add_executable(${probe} ${ARG_PROBE_SOURCE})
    target_link_libraries(${probe} PRIVATE tavren::ansi_view tavren::warnings)
    tavren_add_gtest(${name} QT
        SOURCES ${ARG_SOURCES} "${CMAKE_SOURCE_DIR}/tests/peers/xvfb/XvfbProbe.cpp"
        LIBS ${ARG_LIBS}
        LABELS ${ARG_LABELS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINE}="$<TARGET_FILE:${probe}>")
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/peers/xvfb")
    add_dependencies(${name} ${probe})
endfunction()
