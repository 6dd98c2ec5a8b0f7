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
set(TAVREN_UNITY_TEST_BATCH 4 CACHE STRING "How many of a test program's files make one unit")
function(tavren_unity_test target)
    if(TAVREN_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVREN_UNITY_TEST_BATCH})
        # A fixture in an anonymous namespace is the rule in a test file; in a unit every file is an
        # included one, where GCC takes such a fixture for a header's mistake.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()
