#pragma once

namespace tavren {

// Registers the bundled VGA text font for this process, so that terminal fonts can name its family.
class TavrenANSIFonts {
public:
    static constexpr const char* px437Family = "Px437 IBM VGA 8x16";
    static constexpr const char* px437Resource = "Px437_IBM_VGA_8x16";
    static constexpr const char* px437Extension = "ttf";

    // Once per process and from any thread; later calls do nothing.  A missing or refused font is
    // ignored: the terminal then draws with its fallback fonts.  Needs a QGuiApplication.
    static void registerIfNeeded();
};

} // namespace tavren
