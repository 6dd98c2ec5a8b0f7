// What the mail window does: opening, composing, deleting, searching, folders, alerts and saving.

#include "mail/ui/ClientEmailView.h"

#include "mail/ComposeBuilders.h"
#include "mail/MailActions.h"
#include "mail/MailListModel.h"
#include "mail/MailListSelection.h"
#include "mail/MailMessageFile.h"
#include "mail/MailSaveFolder.h"
#include "mail/MailSession.h"
#include "mail/ui/MailListView.h"
#include "mail/ui/MailSidebarView.h"
#include "mail/ui/MailWindowSheets.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

const QList<ClientEmail>& ClientEmailView::sortedEmails() const
{
    // Hands out the model's own order, the same one jumpToEdge and deleteSelected walk, so callers
    // agree with what the user sees.
    return model_->shown();
}

EmailSort ClientEmailView::emailSort() const
{
    return model_->sort();
}

void ClientEmailView::setEmailSort(EmailSort sort)
{
    model_->setSort(sort);
    // The current choice is found by its title, so the menu's actions must carry exactly the text
    // emailSortTitle gives.
    for (QAction* action : sortMenu_->actions())
        action->setChecked(action->text() == emailSortTitle(sort));
    // Sorting moves rows while selectedIds_ holds message ids, so the list's selection is matched
    // to the ids again.
    syncListSelection();
}

void ClientEmailView::openEmail(qint64 id)
{
    if (!session_)
        return;
    // With a conversation to open, the whole thread is loaded and the function ends there.
    // Otherwise any open thread is cleared first, so the single message does not share the reader
    // with it, and the message is marked read.
    if (const std::optional<qint64> thread
        = MailListSelection::conversationToOpen(session_->emailList(), id, session_->isThreaded())) {
        session_->loadThread(*thread);
        return;
    }
    session_->clearThread();
    session_->markRead(id);
}

void ClientEmailView::selectInEmbeddedList(const QSet<qint64>& ids)
{
    if (!session_ || ids.size() != 1)
        return;
    // The previous message goes before the new one is opened. currentMessage prefers the selected
    // message over the thread, so a leftover would still be the target of reply or save.
    session_->setSelectedEmail(std::nullopt);
    session_->clearThread();
    openEmail(*ids.begin());
    if (homePush_)
        homePush_(session_->id());
}

void ClientEmailView::jumpToEdge(bool first)
{
    const QList<ClientEmail>& shown = model_->shown();
    if (shown.isEmpty())
        return;
    // First is row 0, last is size - 1: with 12 messages shown, row 11. The empty list has already
    // returned, so the row is always valid.
    const int row = first ? 0 : int(shown.size()) - 1;
    // Only the split window selects the message it jumps to. In the other panes selecting opens
    // the home window's page, so there the jump merely scrolls.
    if (pane_ == Pane::split)
        setSelectedIds({ shown[row].id });
    list_->scrollTo(
        model_->index(row), first ? QAbstractItemView::PositionAtTop : QAbstractItemView::PositionAtBottom);
}

void ClientEmailView::toggleThreaded()
{
    if (!session_)
        return;
    session_->setThreaded(!session_->isThreaded());
    session_->clearThread();
    // Search results have no conversations: the toggle shows the chosen mailbox organized the new way.
    if ((isSearching_ || session_->emailFolder() == u"search") && selectedSidebarFolders_.size() == 1) {
        // The search flag is lowered before the folder loads. With no mailbox or several chosen
        // there is no single one to go back to, and the current folder is reloaded below instead.
        isSearching_ = false;
        selectFolder(selectedSidebarFolders_.first());
        return;
    }
    session_->reloadCurrentFolder();
}

void ClientEmailView::loadMore()
{
    if (session_)
        session_->loadMore();
}

// MARK: messages

std::optional<ClientEmailDetail> ClientEmailView::currentMessage() const
{
    if (!session_)
        return std::nullopt;
    // A selected message wins over an open conversation. Reply, forward and save all take their
    // message from here, so this order decides what they act on.
    if (session_->selectedEmail())
        return session_->selectedEmail();
    if (!session_->threadEmails().isEmpty())
        return session_->threadEmails().last();
    return std::nullopt;
}

