/*
 * Lays out the forum panes for one session and turns the view-model's state into what is on
 * screen. Signals from the session and the model lead to updateBanner, updateDetail and
 * updateDialogs, which read the current state afresh instead of relying on what the signal said.
 * Dialogs open one at a time: present records the open one in dialog_, and its closing clears that
 * and looks again for the next. Each dialog's result goes back to the model, which thereby
 * withdraws the request.
 */
#include "forums/ui/ClientForumsView.h"

#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "boardsession/ui/ReportSheet.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ForumEditSheet.h"
#include "forums/ui/ForumNewThreadComposer.h"
#include "forums/ui/ForumThreadListPane.h"
#include "forums/ui/ForumThreadPane.h"
#include "forums/ui/ForumTreeView.h"
#include "forums/ui/ForumsConnectionBanner.h"
#include "forums/ui/ForumsEmptyState.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ClientForumsView::ClientForumsView(ForumsSession& session, ForumsPane pane, QWidget* parent)
    : QWidget(parent)
    , model_(session, std::move(pane))
{
    setObjectName(u"clientForumsView"_s);
    banner_ = new ForumsConnectionBanner(this);
    // The widgets must exist before the connections and first updates below, which use them.
    build();
    connect(banner_, &ForumsConnectionBanner::tryAgain, this, [this] { model_.session().connect(); });
    connect(&session, &ForumsSession::connectionStateChanged, this, [this] { updateBanner(); });
    connect(&session, &ForumsSession::lastErrorChanged, this, [this] { updateDialogs(); });
    connect(&session, &ForumsSession::openThreadChanged, this, [this] { updateDetail(); });
    // In a single-thread pane the window is named after the first message's subject, and loses its
    // title while no messages are there.
    connect(&session, &ForumsSession::threadMessagesChanged, this, [this] {
        if (model_.pane().kind == ForumsPane::Kind::Thread)
            setWindowTitle(model_.session().threadMessages().isEmpty()
                    ? QString()
                    : model_.session().threadMessages().first().subject);
    });
    connect(&model_, &ForumsViewModel::changed, this, [this] {
        updateDetail();
        updateDialogs();
    });
    updateBanner();
    updateDetail();
}

ClientForumsView::~ClientForumsView()
{
    // A dialog may hold a reference to model_, which is destroyed before QWidget deletes its
    // children, so the dialog has to go first. If it has already been deleted, the QPointer is
    // null.
    if (dialog_)
        delete dialog_;
}

void ClientForumsView::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The banner's row, hidden with the banner so that it takes no room while connected.
    bannerRow_ = new QWidget;
    bannerRow_->setObjectName(u"bannerRow"_s);
    bannerRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(bannerRow_);
    row->setContentsMargins(0, ForumsConnectionBanner::topGap, 0, 0);
    row->addWidget(banner_, 0, Qt::AlignHCenter);
    layout->addWidget(bannerRow_);
    // Members that a layout does not create stay null, and later code tests them: detail_ and
    // composer_ exist only in the split layout.
    switch (model_.pane().kind) {
    case ForumsPane::Kind::Split: {
        setWindowTitle(model_.windowTitle());
        tree_ = new ForumTreeView(model_);
        threadList_ = new ForumThreadListPane(model_);
        threadPane_ = new ForumThreadPane(model_);
        composer_ = new ForumNewThreadComposer(model_);
        placeholder_ = new ForumsEmptyState(
            u"Select a thread"_s, u"text.bubble"_s, u"Choose a thread to read it here."_s);
        detail_ = new QStackedWidget;
        detail_->addWidget(placeholder_);
        detail_->addWidget(threadPane_);
        detail_->addWidget(composer_);
        splitter_ = new QSplitter(Qt::Horizontal);
        splitter_->setObjectName(u"forumsSplit"_s);
        splitter_->addWidget(tree_);
        splitter_->addWidget(threadList_);
        splitter_->addWidget(detail_);
        splitter_->setCollapsible(0, false);
        // The tree keeps stretch 0, so extra width is shared 1 to 2 between the list and the
        // detail: of 300 more pixels about 100 go to the list and 200 to the detail.
        splitter_->setStretchFactor(1, 1);
        splitter_->setStretchFactor(2, 2);
        splitter_->setSizes({ ForumTreeView::idealColumnWidth, 300, 380 });
        layout->addWidget(splitter_);
        break;
    }
    case ForumsPane::Kind::Forums:
        setWindowTitle(u"Forums"_s);
        tree_ = new ForumTreeView(model_);
        layout->addWidget(tree_);
        break;
    case ForumsPane::Kind::Threads:
        threadList_ = new ForumThreadListPane(model_);
        layout->addWidget(threadList_);
        break;
    case ForumsPane::Kind::Thread:
        threadPane_ = new ForumThreadPane(model_);
        layout->addWidget(threadPane_);
        break;
    }
}

void ClientForumsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not count as appearing again.
    if (!event->spontaneous())
        model_.appear();
    // Requests made while the view was hidden were left waiting by updateDialogs; they get their
    // chance here.
    updateDialogs();
}

void ClientForumsView::updateDetail()
{
    if (!detail_)
        return;
    // Composing wins over an open thread, so a thread that is open stays hidden until the composer
    // is done; with neither, the placeholder shows.
    QWidget* shown = placeholder_;
    if (model_.isComposingNewThread())
        shown = composer_;
    else if (model_.session().openThreadRootId())
        shown = threadPane_;
    // begin() runs only on the switch to the composer. The model's changed signal comes here
    // repeatedly, and starting again each time would disturb a draft in progress.
    if (shown == composer_ && detail_->currentWidget() != composer_)
        composer_->begin();
    detail_->setCurrentWidget(shown);
}

void ClientForumsView::updateBanner()
{
    const std::optional<ForumsBanner> banner = model_.banner();
    banner_->show(banner);
    bannerRow_->setVisible(banner.has_value());
}

// Opens at most one dialog, the first in this order that the model asks for. The others stay
// requested in the model and are found by a later call, so a server error comes before a pending
// deletion, for example.
void ClientForumsView::updateDialogs()
{
    // Testing dialog_ also covers calls made while a dialog is closing but not yet cleared;
    // present queues another look for those.
    if (dialog_ || !isVisible())
        return;
    if (model_.showsServerError())
        openErrorAlert();
    else if (model_.deleteTarget())
        openDeleteConfirmation();
    else if (model_.reportTarget())
        openReportSheet();
    else if (model_.showsReportSent() || model_.reportNotSent())
        openReportAlert();
    else if (model_.blockTarget())
        openBlockConfirmation();
    else if (model_.editTarget())
        openEditSheet();
    else if (model_.isComposingNewThread() && !composer_)
        openNewThreadSheet();
}

