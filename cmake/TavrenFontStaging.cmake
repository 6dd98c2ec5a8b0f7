# The VGA text font is not committed: it is copied at build time from Debian's fonts-pc (CC BY-SA 4.0)
# under the name the package looks for, with its copyright file beside it.
set(TAVREN_VGA_FONT_SOURCE "/usr/share/fonts/pc/Px_IBM_VGA8.ttf" CACHE FILEPATH "VGA 8x16 TrueType font to bundle")
set(TAVREN_VGA_FONT_COPYRIGHT "/usr/share/doc/fonts-pc/copyright" CACHE FILEPATH "Licence text of the bundled font")

function(tavren_stage_vga_font)
    if(NOT EXISTS "${TAVREN_VGA_FONT_SOURCE}")
        message(FATAL_ERROR "The VGA font ${TAVREN_VGA_FONT_SOURCE} is missing: install the Debian package fonts-pc.")
    endif()
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/bundle")
    configure_file("${TAVREN_VGA_FONT_SOURCE}" "${dir}/Px437_IBM_VGA_8x16.ttf" COPYONLY)
    configure_file("${TAVREN_VGA_FONT_COPYRIGHT}" "${dir}/Px437_IBM_VGA_8x16.copyright" COPYONLY)
    set(TAVREN_ANSI_STAGED_DIR "${dir}" PARENT_SCOPE)
    set(TAVREN_ANSI_STAGED_FILES
        "${dir}/Px437_IBM_VGA_8x16.ttf"
        "${dir}/Px437_IBM_VGA_8x16.copyright"
        PARENT_SCOPE)
endfunction()
