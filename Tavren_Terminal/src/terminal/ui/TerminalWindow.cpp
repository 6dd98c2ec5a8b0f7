/*
 * Assembles the window around a terminal session and keeps it in step with that session. The
 * constructor builds the toolbar, the terminal area with its bars and overlays, and the popups,
 * then subscribes to the session, its transfer manager and the view. State changes run through
 * `refresh`, which reads the current state afresh and sets title, buttons, overlays and bars from
 * it, while the background fade follows in a queued call. The session is held weakly, so code that
 * runs later tests `session_` first. An application-wide event filter gives the keyboard back to
 * the terminal when a popup or dialog of this window closes.
 */
#include "terminal/ui/TerminalWindow.h"

#include "terminal/BoardCommandDispatcher.h"

#include "app/AppState.h"
#include "connections/LocalShellClient.h"
#include "connections/TelnetClient.h"
#include "platform/Scheduler.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalWindowText.h"
#include "terminal/UploadFolder.h"
#include "terminal/ui/FontSizePickerView.h"
#include "terminal/ui/LocalShellExitBanner.h"
#include "terminal/ui/SessionEndedBar.h"
#include "terminal/ui/TerminalSessionView.h"
#include "terminal/ui/TerminalSymbols.h"
#include "terminal/ui/TransferListView.h"
#include "terminal/ui/TransferOverlayView.h"
#include "transfers/FileTransferManager.h"
#include "transfers/ui/DialogFileChooser.h"

#include "TavrenANSI/view/TerminalKeyView.h"
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// `Qt::Popup` makes this a top-level window that closes on a click outside it, while `parent`
// still owns it. `watchForClosingPopups` relies on both: it looks for a window of popup type whose
// parent lies in this window.
QWidget* makePopup(QWidget* parent, QWidget* content)
{
    auto* popup = new QWidget(parent, Qt::Popup);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return popup;
}

// A bar's own strip under the terminal, with the bar's padding around it: the terminal is laid out above
// it and never drawn under it.  A bar that fills the strip grows up to its own maximum width, centred.
QWidget* barStrip(QWidget* bar, int padding, bool fills)
{
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(padding, padding, padding, padding);
    row->addStretch(1);
    if (fills)
        bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The gaps on both sides weigh 1 each. A filling bar competes with weight 2 until its maximum
    // width stops it; weight 0 leaves the bar at its preferred width between two equal gaps.
    row->addWidget(bar, fills ? 2 : 0);
    row->addStretch(1);
    strip->hide();
    return strip;
}

// The strip is hidden together with the bar, since an empty visible strip would keep its padding:
// 24 pixels of height for a padding of 12. This needs a bar placed by `barStrip`, whose parent is
// the strip.
void setBarShown(QWidget* bar, bool shown)
{
    bar->setVisible(shown);
    bar->parentWidget()->setVisible(shown);
}

} // namespace

