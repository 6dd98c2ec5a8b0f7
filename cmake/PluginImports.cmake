# cmake -DPLUGIN=FILE -DNM=nm -DOUT=FILE -P PluginImports.cmake: every name in the plugin's dynamic symbol
# table, as a linker dynamic list, so that a host exports those and nothing else.  Not only the ones the plugin
# leaves undefined: an inline function's static or a template's member that both define must still resolve
# to the host's one copy, as it did when the host exported everything.
execute_process(COMMAND "${NM}" -D --format=just-symbols "${PLUGIN}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols ${PLUGIN} imports")
endif()
string(REGEX REPLACE "@[^\n]*" "" symbols "${symbols}")
string(REGEX REPLACE "\n+$" "" symbols "${symbols}")
string(REPLACE "\n" ";\n    " symbols "${symbols}")
set(text "{\n    ${symbols};\n};\n")
# Rewritten only when it changes, so that the host is linked again only then.
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUT}" "${text}")
