#pragma once

#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/screen/TerminalProfile.h"
#include "TavrenANSI/view/CellColors.h"
#include "TavrenANSI/view/CellGridRenderer.h"
#include "TavrenANSI/view/RendererFont.h"
#include "TavrenANSI/view/TerminalViewFrame.h"
#include "TavrenANSI/view/ViewClock.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace tavren {

class FindBarView;

// Shows one screen: the live grid or the scrolled-back rows, the selection, the find highlights,
// pictures and the cursor, with the scroll indicator, the find bar and the new-output badge over them.
// It takes no input of its own but the badge's and the find bar's; mouse and wheel events pass on to the
// widget that hosts it.  Changes of the screen are collected and painted at most once per frame.
class ANSITerminalView : public QWidget {
    Q_OBJECT

public:
    static constexpr double terminalInset = TerminalViewFrame::inset;
    static constexpr int frameInterval = 16; // milliseconds between two frames at the most

    ANSITerminalView(ANSIScreen& screen, RendererFont font, std::shared_ptr<const CellColors> palette,
        TerminalProfile profile, QWidget* parent = nullptr);
    ~ANSITerminalView() override;

    ANSIScreen& screen() const { return screen_; }
    const RendererFont& font() const { return font_; }
    void setFont(RendererFont font);
    const CellColors& palette() const { return *palette_; }
    TerminalProfile profile() const { return profile_; }
    bool blinkPhase() const { return blinkPhase_; }
    void setBlinkPhase(bool phase);

    FindBarView* findBar() const { return findBar_; }
    QPushButton* badge() const { return badge_; }
    // The geometry the cells are drawn with at the widget's current device pixel ratio.
    CellGridRenderer::Metrics metrics() const;
    // Frames painted so far, for telling how often output reached the screen.
    long long framesPainted() const { return framesPainted_; }
    // Paints pending changes now instead of at the next frame.
    void flushPendingFrame();
    // What paces the frames; ViewClock::system() unless a test installs its own.
    void setFrameClock(std::unique_ptr<ViewClock> clock);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void screenChanged(const ANSIScreen::Change& change);
    void scheduleFrame();
    void presentFrame();
    void layoutOverlays();
    void updateOverlays();
    void paintRow(QPainter& painter, int viewRow, const ScreenRow& row, const TerminalViewFrame& frame,
        const CellGridRenderer::Metrics& metrics, CellGridRenderer::Frame& glyphs);
    void paintPictures(QPainter& painter, int viewRow, const ScreenRow& row, int columns,
        const CellGridRenderer::Metrics& metrics);
    void paintScrollIndicator(QPainter& painter);
    const ScreenRow* shownRow(const TerminalViewFrame& frame, int viewRow) const;

    ANSIScreen& screen_;
    RendererFont font_;
    std::shared_ptr<const CellColors> palette_;
    TerminalProfile profile_;
    bool blinkPhase_ = true;
    FindBarView* findBar_;
    QPushButton* badge_;
    std::unique_ptr<ViewClock> frameClock_;
    std::optional<std::chrono::milliseconds> lastFrame_;
    QTimer blinkTimer_;
    RepaintCoalescer coalescer_;
    ANSIScreen::Subscription subscription_;
    long long framesPainted_ = 0;
    // The cells of a scrollback row stored without its blank tail, made whole for painting.
    std::vector<ScreenCell> spareCells_;
};

} // namespace tavren