// The order of the steps matters: `observeSession` and `refresh` use the subtitle label made by
// `buildToolbar`, and `refresh` also sets the overlays and bars, so it comes last.
TerminalWindow::TerminalWindow(
    TerminalSession& session, AppState* appState, Defaults* defaults, Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , appState_(appState)
    , defaults_(defaults)
    , scheduler_(scheduler ? scheduler : &Scheduler::system())
    , view_(new TerminalSessionView(session, appState, defaults))
    , background_(disconnectedBackground())
{
    view_->boardCommands().onOpenClubChat = [this](const QString& room) { openClubChat(room); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar;
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(toolbar_);

    area_ = new QWidget;
    area_->setAutoFillBackground(true);
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(view_, 1);
    sessionEndedBar_ = new SessionEndedBar;
    exitBanner_ = new LocalShellExitBanner;
    areaLayout->addWidget(barStrip(sessionEndedBar_, 12, true));
    areaLayout->addWidget(barStrip(exitBanner_, 8, false));
    layout->addWidget(area_, 1);
    area_->installEventFilter(this);

    // The overlays are children of `area_` but not in its layout, so they cover the terminal
    // instead of taking room from it, and `layoutOverlays` has to size them by hand.
    transferOverlay_ = new TransferOverlayView(QString(), QString::fromLatin1(transferDetail), area_);
    reconnectOverlay_ = new TransferOverlayView(u"Reconnecting..."_s, QString(), area_);
    for (QWidget* layer : std::initializer_list<QWidget*> { transferOverlay_, reconnectOverlay_ })
        layer->hide();

    transferOverlay_->onCancel = [this] {
        if (!session_)
            return;
        // One overlay serves both kinds of transfer. A ZMODEM transfer takes precedence; only
        // without one does Cancel go to the manager's upload.
        if (session_->zmodemTransfer())
            session_->cancelZmodemTransfer();
        else
            session_->fileTransferManager().cancelUpload();
    };
    reconnectOverlay_->onCancel = [this] {
        if (!session_)
            return;
        // The reconnect is stopped before the session is closed. Without an application state,
        // stopping it is all that happens.
        session_->cancelReconnect();
        if (appState_)
            appState_->closeTerminalSession(session_->id());
    };
    sessionEndedBar_->onClose = [this] { closeWindow(); };
    sessionEndedBar_->onStay = [this] {
        view_->dismissSessionEnded();
        refresh();
    };
    exitBanner_->onRestart = [this] {
        if (!session_)
            return;
        session_->connectSession();
        refresh();
    };

    backgroundAnimation_ = new QVariantAnimation(this);
    backgroundAnimation_->setDuration(300);
    backgroundAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step is stored in `background_`, so `backgroundColor` reports the colour painted now
    // and a new fade can start from it.
    connect(backgroundAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        background_ = value.value<QColor>();
        QPalette palette = area_->palette();
        palette.setColor(QPalette::Window, background_);
        area_->setPalette(palette);
    });

    buildToolbar();
    buildPopups();
    observeSession();
    boardUploadChooser_ = std::make_unique<DialogFileChooser>(this);
    // A manager that already has a chooser (a test's) keeps it.
    if (!session.fileTransferManager().fileChooser())
        session.fileTransferManager().setFileChooser(boardUploadChooser_.get());
    // Menus, panels and sheets of the window are watched as they close, so that the keyboard goes back to
    // the terminal.
    qApp->installEventFilter(this);

    // Ctrl+Shift+W, which the exit banner names too, belongs to the File menu's Close Window: a second owner
    // here would make the key ambiguous and neither would run.
    auto* restartShortcut = new QShortcut(QKeySequence(u"Ctrl+Shift+R"_s), this);
    restartShortcut->setContext(Qt::WindowShortcut);
    connect(restartShortcut, &QShortcut::activated, this, [this] {
        // The shortcut is active in the whole window at all times, so the banner's visibility
        // decides whether it applies: while a shell is still running the key does nothing.
        if (exitBanner_->isVisible() && exitBanner_->onRestart)
            exitBanner_->onRestart();
    });

    // The first colour is set without a fade. The animation gets it as start and end because
    // `animateBackground` compares its target with the end value: for a session that is already
    // connected both are black, and no fade starts.
    background_
        = session.isConnected() || session.isReconnecting() ? QColor(Qt::black) : disconnectedBackground();
    backgroundAnimation_->setStartValue(background_);
    backgroundAnimation_->setEndValue(background_);
    QPalette palette = area_->palette();
    palette.setColor(QPalette::Window, background_);
    area_->setPalette(palette);
    refresh();
}

TerminalWindow::~TerminalWindow()
{
    // The view hangs the session up as it goes; what the session says then no longer concerns this window.
    screenSubscription_.reset();
    // Only this window's own chooser is taken back. It dies with the window and the manager would
    // be left with a dangling pointer, whereas a chooser set by someone else stays in place.
    if (session_ && session_->fileTransferManager().fileChooser() == boardUploadChooser_.get())
        session_->fileTransferManager().setFileChooser(nullptr);
    if (session_) {
        QObject::disconnect(session_.data(), nullptr, this, nullptr);
        QObject::disconnect(&session_->fileTransferManager(), nullptr, this, nullptr);
    }
    QObject::disconnect(view_, nullptr, this, nullptr);
    // Left to the QWidget base, the view would be destroyed after this class's members. Deleting
    // it here keeps them alive while it shuts down, and the disconnects above keep its last
    // signals from reaching `refresh`.
    delete view_;
}

// The symbol's name is stored beside the icon so that `actionSymbol` can report it later.
void TerminalWindow::setSymbol(QAction* action, const QString& symbol)
{
    action->setIcon(symbolIcon(symbol));
    action->setProperty("symbol", symbol);
}

QString TerminalWindow::actionSymbol(QAction* action) const
{
    return action ? action->property("symbol").toString() : QString();
}

// Chat, Mail and Transfers get no icon here. Their symbols depend on the session's state, and
// `refreshToolbar` sets them when the constructor calls `refresh`.
void TerminalWindow::buildToolbar()
{
    subtitleLabel_ = new QLabel;
    subtitleLabel_->setContentsMargins(8, 0, 8, 0);
    toolbar_->addWidget(subtitleLabel_);
    // The expanding spacer keeps the subtitle at the start of the toolbar and pushes the buttons
    // to its end.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);

    chat_ = toolbar_->addAction(u"Chat"_s);
    chat_->setToolTip(u"Chat"_s);
    connect(chat_, &QAction::triggered, this, &TerminalWindow::openChatWindow);
    mail_ = toolbar_->addAction(u"Mail"_s);
    connect(mail_, &QAction::triggered, this, &TerminalWindow::openMailWindow);
    transfers_ = toolbar_->addAction(u"Transfers"_s);
    connect(transfers_, &QAction::triggered, this, [this] { setShowingTransfers(!isShowingTransfers()); });
    fontSize_ = toolbar_->addAction(u"Font Size"_s);
    fontSize_->setToolTip(u"Font Size"_s);
    setSymbol(fontSize_, u"textformat.size"_s);
    connect(fontSize_, &QAction::triggered, this,
        [this] { setShowingFontSizePicker(!isShowingFontSizePicker()); });
    disconnect_ = toolbar_->addAction(u"Disconnect"_s);
    disconnect_->setToolTip(u"Disconnect"_s);
    setSymbol(disconnect_, u"bolt.slash.fill"_s);
    // `setSymbol` records the name but also installs the untinted icon, so the red one has to be
    // set after it. Connect does the same with green.
    disconnect_->setIcon(symbolIcon(u"bolt.slash.fill"_s, stateColor(u"red"_s)));
    connect(disconnect_, &QAction::triggered, this, [this] {
        if (session_)
            session_->disconnect();
    });
    connect_ = toolbar_->addAction(u"Connect"_s);
    connect_->setToolTip(u"Reconnect"_s);
    setSymbol(connect_, u"bolt.fill"_s);
    connect_->setIcon(symbolIcon(u"bolt.fill"_s, stateColor(u"green"_s)));
    connect(connect_, &QAction::triggered, this, [this] {
        if (session_)
            session_->connectSession();
    });
}

// Without a session both popups stay null, which is why the methods that show or query them test
// the pointer first.
void TerminalWindow::buildPopups()
{
    if (!session_)
        return;
    transferList_ = new TransferListView(session_->fileTransferManager());
    transfersPopup_ = makePopup(this, transferList_);
    fontPicker_ = new FontSizePickerView(view_->fontSize(), nullptr);
    fontPopup_ = makePopup(this, fontPicker_);
    // The panel only asks for a size; the view holds it, and the connection below carries the
    // view's value back to the panel.
    fontPicker_->onFontSizeChanged = [this](double size) { view_->setFontSize(size); };
    // A size chosen in another window or the View menu shows in this window's panel too.
    connect(view_, &TerminalSessionView::fontSizeChanged, fontPicker_,
        [this](double size) { fontPicker_->setFontSize(size); });
}

bool TerminalWindow::isShowingTransfers() const
{
    return transfersPopup_ && transfersPopup_->isVisible();
}

bool TerminalWindow::isShowingFontSizePicker() const
{
    return fontPopup_ && fontPopup_->isVisible();
}

namespace {

// Centres the popup under the action's button, or under the toolbar's lower right corner if the
// toolbar has no widget for the action. The popup is sized first, because its place is worked out
// from its width and height.
void showBelow(QWidget* popup, QToolBar* toolbar, QAction* action)
{
    QWidget* button = toolbar->widgetForAction(action);
    const QPoint anchor = button ? button->mapToGlobal(QPoint(button->width() / 2, button->height()))
                                 : toolbar->mapToGlobal(QPoint(toolbar->width(), toolbar->height()));
    popup->adjustSize();
    QPoint place(anchor.x() - popup->width() / 2, anchor.y());
    // A window at the screen's edge still shows its whole panel.
    if (QScreen* screen = toolbar->screen()) {
        const QRect room = screen->availableGeometry();
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // `std::clamp` does not allow. On a screen from 0 to 1919, a popup 320 wide at x = 1740
        // moves to 1599. One 2000 wide would give an upper bound of -81, so 0 is used and its left
        // edge stays on the screen.
        place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
        place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - popup->height())));
    }
    popup->move(place);
    popup->show();
}

} // namespace

