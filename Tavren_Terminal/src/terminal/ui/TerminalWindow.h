#pragma once

#include "app/WindowIdentity.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QLabel;
class QToolBar;
class QToolButton;
class QVariantAnimation;

namespace tavren {

class DialogFileChooser;
class Scheduler;
class AppState;
class Defaults;
class FontSizePickerView;
class LocalShellExitBanner;
class SessionEndedBar;
class TerminalSession;
class TerminalSessionView;
class TransferListView;
class TransferOverlayView;

// The whole terminal window around a session's view: title and subtitle, the toolbar (chat, mail,
// transfers, font size, connect), the background that turns dark red when the connection is gone, the
// transfer and reconnect overlays, the session-ended bar, the local shell's exit banner, the transfer list
// and font panel popups and the ZMODEM upload's file chooser.
//
// Its chat and mail buttons create the sessions through the application state and hand the new window's id
// to the shell (`onOpenChatWindow`, `onOpenMailWindow`).  Ctrl+Shift+R restarts a local shell that ended,
// whatever has the focus; the application's menu closes the window.
class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* transferDetail = "See File Transfers for details";
    static constexpr std::chrono::milliseconds chooserSettleTime { 300 };
    static QColor disconnectedBackground() { return QColor(38, 0, 0); } // sRGB 0.15, 0, 0

    // `appState` and `defaults` may be absent; `scheduler` times the file chooser's settling (the standard
    // one when not set).
    TerminalWindow(TerminalSession& session, AppState* appState, Defaults* defaults,
        Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~TerminalWindow() override;

    std::function<void(const ChatWindowID&)> onOpenChatWindow;
    std::function<void(const MailWindowID&)> onOpenMailWindow;

    TerminalSessionView& sessionView() { return *view_; }
    QString windowTitleText() const;
    QString subtitle() const;
    QColor backgroundColor() const { return background_; }

    // The toolbar as it stands: which buttons show, with what text, help and symbol.
    QAction* chatAction() const { return chat_; }
    QAction* mailAction() const { return mail_; }
    QAction* transfersAction() const { return transfers_; }
    QAction* fontSizeAction() const { return fontSize_; }
    QAction* disconnectAction() const { return disconnect_; }
    QAction* connectAction() const { return connect_; }
    QString actionSymbol(QAction* action) const;

    TransferOverlayView* transferOverlay() const { return transferOverlay_; }
    TransferOverlayView* reconnectOverlay() const { return reconnectOverlay_; }
    SessionEndedBar* sessionEndedBar() const { return sessionEndedBar_; }
    LocalShellExitBanner* exitBanner() const { return exitBanner_; }
    bool isShowingTransfers() const;
    bool isShowingFontSizePicker() const;
    void setShowingTransfers(bool show);
    void setShowingFontSizePicker(bool show);
    TransferListView* transferList() const { return transferList_; }
    FontSizePickerView* fontSizePicker() const { return fontPicker_; }

    static constexpr const char* uploadChooserTitle = "Choose a file to upload";
    // The ZMODEM upload's chooser while it is open.
    QFileDialog* uploadChooser() const;
    // The chooser's completion: the file, or none for a failure or an empty choice.
    void zmodemFilePicked(const std::optional<QString>& path);
    // The chooser went away without a choice.
    void zmodemChooserDismissed();
    void closeWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildPopups();
    void observeSession();
    void refresh();
    void refreshToolbar();
    void layoutOverlays();
    void makeRoomForBars();
    void watchForClosingPopups(QObject* watched, QEvent* event);
    void returnFocusToTerminal();
    void animateBackground();
    void openChatWindow();
    void openClubChat(const QString& room);
    void openMailWindow();
    void showZmodemChooser(bool needed);
    void setSymbol(QAction* action, const QString& symbol);

    QPointer<TerminalSession> session_;
    QPointer<AppState> appState_;
    Defaults* defaults_;
    Scheduler* scheduler_;
    TerminalSessionView* view_;
    QToolBar* toolbar_ = nullptr;
    QLabel* subtitleLabel_ = nullptr;
    QAction* chat_ = nullptr;
    QAction* mail_ = nullptr;
    QAction* transfers_ = nullptr;
    QAction* fontSize_ = nullptr;
    QAction* disconnect_ = nullptr;
    QAction* connect_ = nullptr;
    QWidget* area_ = nullptr;
    TransferOverlayView* transferOverlay_ = nullptr;
    TransferOverlayView* reconnectOverlay_ = nullptr;
    SessionEndedBar* sessionEndedBar_ = nullptr;
    LocalShellExitBanner* exitBanner_ = nullptr;
    QWidget* transfersPopup_ = nullptr;
    TransferListView* transferList_ = nullptr;
    QWidget* fontPopup_ = nullptr;
    FontSizePickerView* fontPicker_ = nullptr;
    QPointer<QFileDialog> chooser_;
    // The chooser of the board's HTTP uploads, given to the session's transfer manager while this window
    // shows the session.
    std::unique_ptr<DialogFileChooser> boardUploadChooser_;
    QColor background_;
    QVariantAnimation* backgroundAnimation_ = nullptr;
    bool isUploadInProgress_ = false;
    ANSIScreen::Subscription screenSubscription_;
};

} // namespace tavren
