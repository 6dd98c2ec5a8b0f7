#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

namespace tavren {

// How a person without a sprite is drawn: their initials on a gradient circle whose colours follow from the
// name, the same on every run and in every letter case.  Plain functions so that the views and the tests
// agree on every choice.
class AvatarFace {
public:
    struct Gradient {
        QColor top;
        QColor bottom;
    };

    static constexpr std::size_t paletteSize = 10;
    // Initials of fewer than two characters are set larger; either may shrink down to this share to fit.
    static constexpr double singleInitialFontFactor = 0.45;
    static constexpr double initialsFontFactor = 0.38;
    static constexpr double minimumFontScale = 0.5;
    static constexpr double initialsPaddingFactor = 0.1;
    // The bot badge: a "sparkles" symbol on a purple circle poking out past the bottom-trailing corner.
    static constexpr double badgeSymbolFactor = 0.28;
    static constexpr double badgePaddingFactor = 0.08;
    static constexpr double badgeOffsetFactor = 0.08;

    AvatarFace() = delete;

    static const std::array<Gradient, paletteSize>& palette();
    // FNV-1a, 32 bits, over the UTF-8 of the lower-cased name.
    static std::uint32_t nameHash(const QString& name);
    static const Gradient& gradient(const QString& name);
    // The first perceived character of each of the first two words, split at " ", ".", "_" and "-";
    // "?" when there is none; upper case.
    static QString initials(const QString& name);
    // The number of perceived characters, so that a decomposed accent counts once.
    static int perceivedLength(const QString& text);
    static double initialsFontSize(const QString& initials, double size);
};

} // namespace tavren