// A request for the state the popup is already in does nothing, so asking again does not move an
// open popup.
void TerminalWindow::setShowingTransfers(bool show)
{
    if (!transfersPopup_ || show == isShowingTransfers())
        return;
    if (show)
        showBelow(transfersPopup_, toolbar_, transfers_);
    else
        transfersPopup_->hide();
}

void TerminalWindow::setShowingFontSizePicker(bool show)
{
    if (!fontPopup_ || show == isShowingFontSizePicker())
        return;
    if (show) {
        // The panel takes the view's present size before it appears.
        fontPicker_->setFontSize(view_->fontSize());
        showBelow(fontPopup_, toolbar_, fontSize_);
    } else {
        fontPopup_->hide();
    }
}

void TerminalWindow::observeSession()
{
    TerminalSession* session = session_.data();
    if (!session)
        return;
    auto update = [this] { refresh(); };
    // A lost connection turns into a reconnect a moment later: the colour is chosen once both are known.
    auto connectionChanged = [this] {
        QMetaObject::invokeMethod(this, &TerminalWindow::animateBackground, Qt::QueuedConnection);
        refresh();
    };
    connect(session, &TerminalSession::isConnectedChanged, this, connectionChanged);
    connect(session, &TerminalSession::reconnectStateChanged, this, connectionChanged);
    connect(session, &TerminalSession::isInChatModeChanged, this, update);
    connect(session, &TerminalSession::unreadEmailCountChanged, this, update);
    connect(session, &TerminalSession::localShellStateChanged, this, update);
    connect(session, &TerminalSession::zmodemTransferChanged, this, update);
    connect(session, &TerminalSession::zmodemNeedsFileChanged, this, &TerminalWindow::showZmodemChooser);
    connect(view_, &TerminalSessionView::sessionEnded, this, update);
    FileTransferManager& manager = session->fileTransferManager();
    connect(&manager, &FileTransferManager::hasActiveTransfersChanged, this, update);
    connect(&manager, &FileTransferManager::isUploadInProgressChanged, this, [this](bool inProgress) {
        isUploadInProgress_ = inProgress;
        refresh();
    });
    // The signal reports later changes only, so an upload that is already running is read here, in
    // time for the constructor's `refresh` to show its overlay.
    isUploadInProgress_ = manager.isUploadInProgress();
    connect(&manager, &FileTransferManager::showTransfersChanged, this, [this](bool show) {
        if (!show || isShowingTransfers() || !session_)
            return;
        setShowingTransfers(true);
        // The flag serves as a request. It is cleared once the popup is up so that it can be
        // raised again, and the `!show` test above ignores a notification of the clearing.
        session_->fileTransferManager().setShowTransfers(false);
    });
    screenSubscription_ = view_->screen().subscribe([this](const ANSIScreen::Change& change) {
        // The subtitle shows the grid's size, so other screen changes, such as plain output, cost
        // no more than this test.
        if (change.contains(ANSIScreen::Field::width) || change.contains(ANSIScreen::Field::height))
            subtitleLabel_->setText(subtitle());
    });
}

