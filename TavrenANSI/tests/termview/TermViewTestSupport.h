#pragma once

#include "RenderTestSupport.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <QApplication>
#include <QTest>

#include <string>
#include <string_view>

namespace tavren::testing {

inline void writeText(ANSIScreen& screen, std::u32string_view text)
{
    auto batch = screen.batch();
    for (char32_t c : text) {
        if (c == U'\n') {
            screen.carriageReturn();
            screen.lineFeed();
        } else {
            screen.writeCharacter(c);
        }
    }
}

inline void setModes(ANSIScreen& screen, auto change)
{
    TerminalModes modes = screen.modes();
    change(modes);
    screen.setModes(modes);
}

inline QRgb pixelAt(const QImage& image, QPointF point)
{
    return image.pixel(point.toPoint());
}

inline bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A colour at an opacity over opaque black, as the view blends it.
inline QRgb overBlack(int r, int g, int b, double opacity)
{
    auto mix = [&](int c) { return static_cast<int>(std::lround(c * opacity)); };
    return qRgb(mix(r), mix(g), mix(b));
}

} // namespace tavren::testing
