/*
 * Joins the terminal's picture to the keyboard, the clipboard commands and the window's size. A
 * pixel size becomes a grid in recomputeGrid, which resizes the screen and tells the host through
 * onResize; the first showing, window drags and font changes reach it by different ways, kept
 * apart by sizedOnce_ and isFontResize_. A key press is offered to the find bar, physical key
 * reports, local scrolling and translation, in that order, and bytes for the host leave through
 * send. heldKeys_ records the presses that were reported, so that releases can be matched to them.
 */
#include "TavrenANSI/view/TerminalKeyView.h"

#include "TavrenANSI/input/PhysicalKeys.h"
#include "TavrenANSI/input/TerminalInputHandler.h"
#include "TavrenANSI/input/TerminalKeyEncoding.h"
#include "TavrenANSI/view/ANSITerminalView.h"
#include "TavrenANSI/view/FindBarView.h"
#include "TavrenANSI/view/QtKeyTranslation.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace tavren {
namespace {

// Caps Lock counts as a modifier here so that it never reaches translation, though
// handleModifierKey then declines to report it.
bool isModifierKey(Key key)
{
    return key == Key::shift || key == Key::control || key == Key::alt || key == Key::meta
        || key == Key::capsLock;
}

// The focus may sit in a child of the view, such as a field, so the search climbs the parents.
// Null when no key view is among them or nothing has the focus.
TerminalKeyView* keyViewOfFocus()
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* view = qobject_cast<TerminalKeyView*>(widget))
            return view;
    }
    return nullptr;
}

} // namespace

TerminalKeyView::TerminalKeyView(ANSIScreen& screen, const TerminalFont& font, QWidget* parent)
    : TerminalKeyView(screen, RendererFont::make(font), PaletteColors::tavren(), parent)
{
}

TerminalKeyView::TerminalKeyView(
    ANSIScreen& screen, RendererFont font, std::shared_ptr<const CellColors> palette, QWidget* parent)
    : QWidget(parent)
    , screen_(screen)
    , font_(std::move(font))
    , palette_(std::move(palette))
    , terminalView_(new ANSITerminalView(screen, font_, palette_, TerminalProfile::bbsClassic, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(terminalView_);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Terminal")); // its screen is the text object inside
    setAttribute(Qt::WA_InputMethodEnabled, false);
    screen_.setSupportsKeyReports(true);

    addCommand(QStringLiteral("Copy"), { QKeySequence(QLatin1String(copyShortcut)) }, [this] { copy(); });
    // Always enabled, so that the key stays a command (not a stray "v" for the host) when there is
    // nothing to paste.  Whether there is is asked only when the key is pressed or a menu shows: on X
    // any question to the clipboard lists its formats, which loads every image-format plugin.
    addCommand(QStringLiteral("Paste"), { QKeySequence(QLatin1String(pasteShortcut)) }, [this] { paste(); });
    addCommand(QStringLiteral("Select All"), { QKeySequence(QLatin1String(selectAllShortcut)) },
        [this] { selectAll(); });
    addCommand(QStringLiteral("Find\u2026"), { QKeySequence(QLatin1String(findShortcut)) },
        [this] { performFindPanelAction(1); });
    addCommand(QStringLiteral("Find Next"), { QKeySequence(QLatin1String(findNextShortcut)) },
        [this] { performFindPanelAction(2); });
    addCommand(QStringLiteral("Find Previous"),
        { QKeySequence(QLatin1String(findPreviousShortcut)), QKeySequence(Qt::SHIFT | Qt::Key_F3) },
        [this] { performFindPanelAction(3); });

    liveResizeClock_ = ViewClock::system();
    autoScrollClock_ = ViewClock::system();

    // findBarShown_ is what the widgets last showed. Comparing with it keeps a notice that leaves
    // the value as it was from moving the focus again.
    subscription_ = screen_.subscribe([this](const ANSIScreen::Change& change) {
        if (change.contains(ANSIScreen::Field::isFindBarVisible)
            && screen_.isFindBarVisible() != findBarShown_)
            findBarVisibilityChanged(screen_.isFindBarVisible());
    });
}

TerminalKeyView::~TerminalKeyView() = default;

QAction* TerminalKeyView::addCommand(
    const QString& title, const QList<QKeySequence>& keys, std::function<void()> action)
{
    // The action belongs to the view, and its keys work while the focus is in the view or one of
    // its children. Without addAction the shortcuts would have no widget to act in.
    auto* command = new QAction(title, this);
    command->setShortcuts(keys);
    command->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(command, &QAction::triggered, this, std::move(action));
    addAction(command);
    return command;
}

void TerminalKeyView::send(const std::string& bytes)
{
    if (onInput && !bytes.empty())
        onInput(bytes);
}

// --- Size ------------------------------------------------------------------------------------------

void TerminalKeyView::recomputeGrid(QSizeF size)
{
    // Empty when the size or the cell is not above zero, as before a layout has run; the screen
    // and the host then keep the grid they have.
    auto grid
        = TerminalKeyViewLayout::gridSize(size, font_.characterWidth, font_.lineHeight, screen_.profile());
    if (!grid)
        return;
    if (grid->columns != screen_.width() || grid->rows != screen_.height())
        screen_.resize(grid->columns, grid->rows);
    // Told even when the screen already had this grid: a first sizing that lands on the screen's
    // existing size must still reach the host.
    if (onResize)
        onResize(grid->columns, grid->rows);
}

void TerminalKeyView::setLiveResizeClock(std::unique_ptr<ViewClock> clock)
{
    // A resize still waiting on the old clock is dropped, not carried over.
    liveResizeClock_->stop();
    liveResizeClock_ = std::move(clock);
}

void TerminalKeyView::setAutoScrollClock(std::unique_ptr<ViewClock> clock)
{
    // Unlike the resize clock, a running scroll goes on: the drag behind it is still under way, so
    // it is armed again on the new clock.
    const bool running = autoScrollClock_->isActive();
    autoScrollClock_->stop();
    autoScrollClock_ = std::move(clock);
    if (running)
        armAutoScroll();
}

void TerminalKeyView::endLiveResize()
{
    // Stopped first, so that a call made ahead of the clock is not followed by a second sizing
    // when the time runs out.
    liveResizeClock_->stop();
    recomputeGrid(size());
}

void TerminalKeyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A window being dragged to a new size sends a stream of these; the grid follows once it settles.
    if (sizedOnce_ && !isFontResize_)
        liveResizeClock_->start(std::chrono::milliseconds(liveResizeSettleMs), [this] { endLiveResize(); });
}