QString TerminalWindow::windowTitleText() const
{
    if (!session_)
        return QString();
    return TerminalWindowText::windowTitle(TerminalWindowText::titleFacts(*session_));
}

// The size comes from the view's screen and the status from the session. The text is therefore
// rewritten from two places: the screen subscription and `refresh`.
QString TerminalWindow::subtitle() const
{
    if (!session_)
        return QString();
    TerminalSession& session = *session_;
    const QString status = TerminalWindowText::statusText(
        session.isConnected(), session.sshClient() != nullptr, session.usesTLS());
    return TerminalWindowText::subtitle(view_->screen().width(), view_->screen().height(), status);
}

void TerminalWindow::animateBackground()
{
    if (!session_)
        return;
    // If a connected session drops and is already reconnecting when this queued call runs, the
    // target is still black, equals the end value, and nothing starts. Without a reconnect the
    // target is (38, 0, 0) and the fade begins.
    const QColor target = session_->isConnected() || session_->isReconnecting() ? QColor(Qt::black)
                                                                                : disconnectedBackground();
    if (target == backgroundAnimation_->endValue().value<QColor>())
        return;
    backgroundAnimation_->stop();
    // Starting from the colour on screen lets a change of direction in mid-fade continue smoothly
    // instead of jumping to an end colour first.
    backgroundAnimation_->setStartValue(background_);
    backgroundAnimation_->setEndValue(target);
    backgroundAnimation_->start();
}

