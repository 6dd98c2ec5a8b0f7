#pragma once

#include "mail/ClientEmail.h"
#include "mail/ClientEmailDetail.h"
#include "mail/ComposeEmailState.h"
#include "mail/EmailSort.h"
#include "mail/MailWindowText.h"
#include "mail/ui/MailActionsHost.h"
#include "mail/ui/MailMessageRow.h"
#include "platform/Scheduler.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QAction;

class QLabel;
class QLineEdit;
class QMenu;

class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace tavren {

class Defaults;
class EmailDetailView;
class FileChooser;
class EmailRowView;
class MailActions;
class MailListModel;
class MailListView;
class MailRowControls;
class MailSession;
class MailSidebarView;
class MailWindowSheets;
class ThreadConversationView;

// What a mail view stands on; empty members take the application's own.
struct ClientEmailViewServices {
    Scheduler* scheduler = nullptr;
    Defaults* defaults = nullptr;
    MailActionsHost::Opener openCompose; // a ComposeWindow
    // The file a message is saved to, from the suggested name; empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseSaveFile;
    FileChooser* chooseArchive = nullptr; // the mbox to import: a desktop chooser over the window when empty
};

// The mail of one board: the sidebar, the message list and the open message side by side under a toolbar
// with the connection line, the message buttons, Compose and the search field.  In a window of its own the
// window manager ends the session when the window goes; embedded in the home window (`embeddedClose`, or
// the list and message panes) it never does.  Every request that changes the mailbox goes out once the
// board is connected, never lost while it is not.
class ClientEmailView : public QWidget {
    Q_OBJECT

public:
    enum class Pane { split, list, message };
    enum class ListState { connecting, failed, list, empty, loading };
    enum class MessageState { placeholder, progress, detail, thread };

    static constexpr std::chrono::milliseconds readDebounce { 150 };
    static constexpr int sidebarMinimumWidth = 140;
    static constexpr int sidebarIdealWidth = 160;
    static constexpr int listMinimumWidth = 240;
    static constexpr int listIdealWidth = 280;

    using Services = ClientEmailViewServices;

    // `homePush` pushes the home window's message page of the given mail session.
    ClientEmailView(MailSession& session, Pane pane = Pane::split, Services services = {},
        std::function<void(const QUuid& mailSession)> homePush = {}, std::function<void()> embeddedClose = {},
        QWidget* parent = nullptr);
    ~ClientEmailView() override;

    Pane pane() const { return pane_; }
    MailActions& actions() const { return *actions_; }

    // MARK: the list
    const QSet<qint64>& selectedIds() const { return selectedIds_; }
    // A change opens the one selected message after the debounce, or empties the reader.
    void setSelectedIds(const QSet<qint64>& ids);
    EmailSort emailSort() const;
    void setEmailSort(EmailSort sort);
    const QList<ClientEmail>& sortedEmails() const;
    void openEmail(qint64 id);
    // The list's selection in the list and message panes: one message opens on the home window's page.
    void selectInEmbeddedList(const QSet<qint64>& ids);
    void jumpToEdge(bool first);
    void toggleThreaded();
    void loadMore();
    ListState listState() const;
    MessageState messageState() const;

    // MARK: messages
    // The selected message, else the last of the open conversation.
    std::optional<ClientEmailDetail> currentMessage() const;
    void presentCompose(const std::optional<ComposeEmailState>& state);
    void composeNew();
    void replyToCurrent();
    void replyAllToCurrent();
    void forwardCurrent();
    // True when there was something to delete.
    bool deleteSelected();
    // The menu's Save Message: the current message's source into a file the user picks.
    void saveCurrentMessage();
    void saveAsEml(const std::optional<QByteArray>& bytes, const ClientEmailDetail& message);

    // MARK: search
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    void submitSearch();
    bool isSearching() const { return isSearching_; }
    // The advanced search's query, shown in the field and searched as built.
    void searchFor(const QString& query);

    // MARK: account, advanced search and import (MailWindowSheets)
    MailWindowSheets& sheets() const { return *sheets_; }
    void importMbox();

    // MARK: folders
    void selectFolder(const QString& folder);
    void dropMessage(qint64 id, const QString& folder);
    const QStringList& selectedSidebarFolders() const { return selectedSidebarFolders_; }
    void setSelectedSidebarFolders(const QStringList& folders);
    // The folder row's context menu; the caller owns it.
    QMenu* folderMenu(const QString& folder);
    void confirmEmptyTrash();
    void confirmDeleteFolders(const QString& folder, const QStringList& folders);
    void promptNewFolder();