void ClientEmailView::presentCompose(const std::optional<ComposeEmailState>& state)
{
    // Composing is handed to the shared actions together with this session, and an empty state
    // withdraws it. No compose window is made here.
    if (state)
        actions_->setCompose(MailActions::Compose { session_, *state });
    else
        actions_->setCompose(std::nullopt);
}

void ClientEmailView::composeNew()
{
    presentCompose(ComposeEmailState::blank());
}

void ClientEmailView::replyToCurrent()
{
    if (const std::optional<ClientEmailDetail> message = currentMessage())
        presentCompose(makeReply(*message));
}

void ClientEmailView::replyAllToCurrent()
{
    // session_ needs no check of its own: currentMessage returns nothing once the session is gone.
    if (const std::optional<ClientEmailDetail> message = currentMessage())
        presentCompose(makeReplyAll(*message, session_->ownAddresses()));
}

void ClientEmailView::forwardCurrent()
{
    if (const std::optional<ClientEmailDetail> message = currentMessage())
        presentCompose(makeForward(*message));
}

void ClientEmailView::sendWhenConnected(std::function<void(MailSession&)> request)
{
    // A request made after the session has gone is dropped. The request receives the session as
    // its argument, so callers need not capture the view, which may be closed before the request
    // runs.
    if (!session_)
        return;
    MailSession& session = *session_;
    // The session runs its own queue, so the queued request may hold it.
    MailActions::whenConnected(session, [&session, request = std::move(request)] { request(session); });
}

bool ClientEmailView::deleteSelected()
{
    if (!session_)
        return false;
    // The selected rows come first, and the open message counts only when no row is selected. With
    // neither there is nothing to delete and the answer is false.
    QSet<qint64> doomed = selectedIds_;
    if (doomed.isEmpty() && session_->selectedEmail())
        doomed.insert(session_->selectedEmail()->id);
    if (doomed.isEmpty())
        return false;
    // The successor is worked out while the doomed rows are still in the shown list, because their
    // places there tell which message follows. Once the list is narrowed those places are lost.
    const std::optional<qint64> next = MailListSelection::nextAfterDelete(model_->shown(), doomed);
    QList<ClientEmail> remaining;
    for (const ClientEmail& email : session_->emailList())
        if (!doomed.contains(email.id))
            remaining.append(email);
    // The rows leave the list at once, without waiting for the board's answer to the requests
    // below.
    session_->setEmailList(remaining);
    // The reader is emptied only when the open message is among the deleted ones.
    if (session_->selectedEmail() && doomed.contains(session_->selectedEmail()->id)) {
        session_->setSelectedEmail(std::nullopt);
        session_->clearThread();
    }
    setSelectedIds(next ? QSet<qint64> { *next } : QSet<qint64> {});
    // The board's order of the list, so that the requests go out in a stable order.
    QList<qint64> ids = doomed.values();
    std::sort(ids.begin(), ids.end());
    // One request goes out per message, and each waits for the connection: a selection of 7, 3 and
    // 5 is sent as 3, 5, 7.
    for (qint64 id : ids)
        sendWhenConnected([id](MailSession& s) { s.deleteEmail(id); });
    return true;
}

void ClientEmailView::saveCurrentMessage()
{
    const std::optional<ClientEmailDetail> message = currentMessage();
    if (!message || !session_)
        return;
    // The source arrives later, when the window may be closed, so the callback checks a guarded
    // pointer. The message is captured by value, so a new selection in the meantime does not
    // change the suggested file name.
    QPointer<ClientEmailView> self(this);
    session_->fetchRawSource(message->id, [self, message = *message](std::optional<QByteArray> bytes) {
        if (self)
            self->saveAsEml(bytes, message);
    });
}

