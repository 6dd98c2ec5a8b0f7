# How the tree is compiled and linked.  A fresh clone builds every test program, so what each compile and
# each link costs adds up.

# lld links the many test programs in a fraction of GNU ld's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TAVREN_HAVE_LLD)
if(TAVREN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Debug information stays in a .dwo file beside each object, so that no link copies it into a program
# (gdb reads it from there).
if(CMAKE_BUILD_TYPE MATCHES "Deb")
    add_compile_options(-gsplit-dwarf)
endif()

# How much debug information a build type with any carries: FULL (-g: what a debugger needs to show
# variables) or LINES (-g1: the function, file and line of each frame, which is what a backtrace needs, for
# about seven tenths of the compile time of a library's unit).  scripts/run and the CI build with LINES: a user's first start
# and a failing test need the backtrace, not the variables.
set(TAVREN_DEBUG_INFO FULL CACHE STRING "Debug information with -g: FULL or LINES")
set_property(CACHE TAVREN_DEBUG_INFO PROPERTY STRINGS FULL LINES)
if(TAVREN_DEBUG_INFO STREQUAL "LINES")
    add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
elseif(NOT TAVREN_DEBUG_INFO STREQUAL "FULL")
    message(FATAL_ERROR "TAVREN_DEBUG_INFO is FULL or LINES, not ${TAVREN_DEBUG_INFO}")
endif()

# No precompiled headers in the GCC build: GCC reads the whole of one into memory in every unit that uses it
# (90 MB for GoogleTest's header alone, 165 MB with Qt Core's common headers), and that cost as much as the
# parsing it saved, also shared by every test program (REUSE_FROM) and with unity units of a few files.  The
# clang fuzz build has one for the core (fuzz/CMakeLists.txt): clang reads only what a unit uses.

# tavren_speed_up_test(TARGET): a test program's own files carry line tables only, which is what the
# backtrace of a failing test needs; full debug information costs a quarter more compile time per file.
# They are optimised only as far as debugging allows (-Og): a test's own code is assertions and setup,
# whose -O2 build costs a tenth more compile time and gains nothing; the libraries under test keep the
# build type's optimisation.
function(tavren_speed_up_test target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1> $<$<CONFIG:RelWithDebInfo>:-Og>)
endfunction()

# tavren_unity_test(TARGET): a test program's files are compiled in batches, each batch one unit, so that
# GoogleTest's and Qt's headers are parsed once a batch instead of once a file (they are most of what a
# test file costs).  Files that cannot share a unit (two same-named helpers in anonymous namespaces, a
# macro one file defines for itself) opt out by the source property SKIP_UNITY_BUILD_INCLUSION, a whole
# program by tavren_add_gtest's NO_UNITY; TAVREN_UNITY_TESTS=OFF turns it off for a build folder.
option(TAVREN_UNITY_TESTS "Compile each test program's files in batches" ON)
set(TAVREN_UNITY_TEST_BATCH 8 CACHE STRING "How many of a test program's files make one unit")
function(tavren_unity_test target)
    if(TAVREN_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVREN_UNITY_TEST_BATCH})
        # A fixture in an anonymous namespace is the rule in a test file; in a unit every file is an
        # included one, where GCC takes such a fixture for a header's mistake.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# tavren_unity_library(TARGET): a library's files are compiled a few of one folder at a time as one unit,
# so that Qt's and the standard library's headers are parsed once a unit instead of once a file (the
# application's own code is the smaller part of what each file costs).  Units never cross a folder: a new
# file can only meet the files of its own folder, whoever else adds files elsewhere.  A file that cannot share
# a unit (two same-named helpers in anonymous namespaces, a macro or a using-directive it keeps to itself)
# opts out by the source property SKIP_UNITY_BUILD_INCLUSION, set in the CMakeLists.txt that makes the
# library; TAVREN_UNITY_LIBRARIES=OFF turns it off for a build folder (to find which file a collision comes
# from, or to check that each file includes what it uses).
option(TAVREN_UNITY_LIBRARIES "Compile each library's files in batches of one folder" ON)
set(TAVREN_UNITY_LIBRARY_BATCH 8 CACHE STRING "How many files of one folder of a library make one unit")
function(tavren_unity_library target)
    if(NOT TAVREN_UNITY_LIBRARIES)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
        cmake_path(GET absolute PARENT_PATH folder)
        file(RELATIVE_PATH folder "${source_dir}" "${folder}")
        string(MAKE_C_IDENTIFIER "${target}_${folder}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR batch "${count_${key}} / ${TAVREN_UNITY_LIBRARY_BATCH}")
        math(EXPR count_${key} "${count_${key}} + 1")
        set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${key}_${batch}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # In a unit every file but the unit's own is an included one, where GCC takes a type of an anonymous
    # namespace used by a class for a header's mistake.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
