# Run after a test program is linked (tavren_add_gtest): lists the program's GoogleTest suites and writes
# CTEST_FILE, one ctest test per suite that runs every test of that suite in one process.
#
#   cmake -D TEST_PROGRAM=... -D TEST_EXECUTABLE=... -D TEST_EXECUTOR=... -D TEST_WORKING_DIR=...
#         -D TEST_PROPERTIES=... -D CTEST_FILE=... -D DISCOVERY_TIMEOUT=... -P TavrenGTestSuiteList.cmake

# A name or value written as a bracket argument, which CMake reads back exactly as it stands.
function(tavren_bracketed value out)
    set(equals "=")
    while(value MATCHES "]${equals}]")
        string(APPEND equals "=")
    endwhile()
    set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

execute_process(
    COMMAND ${TEST_EXECUTOR} "${TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${TEST_WORKING_DIR}"
    TIMEOUT ${DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE warnings
    RESULT_VARIABLE result)
# What the program says on its error output while listing (Qt's notes on the environment) is shown only
# when the listing fails, so that a build stays quiet.
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}${warnings}")
endif()

# gtest prints each suite as "Name." (a typed suite adds "  # TypeParam = ...") and each of its tests
# indented below it; anything else on standard output is not part of the list.
# A parameter's value printed after "#" may hold brackets, which would join list items; names never do.
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  [A-Za-z_0-9]" AND NOT suite STREQUAL "")
        if(NOT DEFINED count_${suite})
            list(APPEND suites "${suite}")
            set(count_${suite} 0)
        endif()
        math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
endforeach()

# A suite whose every test called GTEST_SKIP (a peer this machine lacks) is reported as skipped: gtest then
# ends with no test passed, the skipped ones listed, and nothing failed after them.
set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

set(property_args "")
foreach(item IN LISTS TEST_PROPERTIES)
    tavren_bracketed("${item}" quoted)
    string(APPEND property_args " ${quoted}")
endforeach()
set(command_args "")
foreach(item IN LISTS TEST_EXECUTOR ITEMS "${TEST_EXECUTABLE}")
    tavren_bracketed("${item}" quoted)
    string(APPEND command_args " ${quoted}")
endforeach()
tavren_bracketed("${TEST_WORKING_DIR}" working_dir)
tavren_bracketed("${all_skipped}" skip_expression)

set(script "")
set(total 0)
foreach(suite IN LISTS suites)
    tavren_bracketed("${TEST_PROGRAM}:${suite}" name)
    tavren_bracketed("--gtest_filter=${suite}.*" filter)
    string(APPEND script "add_test(${name}${command_args} ${filter})\n")
    string(APPEND script "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${working_dir}"
                         " SKIP_REGULAR_EXPRESSION ${skip_expression}"
                         " TAVREN_GTEST_COUNT ${count_${suite}}${property_args})\n")
    math(EXPR total "${total} + ${count_${suite}}")
endforeach()
if(suites STREQUAL "")
    tavren_bracketed("${TEST_PROGRAM}:NO_TESTS_FOUND" name)
    string(APPEND script "add_test(${name} ${name})\n")
endif()
file(WRITE "${CTEST_FILE}" "# ${total} tests in the suites of ${TEST_PROGRAM}\n${script}")
