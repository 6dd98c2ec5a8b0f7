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
function(tavren_speed_up_test target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endfunction()