// Call this after connecting the dialog's own finished handler. Handlers run in the order they
// were connected, so the model hears of the closing before the next look for a dialog.
void ClientForumsView::present(QWidget* dialog)
{
    // Set before opening, so that a signal arriving meanwhile cannot open a second dialog.
    dialog_ = dialog;
    // Once this one is gone, the next one asked for meanwhile opens.
    if (auto* box = qobject_cast<QDialog*>(dialog))
        connect(box, &QDialog::finished, this, [this] {
            dialog_ = nullptr;
            // Queued, so the look happens after the finished handlers have returned and after any
            // model update they queued earlier.
            QMetaObject::invokeMethod(
                this, [this] { updateDialogs(); }, Qt::QueuedConnection);
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the session goes on working behind the dialog.
    if (auto* box = qobject_cast<QDialog*>(dialog))
        box->open();
}

void ClientForumsView::openErrorAlert()
{
    auto* alert
        = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(ForumsViewModel::serverErrorTitle),
            model_.session().lastError().value_or(QString()), QMessageBox::Ok, this);
    alert->setObjectName(u"serverErrorAlert"_s);
    // Direct, not queued: the error is dismissed while dialog_ is still set, so a change signal
    // from the model opens nothing yet.
    connect(alert, &QDialog::finished, this, [this] { model_.dismissServerError(); });
    present(alert);
}

void ClientForumsView::openDeleteConfirmation()
{
    auto* confirm
        = new QMessageBox(QMessageBox::Question, QString::fromLatin1(ForumsViewModel::deleteQuestion),
            QString::fromLatin1(ForumsViewModel::deleteQuestion), QMessageBox::NoButton, this);
    confirm->setObjectName(u"deleteConfirmation"_s);
    QPushButton* remove = confirm->addButton(u"Delete"_s, QMessageBox::DestructiveRole);
    confirm->addButton(QMessageBox::Cancel);
    // Escape or closing the window also ends here, and anything but the Delete button counts as
    // cancelling.
    connect(confirm, &QDialog::finished, this, [this, confirm, remove] {
        if (confirm->clickedButton() == remove)
            model_.confirmDelete();
        else
            model_.cancelDelete();
    });
    present(confirm);
}

void ClientForumsView::openReportSheet()
{
    // Reads the target without a check; updateDialogs comes here only when there is one.
    auto* sheet = new ReportSheet(
        *model_.reportTarget(),
        [this](const QString& reason, const QString& note, bool alsoBlock) {
            model_.sendReport(reason, note, alsoBlock);
        },
        this);
    // The model learns of the closing from the event queue, ahead of the updateDialogs call that
    // present queues after it. With the order reversed, that call could find the target still set
    // and open the sheet again.
    connect(sheet, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { model_.reportSheetClosed(); }, Qt::QueuedConnection);
    });
    present(sheet);
}

void ClientForumsView::openReportAlert()
{
    QMessageBox* alert = nullptr;
    // One alert serves both outcomes; when both are set, the success message is the one shown.
    // Otherwise reportNotSent holds the text, as updateDialogs has checked.
    if (model_.showsReportSent())
        alert = new ReportSentAlert(this);
    else
        alert = new QMessageBox(
            QMessageBox::Warning, u"Report Not Sent"_s, *model_.reportNotSent(), QMessageBox::Ok, this);
    connect(alert, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { model_.dismissReportAlert(); }, Qt::QueuedConnection);
    });
    present(alert);
}

void ClientForumsView::openEditSheet()
{
    auto* sheet = new ForumEditSheet(model_, this);
    // Saving has closed the sheet already; any other way out is Cancel.
    connect(sheet, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { model_.setEditTarget(std::nullopt); }, Qt::QueuedConnection);
    });
    present(sheet);
}

// Without a thread pane beside the list, the new-thread composer comes as a sheet over it.
void ClientForumsView::openNewThreadSheet()
{
    auto* sheet = new QDialog(this);
    sheet->setObjectName(u"newThreadSheet"_s);
    sheet->setWindowTitle(model_.newThreadTitle());
    sheet->setMinimumSize(480, 360);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* composer = new ForumNewThreadComposer(model_, sheet);
    layout->addWidget(composer);
    composer->begin();
    // The model can end the composing itself, which closes the sheet. With the sheet as the
    // context object, the connection ends when the sheet is deleted.
    connect(&model_, &ForumsViewModel::changed, sheet, [this, sheet] {
        if (!model_.isComposingNewThread())
            sheet->accept();
    });
    // Covers every way of closing: after a cancel this clears the composing flag, which would
    // otherwise bring the sheet straight back.
    connect(sheet, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { model_.setComposingNewThread(false); }, Qt::QueuedConnection);
    });
    present(sheet);
}

void ClientForumsView::openBlockConfirmation()
{
    // Confirming and closing are reported separately: the callback carries the user to block,
    // while blockClosed follows however the dialog ends.
    auto* confirm = new BlockConfirmation(
        *model_.blockTarget(), [this](const QString& user) { model_.confirmBlock(user); }, this);
    connect(confirm, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { model_.blockClosed(); }, Qt::QueuedConnection);
    });
    present(confirm);
}

} // namespace tavren
