/*
 * Declares the widget that holds one chat's screens and the state behind them. The screen value
 * and the optional members say what is to be shown, while separate pointers hold the widgets that
 * show it. Callers change that state through the setters and read it back through the accessors.
 * The session, settings and avatar choice come from objects that live outside the widget, so their
 * lifetimes matter to it.
 */
#pragma once

#include "boardsession/ReportTarget.h"
#include "chat/ChatModel.h"
#include "chat/ChatWindowText.h"
#include "chat/ui/ChatAvatarSource.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QFrame;
class QMessageBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace tavren {

// These classes appear below only as pointers, references or QPointer, so code that calls through
// one of the accessors has to include that class's own header.
class AppState;
class BlockConfirmation;
class BlockedPeopleSheet;
class ChatComposer;
class ChatConversationHeader;
class ChatMessageActions;
class ChatMessageListView;
class ChatSession;
class ChatSidePanel;
class Defaults;
class DropReceivingView;
class ReportSheet;
class ReportSentAlert;

// The chat of one session: the connecting, joining, reconnecting and failed screens, then the conversation
// under a toolbar, with its sheets and the picture preview.  In a window of its own (no `embeddedClose`) the
// window manager ends the session when the window goes; embedded in the home window it closes nothing, and
// Cancel leaves through `embeddedClose`.
class ClientChatView : public QWidget, public ChatAvatarSource {
    Q_OBJECT

public:
    static constexpr int dropBorderWidth = 2;

    // The session and app state are taken by reference and must exist before the view. A null
    // defaults is allowed here although the member is a reference, so the constructor has to bind
    // that member to some object in either case.
    ClientChatView(ChatSession& session, AppState& appState, std::function<void()> embeddedClose = {},
        Defaults* defaults = nullptr, QWidget* parent = nullptr);
    ~ClientChatView() override;

    ChatScreen screen() const { return screen_; }
    QString title() const;
    QToolBar* toolBar() const { return toolBar_; }
    QAction* newMessageAction() const { return newMessage_; }
    QAction* unreadBadgeAction() const { return unreadBadge_; }
    QAction* userListAction() const { return userList_; }
    ChatMessageListView* messageList() const { return list_; }
    ChatMessageActions* messageActions() const { return actions_; }
    ChatComposer* composer() const { return composer_; }
    ChatSidePanel* sidePanel() const { return sidePanel_; }
    ChatConversationHeader* conversationHeader() const { return header_; }
    // The avatar shown for a name: the user's own choice for themselves, else the board's.
    std::optional<QString> avatarFor(const QString& name) const override;
    QWidget* currentScreen() const;

    bool showingUserList() const { return showingUserList_; }
    void toggleUserList();
    void openUnreadBadge();
    void startDirectMessage(const QString& name);

    // The sheets, shown from the view's state.
    const std::optional<ReportTarget>& reportTarget() const { return reportTarget_; }
    // A value names what is being reported and nullopt means that nothing is. The target is passed
    // by value, so the view holds its own copy.
    void setReportTarget(std::optional<ReportTarget> target);
    void sendReport(const QString& reason, const QString& note, bool alsoBlock);
    void setBlockTarget(std::optional<QString> name);
    const std::optional<QString>& blockTarget() const { return blockTarget_; }
    void setShowingBlocked(bool showing);
    void setShowingNewMessage(bool showing);
    // The message is kept as a copy, so the question stays about the same message even if the list
    // it came from changes in the meantime.
    void setConfirmingDelete(std::optional<ClientChatMessage> message);
    const std::optional<ClientChatMessage>& confirmingDelete() const { return confirmingDelete_; }
    void setBlocked(const QString& name, bool blocked);
    // This accessor and the five after it may return null. They have to be asked again after
    // control returns to the event loop, since a sheet can be deleted while a caller holds the
    // plain pointer.
    ReportSheet* reportSheet() const;
    ReportSentAlert* reportSentAlert() const;
    BlockConfirmation* blockConfirmation() const;
    BlockedPeopleSheet* blockedPeopleSheet() const;
    QMessageBox* deleteConfirmation() const;
    QDialog* newMessageSheet() const;

    // Has the shape of the onDrop callback of DropReceivingView, which passes the path its picture
    // preparer answers with and not the one the user dragged.
    void handleDroppedFile(const QString& path);
    bool isDropTargeted() const { return dropTargeted_; }
    void setDropTargeted(bool targeted);

    // The picture preview; shown only while both are present.
    void showPreview(const QByteArray& data, const QString& filename);
    // The sheet in which the user picks their own picture (a click on their avatar in the list).
    void openAvatarPicker();
    void clearPreview();
    bool isPreviewShown() const;