namespace {

// A font too large for the screen shows fewer cells: the window never grows past the screen, which would put
// its own title bar and toolbar out of reach.
QSize boundedByScreen(const QWidget& top, QSize size)
{
    QScreen* screen = top.screen();
    if (!screen)
        return size;
    // The limit is for the window's inside, so the frame is taken off the free area: 1920 by 1040
    // with a 30 pixel title bar leaves 1920 by 1010. Clamping at zero keeps an odd frame size from
    // raising the limit.
    const QSize decoration = (top.frameGeometry().size() - top.size()).expandedTo(QSize(0, 0));
    return size.boundedTo((screen->availableGeometry().size() - decoration).expandedTo(QSize(0, 0)));
}

} // namespace

void TerminalKeyView::applyMinimumWindowSize()
{
    QWidget* top = window();
    // A view that fits its window takes the space it is given, so the cell size sets no minimum.
    if (fitsWindow_)
        return;
    const QSizeF content = TerminalKeyViewLayout::minimumContentSize(font_.characterWidth, font_.lineHeight);
    const QSize minimum(
        static_cast<int>(std::ceil(content.width())), static_cast<int>(std::ceil(content.height())));
    // What the window holds besides this view, such as a toolbar, is added to the minimum: a 900
    // by 700 window around a 900 by 640 view adds 60 to the height.
    const QSize frame = top == this ? QSize(0, 0) : top->size() - size();
    top->setMinimumSize(boundedByScreen(*top, minimum + frame));
}

void TerminalKeyView::setFitsWindow(bool fits)
{
    if (fits == fitsWindow_)
        return;
    fitsWindow_ = fits;
    if (!isVisible())
        return;
    // This minimum does not depend on the font, so a larger font cannot push the window wider.
    if (fits)
        window()->setMinimumSize(480, 320);
    else
        applyMinimumWindowSize();
}

void TerminalKeyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window())) {
        // The mnemonic mark is removed before comparing, so "&Edit" matches. This runs at each
        // showing; installFindMenu passes over a menu that already has its entry.
        for (QAction* item : mainWindow->menuBar()->actions()) {
            if (item->menu() && item->text().remove(QLatin1Char('&')) == QLatin1String("Edit"))
                installFindMenu(item->menu());
        }
    }
    setFocus(Qt::OtherFocusReason);
    // Put off to the event loop, so that the window's layouts can settle and size() means
    // something when the grid is computed.
    if (!sizedOnce_)
        QTimer::singleShot(0, this, &TerminalKeyView::firstSizing);
}

void TerminalKeyView::firstSizing()
{
    // From here on a resize event starts the settling clock; before this the first sizing alone
    // decides the grid.
    sizedOnce_ = true;
    applyMinimumWindowSize();
    QSizeF target = size();
    if (TerminalKeyViewLayout::needsInitialGrow(size(), font_.characterWidth, font_.lineHeight)) {
        const QSizeF content
            = TerminalKeyViewLayout::minimumContentSize(font_.characterWidth, font_.lineHeight);
        const QSize wanted(
            static_cast<int>(std::ceil(content.width())), static_cast<int>(std::ceil(content.height())));
        // The flag keeps resize events that arrive during the call from starting the settling
        // clock, since the grid is set below.
        isFontResize_ = true;
        // The window grows by what the view lacks: a view of 800 by 560 in an 800 by 600 window
        // that wants 850 by 580 asks for 850 by 620.
        window()->resize(boundedByScreen(*window(), window()->size() + (wanted - size())));
        isFontResize_ = false;
        // The new size may not have reached this view yet, so the grid is computed from the size
        // asked for and not from size().
        target = wanted;
    }
    recomputeGrid(target);
}

void TerminalKeyView::updateFont(const TerminalFont& font, bool resizeWindow)
{
    // The size alone decides: when it is unchanged, no renderer font is made.
    if (font.size == font_.size)
        return;
    updateFont(RendererFont::make(font), resizeWindow);
}

void TerminalKeyView::updateFont(RendererFont font, bool resizeWindow)
{
    if (font.size == font_.size)
        return;
    // Taken before font_ is replaced; the growth of the window is worked out from the difference
    // between the old and new cells.
    const QSizeF oldCell(font_.characterWidth, font_.lineHeight);
    font_ = std::move(font);
    terminalView_->setFont(font_);
    if (!resizeWindow) {
        // The window stays as it is, so the new cell changes how many columns and rows fit in it.
        recomputeGrid(size());
        return;
    }
    if (!isVisible())
        return;
    // A maximised or full-screen window keeps its size: the grid becomes what fits in it at the new font,
    // and the host hears the new size as after any resize.
    if (window()->isMaximized() || window()->isFullScreen()) {
        applyMinimumWindowSize();
        recomputeGrid(size());
        return;
    }
    // The window changes so that the grid can stay: going from 8 by 16 to 9 by 18 cells at 80 by
    // 24 adds 80 by 48 pixels, turning 800 by 600 into 880 by 648.
    const QSizeF delta = TerminalKeyViewLayout::fontChangeDelta(
        oldCell, QSizeF(font_.characterWidth, font_.lineHeight), screen_.width(), screen_.height());
    // Qt grows a window to a new minimum at once, so the target is taken from the size before it.
    const QSize target = window()->size()
        + QSize(static_cast<int>(std::lround(delta.width())), static_cast<int>(std::lround(delta.height())));
    applyMinimumWindowSize();
    // Runs after the new minimum has been handled. With the view as context the call is dropped if
    // the view is destroyed first; target is captured by value because the window's size may have
    // changed by then.
    QTimer::singleShot(0, this, [this, target] {
        isFontResize_ = true;
        // X11 keeps the top-left corner of a resized window, so the top edge stays where it was.
        const QSize bounded = boundedByScreen(*window(), target);
        window()->resize(bounded);
        isFontResize_ = false;
        // Capped at the screen, the window holds fewer cells of the new font than the grid had.
        if (bounded != target || window()->size() != target)
            recomputeGrid(size());
    });
}

// --- Keys ------------------------------------------------------------------------------------------