void ClientEmailView::saveAsEml(const std::optional<QByteArray>& bytes, const ClientEmailDetail& message)
{
    // Without the source the user is never asked for a file name.
    if (!bytes)
        return;
    const QString suggested = MailMessageFile::emlFileName(message.subject);
    const QString path = chooseSaveFile_
        ? chooseSaveFile_(this, suggested)
        : QFileDialog::getSaveFileName(
            this, u"Save Message"_s, MailSaveFolder::suggestedPath(suggested), u"Email Message (*.eml)"_s);
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as it is chosen, so it is kept even if the write then
    // fails.
    MailSaveFolder::remember(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showSaveFailure(file.errorString());
        return;
    }
    // A short write skips the commit, and the unfinished file is discarded when `file` goes out of
    // scope.
    if (file.write(*bytes) != bytes->size() || !file.commit())
        showSaveFailure(file.errorString());
}

void ClientEmailView::showSaveFailure(const QString& reason)
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, u"Save Message"_s, u"Couldn't save the message."_s, QMessageBox::Ok, this);
    box->setInformativeText(reason);
    // The box deletes itself on closing; saveFailedAlert_ is a QPointer and turns null with it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    saveFailedAlert_ = box;
    box->open();
}

// MARK: search

void ClientEmailView::setSearchText(const QString& text)
{
    // Only the step from some text to none counts as clearing. Setting an empty text twice leaves
    // the search once, since searchText_ is already empty the second time.
    const bool cleared = text.isEmpty() && !searchText_.isEmpty();
    searchText_ = text;
    // The field is written only when it differs, because setText moves the cursor to the end even
    // for equal text and would disturb someone typing.
    if (searchField_ && searchField_->text() != text)
        searchField_->setText(text);
    if (!cleared || !isSearching_ || !session_)
        return;
    isSearching_ = false;
    selectFolder(MailListSelection::folderAfterSearch(session_->emailFolder()));
}

void ClientEmailView::submitSearch()
{
    // A text that yields no query leaves the list, the selection and the search flag untouched.
    const std::optional<QString> query = MailListSelection::searchQuery(searchText_);
    if (!query || !session_)
        return;
    isSearching_ = true;
    setSelectedIds({});
    session_->search(*query);
    updateList();
}

void ClientEmailView::searchFor(const QString& query)
{
    setSearchText(query);
    if (!session_)
        return;
    // The query goes to the session unchanged, without the check submitSearch makes. The flag is
    // raised after setSearchText, which may itself have ended an earlier search.
    isSearching_ = true;
    setSelectedIds({});
    session_->search(query);
    updateList();
}

void ClientEmailView::importMbox()
{
    sheets_->importMbox();
}

// MARK: folders

void ClientEmailView::selectFolder(const QString& folder)
{
    if (!session_)
        return;
    // The selection is emptied before loading, since its ids belong to the list being replaced.
    // Four names have loads of their own; every other name is passed on as a folder's name.
    setSelectedIds({});
    if (folder == u"inbox")
        session_->loadInbox();
    else if (folder == u"sent")
        session_->loadSent();
    else if (folder == u"trash")
        session_->loadTrash();
    else if (folder == u"junk")
        session_->loadJunk();
    else
        session_->loadFolder(folder);
    updateList();
}

void ClientEmailView::dropMessage(qint64 id, const QString& folder)
{
    // Dropping on the trash is a deletion, not a move into a folder called trash.
    if (folder == u"trash")
        sendWhenConnected([id](MailSession& s) { s.deleteEmail(id); });
    else
        sendWhenConnected([id, folder](MailSession& s) { s.moveEmail(id, folder); });
}

void ClientEmailView::setSelectedSidebarFolders(const QStringList& folders)
{
    sidebar_->setSelectedFolders(folders);
    // The selection is read back from the sidebar, so what counts is what it accepted. If the
    // change was already handled, the comparison in sidebarSelectionChanged makes this call do
    // nothing.
    sidebarSelectionChanged(sidebar_->selectedFolders());
}