// Uses `session_` without a test, so the caller must have made sure that the session exists, as
// `refresh` does.
void TerminalWindow::refreshToolbar()
{
    TerminalSession& session = *session_;
    // A session without a favourite, such as a local shell, counts as false here and shows neither
    // Chat nor Mail.
    const bool isTavren = session.favorite() && session.favorite()->isTavren;
    chat_->setVisible(isTavren);
    setSymbol(chat_, TerminalWindowText::chatSymbol(session.isInChatMode()));
    mail_->setVisible(isTavren);
    const int unread = session.unreadEmailCount();
    setSymbol(mail_, TerminalWindowText::mailSymbol(unread));
    mail_->setToolTip(TerminalWindowText::mailHelp(unread));
    // The badge: the count beside the label, none at 0.
    mail_->setText(unread > 0 ? u"Mail (%1)"_s.arg(unread) : u"Mail"_s);
    setSymbol(
        transfers_, TerminalWindowText::transfersSymbol(session.fileTransferManager().hasActiveTransfers()));
    disconnect_->setVisible(session.isConnected());
    // While a lost connection is being retried, both Connect and Disconnect are hidden, and the
    // reconnect overlay's Cancel takes their place.
    connect_->setVisible(!session.isConnected() && !session.isReconnecting());
}