bool TerminalKeyView::event(QEvent* event)
{
    // Tab and Shift+Tab are terminal keys here, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

// Empty when the host has not turned physical reports on, or when the key has no code. Callers
// take both to mean that the key goes the ordinary way.
std::optional<int> TerminalKeyView::reportedCode(const KeyEvent& key) const
{
    if (!screen_.modes().physicalKeyReports)
        return std::nullopt;
    return PhysicalKeys::evdev(key);
}

// True means the key was dealt with, even if nothing was sent; on false the caller hands the event
// to the base class.
bool TerminalKeyView::handleModifierKey(const QKeyEvent& event, bool pressed)
{
    const KeyEvent key = QtKeyTranslation::keyEvent(event);
    if (key.key == Key::capsLock)
        return false;
    auto code = reportedCode(key);
    if (!code)
        return false;
    // The set lets one press and one release through per hold. A second press of a held key finds
    // its code present and sends nothing, and a release whose press was never reported finds
    // nothing to erase.
    if (pressed && heldKeys_.insert(*code).second)
        send(PhysicalKeys::report(*code, true));
    else if (!pressed && heldKeys_.erase(*code) > 0)
        send(PhysicalKeys::report(*code, false));
    return true;
}

void TerminalKeyView::keyPressEvent(QKeyEvent* event)
{
    // While the bar is open nothing typed here reaches the host: Escape closes it, and other keys
    // go to the base class.
    if (screen_.isFindBarVisible()) {
        if (event->key() == Qt::Key_Escape) {
            screen_.hideFindBar();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    const KeyEvent key = QtKeyTranslation::keyEvent(*event);
    if (isModifierKey(key.key)) {
        if (!handleModifierKey(*event, true))
            QWidget::keyPressEvent(event);
        return;
    }
    const TerminalModes& modes = screen_.modes();
    // Repeats are not reported, as the key never came up. Unless the host suppresses translated
    // keys, the press goes on below and may be sent a second time as ordinary bytes; if it does,
    // page keys and the return to the live rows are skipped too.
    if (auto code = reportedCode(key)) {
        if (!key.autoRepeat && heldKeys_.insert(*code).second)
            send(PhysicalKeys::report(*code, true));
        if (modes.suppressTranslatedKeys)
            return;
    }
    // Page keys move through the scrollback by one screen height and send no translated bytes.
    if (key.key == Key::pageDown || key.key == Key::pageUp) {
        if (key.key == Key::pageDown)
            screen_.userScrollDown(screen_.height());
        else
            screen_.userScrollUp(screen_.height());
        return;
    }
    // Typing while scrolled back returns to the live rows. This comes before translation, so a key
    // that yields no bytes does it as well.
    if (screen_.scrollOffset() > 0) {
        auto batch = screen_.batch();
        screen_.setScrollOffset(0);
        screen_.setHasNewOutputBelow(false);
    }
    auto bytes = TerminalInputHandler::bytesForKeyEvent(key, screen_.modes(), screen_.profile());
    if (bytes)
        send(*bytes);
    else
        QWidget::keyPressEvent(event);
}

void TerminalKeyView::keyReleaseEvent(QKeyEvent* event)
{
    // Some platforms send a release and a press for each repeat. Taking such a release as real
    // would empty heldKeys_ and report a key as up while it is still down.
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    const KeyEvent key = QtKeyTranslation::keyEvent(*event);
    if (isModifierKey(key.key)) {
        if (!handleModifierKey(*event, false))
            QWidget::keyReleaseEvent(event);
        return;
    }
    auto code = reportedCode(key);
    // A key whose press was not reported, for example one pressed before the host turned reports
    // on, gets no release report either.
    if (code && heldKeys_.erase(*code) > 0) {
        send(PhysicalKeys::report(*code, false));
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Once the focus is gone the real releases go to another widget, and the host would believe the
// keys still down. If reports have been turned off meanwhile, the set is just emptied.
void TerminalKeyView::releaseHeldKeys()
{
    if (heldKeys_.empty())
        return;
    if (screen_.modes().physicalKeyReports) {
        for (int code : heldKeys_)
            send(PhysicalKeys::report(code, false));
    }
    heldKeys_.clear();
}

void TerminalKeyView::focusOutEvent(QFocusEvent* event)
{
    releaseHeldKeys();
    QWidget::focusOutEvent(event);
}

void TerminalKeyView::findBarVisibilityChanged(bool visible)
{
    // Recorded before the focus moves, so that a change notice arriving during the move finds the
    // state up to date.
    findBarShown_ = visible;
    FindBarView* bar = terminalView_->findBar();
    if (visible) {
        bar->show();
        bar->field()->setFocus(Qt::OtherFocusReason);
    } else {
        bar->hide();
        setFocus(Qt::OtherFocusReason);
    }
    // A bar in a strip of its own above this view: the window makes room for it, and the grid follows the
    // space that is left once the resize settles.
    if (bar->parentWidget() != terminalView_ && isVisible()) {
        if (QWidget* holder = parentWidget(); holder && holder->layout())
            holder->layout()->activate();
        // The minimum counts the window's size less this view's, so it must follow the layout's
        // activation above, which gives the bar its room.
        applyMinimumWindowSize();
    }
}

// --- Commands --------------------------------------------------------------------------------------

void TerminalKeyView::copy()
{
    // With nothing selected the visible text is copied, unless the host takes mouse clicks; then
    // the clipboard is left as it was. canCopy follows the same rule.
    std::string text = screen_.selectedText();
    if (text.empty()) {
        if (screen_.modes().mouseClicks)
            return;
        text = TerminalKeyViewLayout::visibleText(screen_);
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

bool TerminalKeyView::canPaste() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

void TerminalKeyView::paste()
{
    if (canPaste())
        pasteText(QGuiApplication::clipboard()->text());
}

void TerminalKeyView::selectAll()
{
    // Rows count from the oldest scrollback row: 100 rows of scrollback and a 24 row screen make
    // 123 the last. The end column is part of the selection, hence width less one.
    const int last = static_cast<int>(screen_.scrollbackCount()) + screen_.height() - 1;
    screen_.setSelection(TextSelection { { 0, 0 }, { last, screen_.width() - 1 } });
}

void TerminalKeyView::performFindPanelAction(int tag)
{
    // A tag other than 2 or 3 toggles the bar.
    switch (TerminalKeyViewLayout::findAction(tag)) {
    case TerminalKeyViewLayout::FindAction::next:
        screen_.nextMatch();
        break;
    case TerminalKeyViewLayout::FindAction::previous:
        screen_.previousMatch();
        break;
    case TerminalKeyViewLayout::FindAction::toggleBar:
        if (screen_.isFindBarVisible())
            screen_.hideFindBar();
        else
            screen_.showFindBar();
        break;
    }
}

void TerminalKeyView::requestFocus()
{
    // With several visible key views in one window, the last one visited keeps the focus.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = qobject_cast<TerminalKeyView*>(widget); view && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    }
}

void TerminalKeyView::installFindMenu(QMenu* editMenu)
{
    if (!editMenu)
        return;
    // The submenu's title is the mark that the work has been done; changing it in one place alone
    // would add a new submenu at each showing.
    for (QAction* item : editMenu->actions()) {
        if (item->menu() && item->menu()->title() == QLatin1String("Find"))
            return;
    }
    auto* find = new QMenu(QStringLiteral("Find"), editMenu);
    struct Item {
        const char* title;
        QList<QKeySequence> keys;
        int tag;
    };
    const Item items[] = {
        { "Find\u2026", { QKeySequence(QLatin1String(findShortcut)) }, 1 },
        { "Find Next", { QKeySequence(QLatin1String(findNextShortcut)) }, 2 },
        { "Find Previous",
            { QKeySequence(QLatin1String(findPreviousShortcut)), QKeySequence(Qt::SHIFT | Qt::Key_F3) }, 3 },
    };
    for (const Item& item : items) {
        QAction* action = find->addAction(QString::fromUtf8(item.title));
        action->setShortcuts(item.keys);
        // The key views take the keys themselves; the menu only shows them.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setData(item.tag);
        const int tag = item.tag;
        // The view is looked up when the item is chosen, not when the menu is built: one window
        // menu can serve several views, and no pointer is kept to one that may be gone. Without a
        // focused key view nothing happens.
        QObject::connect(action, &QAction::triggered, action, [tag] {
            if (TerminalKeyView* view = keyViewOfFocus())
                view->performFindPanelAction(tag);
        });
    }
    editMenu->addSeparator();
    editMenu->addMenu(find);
}

} // namespace tavren