    void cancelConnecting();
    void cancelReconnecting();
    void tryAgain();

    double chatFontSize() const { return chatFontSize_; }
    bool classicLayout() const { return classicLayout_; }
    const std::optional<QString>& myAvatar() const { return myAvatar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildFailedScreen();
    QWidget* buildJoiningScreen();
    QWidget* buildProgressScreen();
    QWidget* buildConversation();
    // Hides every overload of QWidget::update() for this class. A plain update() in a member
    // function runs this one and schedules no repaint by itself; for a repaint write
    // QWidget::update().
    void update();
    void updateToolBar();
    void showUnreadCount(int unread);
    void updateEmptyPane(const ChatWindowState& state);
    void updateBanner();
    void updateTyping();
    void readSettings();
    void placeOverlays();
    void reportSheetClosed();
    void fitPreviewPicture();
    void connectMessageActions();
    void buildActionsAndComposer(QWidget* content);
    bool isGroupedRow(const QUuid& id) const;

    // Turns null by itself when the session is destroyed first, so each use has to allow for a
    // missing session.
    QPointer<ChatSession> session_;
    // A plain reference with no such guard: the app state has to outlive the view.
    AppState& appState_;
    // Empty when the chat has its own window. Calling an empty std::function throws, so test it
    // before the call.
    std::function<void()> embeddedClose_;
    Defaults& defaults_;
    ChatScreen screen_ = ChatScreen::connecting;
    bool conversationShown_ = false;

    // Has no initializer, like screens_ below, so the constructor must set it before anything
    // reads it. The other widget and action pointers start as null and stay so until they are
    // built.
    QToolBar* toolBar_;
    QAction* newMessage_ = nullptr;
    QAction* unreadBadge_ = nullptr;
    int shownUnreadCount_ = 0;
    int shownBadgeSide_ = 0;
    QAction* userList_ = nullptr;
    QStackedWidget* screens_;
    QWidget* failedScreen_ = nullptr;
    QWidget* joiningScreen_ = nullptr;
    QWidget* progressScreen_ = nullptr;
    QWidget* conversation_ = nullptr;
    QLabel* failureTitle_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QPushButton* failedTryAgain_ = nullptr;
    QLabel* joiningLabel_ = nullptr;
    QLabel* progressTitle_ = nullptr;
    QLabel* progressAttempt_ = nullptr;
    QPushButton* progressCancel_ = nullptr;
    DropReceivingView* drop_ = nullptr;
    QWidget* dropBorder_ = nullptr;
    ChatMessageListView* list_ = nullptr;
    ChatMessageActions* actions_ = nullptr;
    ChatComposer* composer_ = nullptr;
    ChatSidePanel* sidePanel_ = nullptr;
    QFrame* sidePanelLine_ = nullptr;
    ChatConversationHeader* header_ = nullptr;
    QLabel* typing_ = nullptr;
    QLabel* emptyPane_ = nullptr;
    bool askedForRoom_ = false;
    QWidget* banner_ = nullptr;
    QLabel* bannerLabel_ = nullptr;
    QWidget* bannerBusy_ = nullptr;
    QPushButton* bannerTryAgain_ = nullptr;
    QWidget* preview_ = nullptr;
    QLabel* previewName_ = nullptr;
    QLabel* previewPicture_ = nullptr;

    // The user list counts as shown from the start, so the first change of this flag hides it.
    bool showingUserList_ = true;
    bool dropTargeted_ = false;
    std::optional<ReportTarget> reportTarget_;
    bool reportFiled_ = false;
    std::optional<QString> blockTarget_;
    std::optional<ClientChatMessage> confirmingDelete_;
    // Optional, so that an empty picture file still differs from no preview at all. Set and clear
    // it together with the filename, as one without the other shows nothing.
    std::optional<QByteArray> previewData_;
    std::optional<QString> previewFilename_;
    QImage previewImage_; // decoded once; drawn fitted to the room the window leaves it
    // The size in force until the settings have been read.
    double chatFontSize_ = 12;
    bool classicLayout_ = false;
    // Stays nullopt while the user has made no choice, in which case avatarFor falls back to the
    // board's picture.
    std::optional<QString> myAvatar_;

    // The sheets are tracked by QPointer, which turns null when one is deleted. The optional
    // members above hold what a sheet is about; these hold only the widget.
    QPointer<ReportSheet> reportSheet_;
    QPointer<ReportSentAlert> reportSentAlert_;
    QPointer<BlockConfirmation> blockConfirmation_;
    QPointer<BlockedPeopleSheet> blockedSheet_;
    QPointer<QMessageBox> deleteConfirmation_;
    QPointer<QDialog> newMessageSheet_;
};

} // namespace tavren