// Sets everything from the current state and does not ask what changed, so handlers may call it as
// often as they like. With the session gone it leaves the window as it was.
void TerminalWindow::refresh()
{
    if (!session_)
        return;
    TerminalSession& session = *session_;
    setWindowTitle(windowTitleText());
    subtitleLabel_->setText(subtitle());
    refreshToolbar();

    ZmodemTransferSession* zmodem = session.zmodemTransfer();
    // A ZMODEM transfer is described by its kind, an upload by the flag kept in
    // `isUploadInProgress_`. No title means no overlay.
    const std::optional<QString> overlay = TerminalWindowText::transferOverlayTitle(
        zmodem ? std::optional(zmodem->kind()) : std::nullopt, isUploadInProgress_);
    transferOverlay_->setVisible(overlay.has_value());
    if (overlay)
        transferOverlay_->setTitle(*overlay);
    reconnectOverlay_->setVisible(session.isReconnecting());
    reconnectOverlay_->setDetail(TerminalWindowText::reconnectAttemptText(
        session.reconnectAttempt(), TerminalSession::maxReconnectAttempts));
    // Both tests are needed: a session that is connected again hides the bar even if the view's
    // flag is still set.
    const bool ended = view_->showSessionEnded() && !session.isConnected();
    if (ended)
        sessionEndedBar_->setDetail(view_->sessionEndedDetail());
    const bool shellEnded = session.localShellClient() && session.localShellHasExited();
    if (shellEnded)
        exitBanner_->setExit(session.localShellExitStatus(), session.localShellExitSignal());
    // Compared before the bars are switched, since old and new would agree afterwards.
    // `isVisibleTo` gives the right answer even while the window itself is not shown, when
    // `isVisible` would be false for both bars.
    const bool barsChanged
        = ended != sessionEndedBar_->isVisibleTo(this) || shellEnded != exitBanner_->isVisibleTo(this);
    setBarShown(sessionEndedBar_, ended);
    setBarShown(exitBanner_, shellEnded);
    if (barsChanged)
        makeRoomForBars();
    layoutOverlays();
}

void TerminalWindow::makeRoomForBars()
{
    if (!isVisible())
        return;
    // The terminal keeps its whole grid above the bars: the window's least size takes them in.
    area_->layout()->activate();
    // The window's layout takes the least size of `area_` from the inner layout, so that one is
    // activated first. Both must be up to date before the key view applies the minimum window
    // size.
    layout()->activate();
    if (TerminalNSViewWrapper* terminal = view_->terminalView())
        terminal->keyView()->applyMinimumWindowSize();
}

void TerminalWindow::layoutOverlays()
{
    const QRect area = area_->rect();
    transferOverlay_->setGeometry(area);
    reconnectOverlay_->setGeometry(area);
    // Raised in this order, the reconnect overlay lies on top if both are visible.
    transferOverlay_->raise();
    reconnectOverlay_->raise();
}

// The filter is installed on `area_` and on the application, so a resize of `area_` arrives twice;
// laying out the overlays again gives the same result. Events are only observed here and go on to
// their receivers.
bool TerminalWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && event->type() == QEvent::Resize)
        layoutOverlays();
    if (event->type() == QEvent::Hide)
        watchForClosingPopups(watched, event);
    return QWidget::eventFilter(watched, event);
}

void TerminalWindow::watchForClosingPopups(QObject* watched, QEvent* event)
{
    auto* closing = qobject_cast<QWidget*>(watched);
    // A spontaneous hide comes from the window system, for instance when a window is minimised,
    // and must not move the focus. Child widgets and this window itself are passed over too.
    if (!closing || !closing->isWindow() || closing == window() || event->spontaneous())
        return;
    const Qt::WindowType type = closing->windowType();
    if (type != Qt::Popup && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool)
        return;
    QWidget* owner = closing->parentWidget();
    // The application filter sees the windows of other terminals as well; without this test,
    // closing a popup there would pull the focus here.
    if (!owner || owner->window() != window())
        return;
    // After the menu bar or the dialog has put the focus where it wants it.
    QTimer::singleShot(0, this, &TerminalWindow::returnFocusToTerminal);
}

