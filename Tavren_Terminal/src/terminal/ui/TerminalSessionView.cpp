/*
 * Joins a session, its screen model and the widget that draws it, and follows the session through
 * connecting, losing the line and closing. The constructor wires the screen, receive path and
 * board commands; contentAppeared then installs the receive handlers and connects, and
 * contentDisappeared undoes this, with appeared_ and disappeared_ guarding against repeats.
 * Lambdas handed to the session or the terminal view hold QPointers, because either side may go
 * first. Font changes meet in applyFontSize, and updateTerminalView turns the current font and
 * mode into the drawn geometry.
 */
#include "terminal/ui/TerminalSessionView.h"

#include "app/AppState.h"
#include "connections/LocalShellClient.h"
#include "connections/TelnetClient.h"
#include "connections/ssh/SSHClient.h"
#include "platform/Defaults.h"
#include "terminal/BoardCommandDispatcher.h"
#include "terminal/TerminalFontFit.h"
#include "terminal/TerminalReceivePath.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalWindowText.h"

#include "TavrenANSI/view/TerminalFont.h"
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace tavren {

namespace {

constexpr const char* terminalFontName = "Menlo";
constexpr int screenRows = 24;
constexpr int scrollbackLines = 10000;

// The pixel size of 80 by 24 cells plus the fit margin. Cells of 7.2 by 14, for example, need 576
// by 336 before the margin.
QSizeF gridSize(const TerminalFont& font)
{
    return { TerminalSessionView::fittedColumns * font.characterWidth() + TerminalFontFit::margin,
        screenRows * font.lineHeight() + TerminalFontFit::margin };
}

} // namespace

TerminalSessionView::TerminalSessionView(
    TerminalSession& session, AppState* appState, Defaults* defaults, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , appState_(appState)
    , defaults_(defaults)
    , screen_(std::make_unique<ANSIScreen>(80, screenRows, scrollbackLines, TerminalProfile::bbsClassic))
    , receivePath_(std::make_unique<TerminalReceivePath>(*screen_, session, defaults))
{
    BoardCommandDispatcher::Services commandServices;
    commandServices.defaults = defaults;
    commandServices.chatEvents.defaults = defaults;
    boardCommands_ = std::make_unique<BoardCommandDispatcher>(session, *screen_, commandServices);
    // connectionChanged reads this flag, so a disconnect during that closing does not raise the
    // session-ended bar.
    boardCommands_->onWindowClosing = [this] { closingClubWindow_ = true; };
    boardCommands_->onCloseWindow = [this] { closeWindow(); };
    receivePath_->onBoardCommand = [this](const std::string& command, const std::string& payload) {
        boardCommands_->handleBoardCommand(command, payload);
    };
    if (std::optional<double> size = storedFontSize())
        fontSize_ = *size;
    // The session is not owned here; once it is deleted the QPointer is null, and late keystrokes
    // or size changes are dropped.
    TerminalSession* weakSession = &session;
    QPointer<TerminalSession> guard(weakSession);
    auto onInput = [guard](const std::string& bytes) {
        if (guard)
            guard->send(QByteArray(bytes.data(), qsizetype(bytes.size())));
    };
    auto onResize = [guard](int columns, int rows) {
        if (guard)
            guard->resize(columns, rows);
    };
    // Read before the view is built, since currentFont depends on it and screenChanged later
    // compares against it.
    fitsScreen_ = screen_->modes().fitScreen;
    terminalView_ = new TerminalNSViewWrapper(*screen_, currentFont(), fitsScreen_, onInput, onResize, this);
    applyMinimumSize();
    if (defaults) {
        // One size for every terminal window: the View menu and any window's font panel write it, and every
        // open window follows at once.
        QObject::connect(defaults, &Defaults::changed, this, [this](const QString& key) {
            if (key == QLatin1String(fontSizeKey))
                applyStoredFontSize();
        });
    }

    screenSubscription_
        = screen_->subscribe([this](const ANSIScreen::Change& change) { screenChanged(change); });
    QObject::connect(
        &session, &TerminalSession::isConnectedChanged, this, &TerminalSessionView::connectionChanged);
}

TerminalSessionView* TerminalSessionView::forSession(
    AppState& appState, const QUuid& sessionID, Defaults* defaults, QWidget* parent)
{
    auto* session = qobject_cast<TerminalSession*>(appState.terminalSession(sessionID));
    if (!session)
        return nullptr;
    return new TerminalSessionView(*session, &appState, defaults, parent);
}

TerminalSessionView::~TerminalSessionView()
{
    // Runs while the screen, the receive path and the settings pointer still exist, so the
    // session's handlers are detached before their target goes.
    contentDisappeared();
    screenSubscription_.reset();
}

// In fit mode the cell is measured at a reference size, and fittedSize gets it with the 80 columns
// and the view's present size; fontSize_ then has no say in the drawing.
TerminalFont TerminalSessionView::currentFont() const
{
    if (!fitsScreen_)
        return TerminalFont(QLatin1String(terminalFontName), fontSize_);
    const TerminalFont reference(QLatin1String(terminalFontName), TerminalFontFit::referenceSize);
    return TerminalFont(QLatin1String(terminalFontName),
        TerminalFontFit::fittedSize(
            reference.characterWidth(), reference.lineHeight(), fittedColumns, width(), height()));
}

bool TerminalSessionView::canOpenClubChat() const
{
    if (!session_ || !session_->favorite())
        return false;
    const Favorite& favorite = *session_->favorite();
    if (favorite.connectionProtocol != ConnectionProtocol::telnet
        && favorite.connectionProtocol != ConnectionProtocol::telnetTLS)
        return false;
    return appState_ && appState_->credentials(favorite).has_value();
}

// Applies before storing: when the change notice for this write comes back, applyFontSize finds
// the size unchanged and stops, so there is no loop. A rejected or equal size is not stored.
void TerminalSessionView::setFontSize(double size)
{
    if (!applyFontSize(size))
        return;
    if (defaults_)
        defaults_->setValue(QLatin1String(fontSizeKey), size);
}

std::optional<double> TerminalSessionView::storedFontSize() const
{
    if (!defaults_)
        return std::nullopt;
    bool ok = false;
    const double size = defaults_->value(QLatin1String(fontSizeKey)).toDouble(&ok);
    // A value of 0, -3 or infinity counts as nothing stored, and the constructor then keeps 12.
    if (!ok || !std::isfinite(size) || size <= 0)
        return std::nullopt;
    return size;
}

void TerminalSessionView::applyStoredFontSize()
{
    if (std::optional<double> size = storedFontSize())
        applyFontSize(*size);
}

bool TerminalSessionView::applyFontSize(double size)
{
    if (!std::isfinite(size) || size <= 0 || size == fontSize_)
        return false;
    fontSize_ = size;
    applyMinimumSize();
    updateTerminalView();
    emit fontSizeChanged(size);
    return true;
}

void TerminalSessionView::applyMinimumSize()
{
    const QSizeF grid = gridSize(TerminalFont(QLatin1String(terminalFontName), fontSize_));
    const QSize wanted(int(std::ceil(grid.width())), int(std::ceil(grid.height())));
    QSize available;
    QSize chrome;
    if (QScreen* shownOn = QWidget::screen())
        available = shownOn->availableGeometry().size();
    // Chrome is what the window takes around this view: a frame of 820 by 560 around a view of 800
    // by 500 leaves 20 by 60. When the view is itself the window, it stays an invalid QSize.
    if (QWidget* top = window(); top != this)
        chrome = top->frameGeometry().size() - size();
    setMinimumSize(TerminalFontFit::boundedMinimum(wanted, available, chrome));
}

void TerminalSessionView::closeWindow()
{
    if (session_ && appState_)
        appState_->closeTerminalSession(session_->id());
    // Queued, so that the command that asked for it has finished with the view first.
    QPointer<QWidget> ownWindow(window());
    // The session is closed at once but the window later; if the window is deleted in between,
    // nothing runs.
    QTimer::singleShot(0, ownWindow, [ownWindow] {
        if (ownWindow)
            ownWindow->close();
    });
}

void TerminalSessionView::installDataHandler()
{
    TerminalSession* session = session_.data();
    if (!session)
        return;
    // Chosen at each installation, because this also runs when a connection comes up again.
    screen_->setProfile(session->activeTransport() == TerminalSession::Transport::telnet
            ? TerminalProfile::bbsClassic
            : TerminalProfile::modern);
    QPointer<TerminalReceivePath> path(receivePath_.get());
    session->setDataHandler([path](const QByteArray& chunk) {
        if (path)
            path->routeClientData(chunk);
    });
    session->setNoticeHandler([path](const QByteArray& notice) {
        if (path)
            path->showNotice(notice);
    });
}

void TerminalSessionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only now is the window around the view, and its screen, known.
    applyMinimumSize();
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and are no new appearance.
    if (!event->spontaneous())
        contentAppeared();
}

void TerminalSessionView::contentAppeared()
{
    TerminalSession* session = session_.data();
    if (!session || appeared_)
        return;
    appeared_ = true;
    disappeared_ = false;
    // Before connecting, so that the first bytes the host sends already have a receiver.
    installDataHandler();
    screen_->setOpensClubChat(canOpenClubChat());
    if (!session->isConnected())
        session->connectSession();
    session->startKeepAlive();
}

void TerminalSessionView::contentDisappeared()
{
    // A view whose content has not appeared has nothing to undo, and the destructor's call after
    // an earlier one does nothing.
    if (disappeared_ || !appeared_)
        return;
    disappeared_ = true;
    appeared_ = false;
    TerminalSession* session = session_.data();
    if (!session)
        return;
    // Detached first, so output arriving during the disconnect no longer goes to the screen.
    session->setDataHandler(nullptr);
    session->setNoticeHandler(nullptr);
    session->stopKeepAlive();
    if (session->isConnected())
        session->disconnect();
    session->setInChatMode(false);
    if (appState_)
        appState_->closeTerminalSession(session->id());
}

void TerminalSessionView::connectionChanged(bool connected)
{
    TerminalSession* session = session_.data();
    if (!session)
        return;
    if (connected) {
        screen_->resetInputModesForNewConnection();
        // A view left scrolled back while the board was gone shows what the board sends now, as a live one
        // does, not a page of the old session.
        screen_->scrollToBottom();
        installDataHandler();
        return;
    }
    if (closingClubWindow_ || session->isReconnecting())
        return;
    const bool endedCleanly = session->sshClient() ? session->sshClient()->sessionEndedCleanly()
                                                   : session->telnetClient().sessionEndedCleanly;
    // A Telnet board that hangs up says nothing first; the user still hears that the board, not the
    // application, ended it.  A board that is reconnected is not ended.
    const bool boardHungUp = !endedCleanly && session->activeTransport() == TerminalSession::Transport::telnet
        && !session->manuallyDisconnected() && session->telnetClient().wasConnected()
        && !session->reconnectsWhenLost();
    // Signalled once until dismissSessionEnded clears the flag. A Telnet board that drops an
    // established line raises the bar with the detail sentence; with automatic reconnecting on,
    // the same unclean drop raises nothing.
    if ((endedCleanly || boardHungUp) && !showSessionEnded_) {
        showSessionEnded_ = true;
        // Set before the signal, so that a slot can read it.
        sessionEndedDetail_
            = boardHungUp ? QString::fromLatin1(TerminalWindowText::boardHungUpText) : QString();
        emit sessionEnded();
    }
}

void TerminalSessionView::screenChanged(const ANSIScreen::Change& change)
{
    if (!change.contains(ANSIScreen::Field::modes))
        return;
    // Other mode changes arrive here too; just a flip of fitScreen needs a new font and geometry.
    if (screen_->modes().fitScreen == fitsScreen_)
        return;
    fitsScreen_ = screen_->modes().fitScreen;
    updateTerminalView();
}

// The callbacks are handed over again with each update, so these two must do the same as those in
// the constructor.
void TerminalSessionView::updateTerminalView()
{
    QPointer<TerminalSession> guard(session_);
    terminalView_->update(
        currentFont(), fitsScreen_,
        [guard](const std::string& bytes) {
            if (guard)
                guard->send(QByteArray(bytes.data(), qsizetype(bytes.size())));
        },
        [guard](int columns, int rows) {
            if (guard)
                guard->resize(columns, rows);
        });
    if (!fitsScreen_) {
        terminalView_->setGeometry(rect());
        return;
    }
    const QSizeF size = gridSize(currentFont());
    // Centred and no larger than the view: a grid 900 wide in a view 1000 wide starts at x = 50.
    const int w = std::min(width(), int(std::ceil(size.width())));
    const int h = std::min(height(), int(std::ceil(size.height())));
    terminalView_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// In fit mode the font size follows the widget's size, so moving the child alone would not do.
void TerminalSessionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTerminalView();
}

} // namespace tavren
