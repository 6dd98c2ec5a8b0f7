#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace tavren {

// A forum body made ready to show: coloured runs on the board's 16 colours when it holds SGR codes, else
// plain text kept line for line (art) or joined into paragraphs (prose); web links found on both.
class ANSIBodyRenderer {
public:
    struct Run {
        QString text;
        std::optional<QColor> foreground; // none: the view's own text colour
        std::optional<QColor> background;
        bool bold = false;
        QString link; // empty: no link
        bool operator==(const Run&) const = default;
    };

    struct Rendered {
        std::vector<Run> runs;
        bool hadANSI = false; // at least one complete SGR sequence
        bool isArt = false; // plain text that looks like art or columns; never with an ESC
        QString text() const;
        bool operator==(const Rendered&) const = default;
    };

    ANSIBodyRenderer() = delete;

    // Never fails; an empty body gives no runs and both flags false.
    static Rendered render(const QString& body);
    // Whether the body is drawn in the board's palette and so needs the dark panel under it: every body
    // that went the escape-code way, with or without a colour code, since its runs carry palette colours
    // (light grey by default) that would be unreadable on the light card.
    static bool drawsOnPanel(const Rendered& rendered);
    // Entry `index` (0 to 15) of the board palette.
    static QColor paletteColour(int index);
};

} // namespace tavren