void TerminalWindow::returnFocusToTerminal()
{
    // Another menu or sheet still open keeps the keyboard; so does the terminal's own find field.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    TerminalNSViewWrapper* terminal = view_->terminalView();
    if (!terminal || !terminal->isVisible())
        return;
    // A window remembers its focus widget even while it is inactive, so `hasFocus` is asked as
    // well to learn whether that widget holds the keyboard now.
    QWidget* focus = window()->focusWidget();
    if (focus && terminal->isAncestorOf(focus) && focus->hasFocus())
        return;
    terminal->keyView()->setFocus(Qt::PopupFocusReason);
}

// The chat session is created from the favourite, so there is nothing to do without one. If no id
// comes back, no window is asked for.
void TerminalWindow::openChatWindow()
{
    if (!session_ || !session_->favorite() || !appState_)
        return;
    const std::optional<QUuid> id = appState_->createChatSession(*session_->favorite());
    if (id && onOpenChatWindow)
        onOpenChatWindow(ChatWindowID { *id });
}

// The board's "clubchat" command: the favourite's chat session for that room (reused while it is up), and
// its window.  A session without a favourite (a local shell) opens nothing.
void TerminalWindow::openClubChat(const QString& room)
{
    if (!session_ || !session_->favorite() || !appState_)
        return;
    const std::optional<QUuid> id = appState_->openClubChatSession(*session_->favorite(), room);
    if (id && onOpenChatWindow)
        onOpenChatWindow(ChatWindowID { *id });
}

void TerminalWindow::openMailWindow()
{
    if (!session_ || !session_->favorite() || !appState_)
        return;
    const std::optional<QUuid> id = appState_->createMailSession(*session_->favorite(), {}, {}, false);
    if (id && onOpenMailWindow)
        onOpenMailWindow(MailWindowID { *id });
}

// Null again once the dialog has closed, because the dialog deletes itself and `chooser_` is a
// weak pointer.
QFileDialog* TerminalWindow::uploadChooser() const
{
    return chooser_;
}

// A request that comes while a chooser is still open is ignored, so two dialogs never compete for
// one transfer.
void TerminalWindow::showZmodemChooser(bool needed)
{
    if (!needed || chooser_)
        return;
    auto* chooser = new QFileDialog(
        this, QString::fromLatin1(uploadChooserTitle), UploadFolder::startFolder(defaults_));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setWindowModality(Qt::WindowModal);
    // Deletion on close clears `chooser_`, which is what lets the next request open a new dialog.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser_ = chooser;
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& path) {
        UploadFolder::remember(defaults_, path);
        zmodemFilePicked(path.isEmpty() ? std::nullopt : std::optional(path));
    });
    connect(chooser, &QFileDialog::rejected, this, &TerminalWindow::zmodemChooserDismissed);
    chooser->open();
}

void TerminalWindow::zmodemFilePicked(const std::optional<QString>& path)
{
    if (!session_)
        return;
    // `zmodemChooserDismissed` looks at this flag later. If a file arrives 100 ms after the
    // dismissal, the check at 300 ms finds the flag cleared and does not tell the transfer that no
    // file was chosen.
    session_->setZmodemNeedsFile(false);
    if (ZmodemTransferSession* transfer = session_->zmodemTransfer())
        transfer->provideFile(path);
}

void TerminalWindow::zmodemChooserDismissed()
{
    // The completion may still come just after the dismissal; only when it has not does the transfer hear
    // that no file was chosen.
    QPointer<TerminalSession> session(session_);
    // The session may be destroyed during the wait, so the callback holds it weakly and tests it
    // before use.
    scheduler_->schedule(
        std::chrono::duration_cast<std::chrono::milliseconds>(chooserSettleTime), this, [session] {
            if (!session || !session->zmodemNeedsFile())
                return;
            session->setZmodemNeedsFile(false);
            if (ZmodemTransferSession* transfer = session->zmodemTransfer())
                transfer->provideFile(std::nullopt);
        });
}

// Closing is left to the view, so the ended bar's button and outside callers take the same path.
void TerminalWindow::closeWindow()
{
    view_->closeWindow();
}

} // namespace tavren
