# Warnings for our own targets only: link `tavren::warnings` PRIVATE.
add_library(tavren_warnings INTERFACE)
add_library(tavren::warnings ALIAS tavren_warnings)
target_compile_options(tavren_warnings INTERFACE
    -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wcast-align
    -Wimplicit-fallthrough -Wformat=2)