// Choosing a mailbox shows it, even when it was still selected: after a search the list holds the results.
void ClientEmailView::sidebarFolderClicked(const QString& folder)
{
    // Only a click on the one selected mailbox is handled here; changes of selection go through
    // sidebarSelectionChanged.
    if (!session_ || selectedSidebarFolders_ != QStringList { folder })
        return;
    if (!isSearching_ && session_->emailFolder() == folder)
        return;
    isSearching_ = false;
    selectFolder(folder);
}

void ClientEmailView::sidebarSelectionChanged(const QStringList& folders)
{
    if (folders == selectedSidebarFolders_)
        return;
    selectedSidebarFolders_ = folders;
    // With several folders or none selected, the choice is only recorded and the list keeps what
    // it shows.
    if (folders.size() == 1)
        selectFolder(folders.first());
}

QMenu* ClientEmailView::folderMenu(const QString& folder)
{
    if (!session_)
        return nullptr;
    auto* menu = new QMenu(this);
    if (folder == u"trash") {
        menu->addAction(u"Empty Trash"_s, this, &ClientEmailView::confirmEmptyTrash);
        return menu;
    }
    QStringList custom;
    for (const MailFolder& entry : session_->customFolders())
        custom.append(entry.name);
    if (!custom.contains(folder))
        return menu; // the standard mailboxes have no folder menu
    // A click inside a multiple selection acts on all its custom folders, while a click on a
    // folder outside it acts on that folder alone.
    if (selectedSidebarFolders_.size() > 1 && selectedSidebarFolders_.contains(folder)) {
        const QStringList chosen = MailWindowText::customFoldersOf(selectedSidebarFolders_, custom);
        if (!chosen.isEmpty()) {
            menu->addAction(MailWindowText::deleteFoldersItem(chosen.size()), this,
                [this, chosen] { confirmDeleteFolders(chosen.join(u", "_s), chosen); });
        }
        return menu;
    }
    // The empty list marks a single deletion; deleteFolderAnswered then falls back to the folder's
    // name.
    menu->addAction(u"Delete Folder"_s, this, [this, folder] { confirmDeleteFolders(folder, {}); });
    return menu;
}

void ClientEmailView::confirmEmptyTrash()
{
    auto* box = new QMessageBox(QMessageBox::Warning, u"Empty Trash"_s,
        u"Permanently delete all messages in Trash? This cannot be undone."_s, QMessageBox::NoButton, this);
    QPushButton* empty = box->addButton(u"Empty Trash"_s, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, empty] {
        // Comparing with the one destructive button makes Cancel, Escape and closing the box all
        // count as no.
        if (box->clickedButton() == empty)
            sendWhenConnected([](MailSession& s) { s.emptyTrash(); });
    });
    emptyTrashAlert_ = box;
    box->open();
}

void ClientEmailView::confirmDeleteFolders(const QString& folder, const QStringList& folders)
{
    // For several folders this is only the joined text for the question, such as "Work, Bills";
    // the names to delete are in the list.
    folderToDelete_ = folder;
    foldersToDelete_ = folders;
    auto* box = new QMessageBox(QMessageBox::Warning, u"Delete Folder"_s,
        MailWindowText::deleteFolderMessage(folderToDelete_, foldersToDelete_.size()), QMessageBox::NoButton,
        this);
    QPushButton* remove = box->addButton(u"Delete"_s, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this,
        [this, box, remove] { deleteFolderAnswered(box->clickedButton() == remove); });
    deleteFolderAlert_ = box;
    box->open();
}

void ClientEmailView::deleteFolderAnswered(bool confirmed)
{
    if (confirmed) {
        // The list goes first, because the joined text of several folders is not a folder's name.
        // A single deletion has an empty list and uses folderToDelete_.
        const QStringList names = !foldersToDelete_.isEmpty() ? foldersToDelete_
            : folderToDelete_                                 ? QStringList { *folderToDelete_ }
                                                              : QStringList {};
        // Sent, and the row greyed, once the board is there: a request made offline is not lost, and a
        // row does not grey for a deletion nobody asked the board for.
        for (const QString& name : names)
            sendWhenConnected([name](MailSession& s) { s.deleteFolder(name); });
        setSelectedSidebarFolders({});
    }
    folderToDelete_.reset();
    foldersToDelete_.clear();
}

