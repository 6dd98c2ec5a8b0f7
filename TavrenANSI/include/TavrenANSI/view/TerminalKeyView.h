#pragma once

#include "TavrenANSI/input/KeyEvent.h"
#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/view/CellColors.h"
#include "TavrenANSI/view/RendererFont.h"
#include "TavrenANSI/view/TerminalKeyViewLayout.h"
#include "TavrenANSI/view/ViewClock.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QAction;
class QMenu;

namespace tavren {

class ANSITerminalView;
struct TerminalFont;

// The widget a terminal window embeds: it shows the screen through an ANSITerminalView that fills it,
// sizes the screen to the space it has, and turns keys, pastes, mouse and wheel into bytes for the host
// (all through `onInput`) or into local scrolling, selection and search.  Ctrl+letter is terminal input,
// so its own commands use Ctrl+Shift.
class TerminalKeyView : public QWidget {
    Q_OBJECT

public:
    using InputCallback = std::function<void(const std::string&)>;
    using ResizeCallback = std::function<void(int columns, int rows)>;

    // The shortcuts of the view's commands.
    static constexpr const char* copyShortcut = "Ctrl+Shift+C";
    static constexpr const char* pasteShortcut = "Ctrl+Shift+V";
    static constexpr const char* selectAllShortcut = "Ctrl+Shift+A";
    static constexpr const char* findShortcut = "Ctrl+Shift+F";
    static constexpr const char* findNextShortcut = "Ctrl+Shift+G";
    static constexpr const char* findPreviousShortcut = "Ctrl+Shift+H";
    // How long the size must stay still before a resize counts as finished.
    static constexpr int liveResizeSettleMs = 120;
    static constexpr int autoScrollIntervalMs = 50;

    enum class SelectionGranularity { character, word, line };

    // Drawn with the board palette, whatever the screen's profile.
    TerminalKeyView(ANSIScreen& screen, const TerminalFont& font, QWidget* parent = nullptr);
    TerminalKeyView(ANSIScreen& screen, RendererFont font, std::shared_ptr<const CellColors> palette,
        QWidget* parent = nullptr);
    ~TerminalKeyView() override;

    ANSIScreen& screen() const { return screen_; }
    // What the settling of a live resize and the auto-scroll of a held drag wait on; ViewClock::system()
    // unless a test installs its own.
    void setLiveResizeClock(std::unique_ptr<ViewClock> clock);
    void setAutoScrollClock(std::unique_ptr<ViewClock> clock);
    const RendererFont& font() const { return font_; }
    ANSITerminalView* terminalView() const { return terminalView_; }
    InputCallback onInput;
    ResizeCallback onResize;
    bool fitsWindow() const { return fitsWindow_; }
    void setFitsWindow(bool fits);
    // A font of the size the view already has changes nothing, whatever its name.
    void updateFont(const TerminalFont& font, bool resizeWindow);
    void updateFont(RendererFont font, bool resizeWindow);

    // The grid for a size, applied to the screen, then reported through `onResize`.
    void recomputeGrid(QSizeF size);
    void applyMinimumWindowSize();
    void releaseHeldKeys();
    const std::set<int>& heldKeys() const { return heldKeys_; }
    // The embedding application's request that every key view take the keyboard within its own window.
    static constexpr const char* requestFocusNotification = "TavrenTerminalRequestFocus";
    static void requestFocus();
    // Adds the Find submenu to the window's Edit menu, once per menu.
    static void installFindMenu(QMenu* editMenu);

    // Commands, as the shortcuts and the Find menu run them.
    void copy();
    void paste();
    void selectAll();
    void performFindPanelAction(int tag);
    bool canPaste() const;
    // Whether Copy has something to take: the selection, or the visible screen while the host does not
    // take the mouse.
    bool canCopy() const;
    // The middle button's paste: the PRIMARY selection, through the same path as a paste from the clipboard.
    void pasteSelection();
    // The right-click menu: Copy, Paste, Select All and Find, with their keys shown and disabled where they
    // cannot apply.  The caller owns it.
    QMenu* makeContextMenu(QWidget* parent);

    // Ends a resize now instead of when the size has settled.
    void endLiveResize();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void send(const std::string& bytes);
    void pasteText(const QString& text);
    // A finished mouse selection becomes the PRIMARY selection, as in every X terminal.
    void publishSelection();
    bool handleModifierKey(const QKeyEvent& event, bool pressed);
    std::optional<int> reportedCode(const KeyEvent& key) const;
    void findBarVisibilityChanged(bool visible);
    void firstSizing();
    QAction* addCommand(const QString& title, const QList<QKeySequence>& keys, std::function<void()> action);

    // Mouse (gestures: local selection or reports to the host)
    void press(QMouseEvent* event, int clickCount);
    int clickCountFor(const QMouseEvent& event);
    bool forcesLocal(Qt::KeyboardModifiers modifiers) const;
    QPointF cellAreaPoint(QPointF viewPoint) const;
    std::string report(int button, bool pressed, QPointF cellPoint) const;
    CellPosition reportCell(QPointF cellPoint) const;
    void startAutoScroll(bool down);
    void stopAutoScroll();
    void armAutoScroll();
    void autoScrollStep(bool down);

    ANSIScreen& screen_;
    RendererFont font_;
    std::shared_ptr<const CellColors> palette_;
    ANSITerminalView* terminalView_;
    bool isFontResize_ = false;
    bool fitsWindow_ = false;
    bool sizedOnce_ = false;
    std::set<int> heldKeys_;
    std::unique_ptr<ViewClock> liveResizeClock_;
    ANSIScreen::Subscription subscription_;
    bool findBarShown_ = false;

    std::optional<CellPosition> selectionAnchor_;
    SelectionGranularity selectionGranularity_ = SelectionGranularity::character;
    std::optional<TextSelection> initialSelectionRange_;
    WheelAccumulator pendingWheel_;
    std::unique_ptr<ViewClock> autoScrollClock_;
    bool autoScrollDown_ = false;
    std::optional<QPointF> reportingClick_;
    std::optional<CellPosition> reportedDragCell_;
    QElapsedTimer lastPress_;
    QPointF lastPressPoint_;
    int clickCount_ = 0;
};

} // namespace tavren