    // MARK: what tests and the home window look at
    QToolBar* toolBar() const { return toolBar_; }
    QLabel* connectionLabel() const { return connectionLabel_; }
    QLineEdit* searchField() const { return searchField_; }
    QAction* replyAction() const { return reply_; }
    QAction* replyAllAction() const { return replyAll_; }
    QAction* forwardAction() const { return forward_; }
    QAction* deleteAction() const { return delete_; }
    QAction* composeAction() const { return compose_; }
    QSplitter* splitter() const { return splitter_; }
    MailSidebarView* sidebar() const { return sidebar_; }
    MailListView* list() const { return list_; }
    MailListModel* model() const { return model_; }
    MailRowControls* rowControls() const { return rowControls_; }
    MailActionsHost* actionsHost() const { return host_; }
    // The list row at `index` with its target in this window's session and the window's selection.
    std::optional<MailMessageRow> messageRow(const QModelIndex& index) const;
    QLabel* folderTitleLabel() const { return folderTitle_; }
    QLabel* countLabel() const { return count_; }
    QToolButton* sortButton() const { return sortButton_; }
    QToolButton* threadedButton() const { return threadedButton_; }
    QPushButton* loadMoreButton() const { return loadMore_; }
    QLabel* emptyLabel() const { return emptyText_; }
    QLabel* failureLabel() const { return failureText_; }
    QPushButton* certificateTryAgainButton() const { return certificateTryAgain_; }
    QLabel* placeholderLabel() const { return placeholderText_; }
    EmailDetailView* detailView() const { return detail_; }
    ThreadConversationView* threadView() const { return thread_; }
    QMessageBox* emptyTrashAlert() const { return emptyTrashAlert_; }
    QMessageBox* deleteFolderAlert() const { return deleteFolderAlert_; }
    QInputDialog* newFolderPrompt() const { return newFolderPrompt_; }
    QMessageBox* sendAlert() const { return sendAlert_; }
    QMessageBox* saveFailedAlert() const { return saveFailedAlert_; }

private:
    void buildToolBar();
    QWidget* buildListColumn();
    QWidget* buildMessageColumn();
    QWidget* buildHeader();
    void connectSession();
    void updateTitle();
    void updateConnection();
    void updateList();
    void updateHeader();
    void showThreadedSymbol();
    void updateMessage();
    void updateSidebar();
    void updateActions();
    void updateSendAlert();
    void syncListSelection();
    void listSelectionChanged();
    void selectionChanged();
    void openOnConnect();
    void clearReader();
    void sendWhenConnected(std::function<void(MailSession&)> request);
    void sidebarSelectionChanged(const QStringList& folders);
    void sidebarFolderClicked(const QString& folder);
    void deleteFolderAnswered(bool confirmed);
    void sendAlertFinished();
    void showSaveFailure(const QString& reason);

    QPointer<MailSession> session_;
    Pane pane_;
    Scheduler& scheduler_;
    Defaults& defaults_;
    std::function<QString(QWidget*, const QString&)> chooseSaveFile_;
    std::function<void(const QUuid&)> homePush_;
    std::function<void()> embeddedClose_;

    MailActions* actions_;
    MailActionsHost* host_;
    MailWindowSheets* sheets_;
    QSet<qint64> selectedIds_;
    Scheduler::Task readDebounceTask_;
    QString searchText_;
    bool isSearching_ = false;
    QStringList selectedSidebarFolders_;
    std::optional<QString> folderToDelete_;
    QStringList foldersToDelete_;
    bool syncingSelection_ = false;
    bool replacingSendAlert_ = false;

    QToolBar* toolBar_ = nullptr;
    QLabel* connectionLabel_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QAction* reply_ = nullptr;
    QAction* replyAll_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* compose_ = nullptr;
    QSplitter* splitter_ = nullptr;
    MailSidebarView* sidebar_ = nullptr;
    QStackedWidget* listPages_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* folderTitle_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    QToolButton* threadedButton_ = nullptr;
    MailListModel* model_ = nullptr;
    EmailRowView* rows_ = nullptr;
    MailListView* list_ = nullptr;
    MailRowControls* rowControls_ = nullptr;
    QPushButton* loadMore_ = nullptr;
    QWidget* listPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QLabel* emptySymbol_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* failedPage_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* certificateTryAgain_ = nullptr; // shown while the board's certificate stands refused
    QWidget* connectingPage_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QStackedWidget* messagePages_ = nullptr;
    QWidget* placeholderPage_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    QWidget* progressPage_ = nullptr;
    EmailDetailView* detail_ = nullptr;
    ThreadConversationView* thread_ = nullptr;

    QPointer<QMessageBox> emptyTrashAlert_;
    QPointer<QMessageBox> deleteFolderAlert_;
    QPointer<QInputDialog> newFolderPrompt_;
    QPointer<QMessageBox> sendAlert_;
    MailSendAlert shownSendAlert_ = MailSendAlert::none;
    QPointer<QPushButton> requestAccessButton_;
    QPointer<QMessageBox> saveFailedAlert_;
};

} // namespace tavren