void ClientEmailView::promptNewFolder()
{
    auto* prompt = new QInputDialog(this);
    prompt->setWindowTitle(u"New Folder"_s);
    prompt->setLabelText(u"Enter a name for the new folder."_s);
    prompt->setOkButtonText(u"Create"_s);
    prompt->setCancelButtonText(u"Cancel"_s);
    prompt->setTextValue(QString());
    if (auto* field = prompt->findChild<QLineEdit*>())
        field->setPlaceholderText(u"Folder name"_s);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    connect(prompt, &QInputDialog::accepted, this, [this, prompt] {
        // The name passes the same check as a search text, and input that yields nothing creates
        // no folder.
        if (const std::optional<QString> name = MailListSelection::searchQuery(prompt->textValue()))
            if (session_)
                session_->createFolder(*name);
    });
    newFolderPrompt_ = prompt;
    prompt->open();
}

// MARK: the send alerts

// The session publishes a failure field by field, so the alert follows each change in place.
void ClientEmailView::updateSendAlert()
{
    // The flag is up while an alert is being closed or its failure cleared, and changes published
    // meanwhile must not start another round.
    if (!session_ || replacingSendAlert_)
        return;
    const MailSendAlert wanted
        = MailWindowText::sendAlert(session_->lastSendError(), session_->emailAccessDenied());
    if (sendAlert_ && wanted != shownSendAlert_) {
        // Closing the box emits finished, whose handler would clear the very failure the next
        // alert is to show. The flag makes that handler return early.
        replacingSendAlert_ = true;
        sendAlert_->close();
        replacingSendAlert_ = false;
        sendAlert_ = nullptr;
    }
    shownSendAlert_ = wanted;
    if (wanted == MailSendAlert::none)
        return;
    // An alert of the same kind stays open and only gets new text and buttons below.
    if (!sendAlert_) {
        auto* box = new QMessageBox(this);
        box->setIcon(QMessageBox::Warning);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this, box] {
            if (replacingSendAlert_)
                return;
            const bool requested = requestAccessButton_ && box->clickedButton() == requestAccessButton_;
            sendAlertFinished();
            // The request follows the clearing, so sendAlertFinished cannot wipe a failure the
            // request itself brings.
            if (requested)
                sendWhenConnected([](MailSession& s) { s.requestEmailAccess(); });
        });
        sendAlert_ = box;
        box->open();
    }
    const bool access = wanted == MailSendAlert::internetEmailAccess;
    sendAlert_->setWindowTitle(access ? u"Internet Email Access"_s : u"Send Failed"_s);
    sendAlert_->setText(access ? MailWindowText::accessDeniedMessage(session_->lastSendError())
                               : MailWindowText::sendFailedMessage(session_->lastSendError()));
    for (QAbstractButton* button : sendAlert_->buttons()) {
        sendAlert_->removeButton(button);
        // removeButton hands the button back without deleting it. Deletion is deferred, as the
        // button may still be handling an event.
        button->deleteLater();
    }
    requestAccessButton_ = nullptr;
    if (access && session_->canRequestEmailAccess()) {
        requestAccessButton_ = sendAlert_->addButton(u"Request Access"_s, QMessageBox::AcceptRole);
        sendAlert_->addButton(QMessageBox::Cancel);
    } else {
        sendAlert_->addButton(QMessageBox::Ok);
    }
}

// Any way out of either alert clears both, so that neither comes back for the same failure.
void ClientEmailView::sendAlertFinished()
{
    shownSendAlert_ = MailSendAlert::none;
    sendAlert_ = nullptr;
    if (!session_)
        return;
    // The two fields are cleared one after the other, and each may publish a change. Without the
    // flag, the moment when access is no longer denied but the error still stands could raise a
    // Send Failed alert. The former value is restored for a caller that had already raised it.
    const bool was = std::exchange(replacingSendAlert_, true);
    session_->clearEmailAccessDenied();
    session_->clearLastSendError();
    replacingSendAlert_ = was;
}

} // namespace tavren
