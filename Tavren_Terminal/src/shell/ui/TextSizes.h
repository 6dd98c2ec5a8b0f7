#pragma once

namespace tavren {

class Defaults;

// The three shared text sizes in points.  The View menu moves them together; each is held to its own bounds,
// and a size already at its bound stays there while the others still move.
struct TextSizes {
    static constexpr const char* terminalKey = "terminalFontSize";
    static constexpr const char* chatKey = "chatFontSize";
    static constexpr const char* mailKey = "mailFontSize";

    double terminal = 12;
    double chat = 12;
    double mail = 14;

    static TextSizes defaults() { return {}; }
    // One point larger, capped at 24, 24 and 28.
    TextSizes bigger() const;
    // One point smaller, floored at 9, 9 and 10.
    TextSizes smaller() const;

    static void registerDefaults(Defaults& defaults);
    static TextSizes read(const Defaults& defaults);
    void write(Defaults& defaults) const;

    friend bool operator==(const TextSizes&, const TextSizes&) = default;
};

} // namespace tavren
