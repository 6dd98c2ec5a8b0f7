#pragma once

#include "app/AppState.h"
#include "terminal/TerminalSession.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavren {

class BoardCommandDispatcher;
class Defaults;
class TerminalNSViewWrapper;
class TerminalReceivePath;
struct TerminalFont;

// The data flow of one terminal window: it owns the window's screen (80 x 24, 10000 lines of scrollback)
// and receive path, embeds the terminal view, and joins them to the session: received chunks reach the
// screen, keystrokes and replies go back, size changes reach the host.  Shown, it installs its receive
// callback, connects the session and starts the keep-alive; when the connection comes up again it
// installs itself once more on a fresh screen mode; when its content goes away it leaves the session closed
// and removed from the application state.
class TerminalSessionView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* fontSizeKey = "terminalFontSize";
    static constexpr double defaultFontSize = 12.0;
    static constexpr int fittedColumns = 80;

    // `appState` may be absent (the window then only closes its session); `defaults` gives the font size
    // and the door-sound setting.
    TerminalSessionView(
        TerminalSession& session, AppState* appState, Defaults* defaults, QWidget* parent = nullptr);
    ~TerminalSessionView() override;

    // The content of the terminal window of the session with that id; none when the state holds no terminal
    // session of this application's own under it.
    static TerminalSessionView* forSession(
        AppState& appState, const QUuid& sessionID, Defaults* defaults, QWidget* parent = nullptr);

    ANSIScreen& screen() { return *screen_; }
    TerminalReceivePath& receivePath() { return *receivePath_; }
    TerminalNSViewWrapper* terminalView() const { return terminalView_; }
    TerminalSession* session() const { return session_; }
    double fontSize() const { return fontSize_; }
    // A size from the font panel: stored under "terminalFontSize" and drawn at once, here and, through the
    // stored value, in every other open terminal window.
    void setFontSize(double size);
    bool showSessionEnded() const { return showSessionEnded_; }
    // The bar's sentence when it says more than "Session ended" (a board that hung up); empty otherwise.
    QString sessionEndedDetail() const { return sessionEndedDetail_; }
    // "Stay Open": the bar stays away until the board ends a session cleanly again.
    void dismissSessionEnded() { showSessionEnded_ = false; }
    bool isClosingClubWindow() const { return closingClubWindow_; }
    void setClosingClubWindow(bool closing) { closingClubWindow_ = closing; }

    // The board may ask this window to open the club chat: a Telnet favourite with a saved login.
    bool canOpenClubChat() const;
    void installDataHandler();
    // The board's commands of this window.
    BoardCommandDispatcher& boardCommands() { return *boardCommands_; }
    // Closes this window (the top-level widget holding this view, never the focused one) and its session.
    void closeWindow();
    // What the window does when shown, and when its content goes away (also done on destruction).
    void contentAppeared();
    void contentDisappeared();

signals:
    // The board or host ended the session cleanly: the window shows its session-ended bar.
    void sessionEnded();
    void fontSizeChanged(double size);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectionChanged(bool connected);
    std::optional<double> storedFontSize() const;
    void applyStoredFontSize();
    bool applyFontSize(double size);
    void applyMinimumSize();
    void screenChanged(const ANSIScreen::Change& change);
    void updateTerminalView();
    TerminalFont currentFont() const;

    QPointer<TerminalSession> session_;
    QPointer<AppState> appState_;
    QPointer<Defaults> defaults_;
    std::unique_ptr<ANSIScreen> screen_;
    std::unique_ptr<TerminalReceivePath> receivePath_;
    std::unique_ptr<BoardCommandDispatcher> boardCommands_;
    TerminalNSViewWrapper* terminalView_ = nullptr;
    ANSIScreen::Subscription screenSubscription_;
    double fontSize_ = defaultFontSize;
    bool fitsScreen_ = false;
    bool showSessionEnded_ = false;
    QString sessionEndedDetail_;
    bool closingClubWindow_ = false;
    bool appeared_ = false;
    bool disappeared_ = false;
};

} // namespace tavren
