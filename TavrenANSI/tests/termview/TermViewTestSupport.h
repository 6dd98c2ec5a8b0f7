#pragma once

#include "RenderTestSupport.h"

#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/view/ViewClock.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tavren::testing {

// A frame clock that moves only when the test says so: `advance` lets time pass and fires the frame
// that is due by then.
class ManualViewClock final : public ViewClock {
public:
    std::chrono::milliseconds now() const override { return now_; }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        ++starts;
        due_ = now_ + delay;
        fire_ = std::move(fire);
    }
    void stop() override { fire_ = nullptr; }
    bool isActive() const override { return fire_ != nullptr; }

    void advance(std::chrono::milliseconds time)
    {
        now_ += time;
        if (fire_ && due_ <= now_)
            std::exchange(fire_, nullptr)();
    }

    int starts = 0;

private:
    std::chrono::milliseconds now_ { 1000 };
    std::chrono::milliseconds due_ { 0 };
    std::function<void()> fire_;
};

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
